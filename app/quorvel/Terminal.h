// What quorvel needs to know of, and do with, the terminal and the files of
// the user it runs for: whether a stream is a terminal and how wide, a prompt
// without echo, and who may read a settings file.
#ifndef QUORVEL_APP_QUORVEL_TERMINAL_H_
#define QUORVEL_APP_QUORVEL_TERMINAL_H_

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::app::terminal {

enum class TStream { Input, Output, Error };

bool IsTerminal(TStream Stream);

// The width of the terminal standard output shows, in columns; none when it is
// no terminal or the width is unknown.
std::optional<std::size_t> Width();

// Whether the terminal shows UTF-8: a Windows console always (text goes to it
// as Unicode), elsewhere when the locale's variables name UTF-8.
bool ShowsUtf8();

// Writes Prompt to standard error and reads one line from standard input with
// echo turned off (restored afterwards). None when standard input is no
// terminal or closed before a line end.
std::optional<std::string> ReadSecret(const std::string& Prompt);

// Why another account could read or change the file at Path (POSIX: group or
// others have any access, or another account owns it); none when only its
// owner, the current user, can. Always none on Windows, where the roaming
// folder is the user's own.
std::optional<std::string> OpenToOthers(const std::filesystem::path& Path);

// Why another account could change the file or folder at Path (POSIX: another
// account owns it, or group or others may write it), as the end of a sentence
// about it; none when only the current user can. Always none on Windows, as OpenToOthers.
std::optional<std::string> ChangeableByOthers(const std::filesystem::path& Path);

// The same file as when OpenToOthers looked: the identity (device and inode) of
// Path, to compare before and after reading it; empty on Windows.
std::string Identity(const std::filesystem::path& Path);

}  // namespace quorvel::app::terminal

#endif  // QUORVEL_APP_QUORVEL_TERMINAL_H_
