// Conversions between the UTF-16 text the library works in and the UTF-8 bytes
// that the wire, the console and the clipboard helpers take.
#ifndef QUORVEL_PLATFORM_TEXTENCODING_H_
#define QUORVEL_PLATFORM_TEXTENCODING_H_

#include <string>
#include <string_view>

#include "platform/Export.h"

namespace quorvel::platform {

// UTF-16 to UTF-8. A surrogate pair becomes one four-byte form; a lone
// surrogate is written as its three-byte form, so nothing is dropped and the
// wire gets back what it gave.
QUORVEL_API std::string Utf8FromUtf16(std::u16string_view Text);
// UTF-16 to valid UTF-8, for output: as Utf8FromUtf16, but a lone surrogate
// becomes U+FFFD (EF BF BD), which a terminal or a UTF-8 reader takes.
QUORVEL_API std::string ValidUtf8FromUtf16(std::u16string_view Text);

// Text with each control character (U+0000 to U+001F, U+007F, U+0080 to U+009F)
// replaced by U+FFFD, so that text from a peer cannot steer a terminal or a
// paste.
QUORVEL_API std::u16string WithoutControls(std::u16string_view Text);
// The same appended to Out, for text built from many pieces without a copy of each.
QUORVEL_API void AppendWithoutControls(std::u16string& Out, std::u16string_view Text);

// UTF-8 to UTF-16 for text of our own (paths, OS messages). Characters above
// U+FFFF become surrogate pairs; an invalid byte becomes U+FFFD.
QUORVEL_API std::u16string Utf16FromUtf8(std::string_view Bytes);

// ASCII-only convenience for building messages from literals and names.
QUORVEL_API std::u16string Utf16FromAscii(std::string_view Text);

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_TEXTENCODING_H_
