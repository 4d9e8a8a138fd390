// The permission catalogue: listing, ids, overviews, finding and resetting.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
