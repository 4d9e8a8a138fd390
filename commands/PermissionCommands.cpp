// Permission assignment on every kind of holder.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
