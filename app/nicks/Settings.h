// The settings of quorvel-nicks: environment variables, the numeric ones read
// by one checked number parser.
#ifndef QUORVEL_APP_NICKS_SETTINGS_H_
#define QUORVEL_APP_NICKS_SETTINGS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::app::nicks {

// The ClientQuery API key, and the TeamSpeak 3 client's settings folder where
// it is not in the usual place.
inline constexpr char kApiKeyVariable[] = "QUORVEL_APIKEY";
inline constexpr char kConfigFolderVariable[] = "QUORVEL_TS3_CONFIG";
// A Remote Apps key sent instead of the kept one.
inline constexpr char kRemoteAppsKeyVariable[] = "QUORVEL_REMOTE_APPS_KEY";

// What a numeric setting may hold: decimal digits, then, where Decimals is
// above 0, a "." and one to Decimals digits; a leading "-" only where Min is
// negative, a "+" never. The value counts units of the last decimal place
// ("2.5" with 3 decimals is 2500) and lies from Min to Max.
struct TNumberRule {
  unsigned Decimals = 0;
  std::int64_t Min = 0;
  std::int64_t Max = 0;
};

// Text read by Rule; nothing for any other text, one outside the range or one
// too large for any number (never wrapped round).
std::optional<std::int64_t> ParseNumber(std::u16string_view Text, const TNumberRule& Rule);

// The port of the TeamSpeak 5/6 client's Remote Apps: QUORVEL_REMOTE_APPS_PORT,
// 5899 when unset. Throws EConvertError for any other value than 1 to 65535.
std::uint16_t RemoteAppsPort();

// How long the TeamSpeak 5/6 client's user may take to allow the tool:
// QUORVEL_REMOTE_APPS_WAIT in seconds, whole or with up to three decimals
// ("60", "2.5"), 60 when unset. Throws EConvertError for any other value than
// above 0 up to 86400.
std::chrono::milliseconds ApprovalWait();

}  // namespace quorvel::app::nicks

#endif  // QUORVEL_APP_NICKS_SETTINGS_H_
