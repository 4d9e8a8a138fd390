// Numbers as text, written one way by the platform stand-ins and by what builds
// on them: decimal digits and "-" before a negative number, whatever the locale.
// Header-only, so that the tool's own platform sources use it as the library does.
#ifndef QUORVEL_PLATFORM_NUMBERTEXT_H_
#define QUORVEL_PLATFORM_NUMBERTEXT_H_

#include <charconv>
#include <chrono>
#include <concepts>
#include <iterator>
#include <limits>
#include <string>

namespace quorvel::platform {

// The decimal text of an integer: UTF-16 for a message, char for the system (a
// service name, a file name), wchar_t for Windows' wide names.
template <class Char = char16_t, std::integral Int>
std::basic_string<Char> DecimalText(Int Value) {
  // digits10 counts the digits every value has; one more digit and the sign.
  char Digits[std::numeric_limits<Int>::digits10 + 2];
  char* const End = std::to_chars(std::begin(Digits), std::end(Digits), Value).ptr;
  return std::basic_string<Char>(std::begin(Digits), End);
}

// Milliseconds as seconds for a message, with a decimal comma and no trailing
// zero: "60", "2,5", "0,125".
inline std::u16string SecondsText(std::chrono::milliseconds Span) {
  const auto Ms = Span.count();
  std::u16string Text = DecimalText(Ms / 1000);
  if (Ms % 1000 != 0) {
    std::u16string Fraction = DecimalText(1000 + Ms % 1000).substr(1);
    while (Fraction.back() == u'0') Fraction.pop_back();
    Text += u',' + Fraction;
  }
  return Text;
}

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_NUMBERTEXT_H_
