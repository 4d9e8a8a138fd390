// Records of the replies about server groups, channel groups and the permission catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/FixedText.h"
