// Records of the replies about the client list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/FixedText.h"
