// The HTTP/1.1 connection WebQuery talks through, plain or over TLS: one
// connection kept alive for every request. When the server closed it while it
// was idle, the next request opens a new one; a request that may have reached
// the server is never sent again.
#ifndef QUORVEL_PLATFORM_HTTPCLIENT_H_
#define QUORVEL_PLATFORM_HTTPCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ByteStream.h"

namespace quorvel::platform {

struct THttpEndpoint {
  std::u16string Host;  // a name, an IPv4 literal or "[...]" for IPv6
  std::uint16_t Port = 0;
  bool Https = false;
  std::filesystem::path CaFile;  // empty: the system's trust store
  std::string Fingerprint;       // SHA-256 of the certificate; when set it alone decides
};

struct THttpReply {
  unsigned Status = 0;
  std::string Body;
  bool TooLarge = false;  // the body went past the bound: Body is incomplete, the connection closed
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
  // empty. The whole exchange takes at most TimeMs (0 or less: no bound) and
  // the body at most MaxBody bytes (0: no bound). Throws EConnectError when a
  // new connection cannot be made, EWriteError, EReadTimeout when the time runs
  // out, EConnectionClosed when the connection fails or the reply is not HTTP.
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
  void Connect();

  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_HTTPCLIENT_H_
