#include "query/Codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PlatformError.h"
#include "platform/TextEncoding.h"
#include "query/TextScan.h"

std::uint64_t quorvel_api::ParseUInt64(std::u16string_view Text, std::uint64_t Default) {
  std::uint64_t Result = 0;
  for (char16_t C : Text) {
    if (C < u'0' || C > u'9') return Default;
    Result = Result * 10 + (C - u'0');
  }
  return Result;
}

double quorvel_api::ParseDecimal(std::u16string_view Text) {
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

namespace {

// Decodes the forms that begin in Bytes[I, Stop) into Dest and returns where
// its characters end; I ends at Stop, or past it when the last form runs on into
// Bytes[Stop, N). At most one character per byte.
char16_t* DecodeBlock(const unsigned char* Bytes, std::size_t N, std::size_t& I, std::size_t Stop, char16_t* Dest) {
  while (I < Stop) {
    // Most replies are plain bytes: widen them many at a time.
    std::size_t Plain = scan::WidenPlain(Bytes + I, Stop - I, Dest);
    I += Plain;
    Dest += Plain;
    if (I >= Stop) break;
    unsigned B1 = Bytes[I++];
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
  return Dest;
}

}  // namespace

void DecodeUtf8(std::string_view Raw, std::u16string& Out) {
  // A block at a time through a small buffer: the text's storage is written
  // once, never filled with zeros first. At most one character per byte.
  constexpr std::size_t kBlock = 1024;
  char16_t Block[kBlock + 4];  // a form that begins in the block may run three bytes on
  Out.clear();
  Out.reserve(Raw.size());
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Raw.data());
  const std::size_t N = Raw.size();
  for (std::size_t I = 0; I < N;) {
    const char16_t* End = DecodeBlock(Bytes, N, I, std::min(N, I + kBlock), Block);
    Out.append(Block, static_cast<std::size_t>(End - Block));
  }
}

std::u16string DecodeUtf8(std::string_view Raw) {
  std::u16string Out;
  DecodeUtf8(Raw, Out);
  return Out;
}

namespace {

// The escapes of the wire, in both directions: each character that cannot go on
// the wire as it is, and the letter that stands for it after a backslash.
struct TEscape {
  char16_t Plain, Letter;
};
constexpr TEscape kEscapes[] = {
    {u'\\', u'\\'}, {u'/', u'/'},  {u' ', u's'},  {u'|', u'p'},  {u'\a', u'a'}, {u'\b', u'b'},
    {u'\f', u'f'},  {u'\n', u'n'}, {u'\r', u'r'}, {u'\t', u't'}, {u'\v', u'v'},
};

// A lookup over the characters below 0x80, from one side of the escapes to the
// other; 0 where a character has no partner.
using TEscapeMap = std::array<char16_t, 0x80>;
constexpr TEscapeMap MapEscapes(char16_t TEscape::*From, char16_t TEscape::*To) {
  TEscapeMap Map{};
  for (const TEscape& Escape : kEscapes) Map[Escape.*From] = Escape.*To;
  return Map;
}
constexpr TEscapeMap kLetterOf = MapEscapes(&TEscape::Plain, &TEscape::Letter);
constexpr TEscapeMap kPlainOf = MapEscapes(&TEscape::Letter, &TEscape::Plain);

char16_t Lookup(const TEscapeMap& Map, char16_t C) { return C < Map.size() ? Map[C] : 0; }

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
  // So few digits always fit: no digit needs the test against the limit.
  if (Text.size() - I <= static_cast<std::size_t>(std::numeric_limits<Int>::digits10)) {
    Unsigned Value = 0;
    for (; I < Text.size(); ++I) {
      if (Text[I] < u'0' || Text[I] > u'9') return std::nullopt;
      Value = Value * 10 + static_cast<Unsigned>(Text[I] - u'0');
    }
    return Negative ? static_cast<Int>(Unsigned(0) - Value) : static_cast<Int>(Value);
  }
  // The limit's last digit and what comes before it are constants of the two
  // signs, so no digit costs a division.
  constexpr Unsigned kMax = static_cast<Unsigned>(std::numeric_limits<Int>::max());
  const Unsigned Limit = kMax + (Negative ? 1 : 0);
  const Unsigned Head = Negative ? (kMax + 1) / 10 : kMax / 10;
  const Unsigned LastDigit = Limit - Head * 10;
  Unsigned Value = 0;
  for (; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C < u'0' || C > u'9') return std::nullopt;
    Unsigned Digit = C - u'0';
    if (Value > Head || (Value == Head && Digit > LastDigit)) return std::nullopt;
    Value = Value * 10 + Digit;
  }
  return Negative ? static_cast<Int>(Unsigned(0) - Value) : static_cast<Int>(Value);
}

}  // namespace

std::u16string WithoutControls(std::u16string_view Text) { return platform::WithoutControls(Text); }

std::u16string Escape(std::u16string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (char16_t C : Text) {
    if (char16_t Letter = Lookup(kLetterOf, C)) {
      Out += u'\\';
      Out += Letter;
    } else {
      Out += C;
    }
  }
  return Out;
}

std::u16string Unescape(std::u16string_view Text) {
  const char16_t* Chars = Text.data();
  const std::size_t Size = Text.size();
  std::size_t Backslash = scan::Find(Chars, 0, Size, u'\\');
  if (Backslash == Size) return std::u16string(Text);
  // Written in place into storage of the full length, which only shrinks: a pair
  // gives one character, anything else stays as it is.
  std::u16string Out(Text);
  char16_t* Dest = Out.data() + Backslash;
  for (std::size_t I = Backslash; I < Size;) {
    // I is at a backslash: a pair with a known letter, or a character that stays.
    char16_t Plain = I + 1 < Size ? Lookup(kPlainOf, Chars[I + 1]) : 0;
    *Dest++ = Plain ? Plain : u'\\';
    I += Plain ? 2 : 1;
    std::size_t Next = scan::Find(Chars, I, Size, u'\\');
    std::memmove(Dest, Chars + I, (Next - I) * sizeof(char16_t));
    Dest += Next - I;
    I = Next;
  }
  Out.resize(static_cast<std::size_t>(Dest - Out.data()));
  return Out;
}

std::u16string Decimal(std::int64_t Value) { return platform::DecimalText(Value); }
std::u16string Decimal(std::uint64_t Value) { return platform::DecimalText(Value); }

std::optional<std::u16string_view> FindValue(std::u16string_view Key, std::u16string_view Line) {
  // An item begins at the start of the line and after each blank. Places where
  // Key's first character and the "=" after it both stand are found several at a
  // time; the first of them that begins an item and holds the whole key counts.
  const std::size_t K = Key.size();
  if (Line.size() < K + 1) return std::nullopt;
  const char16_t* Chars = Line.data();
  const std::size_t Last = Line.size() - K - 1;
  const char16_t First = K > 0 ? Key[0] : u'=';
  for (std::size_t From = 0; From <= Last;) {
    std::size_t Start = scan::FindPair(Chars, From, Last, First, K, u'=');
    if (Start > Last) return std::nullopt;
    if ((Start == 0 || Chars[Start - 1] == u' ') && std::memcmp(Chars + Start, Key.data(), K * sizeof(char16_t)) == 0) {
      std::size_t ValueStart = Start + K + 1;
      std::size_t ValueEnd = scan::Find(Chars, ValueStart, Line.size(), u' ');
      return Line.substr(ValueStart, ValueEnd - ValueStart);
    }
    From = Start + 1;
  }
  return std::nullopt;
}

std::optional<std::u16string_view> FindItem(std::u16string_view Key, std::u16string_view Line) {
  if (auto Value = FindValue(Key, Line)) return Value;
  std::optional<std::u16string_view> Found;
  ForEachItem(Line, [&](std::u16string_view ItemKey, std::u16string_view, bool HasValue) {
    if (Found || HasValue || ItemKey != Key) return;
    Found = std::u16string_view();
  });
  return Found;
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

void ReplyLines(std::u16string&& Decoded, std::vector<std::u16string>& Lines) {
  std::u16string Text = std::move(Decoded);
  const char16_t* Chars = Text.data();
  const std::size_t Size = Text.size();

  // Where each line starts and how long it is, in one pass over the text.
  struct TSpan {
    std::size_t Start, Length;
  };
  std::vector<TSpan> Spans;
  for (std::size_t Start = 0; Start < Size;) {
    const std::size_t End = scan::FindEither(Chars, Start, Size, u'\r', u'\n');
    if (End > Start) Spans.push_back({Start, End - Start});
    Start = End + 1;
  }

  // The longest line (a list reply's data line) keeps the text's storage.
  Lines.clear();
  Lines.resize(Spans.size());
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
}

std::vector<std::u16string> ReplyLines(std::u16string&& Decoded) {
  std::vector<std::u16string> Lines;
  ReplyLines(std::move(Decoded), Lines);
  return Lines;
}

std::size_t NextEntry(std::u16string_view DataLine, std::size_t& From) {
  const char16_t* Chars = DataLine.data();
  const std::size_t Size = DataLine.size();
  while (From < Size) {
    const std::size_t Start = From;
    const std::size_t Bar = scan::Find(Chars, Start, Size, u'|');
    From = Bar + 1;
    if (Bar > Start) return Start;
  }
  return Size;
}

void SplitEntries(std::u16string_view DataLine, std::vector<std::u16string_view>& Entries) {
  Entries.clear();
  for (std::size_t From = 0, Start; (Start = NextEntry(DataLine, From)) < DataLine.size();)
    Entries.push_back(DataLine.substr(Start, From - 1 - Start));
}

std::vector<std::u16string_view> SplitEntries(std::u16string_view DataLine) {
  std::vector<std::u16string_view> Entries;
  Entries.reserve(CountEntries(DataLine));
  SplitEntries(DataLine, Entries);
  return Entries;
}

std::size_t CountEntries(std::u16string_view DataLine) {
  std::size_t Count = 0;
  for (std::size_t From = 0; NextEntry(DataLine, From) < DataLine.size();) ++Count;
  return Count;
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
