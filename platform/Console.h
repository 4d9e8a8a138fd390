// Text output to the console.
#ifndef QUORVEL_PLATFORM_CONSOLE_H_
#define QUORVEL_PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform::Console {

// Where the text goes.
enum class TStream { Output, Error };

// How a write ended: all of it written; the reader went away (a closed pipe);
// or it failed otherwise (a full disk, a device error).
enum class TWritten { All, Closed, Failed };

// Writes Text and a line end to standard output (or error) in one write. A
// Windows console window gets the text as Unicode, so that "ü" and other
// non-ASCII characters show as they are; anywhere else the bytes are UTF-8.
TWritten WriteLine(std::u16string_view Text, TStream To = TStream::Output);

// Writes the lines, each followed by the system's line end (CR LF on Windows,
// LF elsewhere), in one write, as WriteLine does.
TWritten WriteLines(const std::vector<std::u16string>& Lines, TStream To = TStream::Output);

// Closes standard output, so that an error the system reports only then (a
// file system that writes late) is seen.
TWritten CloseOutput();

// From now on a write to a closed pipe fails (and WriteLine returns Closed)
// instead of ending the program with SIGPIPE. Nothing to do on Windows.
void IgnoreClosedOutput();

}  // namespace quorvel::platform::Console

#endif  // QUORVEL_PLATFORM_CONSOLE_H_
