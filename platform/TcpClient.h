// The TCP connection the query client talks through: one blocking connection
// with a read timeout, a whole-buffer write, and reads served from an input
// buffer that is filled from the socket in large chunks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ByteStream.h"
#include "platform/PlatformError.h"

namespace quorvel::platform {

class TcpClient : public BufferedStream {
 public:
  TcpClient();
  ~TcpClient() override;
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // The host text as given: a name, an IPv4 literal, or "[...]" for IPv6 (the
  // brackets are taken off only where the address is resolved).
  std::u16string Host;
  std::uint16_t Port = 0;
  bool IPv6 = false;

  // Resolves and connects within a bounded connect timeout; throws
  // EConnectError on failure.
  void Connect();
  // A new client connected to Host:Port (IPv6 when Host begins with "[").
  static std::unique_ptr<TcpClient> Open(const std::u16string& Host, std::uint16_t Port);

  void Write(std::string_view Bytes) override;
  void Close() override;

  // The connected socket's native handle (a file descriptor, or a SOCKET on
  // Windows), handed over to a caller that closes it from now on; this object is
  // then closed.
  std::uintptr_t ReleaseSocket();

 protected:
  std::size_t Receive(char* Into, std::size_t Size) override;
  bool PeerOpen() override;

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
  bool peerClosed_ = false;
};

}  // namespace quorvel::platform
