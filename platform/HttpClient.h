// The HTTP/1.1 connection WebQuery talks through, plain or over TLS: one
// connection kept alive for every request. When the server closed it while it
// was idle, the next request opens a new one; a request that may have reached
// the server is never sent again.
#ifndef QUORVEL_PLATFORM_HTTPCLIENT_H_
#define QUORVEL_PLATFORM_HTTPCLIENT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ByteStream.h"

namespace quorvel::platform {

// The longest status line, header block, chunk header or trailer a reply may
// have: past it the reply is refused as too large.
inline constexpr std::size_t kLongestHttpLine = 64 * 1024;

struct THttpEndpoint {
  std::u16string Host;  // a name, an IPv4 literal or "[...]" for IPv6
  std::uint16_t Port = 0;
  bool Https = false;
  std::filesystem::path CaFile;  // empty: the system's trust store
  std::string Fingerprint;       // SHA-256 of the certificate; when set it alone decides
  int ConnectTimeoutMs = 10000;  // TCP and TLS handshake; 0 or less: only a request's own bound
};

struct THttpReply {
  unsigned Status = 0;
  std::string Body;
  // Past a bound Body is incomplete and the connection closed: TooLarge when
  // what was buffered for the reply went past the bound, LineTooLong when its
  // head, a chunk header or the trailer went past kLongestHttpLine.
  bool TooLarge = false;
  bool LineTooLong = false;
};

// A byte stream to an HTTP server (Write and the reads carry the raw bytes of
// the current connection) with the exchange of one request for one reply on
// top. Connected() stays true until Close, whatever the server did with the
// connection while idle.
class THttpClient : public BufferedStream {
 public:
  // Connects (over TLS: the certificate is checked before anything is sent).
  // Throws EConnectError on failure, always for HTTPS on a build without TLS.
  static std::unique_ptr<THttpClient> Open(const THttpEndpoint& Endpoint);
  ~THttpClient() override;
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // POST Path with Body (JSON) and the header x-api-key when ApiKey is not
  // empty. The whole exchange, a new connection included, takes at most TimeMs
  // (0 or less: no bound) and buffers at most MaxBody bytes of the reply (0: no
  // bound). Throws EConnectError when a new connection cannot be made,
  // EWriteError, EReadTimeout when the time runs out, EConnectionClosed when
  // the connection fails or the reply is not HTTP.
  THttpReply Post(std::string_view Path, std::string_view Body, std::string_view ApiKey, std::size_t MaxBody,
                  int TimeMs);

  bool Connected() override;
  void Write(std::string_view Bytes) override;
  void Close() override;

 protected:
  std::size_t Receive(char* Into, std::size_t Size) override;
  bool PeerOpen() override;

 private:
  explicit THttpClient(const THttpEndpoint& Endpoint);
  // Opens the connection anew when there is none or the server closed it while idle.
  void EnsureFresh();
  void Connect(std::chrono::steady_clock::time_point Until);

  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_HTTPCLIENT_H_
