// The wire text codec and the value readers, as pure functions of strings.
//
// A reply line is items separated by single blanks; an item is key=value or a
// bare word. Values are escaped so that they hold no blank, "|" or line break.
// A data line holds entries separated by "|". The query client's virtual
// operations of the same names call these.
#ifndef QUORVEL_QUERY_CODEC_H_
#define QUORVEL_QUERY_CODEC_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/TextEncoding.h"

QUORVEL_NAMES_BEGIN

// Decimal digits only, modulo 2^64; any other character gives Default, empty
// text gives 0.
QUORVEL_API std::uint64_t ParseUInt64(std::u16string_view Text, std::uint64_t Default);

// A decimal number with "." as separator, whatever the locale: an optional sign,
// digits, an optional point and digits, at least one digit in all. Gives the
// correctly rounded double, and -1.0 for any other text.
QUORVEL_API double ParseDecimal(std::u16string_view Text);

QUORVEL_NAMES_END

namespace quorvel::codec {

// LF CR: how the query protocol ends its lines, in both directions.
inline constexpr std::string_view kLineEnd = "\n\r";

// Raw reply bytes to UTF-16: one-, two- and three-byte forms without validation
// (a lead byte at the very end gives nothing), four-byte forms as surrogate pairs.
// Characters below 0x80 come only from bytes below 0x80, so broken or hostile
// bytes cannot change a reply's blanks, "|", "=" or line ends: such a byte is
// never taken as a continuation byte (a form cut short by one ends as U+FFFD and
// the byte is decoded on its own), and an overlong form of a character below
// 0x80 gives U+FFFD.
QUORVEL_API std::u16string DecodeUtf8(std::string_view Raw);
// The same into Out, whose storage is reused: its old text is written over, so
// a large buffer kept from an earlier reply costs no fresh memory.
QUORVEL_API void DecodeUtf8(std::string_view Raw, std::u16string& Out);

// Escaping and unescaping follow one table of pairs: each character that
// cannot stand on the wire and the letter that stands for it after "\".
QUORVEL_API std::u16string Escape(std::u16string_view Text);
QUORVEL_API std::u16string Unescape(std::u16string_view Text);

// Lives beside the other output-text helpers (platform/TextEncoding.h). Kept
// here as a function of its own, where code written and linked for 1.0 finds it.
QUORVEL_API std::u16string WithoutControls(std::u16string_view Text);

// Decimal text of a number, "-" before a negative one.
QUORVEL_API std::u16string Decimal(std::int64_t Value);
QUORVEL_API std::u16string Decimal(std::uint64_t Value);
inline std::u16string Decimal(std::int32_t Value) { return Decimal(static_cast<std::int64_t>(Value)); }
inline std::u16string Decimal(std::uint16_t Value) { return Decimal(static_cast<std::int64_t>(Value)); }

// The raw value of Key in Line: found where the key begins an item (at the start
// or after a blank) and is followed by "="; runs to the next blank.
QUORVEL_API std::optional<std::u16string_view> FindValue(std::u16string_view Key, std::u16string_view Line);
// The raw value of Key in Line as FindValue finds it, or empty when Key stands as
// a bare word (sent, and empty); nothing when Line lacks it.
QUORVEL_API std::optional<std::u16string_view> FindItem(std::u16string_view Key, std::u16string_view Line);

// Calls Visit(Key, RawValue, HasValue) for each item of Line in order: items are
// separated by blanks, an empty one is skipped, a bare word has no value.
template <class Visitor>
void ForEachItem(std::u16string_view Line, Visitor&& Visit) {
  for (std::size_t Start = 0; Start < Line.size();) {
    std::size_t Blank = Line.find(u' ', Start);
    if (Blank == std::u16string_view::npos) Blank = Line.size();
    const std::u16string_view Item = Line.substr(Start, Blank - Start);
    Start = Blank + 1;
    if (Item.empty()) continue;
    const std::size_t Equals = Item.find(u'=');
    if (Equals == std::u16string_view::npos)
      Visit(Item, std::u16string_view(), false);
    else
      Visit(Item.substr(0, Equals), Item.substr(Equals + 1), true);
  }
}

QUORVEL_API std::int64_t ReadInt64(std::u16string_view Key, std::u16string_view Line);    // absent -1, bad 0 or -3
QUORVEL_API std::uint64_t ReadUInt64(std::u16string_view Key, std::u16string_view Line);  // absent 0
QUORVEL_API double ReadFloat(std::u16string_view Key, std::u16string_view Line);          // absent -1.0

// The lines of a decoded reply: the pieces between its CR and LF characters, an
// empty piece making no line (so LF CR, CR LF, a lone LF and a lone CR each end
// a line). The longest line keeps the text's storage, so a huge data line is not
// copied again.
QUORVEL_API std::vector<std::u16string> ReplyLines(std::u16string&& Decoded);
// The same into Lines, whose earlier contents are replaced.
QUORVEL_API void ReplyLines(std::u16string&& Decoded, std::vector<std::u16string>& Lines);

// The entries of a data line ("|" separates them), as views into it; an empty
// entry makes none, so a peer's bare "|" cost nothing.
QUORVEL_API std::vector<std::u16string_view> SplitEntries(std::u16string_view DataLine);
// The same into Entries, whose earlier contents are replaced.
QUORVEL_API void SplitEntries(std::u16string_view DataLine, std::vector<std::u16string_view>& Entries);
// How many entries SplitEntries finds in DataLine.
QUORVEL_API std::size_t CountEntries(std::u16string_view DataLine);
// Where the next entry of DataLine at or after From begins (DataLine.size() when
// none is left); From moves past its "|". The entry ends at From - 1 or at the
// end of the line. The one walk over entries that SplitEntries uses.
QUORVEL_API std::size_t NextEntry(std::u16string_view DataLine, std::size_t& From);

// A signed 32-bit integer, strictly: optional sign and decimal digits. Throws
// EConvertError for any other text.
QUORVEL_API std::int32_t StrToInt(std::u16string_view Text);

// Ids joined by ",", each read strictly as a signed 32-bit integer.
QUORVEL_API std::vector<std::int64_t> ReadIdList(std::u16string_view Text);

// The Overwolf flag of a "client_badges" text (already unescaped), such as
// "overwolf=1:badges=<id>,<id>": 1 when the value of "overwolf" (ending at a blank
// or at the first ":") is the number 1, else 0.
QUORVEL_API std::uint8_t OverwolfFlag(std::u16string_view Badges);

}  // namespace quorvel::codec

namespace quorvel {
using quorvel_api::ParseDecimal;
using quorvel_api::ParseUInt64;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_CODEC_H_
