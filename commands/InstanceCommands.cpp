// The server instance: host and instance info, instance settings, bindings.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
