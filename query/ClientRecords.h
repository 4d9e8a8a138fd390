// Records of the replies about online clients, channels, the client database and custom properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/FixedText.h"
