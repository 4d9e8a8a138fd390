// Records of the replies about privilege keys, offline messages, complaints, bans, file transfers and logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/FixedText.h"
