// Online clients: info, finding, editing, moving, kicking, poking.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
