/*
 * Writes whole lines to standard output or standard error. It reports whether every byte went out,
 * the reader had closed the stream, or the write failed. WriteLine and WriteLines join the text
 * with the platform's line end and pass it to one Write call. On Windows a console gets UTF-16
 * through WriteConsoleW and any other handle gets UTF-8. On POSIX every write is UTF-8.
 */
#include "platform/Console.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

#include "platform/TextEncoding.h"

namespace quorvel::platform::Console {

#ifdef _WIN32

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

// Text, which ends in a line end, in one write.
TWritten Write(const std::u16string& Text, TStream To) {
  HANDLE Out = GetStdHandle(To == TStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (Out == nullptr || Out == INVALID_HANDLE_VALUE) return TWritten::Failed;
  DWORD Mode = 0;
  DWORD Written = 0;
  if (GetConsoleMode(Out, &Mode)) {
    // A console window shows Unicode text whatever its code page is.
    return WriteConsoleW(Out, reinterpret_cast<const wchar_t*>(Text.data()), static_cast<DWORD>(Text.size()), &Written,
                         nullptr) != 0
               ? TWritten::All
               : TWritten::Failed;
  }
  // Redirected to a file or a pipe: UTF-8.
  std::string Bytes = Utf8FromUtf16(Text);
  const char* Next = Bytes.data();
  DWORD Left = static_cast<DWORD>(Bytes.size());
  while (Left > 0) {
    if (!WriteFile(Out, Next, Left, &Written, nullptr)) {
      const DWORD Error = GetLastError();
      // These errors mean the reading end of the pipe has gone, which is reported as Closed rather
      // than as a failure.
      return Error == ERROR_NO_DATA || Error == ERROR_BROKEN_PIPE ? TWritten::Closed : TWritten::Failed;
    }
    // A write that takes no bytes would repeat forever, so it ends the loop as Failed.
    if (Written == 0) return TWritten::Failed;
    Next += Written;
    Left -= Written;
  }
  return TWritten::All;
}

}  // namespace

void IgnoreClosedOutput() {}

// Nothing the system holds back: a write to a handle reports its error.
TWritten CloseOutput() { return TWritten::All; }

#else

namespace {

constexpr std::u16string_view kLineEnd = u"\n";

TWritten Write(const std::u16string& Text, TStream To) {
  const int Out = To == TStream::Error ? STDERR_FILENO : STDOUT_FILENO;
  std::string Bytes = Utf8FromUtf16(Text);
  std::string_view Left = Bytes;
  while (!Left.empty()) {
    ssize_t Written = ::write(Out, Left.data(), Left.size());
    if (Written < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with EPIPE instead of
    // ending the process.
    if (Written < 0 && errno == EPIPE) return TWritten::Closed;
    if (Written <= 0) return TWritten::Failed;
    Left.remove_prefix(static_cast<std::size_t>(Written));
  }
  return TWritten::All;
}

}  // namespace

// Ignoring SIGPIPE lets Write see EPIPE and report Closed.
void IgnoreClosedOutput() { ::signal(SIGPIPE, SIG_IGN); }

TWritten CloseOutput() {
  // A close interrupted by a signal is counted as done.
  if (::close(STDOUT_FILENO) == 0 || errno == EINTR) return TWritten::All;
  return errno == EPIPE ? TWritten::Closed : TWritten::Failed;
}

#endif

TWritten WriteLine(std::u16string_view Text, TStream To) {
  std::u16string Line(Text);
  Line += kLineEnd;
  return Write(Line, To);
}

// On POSIX, empty Lines write nothing and report All.
TWritten WriteLines(const std::vector<std::u16string>& Lines, TStream To) {
  std::u16string Text;
  for (const std::u16string& Line : Lines) {
    Text += Line;
    Text += kLineEnd;
  }
  return Write(Text, To);
}

}  // namespace quorvel::platform::Console
