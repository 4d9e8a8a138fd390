// A short text of 8-bit characters kept in place: a length byte followed by N
// characters, zero-filled when default-constructed. Records use it for the
// two-character country code and for texts of at most 40 characters.
#ifndef QUORVEL_QUERY_FIXEDTEXT_H_
#define QUORVEL_QUERY_FIXEDTEXT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Export.h"

QUORVEL_NAMES_BEGIN

template <std::size_t N>
struct TFixedText {
  static_assert(N < 256, "the length must fit in the length byte");

  std::uint8_t length = 0;
  std::array<char, N> chars{};

  // Keeps the first N characters of Text; a character outside the 8-bit range
  // becomes "?".
  static TFixedText FromText(std::u16string_view Text) {
    TFixedText Out;
    Out.length = static_cast<std::uint8_t>(Text.size() < N ? Text.size() : N);
    for (std::size_t I = 0; I < Out.length; ++I) Out.chars[I] = static_cast<char>(Text[I] < 0x100 ? Text[I] : u'?');
    return Out;
  }

  std::u16string Text() const {
    std::u16string Out;
    for (std::size_t I = 0; I < length; ++I) Out += static_cast<char16_t>(static_cast<unsigned char>(chars[I]));
    return Out;
  }

  friend bool operator==(const TFixedText&, const TFixedText&) = default;
};

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TFixedText;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_FIXEDTEXT_H_
