// Text at the edge of a program: the library works in UTF-16, programs read
// arguments and print in UTF-8.
//
//   TQuorvelTS3 Query(quorvel::FromUtf8(argv[1]), 10011, false);
//   std::cout << quorvel::ToUtf8(Clients.client_nickname[0]) << "\n";
#ifndef QUORVEL_QUERY_UTF8_H_
#define QUORVEL_QUERY_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"
#include "query/FixedText.h"

namespace quorvel {

// UTF-16 to valid UTF-8; a lone surrogate (half of a pair, alone) becomes U+FFFD.
inline std::string ToUtf8(std::u16string_view Text) { return platform::ValidUtf8FromUtf16(Text); }

// A fixed-size text of a record (the country code, say) to UTF-8, the same way.
template <std::size_t N>
std::string ToUtf8(const TFixedText<N>& Text) {
  return platform::ValidUtf8FromUtf16(Text.Text());
}

// Text from a peer with its control characters replaced by U+FFFD, before it
// is printed: a nickname cannot steer the terminal.
using platform::WithoutControls;

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD.
inline std::u16string FromUtf8(std::string_view Bytes) { return platform::Utf16FromUtf8(Bytes); }

}  // namespace quorvel

#endif  // QUORVEL_QUERY_UTF8_H_
