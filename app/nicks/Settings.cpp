/*
 * Reads the numeric environment settings through one parser. NumberSetting fetches the variable,
 * returns the default for empty text and turns a rejected value into EConvertError. ParseNumber
 * gathers every digit, whole and decimal, into one unsigned magnitude counted in units of the last
 * decimal place. It then pads the missing decimal places with zeros and applies the sign and the
 * range. RemoteAppsPort and ApprovalWait are its two callers, each with its own rule.
 */
#include "app/nicks/Settings.h"

#include <limits>
#include <string>

#include "app/Messages.h"
#include "platform/Messages.h"
#include "platform/PlatformError.h"
#include "platform/UserFiles.h"
#include "remoteapps/RemoteApps.h"

namespace quorvel::app::nicks {

namespace {

constexpr char kRemoteAppsPortVariable[] = "QUORVEL_REMOTE_APPS_PORT";
constexpr char kRemoteAppsWaitVariable[] = "QUORVEL_REMOTE_APPS_WAIT";
constexpr std::chrono::milliseconds kDefaultApprovalWait = std::chrono::seconds(60);
constexpr std::chrono::milliseconds kLongestApprovalWait = std::chrono::hours(24);

// The value of Variable read by Rule; Default when it is unset or empty.
// Throws EConvertError with Message, its %s the value, for any other text.
std::int64_t NumberSetting(const char* Variable, const TNumberRule& Rule, std::int64_t Default,
                           std::u16string_view Message) {
  const std::u16string Text = platform::UserFiles::Variable(Variable);
  if (Text.empty()) return Default;
  if (std::optional<std::int64_t> Value = ParseNumber(Text, Rule)) return *Value;
  throw EConvertError(platform::messages::Format(Message, {Text}));
}

}  // namespace

// Example: "2.5" with 3 decimals takes 2, then 5 (Units 25, Decimals 1), and is padded with two
// zeros to 2500. "2.5000" stops after three decimal digits and fails the end check. "2." has no
// decimal digit, and "1.5" with 0 decimals leaves the "." unread.
std::optional<std::int64_t> ParseNumber(std::u16string_view Text, const TNumberRule& Rule) {
  // The magnitude, in units of the last decimal place. It stops below 2^63 + 1,
  // which holds the magnitude of every int64_t, so no text makes it wrap.
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 63;
  std::uint64_t Units = 0;
  bool TooLarge = false;
  auto Take = [&Units, &TooLarge](char16_t Digit) {
    const auto Value = static_cast<std::uint64_t>(Digit - u'0');
    // True exactly when Units * 10 + Value would pass 2^63; Units then stops growing, and TooLarge
    // is looked at only after the whole text has passed the syntax checks.
    if (Units > (kLargest - Value) / 10)
      TooLarge = true;
    else
      Units = Units * 10 + Value;
  };
  auto IsDigit = [](char16_t C) { return C >= u'0' && C <= u'9'; };
  std::size_t At = 0;
  const bool Negative = Rule.Min < 0 && At < Text.size() && Text[At] == u'-';
  if (Negative) ++At;
  const std::size_t WholeStart = At;
  while (At < Text.size() && IsDigit(Text[At])) Take(Text[At++]);
  if (At == WholeStart) return std::nullopt;
  unsigned Decimals = 0;
  if (At < Text.size() && Text[At] == u'.' && Rule.Decimals > 0) {
    ++At;
    while (At < Text.size() && IsDigit(Text[At]) && Decimals < Rule.Decimals) {
      Take(Text[At++]);
      ++Decimals;
    }
    if (Decimals == 0) return std::nullopt;
  }
  if (At != Text.size()) return std::nullopt;
  for (; Decimals < Rule.Decimals; ++Decimals) Take(u'0');
  if (TooLarge) return std::nullopt;
  std::int64_t Value = 0;
  if (Negative) {
    // 2^63 is valid only when negative, as the minimum int64_t; negating it as an int64_t would
    // overflow, so the minimum is set directly.
    Value = Units == kLargest ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(Units);
  } else {
    if (Units == kLargest) return std::nullopt;
    Value = static_cast<std::int64_t>(Units);
  }
  if (Value < Rule.Min || Value > Rule.Max) return std::nullopt;
  return Value;
}

std::uint16_t RemoteAppsPort() {
  return static_cast<std::uint16_t>(NumberSetting(kRemoteAppsPortVariable, {.Decimals = 0, .Min = 1, .Max = 65535},
                                                  kRemoteAppsDefaultPort, messages::kBadPort));
}

std::chrono::milliseconds ApprovalWait() {
  // Decimals 3 turns seconds into milliseconds: "60" gives 60000, "0.001" gives the least, 1 ms,
  // and Max is 86400000.
  return std::chrono::milliseconds(NumberSetting(kRemoteAppsWaitVariable,
                                                 {.Decimals = 3, .Min = 1, .Max = kLongestApprovalWait.count()},
                                                 kDefaultApprovalWait.count(), messages::kBadWait));
}

}  // namespace quorvel::app::nicks
