// How to reach a server's query commands over HTTP or HTTPS (WebQuery), and how
// far to trust the certificate an HTTPS server shows.
#ifndef QUORVEL_PLATFORM_WEBQUERYOPTIONS_H_
#define QUORVEL_PLATFORM_WEBQUERYOPTIONS_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvel {

struct TWebQueryOptions {
  std::u16string Host{};
  // 10080 for HTTP; servers serve HTTPS on 10443.
  std::uint16_t Port = 10080;
  bool Https = false;
  // The key made with "apikeyadd", sent as the header x-api-key; empty: none
  // (a server that allows guests serves a few commands without one). A key
  // with a control character is refused before anything is sent.
  std::u16string ApiKey{};
  // PEM file of the certificates to trust; empty: the system's trust store.
  // The certificate must also name Host.
  std::filesystem::path CaFile{};
  // The server certificate's SHA-256 fingerprint, as hex (colons and case
  // ignored) or "SHA256:" and base64. When set, it alone decides.
  std::string Fingerprint{};
  // ms a new connection (TCP and the TLS handshake) may take. A connection
  // opened for a request takes no longer than the request's own bound (the
  // read timeout or FReplyDeadline) allows. 0 or less: only that bound.
  std::int32_t ConnectTimeout = 10000;
};

}  // namespace quorvel

#endif  // QUORVEL_PLATFORM_WEBQUERYOPTIONS_H_
