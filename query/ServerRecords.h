// Records of the replies about login, the server instance, virtual servers and their info.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/FixedText.h"
