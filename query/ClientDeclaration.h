// The client class declared, for the headers that only refer to it.
#ifndef QUORVEL_QUERY_CLIENTDECLARATION_H_
#define QUORVEL_QUERY_CLIENTDECLARATION_H_

#include "platform/Export.h"

QUORVEL_NAMES_BEGIN
class TQuorvelTS3;
QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TQuorvelTS3;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_CLIENTDECLARATION_H_
