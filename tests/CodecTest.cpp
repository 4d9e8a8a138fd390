// The wire codec and the value readers, as pure functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/MemoryStream.h"
#include "platform/PlatformError.h"
#include "platform/TextEncoding.h"
#include "query/Codec.h"
#include "query/QuorvelTS3A.h"

namespace quorvel::codec {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The client's own FormatParam and ReadString, over a connection that is never used.
class TOffline : public TQuorvelTS3 {
 public:
  // The stream holds no bytes. Only FormatParam and ReadString are called on this object, so
  // nothing is ever read from or written to it.
  TOffline() : TQuorvelTS3(std::make_unique<platform::TMemoryStream>(std::string())) {}
};

// ---- DecodeUtf8 ----

TEST(DecodeUtf8Test, DecodesEachFormAsTheWireGivesIt) {
  struct Case {
    std::string Raw;
    std::u16string Text;
  };
  // The cut-short forms follow the shorter rules. With the three-byte rule, F0 9F 98 gives (0 <<
  // 12) | (0x1F << 6) | 0x18 = 0x7D8. E2 82 read as a two-byte form gives (0x02 << 6) | 0x02 =
  // 0x82.
  for (const Case& C : std::vector<Case>{
           {"plain", u"plain"},
           {"\xC3\xA4", u"\u00E4"},
           {"\xE2\x82\xAC", u"\u20AC"},
           {"\xF0\x9F\x98\x80", u"\U0001F600"},  // four bytes: one surrogate pair
           {"a\xC3", u"a"},                      // a lead byte at the end gives nothing
           {"\xE2\x82", u"\u0082"},              // a three-byte lead with one byte after it
           {"\x80\x41", u"\uFFFDA"},             // a plain byte never continues a form
           {"\xC3 x", u"\uFFFD x"},
           {"\xE2\x82|", u"\uFFFD|"},
           {"\xF0\x9F\n\r", u"\uFFFD\n\r"},
           {"\xF0\x9F\x98\n", u"\u07D8\n"},
           {"\xC0\xAF", u"\uFFFD"},  // an overlong plain character is refused
           {"\xE0\x80\x8A\xF0\x80\x80\xA0", u"\uFFFD\uFFFD"},
           {"\xE0\x82\xA9", u"\u00A9"},      // other overlong forms are taken as they are
           {"\xF0\x9F\x98", u"\u07D8"},      // a four-byte lead cut short: the three-byte rule
           {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
           {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
       }) {
    // Prefix lengths from 1018 through 1026 put each form at nine different offsets near 1024
    // characters in. The decoded result must not depend on where a form starts.
    EXPECT_EQ(DecodeUtf8(C.Raw), C.Text) << ::testing::PrintToString(C.Raw);
    // The same however much plain text comes before it.
    for (std::size_t Plain = 1018; Plain <= 1026; ++Plain)
      EXPECT_EQ(DecodeUtf8(std::string(Plain, 'a') + C.Raw), std::u16string(Plain, u'a') + C.Text)
          << ::testing::PrintToString(C.Raw) << " after " << Plain;
  }
}

TEST(DecodeUtf8Test, RoundTripsEveryCharacterThatOurEncoderWrites) {
  std::u16string All;
  // The loop steps by 1 below 0x800 and by 97 above it. This keeps the text short while still
  // passing through the two-, three- and four-byte ranges. It starts at 1, so NUL is not included.
  for (char32_t Code = 1; Code < 0x110000; Code += (Code < 0x800 ? 1 : 97)) {
    // Lone surrogate halves are left out, because Utf8FromUtf16 keeps their own three-byte form,
    // which does not round-trip as a character.
    if (Code >= 0xD800 && Code <= 0xDFFF) continue;
    if (Code < 0x10000) {
      All += static_cast<char16_t>(Code);
    } else {
      // Builds the UTF-16 pair. For example, 0x1F600 - 0x10000 = 0xF600. Shifting it right by 10
      // gives 0x3D, so the high half is 0xD83D, and the low 10 bits are 0x200, so the low half is
      // 0xDE00.
      All += static_cast<char16_t>(0xD800 | ((Code - 0x10000) >> 10));
      All += static_cast<char16_t>(0xDC00 | ((Code - 0x10000) & 0x3FF));
    }
  }
  EXPECT_EQ(DecodeUtf8(platform::Utf8FromUtf16(All)), All);
}

// ---- Output text (platform/TextEncoding.h, query/Utf8.h) ----

TEST(ToUtf8Test, WritesValidUtf8WithEachLoneSurrogateAsReplacementCharacter) {
  struct Case {
    std::u16string Text;
    std::string Utf8;
  };
  for (const Case& C : std::vector<Case>{
           {u"\U0001F600!", "\xF0\x9F\x98\x80!"},                         // a valid pair: one four-byte form
           {std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},               // lone high at the end
           {std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},               // lone high before a non-surrogate
           {std::u16string{u'x', 0xDE00, u'y'}, "x\xEF\xBF\xBDy"},        // lone low
           {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a reversed pair: two lone halves
           {u"\u00E4\u20AC", "\xC3\xA4\xE2\x82\xAC"},
       }) {
    // ToUtf8 always writes valid UTF-8. Each lone half becomes EF BF BD, the encoding of U+FFFD.
    EXPECT_EQ(quorvel::ToUtf8(C.Text), C.Utf8) << ::testing::PrintToString(C.Utf8);
  }
  // The wire's encoder keeps a lone surrogate's own form: what came in goes back.
  EXPECT_EQ(platform::Utf8FromUtf16(std::u16string{0xD83D}), "\xED\xA0\xBD");
}

TEST(WithoutControlsTest, ReplacesEachControlCharacterAndNothingElse) {
  // The length 16 is given because the text holds a NUL. C0 controls, DEL (0x7F) and C1 controls
  // (0x80 to 0x9F) each become U+FFFD. The no-break space 0xA0 and "ä" stay as they are.
  EXPECT_EQ(quorvel::WithoutControls(std::u16string(u"a\0\x1B[2J\r\n\t\x7F\x80\x9F b\xA0\u00E4", 16)),
            u"a\uFFFD\uFFFD[2J\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD b\u00A0\u00E4");
  // The codec namespace offers the same function and gives the same result.
  EXPECT_EQ(codec::WithoutControls(u"x\n"), u"x\uFFFD");  // where code written for 1.0 calls it
}

// ---- Escape and Unescape ----

TEST(EscapeTest, EscapesEachSpecialCharacter) {
  // Blank, bar, slash and backslash get the pairs \s, \p, \/ and \\. Each control character gets
  // its C-style letter.
  EXPECT_EQ(Escape(u"a b|c/d\\e\a\b\f\n\r\t\vf"), u"a\\sb\\pc\\/d\\\\e\\a\\b\\f\\n\\r\\t\\vf");
  // Non-ASCII text, "_" and "=" pass through as they are.
  EXPECT_EQ(Escape(u"Müller_\U0001F600=x"), u"Müller_\U0001F600=x");
}

TEST(UnescapeTest, ReadsEachPairOnceFromLeftToRight) {
  struct Case {
    std::u16string Escaped, Text;
  };
  for (const Case& C : std::vector<Case>{
           {u"a\\sb\\pc\\/d", u"a b|c/d"},
           {u"\\\\s", u"\\s"},      // a produced backslash does not start a pair
           {u"\\x\\y", u"\\x\\y"},  // unknown pairs stay
           {u"end\\", u"end\\"},    // a backslash at the end stays
           {u"\\\\\\", u"\\\\"},
           {u"\\a\\b\\f\\n\\r\\t\\v", u"\a\b\f\n\r\t\v"},
       }) {
    EXPECT_EQ(Unescape(C.Escaped), C.Text) << ::testing::PrintToString(C.Escaped);
  }
}

TEST(UnescapeTest, UndoesEscapeForEveryShortText) {
  // The alphabet holds 14 characters: every character Escape changes, plus "s", "p" and "x", so
  // that literal text like "\s" has to round-trip too.
  const std::u16string Alphabet = u"\\/ |\a\b\f\n\r\t\vspx";
  std::u16string Text;
  // Every text of up to four characters over the alphabet.
  std::function<void(int)> Walk = [&](int Depth) {
    // The walk covers 1 + 14 + 196 + 2744 + 38416 = 41371 texts.
    ASSERT_EQ(Unescape(Escape(Text)), Text);
    if (Depth == 0) return;
    for (char16_t C : Alphabet) {
      Text.push_back(C);
      Walk(Depth - 1);
      Text.pop_back();
    }
  };
  Walk(4);
}

TEST(FormatParamTest, PutsABlankTheKeyAndTheEscapedValue) {
  TOffline Client;
  // The output is a leading blank, the key, "=" and the escaped value.
  EXPECT_EQ(Client.FormatParam(u"client_nickname", u"Noah K."), u" client_nickname=Noah\\sK.");
  // An empty value still writes "=" after the key.
  EXPECT_EQ(Client.FormatParam(u"msg", u""), u" msg=");
}

// ---- Readers ----

const std::u16string kErrorLine = u"error id=0 msg=ok";

// ReadInt64 marks three cases: -1 for an absent key or one without "=", -3 for a value that is not
// a number or is out of range, and 0 for an empty value.
TEST(ReadInt64Test, SentinelsTellMissingAndUnreadableValues) {
  struct Case {
    std::u16string Key, Line;
    std::int64_t Value;
  };
  // The last two rows show that a key matches only the whole key. "client_id" is not found inside
  // "client_idle_time", whichever comes first.
  for (const Case& C : std::vector<Case>{
           {u"id", kErrorLine, 0},
           {u"msg", kErrorLine, -3},            // not a number, ends the line
           {u"msg", u"error msg=ok id=0", 0},   // not a number, a blank follows
           {u"failed_permid", kErrorLine, -1},  // absent
           {u"a", u"a=-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
           {u"a", u"a=+42 b=1", 42},
           {u"a", u"a=9223372036854775808", -3},  // out of range
           {u"a", u"a= b=1", 0},                  // empty value
           {u"a", u"a", -1},                      // no "=": absent
           {u"client_id", u"client_idle_time=5 client_id=7", 7},
           {u"client_idle_time", u"client_id=7 client_idle_time=5", 5},
       }) {
    EXPECT_EQ(ReadInt64(C.Key, C.Line), C.Value) << ::testing::PrintToString(C.Line);
  }
}

TEST(ReadStringTest, FindsTheKeyOnlyWhereAnItemBegins) {
  TOffline Client;
  // The value is unescaped, and it ends at the next blank.
  EXPECT_EQ(Client.ReadString(u"client_nickname", u"client_nickname=Noah\\sK. x=1"), u"Noah K.");
  // "id" is not matched inside "clid", because a key counts only at the start of an item.
  EXPECT_EQ(Client.ReadString(u"id", u"clid=5 id=6"), u"6");
  // A key with no "=" gives the empty string, the same as a missing key.
  EXPECT_EQ(Client.ReadString(u"client_away_message", u"client_away_message client_type=0"), u"");
  EXPECT_EQ(Client.ReadString(u"missing", kErrorLine), u"");
}

TEST(ReadUInt64Test, ReadsTheFullUnsignedRange) {
  // The full unsigned range reads back, up to 2^64 - 1.
  EXPECT_EQ(ReadUInt64(u"a", u"a=18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  // Unlike ReadInt64, a missing key gives 0, and so does a negative value.
  EXPECT_EQ(ReadUInt64(u"a", u"b=1"), 0u);
  EXPECT_EQ(ReadUInt64(u"a", u"a=-1"), 0u);
}

TEST(ReadFloatTest, FindsTheKeyLikeTheOtherReaders) {
  EXPECT_DOUBLE_EQ(ReadFloat(u"a", u"a=-18.0000"), -18.0);
  EXPECT_DOUBLE_EQ(ReadFloat(u"packetloss", u"packetloss_total=0.5 packetloss=0.2500"), 0.25);
  // An item with no "=" is skipped, and the next item with the key is read.
  EXPECT_DOUBLE_EQ(ReadFloat(u"ping", u"ping ping=3.5"), 3.5);
  EXPECT_DOUBLE_EQ(ReadFloat(u"missing", u"a=1"), -1.0);
}

// The second argument comes back for any text with a character that is not a digit. Empty text
// gives 0 instead.
TEST(ParseUInt64Test, DigitsOnlyWithoutOverflowCheck) {
  EXPECT_EQ(ParseUInt64(u"18446744073709551615", 9), std::numeric_limits<std::uint64_t>::max());
  // A value past the range wraps modulo 2^64, which is the same as multiplying the unsigned
  // maximum by 10.
  EXPECT_EQ(ParseUInt64(u"184467440737095516150", 9), std::numeric_limits<std::uint64_t>::max() * 10);
  EXPECT_EQ(ParseUInt64(u"12a", 9), 9u);
  EXPECT_EQ(ParseUInt64(u"-1", 9), 9u);
  EXPECT_EQ(ParseUInt64(u"", 9), 0u);
}

TEST(ParseDecimalTest, ReadsWellFormedNumbersCorrectlyRounded) {
  struct Case {
    std::u16string Text;
    double Value;
  };
  // Only an optional sign, digits and at most one point are accepted, with at least one digit.
  // Anything else, including exponents, blanks, "inf" and hex, gives -1.0.
  for (const Case& C : std::vector<Case>{
           {u"3.25", 3.25},
           {u"0.05", 0.05},
           {u"-0.5", -0.5},
           {u"-2.75", -2.75},
           {u"12.", 12.0},
           {u".5", 0.5},
           {u"7", 7.0},
           {u"+7", 7.0},
           {u"-18.0000", -18.0},
           {u"0.1234567890123", 0.1234567890123},  // more than nine decimals
           {u"3000000000.5", 3000000000.5},        // beyond 32 bits
           {u"18446744073709551615", 18446744073709551615.0},
           {u"0.30000000000000004440892098500626", 0.30000000000000004},
           {u"letters", -1.0},
           {u"", -1.0},
           {u"-", -1.0},
           {u".", -1.0},
           {u"1.2.3", -1.0},
           {u"1e5", -1.0},
           {u" 1", -1.0},
           {u"inf", -1.0},
           {u"0x10", -1.0},
       }) {
    EXPECT_EQ(ParseDecimal(C.Text), C.Value) << ::testing::PrintToString(C.Text);
  }
  // A 1 followed by 400 zeros overflows to infinity rather than giving -1.0.
  EXPECT_EQ(ParseDecimal(u"1" + std::u16string(400, u'0')), std::numeric_limits<double>::infinity());
  // A value too small for a double comes out as 0.0.
  EXPECT_EQ(ParseDecimal(u"0." + std::u16string(400, u'0') + u"1"), 0.0);
}

// ---- Lines, entries, ids ----

TEST(ReplyLinesTest, SplitsAtEveryLineEndWithoutEmptyLines) {
  struct Case {
    std::u16string Decoded;
    std::vector<std::u16string> Lines;
  };
  // Lines end at any CR or LF, in either order or alone. Empty pieces between them are dropped.
  for (const Case& C : std::vector<Case>{
           {u"error id=0 msg=ok\n\r", {u"error id=0 msg=ok"}},
           {u"a=1\n\rerror id=0\n\r", {u"a=1", u"error id=0"}},
           {u"a=1\r\nerror id=0\r\n", {u"a=1", u"error id=0"}},
           {u"a=1\nerror id=0\n", {u"a=1", u"error id=0"}},
           {u"a\r\nb\rc\nd\n\r", {u"a", u"b", u"c", u"d"}},
           {u"a\n\r\n\rb\n\r", {u"a", u"b"}},
           {u"\r\n\n\ra\r\r\n\nb", {u"a", u"b"}},
           {u"longest line\n\rx\n\ry\n\r", {u"longest line", u"x", u"y"}},
           {u"0123456789abcdef\n0123456789\n\r", {u"0123456789abcdef", u"0123456789"}},
           {u"\n\r", {}},
           {u"", {}},
       }) {
    // A fresh copy of the text is passed on each call.
    EXPECT_EQ(ReplyLines(std::u16string(C.Decoded)), C.Lines) << ::testing::PrintToString(C.Decoded);
  }
}

TEST(ReplyLinesTest, MatchesSplittingAtEachLineEndCharacterForEveryShortText) {
  // The plain way: a line is each non-empty piece between CR and LF characters.
  auto Plain = [](const std::u16string& Text) {
    std::vector<std::u16string> Lines;
    std::u16string Piece;
    // Adding a final "\n" flushes a last piece that has no line end after it.
    for (char16_t C : Text + u"\n") {
      if (C != u'\r' && C != u'\n') {
        Piece += C;
      } else if (!Piece.empty()) {
        Lines.push_back(Piece);
        Piece.clear();
      }
    }
    return Lines;
  };
  const std::u16string Alphabet = u"a\r\n";
  std::u16string Text;
  std::function<void(int)> Walk = [&](int Depth) {
    ASSERT_EQ(ReplyLines(std::u16string(Text)), Plain(Text)) << ::testing::PrintToString(Text);
    if (Depth == 0) return;
    for (char16_t C : Alphabet) {
      Text.push_back(C);
      Walk(Depth - 1);
      Text.pop_back();
    }
  };
  // Every text of up to nine characters over "a", CR and LF is tried: (3^10 - 1) / 2 = 29524
  // texts.
  Walk(9);
}

TEST(SplitTest, EntriesAreSeparatedByBars) {
  EXPECT_THAT(SplitEntries(u"a=1|a=2"), ElementsAre(u"a=1", u"a=2"));
  // An empty entry makes none.
  EXPECT_THAT(SplitEntries(u"a=1||a=2|"), ElementsAre(u"a=1", u"a=2"));
  EXPECT_THAT(SplitEntries(u"|||"), IsEmpty());
  EXPECT_THAT(SplitEntries(u""), IsEmpty());
}

TEST(ReadIdListTest, ReadsStrict32BitIds) {
  EXPECT_THAT(ReadIdList(u"6,10,12"), ElementsAre(6, 10, 12));
  EXPECT_THAT(ReadIdList(u""), IsEmpty());
  // A single trailing comma is accepted, and negative ids are read.
  EXPECT_THAT(ReadIdList(u"-5,"), ElementsAre(-5));
  // An empty piece at the start or in the middle, a value past 2147483647, a word, or a trailing
  // blank each throw EConvertError.
  for (const char16_t* Bad : {u"1,,2", u",1", u"2147483648", u"x", u"1 "})
    EXPECT_THROW(ReadIdList(Bad), EConvertError) << ::testing::PrintToString(std::u16string(Bad));
}

TEST(OverwolfFlagTest, ReadsTheFlagUpToABlankOrAColon) {
  EXPECT_EQ(OverwolfFlag(u"overwolf=1"), 1);
  EXPECT_EQ(OverwolfFlag(u"overwolf=1:badges=94ec66de-5940-4e38-b002-970df0cf6c94"), 1);
  EXPECT_EQ(OverwolfFlag(u"overwolf=0:badges=1"), 0);
  // The flag is also found after a blank, not only at the start of the text.
  EXPECT_EQ(OverwolfFlag(u"badges=1 overwolf=1"), 1);
  // The key must match case exactly, and a missing flag gives 0.
  EXPECT_EQ(OverwolfFlag(u"Overwolf=1"), 0);
  EXPECT_EQ(OverwolfFlag(u""), 0);
}

}  // namespace
}  // namespace quorvel::codec
