// Text messages, server logs, plugin commands and commands without arguments.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
