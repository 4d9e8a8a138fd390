#include "query/Codec.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "platform/Messages.h"
#include "platform/PlatformError.h"
#include "platform/TextEncoding.h"

std::uint64_t ParseUInt64(std::u16string_view Text, std::uint64_t Default) {
  std::uint64_t Result = 0;
  for (char16_t C : Text) {
    if (C < u'0' || C > u'9') return Default;
    Result = Result * 10 + (C - u'0');
  }
  return Result;
}

double ParseDecimal(std::u16string_view Text) {
  constexpr double kNotANumber = -1.0;
  std::string Digits;
  Digits.reserve(Text.size());
  bool Negative = false;
  std::size_t I = 0;
  if (I < Text.size() && (Text[I] == u'-' || Text[I] == u'+')) Negative = Text[I++] == u'-';
  bool SeenPoint = false;
  bool SeenDigit = false;
  bool NonZeroBeforePoint = false;
  for (; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C >= u'0' && C <= u'9') {
      SeenDigit = true;
      NonZeroBeforePoint = NonZeroBeforePoint || (!SeenPoint && C != u'0');
    } else if (C == u'.' && !SeenPoint) {
      SeenPoint = true;
    } else {
      return kNotANumber;
    }
    Digits += static_cast<char>(C);
  }
  if (!SeenDigit) return kNotANumber;

  double Value = 0.0;
  auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value, std::chars_format::fixed);
  if (Error == std::errc::result_out_of_range) {
    // Too large rounds to infinity, too small to zero, as the nearest double would.
    Value = NonZeroBeforePoint ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (Error != std::errc() || End != Digits.data() + Digits.size()) {
    return kNotANumber;
  }
  return Negative ? -Value : Value;
}

namespace quorvel::codec {

namespace {

// The character of a multi-byte form; U+FFFD for an overlong form of a plain
// character, which only a plain byte may give.
char16_t Beyond7Bit(unsigned Code) { return Code < 0x80 ? u'\uFFFD' : static_cast<char16_t>(Code); }

}  // namespace

std::u16string DecodeUtf8(std::string_view Raw) {
  std::u16string Out;
  Out.resize(Raw.size());
  char16_t* Dest = Out.data();
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Raw.data());
  const std::size_t N = Raw.size();
  std::size_t I = 0;
  while (I < N) {
    // Most replies are ASCII: widen eight bytes at a time while none has its top bit set.
    while (I + 8 <= N) {
      std::uint64_t Word;
      std::memcpy(&Word, Bytes + I, 8);
      if (Word & 0x8080808080808080u) break;
      for (std::size_t K = 0; K < 8; ++K) Dest[K] = Bytes[I + K];
      Dest += 8;
      I += 8;
    }
    if (I >= N) break;
    unsigned B1 = Bytes[I++];
    if (B1 < 0x80) {
      *Dest++ = static_cast<char16_t>(B1);
      continue;
    }
    if (I >= N) break;  // a lead byte at the very end gives nothing
    // A plain byte never continues a form: the form ends before it as U+FFFD, so
    // a broken character cannot swallow a blank, a "|" or a line end (nor can an
    // overlong form make one).
    if (Bytes[I] < 0x80) {
      *Dest++ = u'\uFFFD';
      continue;
    }
    if (B1 >= 0xF0 && B1 <= 0xF7 && I + 2 < N && Bytes[I + 1] >= 0x80 && Bytes[I + 2] >= 0x80) {
      char32_t Code = ((B1 & 0x07u) << 18) | ((Bytes[I] & 0x3Fu) << 12) | ((Bytes[I + 1] & 0x3Fu) << 6) |
                      (Bytes[I + 2] & 0x3Fu);
      I += 3;
      if (Code < 0x80) {
        *Dest++ = u'\uFFFD';
      } else if (Code < 0x10000) {
        *Dest++ = static_cast<char16_t>(Code);
      } else if (Code <= 0x10FFFF) {
        Code -= 0x10000;
        *Dest++ = static_cast<char16_t>(0xD800 | (Code >> 10));
        *Dest++ = static_cast<char16_t>(0xDC00 | (Code & 0x3FF));
      } else {
        *Dest++ = u'\uFFFD';
      }
      continue;
    }
    unsigned B2 = Bytes[I++];
    if (B1 < 0xE0 || I >= N) {
      *Dest++ = Beyond7Bit(((B1 & 0x1F) << 6) | (B2 & 0x3F));
      continue;
    }
    if (Bytes[I] < 0x80) {
      *Dest++ = u'\uFFFD';
      continue;
    }
    unsigned B3 = Bytes[I++];
    *Dest++ = Beyond7Bit(((B1 & 0x0F) << 12) | ((B2 & 0x3F) << 6) | (B3 & 0x3F));
  }
  Out.resize(static_cast<std::size_t>(Dest - Out.data()));
  return Out;
}

namespace {

// The escape letter of a character, or 0 when it goes on the wire as it is.
char16_t EscapeLetter(char16_t C) {
  switch (C) {
    case u'\\': return u'\\';
    case u'/': return u'/';
    case u' ': return u's';
    case u'|': return u'p';
    case u'\a': return u'a';
    case u'\b': return u'b';
    case u'\f': return u'f';
    case u'\n': return u'n';
    case u'\r': return u'r';
    case u'\t': return u't';
    case u'\v': return u'v';
    default: return 0;
  }
}

// The character an escape letter stands for, or 0 for a letter without meaning.
char16_t UnescapedChar(char16_t Letter) {
  switch (Letter) {
    case u'\\': return u'\\';
    case u'/': return u'/';
    case u's': return u' ';
    case u'p': return u'|';
    case u'a': return u'\a';
    case u'b': return u'\b';
    case u'f': return u'\f';
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    case u'v': return u'\v';
    default: return 0;
  }
}

template <class Int>
std::u16string DecimalText(Int Value) {
  char Buffer[24];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::u16string(Buffer, End);
}

// A signed decimal integer of type Int: optional sign, at least one digit, in range.
template <class Int>
std::optional<Int> ParseSigned(std::u16string_view Text) {
  using Unsigned = std::make_unsigned_t<Int>;
  bool Negative = false;
  std::size_t I = 0;
  if (!Text.empty() && (Text[0] == u'+' || Text[0] == u'-')) {
    Negative = Text[0] == u'-';
    I = 1;
  }
  if (I == Text.size()) return std::nullopt;
  const Unsigned Limit = static_cast<Unsigned>(std::numeric_limits<Int>::max()) + (Negative ? 1 : 0);
  Unsigned Value = 0;
  for (; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C < u'0' || C > u'9') return std::nullopt;
    Unsigned Digit = C - u'0';
    if (Value > (Limit - Digit) / 10) return std::nullopt;
    Value = Value * 10 + Digit;
  }
  return Negative ? static_cast<Int>(Unsigned(0) - Value) : static_cast<Int>(Value);
}

}  // namespace

std::u16string Escape(std::u16string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (char16_t C : Text) {
    if (char16_t Letter = EscapeLetter(C)) {
      Out += u'\\';
      Out += Letter;
    } else {
      Out += C;
    }
  }
  return Out;
}

std::u16string Unescape(std::u16string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C == u'\\' && I + 1 < Text.size()) {
      if (char16_t Plain = UnescapedChar(Text[I + 1])) {
        Out += Plain;
        ++I;
        continue;
      }
    }
    Out += C;
  }
  return Out;
}

std::u16string FormatParam(std::u16string_view Key, std::u16string_view Value) {
  std::u16string Out = u" ";
  Out += Key;
  Out += u'=';
  Out += Escape(Value);
  return Out;
}

std::u16string Decimal(std::int64_t Value) { return DecimalText(Value); }
std::u16string Decimal(std::uint64_t Value) { return DecimalText(Value); }

std::optional<std::u16string_view> FindValue(std::u16string_view Key, std::u16string_view Line) {
  // Only the start of the line and the places after a blank begin an item: try
  // each in turn, the first match counts.
  for (std::size_t Start = 0;;) {
    std::size_t After = Start + Key.size();
    if (After < Line.size() && Line[After] == u'=' && Line.compare(Start, Key.size(), Key) == 0) {
      std::u16string_view Value = Line.substr(After + 1);
      return Value.substr(0, Value.find(u' '));
    }
    Start = Line.find(u' ', Start);
    if (Start == std::u16string_view::npos) return std::nullopt;
    ++Start;
  }
}

std::u16string ReadString(std::u16string_view Key, std::u16string_view Line) {
  auto Value = FindValue(Key, Line);
  return Value ? Unescape(*Value) : std::u16string();
}

std::int64_t ReadInt64(std::u16string_view Key, std::u16string_view Line) {
  auto Value = FindValue(Key, Line);
  if (!Value) return -1;
  if (auto Number = ParseSigned<std::int64_t>(*Value)) return *Number;
  bool EndsLine = Value->data() + Value->size() == Line.data() + Line.size();
  return EndsLine ? -3 : 0;
}

std::uint64_t ReadUInt64(std::u16string_view Key, std::u16string_view Line) {
  auto Value = FindValue(Key, Line);
  return Value ? ParseUInt64(*Value, 0) : 0;
}

double ReadFloat(std::u16string_view Key, std::u16string_view Line) {
  auto Value = FindValue(Key, Line);
  return Value ? ParseDecimal(*Value) : -1.0;
}

namespace {

// The index of the first CR or LF at or after From, or Size.
std::size_t FindLineBreak(const char16_t* Text, std::size_t From, std::size_t Size) {
  constexpr std::uint64_t kBelowFourteen = 0x000E000E000E000Eu;
  constexpr std::uint64_t kTopBits = 0x8000800080008000u;
  std::size_t I = From;
  for (;;) {
    // Skip four characters at a time while none of them is below 0x0E.
    for (std::uint64_t Word; I + 4 <= Size; I += 4) {
      std::memcpy(&Word, Text + I, 8);
      if (((Word - kBelowFourteen) & ~Word & kTopBits) != 0) break;
    }
    for (std::size_t End = I + 4 < Size ? I + 4 : Size; I < End; ++I) {
      if (Text[I] == u'\r' || Text[I] == u'\n') return I;
    }
    if (I >= Size) return Size;
  }
}

// How many line ends a run of consecutive CR and LF characters makes: each LF CR
// pair (left to right) turns into CR LF first, then CR LF, a lone CR and a lone LF
// each end a line. Turning and splitting never look past the run.
std::size_t LineEndsInRun(std::u16string_view Run) {
  std::u16string Turned(Run);
  for (std::size_t I = 0; I + 1 < Turned.size(); ++I) {
    if (Turned[I] == u'\n' && Turned[I + 1] == u'\r') {
      std::swap(Turned[I], Turned[I + 1]);
      ++I;
    }
  }
  std::size_t Ends = 0;
  for (std::size_t I = 0; I < Turned.size(); ++I, ++Ends) {
    if (Turned[I] == u'\r' && I + 1 < Turned.size() && Turned[I + 1] == u'\n') ++I;
  }
  return Ends;
}

}  // namespace

std::vector<std::u16string> ReplyLines(std::u16string&& Decoded) {
  std::u16string Text = std::move(Decoded);
  Text.resize(Text.size() >= 2 ? Text.size() - 2 : 0);
  const char16_t* Chars = Text.data();
  const std::size_t Size = Text.size();

  // Where each line starts and how long it is, in one pass over the text.
  struct Span {
    std::size_t Start, Length;
  };
  std::vector<Span> Spans;
  std::size_t Start = 0;
  for (std::size_t RunStart = FindLineBreak(Chars, 0, Size); RunStart < Size;
       RunStart = FindLineBreak(Chars, Start, Size)) {
    std::size_t RunEnd = RunStart;
    while (RunEnd < Size && (Chars[RunEnd] == u'\r' || Chars[RunEnd] == u'\n')) ++RunEnd;
    std::size_t Ends = RunEnd - RunStart == 2 && Chars[RunStart] != Chars[RunStart + 1]
                           ? 1  // the usual LF CR (or CR LF) between two lines
                           : LineEndsInRun(std::u16string_view(Chars + RunStart, RunEnd - RunStart));
    Spans.push_back({Start, RunStart - Start});
    for (std::size_t K = 1; K < Ends; ++K) Spans.push_back({RunEnd, 0});
    Start = RunEnd;
  }
  if (Start < Size) Spans.push_back({Start, Size - Start});

  // The longest line (a list reply's data line) keeps the text's storage.
  std::vector<std::u16string> Lines(Spans.size());
  std::size_t Longest = 0;
  for (std::size_t I = 0; I < Spans.size(); ++I) {
    if (Spans[I].Length > Spans[Longest].Length) Longest = I;
  }
  for (std::size_t I = 0; I < Spans.size(); ++I) {
    if (I != Longest) Lines[I].assign(Text, Spans[I].Start, Spans[I].Length);
  }
  if (!Spans.empty()) {
    Text.resize(Spans[Longest].Start + Spans[Longest].Length);
    Text.erase(0, Spans[Longest].Start);
    Lines[Longest] = std::move(Text);
  }
  return Lines;
}

std::vector<std::u16string> SplitEntries(std::u16string_view DataLine) {
  std::vector<std::u16string> Entries;
  if (DataLine.empty()) return Entries;
  std::size_t Start = 0;
  for (std::size_t Bar = DataLine.find(u'|'); Bar != std::u16string_view::npos; Bar = DataLine.find(u'|', Start)) {
    Entries.emplace_back(DataLine.substr(Start, Bar - Start));
    Start = Bar + 1;
  }
  // A trailing "|" ends the last entry without starting another.
  if (Start < DataLine.size()) Entries.emplace_back(DataLine.substr(Start));
  return Entries;
}

std::int32_t StrToInt(std::u16string_view Text) {
  if (auto Value = ParseSigned<std::int32_t>(Text)) return *Value;
  namespace msg = platform::messages;
  throw EConvertError(msg::Format(msg::kNotAnInteger, {Text}));
}

std::vector<std::int64_t> ReadIdList(std::u16string_view Text) {
  std::vector<std::int64_t> Ids;
  if (Text.empty()) return Ids;
  std::size_t Start = 0;
  for (std::size_t Comma = Text.find(u','); Comma != std::u16string_view::npos; Comma = Text.find(u',', Start)) {
    Ids.push_back(StrToInt(Text.substr(Start, Comma - Start)));
    Start = Comma + 1;
  }
  // Like the lines of a text, a trailing "," adds no empty piece.
  if (Start < Text.size()) Ids.push_back(StrToInt(Text.substr(Start)));
  return Ids;
}

std::uint8_t OverwolfFlag(std::u16string_view Badges) {
  auto Value = FindValue(u"overwolf", Badges);
  if (!Value) return 0;
  return ParseSigned<std::int64_t>(Value->substr(0, Value->find(u':'))) == 1 ? 1 : 0;
}

}  // namespace quorvel::codec
