/*
 * Turns failures into text: an Exception keeps its message in UTF-16 and converts it to UTF-8 once
 * when it is built, and ErrorText gives the system's description of an error code, which
 * LastErrorText takes from GetLastError on Windows and from errno elsewhere.
 */
#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/TextEncoding.h"

Exception::Exception(std::u16string Message)
    : message_(std::move(Message)), utf8_(quorvel::platform::Utf8FromUtf16(message_)) {}

namespace quorvel::platform {

std::u16string ErrorText(int Code) {
#ifdef _WIN32
  wchar_t* Buffer = nullptr;
  DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(Code), 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::u16string Text(reinterpret_cast<const char16_t*>(Buffer), Length);
  LocalFree(Buffer);
  while (!Text.empty() && (Text.back() == u'\r' || Text.back() == u'\n' || Text.back() == u' ')) Text.pop_back();
  return Text;
#else
  return Utf16FromUtf8(std::strerror(Code));
#endif
}

std::u16string LastErrorText() {
#ifdef _WIN32
  return ErrorText(static_cast<int>(GetLastError()));
#else
  return ErrorText(errno);
#endif
}

}  // namespace quorvel::platform
