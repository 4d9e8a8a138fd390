/*
 * Holds the last cursor value set, in an atomic, so threads may set and read it.
 */
#include "platform/Screen.h"

#include <atomic>

namespace quorvel::platform::Screen {

namespace {
std::atomic<std::int16_t> current{0};
}

void SetCursor(std::int16_t Cursor) { current = Cursor; }
std::int16_t Cursor() { return current; }

}  // namespace quorvel::platform::Screen
