// Text output to the console.
#pragma once

#include <string_view>

namespace quorvel::platform::Console {

// Writes Text and a line end to standard output in one write. A Windows
// console window gets the text as Unicode, so that "ü" and other non-ASCII
// characters show as they are; anywhere else the bytes are UTF-8.
void WriteLine(std::u16string_view Text);

}  // namespace quorvel::platform::Console
