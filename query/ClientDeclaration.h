// The client class declared, for the headers that only refer to it.
#pragma once

#include "platform/Export.h"

QUORVEL_NAMES_BEGIN
class TQuorvelTS3;
QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TQuorvelTS3;
}  // namespace quorvel
