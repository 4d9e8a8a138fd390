// The nicknames from a TeamSpeak 3 client, through its ClientQuery interface
// (localhost, port 25639), with the API key that clients since 3.1.3 want.
#ifndef QUORVEL_APP_NICKS_CLIENTQUERYSOURCE_H_
#define QUORVEL_APP_NICKS_CLIENTQUERYSOURCE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "query/QuorvelTS3A.h"

namespace quorvel::app::nicks {

inline constexpr std::uint16_t kClientQueryPort = 25639;

// The API key and where it came from. The key is a secret: it goes nowhere but
// into the "auth" command.
struct TApiKey {
  std::u16string Value;  // empty: none found
  bool FromFile = false;
  std::vector<std::filesystem::path> Files;  // the settings files looked in
};

// The key from QUORVEL_APIKEY; else api_key in [General] of the first of the
// TeamSpeak 3 client's settings files (clientquery.ini) that has one.
TApiKey FindApiKey();

// The nicknames of the clients the local TeamSpeak 3 client sees, in the order
// of its reply. The connection closes on return, before a clipboard helper is
// started that could otherwise inherit it. Throws EConnectError when nothing
// listens on the port.
std::vector<std::u16string> ClientQueryNicknames(const TApiKey& Key);

// The report's hint, when the client wanted the API key and none was found:
// where to get it and which files were looked in. Empty otherwise.
std::u16string ApiKeyHint(const Exception& Failure, const TApiKey& Key);

}  // namespace quorvel::app::nicks

#endif  // QUORVEL_APP_NICKS_CLIENTQUERYSOURCE_H_
