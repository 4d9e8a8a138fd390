// Virtual servers: listing, creating, starting, stopping, editing, temporary passwords and snapshots.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
