// Text output to the console.
#ifndef QUORVEL_PLATFORM_CONSOLE_H_
#define QUORVEL_PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform::Console {

// Where the text goes.
enum class TStream { Output, Error };

// Writes Text and a line end to standard output (or error) in one write. A
// Windows console window gets the text as Unicode, so that "ü" and other
// non-ASCII characters show as they are; anywhere else the bytes are UTF-8.
// False when the text could not be written (the output is closed, say).
bool WriteLine(std::u16string_view Text, TStream To = TStream::Output);

// Writes the lines, each followed by the system's line end (CR LF on Windows,
// LF elsewhere), in one write, as WriteLine does.
bool WriteLines(const std::vector<std::u16string>& Lines, TStream To = TStream::Output);

// From now on a write to a closed pipe fails (and WriteLine returns false)
// instead of ending the program with SIGPIPE. Nothing to do on Windows.
void IgnoreClosedOutput();

}  // namespace quorvel::platform::Console

#endif  // QUORVEL_PLATFORM_CONSOLE_H_
