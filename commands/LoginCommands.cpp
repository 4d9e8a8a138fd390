// Login, logout, server selection, version and who-am-I.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
