// The screen's mouse cursor, shown while a reply is awaited when the owner of a
// query client asks for it. A console program has no cursor of its own to
// change, so this stand-in only keeps the value, for a front-end or a test to read.
#ifndef QUORVEL_PLATFORM_SCREEN_H_
#define QUORVEL_PLATFORM_SCREEN_H_

#include <cstdint>

namespace quorvel::platform::Screen {

void SetCursor(std::int16_t Cursor);
std::int16_t Cursor();

}  // namespace quorvel::platform::Screen

#endif  // QUORVEL_PLATFORM_SCREEN_H_
