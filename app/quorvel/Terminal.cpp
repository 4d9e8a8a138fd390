/*
 * Answers what the program needs from its terminal and files: whether a stream is a terminal, its
 * width, whether it shows UTF-8, reading a secret without echo, and the ownership, permissions and
 * identity of a file. A POSIX and a Windows branch define the same functions. On Windows the two
 * permission checks report nothing and Identity returns an empty string, so the ownership and swap
 * checks in ReadProfiles pass there.
 */
#include "app/quorvel/Terminal.h"

#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace quorvel::app::terminal {

namespace {

// Maps a stream to its standard descriptor number; a value outside the enum falls back to 1,
// standard output.
int Descriptor(TStream Stream) {
  switch (Stream) {
    case TStream::Input: return 0;
    case TStream::Output: return 1;
    case TStream::Error: return 2;
  }
  return 1;
}

}  // namespace

#ifdef _WIN32

bool IsTerminal(TStream Stream) { return _isatty(Descriptor(Stream)) != 0; }

std::optional<std::size_t> Width() {
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  if (!IsTerminal(TStream::Output) || !GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &Info))
    return std::nullopt;
  // The visible window, not the buffer: Left 0 and Right 119 give 120 columns.
  return static_cast<std::size_t>(Info.srWindow.Right - Info.srWindow.Left + 1);
}

// On Windows a console is taken to show UTF-8, and redirected output is not.
bool ShowsUtf8() { return IsTerminal(TStream::Output); }

std::optional<std::string> ReadSecret(const std::string& Prompt) {
  if (!IsTerminal(TStream::Input)) return std::nullopt;
  HANDLE Input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD Mode = 0;
  GetConsoleMode(Input, &Mode);
  SetConsoleMode(Input, Mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::cerr << Prompt << std::flush;
  std::string Line;
  const bool Read = static_cast<bool>(std::getline(std::cin, Line));
  // Echo is restored before the read's result is examined, so end of input also leaves the console
  // as it was.
  SetConsoleMode(Input, Mode);
  // The user's Enter was not echoed, so a line break ends the prompt line.
  std::cerr << std::endl;
  if (!Read) return std::nullopt;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Line;
}

std::optional<std::string> OpenToOthers(const std::filesystem::path&) { return std::nullopt; }

std::optional<std::string> ChangeableByOthers(const std::filesystem::path&) { return std::nullopt; }

std::string Identity(const std::filesystem::path&) { return {}; }

#else

bool IsTerminal(TStream Stream) { return ::isatty(Descriptor(Stream)) == 1; }

std::optional<std::size_t> Width() {
  winsize Size{};
  // A column count of 0 means the size is unknown and is reported as none.
  if (!IsTerminal(TStream::Output) || ::ioctl(1, TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0) return std::nullopt;
  return Size.ws_col;
}

bool ShowsUtf8() {
  // The first variable that is set and non-empty decides alone: LC_CTYPE=C with LANG=en_US.UTF-8
  // gives false.
  for (const char* Name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* Value = std::getenv(Name);
    if (!Value || !*Value) continue;
    const std::string Text = Value;
    return Text.find("UTF-8") != std::string::npos || Text.find("utf8") != std::string::npos ||
           Text.find("utf-8") != std::string::npos || Text.find("UTF8") != std::string::npos;
  }
  return false;
}

std::optional<std::string> ReadSecret(const std::string& Prompt) {
  if (!IsTerminal(TStream::Input)) return std::nullopt;
  termios Old{};
  ::tcgetattr(0, &Old);
  termios Quiet = Old;
  // Only echo is turned off; TCSAFLUSH in the next call also discards input typed before the
  // prompt.
  Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(0, TCSAFLUSH, &Quiet);
  std::cerr << Prompt << std::flush;
  std::string Line;
  const bool Read = static_cast<bool>(std::getline(std::cin, Line));
  ::tcsetattr(0, TCSAFLUSH, &Old);
  std::cerr << std::endl;
  if (!Read) return std::nullopt;
  return Line;
}

std::optional<std::string> OpenToOthers(const std::filesystem::path& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return std::nullopt;
  if (Info.st_uid != ::geteuid()) return "it belongs to another account";
  // Any group or other bit counts, whether read, write or execute.
  if ((Info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "other accounts can read or change it";
  return std::nullopt;
}

std::optional<std::string> ChangeableByOthers(const std::filesystem::path& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return std::nullopt;
  if (Info.st_uid != ::geteuid()) return "belongs to another account";
  // Only write bits count here; others may still read.
  if ((Info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "can be changed by other accounts";
  return std::nullopt;
}

std::string Identity(const std::filesystem::path& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return {};
  // Device, inode, mode and owner joined with colons, compared by ReadProfiles before and after
  // its read; empty when stat fails.
  return std::to_string(Info.st_dev) + ":" + std::to_string(Info.st_ino) + ":" + std::to_string(Info.st_mode) + ":" +
         std::to_string(Info.st_uid);
}

#endif

}  // namespace quorvel::app::terminal
