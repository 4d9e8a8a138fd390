/*
 * Converts between UTF-16 and UTF-8 by hand. Each UTF-16 unit or UTF-8 byte sequence is decoded to
 * a code point and then appended through AppendUtf8 or AppendUtf16. Both public UTF-8 writers
 * share one internal loop, which differs only in how a lone surrogate is written. Utf16FromUtf8
 * turns each byte that does not start a complete sequence into U+FFFD and goes on at the next
 * byte. The control filter appends first and then rewrites only the appended tail in place.
 */
#include "platform/TextEncoding.h"

#include <algorithm>

#include "platform/LargeBuffers.h"

namespace quorvel::platform {

namespace {

// Picks one to four bytes by the code point's range, with lead-byte bits then six payload bits per
// continuation byte; U+00E9 gives 0xC0|(0xE9>>6)=C3 and 0x80|(0xE9&0x3F)=A9.
void AppendUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

void AppendUtf16(std::u16string& Out, char32_t Code) {
  if (Code < 0x10000) {
    Out += static_cast<char16_t>(Code);
  } else {
    // Leaves twenty bits: the high ten go into the high surrogate, the low ten into the low one;
    // U+1F600 becomes 0xF600, so D83D then DE00.
    Code -= 0x10000;
    Out += static_cast<char16_t>(0xD800 | (Code >> 10));
    Out += static_cast<char16_t>(0xDC00 | (Code & 0x3FF));
  }
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Utf8FromUtf16, with a lone surrogate written as itself or as U+FFFD.
std::string Utf8FromUtf16(std::u16string_view Text, bool ReplaceLoneSurrogates) {
  std::string Out;
  ReserveLarge(Out, Text.size(), false);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char16_t C = Text[I];
    // ASCII is the common case, so it is copied as a block by narrowing each unit.
    if (C < 0x80) {
      // A run of plain characters goes over at once, not a character at a time.
      std::size_t End = I + 1;
      while (End < Text.size() && Text[End] < 0x80) ++End;
      const std::size_t At = Out.size();
      Out.resize(At + (End - I));
      std::transform(Text.begin() + static_cast<std::ptrdiff_t>(I), Text.begin() + static_cast<std::ptrdiff_t>(End),
                     Out.begin() + static_cast<std::ptrdiff_t>(At),
                     [](char16_t Plain) { return static_cast<char>(Plain); });
      I = End - 1;
    } else if (IsHighSurrogate(C) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1])) {
      // Only a high surrogate directly followed by a low one is combined; this inverts AppendUtf16
      // and consumes both units.
      AppendUtf8(Out, 0x10000 + ((char32_t(C) - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else if (ReplaceLoneSurrogates && (IsHighSurrogate(C) || IsLowSurrogate(C))) {
      AppendUtf8(Out, 0xFFFD);
    } else {
      // Other BMP units, and lone surrogates when not replacing, take the one-to-three-byte form
      // of their own value.
      AppendUtf8(Out, C);
    }
  }
  return Out;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view Text) { return Utf8FromUtf16(Text, false); }

std::string ValidUtf8FromUtf16(std::u16string_view Text) { return Utf8FromUtf16(Text, true); }

std::u16string WithoutControls(std::u16string_view Text) {
  std::u16string Out;
  AppendWithoutControls(Out, Text);
  return Out;
}

void AppendWithoutControls(std::u16string& Out, std::u16string_view Text) {
  const std::size_t From = Out.size();
  // Earlier contents of Out are left untouched; only units from From onward are rewritten.
  Out += Text;
  for (auto C = Out.begin() + static_cast<std::ptrdiff_t>(From); C != Out.end(); ++C)
    if (*C < 0x20 || (*C >= 0x7F && *C <= 0x9F)) *C = u'\uFFFD';
}

std::u16string Utf16FromUtf8(std::string_view Bytes) {
  std::u16string Out;
  Out.reserve(Bytes.size());
  std::size_t I = 0;
  while (I < Bytes.size()) {
    unsigned char B = static_cast<unsigned char>(Bytes[I]);
    // The continuation bytes the lead byte announces; kNoLead for a byte that cannot start a sequence.
    constexpr std::size_t kNoLead = 4;
    std::size_t Extra = B < 0x80             ? 0
                        : (B & 0xE0) == 0xC0 ? 1
                        : (B & 0xF0) == 0xE0 ? 2
                        : (B & 0xF8) == 0xF0 ? 3
                                             : kNoLead;
    char32_t Code = Extra == 0 ? B : Extra == 1 ? (B & 0x1F) : Extra == 2 ? (B & 0x0F) : (B & 0x07);
    // Requires all Extra continuation bytes to lie inside Bytes; a sequence cut off at the end
    // fails here.
    bool Valid = Extra != kNoLead && I + Extra < Bytes.size();
    for (std::size_t K = 1; Valid && K <= Extra; ++K) {
      unsigned char Next = static_cast<unsigned char>(Bytes[I + K]);
      Valid = (Next & 0xC0) == 0x80;
      Code = (Code << 6) | (Next & 0x3F);
    }
    // A bad sequence costs one U+FFFD and one byte, so the bytes after it are read again as
    // possible lead bytes.
    if (!Valid || Code > 0x10FFFF) {
      Out += u'\uFFFD';
      ++I;
      continue;
    }
    AppendUtf16(Out, Code);
    I += Extra + 1;
  }
  return Out;
}

std::u16string Utf16FromAscii(std::string_view Text) { return std::u16string(Text.begin(), Text.end()); }

}  // namespace quorvel::platform
