// The one number parser of quorvel-nicks' settings: each row is a text, the
// rule it is read by, and the number it gives or none.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/nicks/Settings.h"

namespace quorvel::app::nicks {
namespace {

constexpr TNumberRule kPort{.Decimals = 0, .Min = 1, .Max = 65535};
constexpr TNumberRule kMilliseconds{.Decimals = 3, .Min = 1, .Max = 86400000};
constexpr TNumberRule kSigned{
    .Decimals = 0, .Min = std::numeric_limits<std::int64_t>::min(), .Max = std::numeric_limits<std::int64_t>::max()};

struct NumberCase {
  std::u16string Text;
  TNumberRule Rule;
  std::optional<std::int64_t> Value;  // none: refused
};

TEST(ParseNumberTest, ReadsDigitsByTheRuleAndRefusesEverythingElse) {
  for (const NumberCase& C : std::vector<NumberCase>{
           {u"5899", kPort, 5899},
           {u"1", kPort, 1},
           {u"65535", kPort, 65535},
           {u"05899", kPort, 5899},                         // leading zeros are digits like any
           {u"0", kPort, std::nullopt},                     // below the range
           {u"65536", kPort, std::nullopt},                 // above it
           {u"99999999999999999999", kPort, std::nullopt},  // too large for any number
           {u"", kPort, std::nullopt},
           {u"-1", kPort, std::nullopt},  // no sign where the range has no negative number
           {u"+1", kPort, std::nullopt},  // "+" never
           {u" 1", kPort, std::nullopt},
           {u"1 ", kPort, std::nullopt},
           {u"0x10", kPort, std::nullopt},
           {u"1e3", kPort, std::nullopt},
           {u"58.5", kPort, std::nullopt},    // no decimals where the rule has none
           {u"\uFF15", kPort, std::nullopt},  // a full-width digit is no ASCII digit
           {u"60", kMilliseconds, 60000},
           {u"2.5", kMilliseconds, 2500},
           {u"0.001", kMilliseconds, 1},
           {u"86400", kMilliseconds, 86400000},
           {u"86400.001", kMilliseconds, std::nullopt},
           {u"0", kMilliseconds, std::nullopt},
           {u"0.0001", kMilliseconds, std::nullopt},  // more decimals than the rule has
           {u"2.", kMilliseconds, std::nullopt},
           {u".5", kMilliseconds, std::nullopt},
           {u"1.2.3", kMilliseconds, std::nullopt},
           {u"2,5", kMilliseconds, std::nullopt},
           {u"-2.5", kMilliseconds, std::nullopt},
           // Times 1000 it wraps round to 384 in 64 bits: refused, not 0.384 s.
           {u"18446744073709552", kMilliseconds, std::nullopt},
           {u"-9223372036854775808", kSigned, std::numeric_limits<std::int64_t>::min()},
           {u"9223372036854775807", kSigned, std::numeric_limits<std::int64_t>::max()},
           {u"9223372036854775808", kSigned, std::nullopt},
           {u"-9223372036854775809", kSigned, std::nullopt},
           {u"-", kSigned, std::nullopt},
           {u"--1", kSigned, std::nullopt},
       }) {
    EXPECT_EQ(ParseNumber(C.Text, C.Rule), C.Value) << ::testing::PrintToString(C.Text);
  }
}

}  // namespace
}  // namespace quorvel::app::nicks
