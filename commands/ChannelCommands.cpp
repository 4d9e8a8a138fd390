// Channels: listing, info, finding, creating, moving, editing, deleting.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
