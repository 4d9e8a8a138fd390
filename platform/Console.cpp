#include "platform/Console.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#include "platform/TextEncoding.h"

namespace quorvel::platform::Console {

#ifdef _WIN32

void WriteLine(std::u16string_view Text) {
  HANDLE Out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (Out == nullptr || Out == INVALID_HANDLE_VALUE) return;
  DWORD Mode = 0;
  DWORD Written = 0;
  if (GetConsoleMode(Out, &Mode)) {
    // A console window shows Unicode text whatever its code page is.
    std::u16string Line(Text);
    Line += u"\r\n";
    WriteConsoleW(Out, reinterpret_cast<const wchar_t*>(Line.data()), static_cast<DWORD>(Line.size()), &Written,
                  nullptr);
    return;
  }
  // Redirected to a file or a pipe: UTF-8.
  std::string Bytes = Utf8FromUtf16(Text) + "\r\n";
  const char* Next = Bytes.data();
  DWORD Left = static_cast<DWORD>(Bytes.size());
  while (Left > 0 && WriteFile(Out, Next, Left, &Written, nullptr) && Written > 0) {
    Next += Written;
    Left -= Written;
  }
}

#else

void WriteLine(std::u16string_view Text) {
  std::string Bytes = Utf8FromUtf16(Text) + "\n";
  std::string_view Left = Bytes;
  while (!Left.empty()) {
    ssize_t Written = ::write(STDOUT_FILENO, Left.data(), Left.size());
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return;  // nowhere left to report to
    Left.remove_prefix(static_cast<std::size_t>(Written));
  }
}

#endif

}  // namespace quorvel::platform::Console
