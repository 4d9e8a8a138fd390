// The TCP connection the query client talks through: one blocking connection
// with a read timeout, a whole-buffer write, and reads served from an input
// buffer that is filled from the socket in large chunks.
#ifndef QUORVEL_PLATFORM_TCPCLIENT_H_
#define QUORVEL_PLATFORM_TCPCLIENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ByteStream.h"
#include "platform/PlatformError.h"

namespace quorvel::platform {

class TTcpClient : public BufferedStream {
 public:
  TTcpClient();
  ~TTcpClient() override;
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  // The host text as given: a name, an IPv4 literal, or "[...]" for IPv6 (the
  // brackets are taken off only where the address is resolved).
  std::u16string Host;
  std::uint16_t Port = 0;
  bool IPv6 = false;

  // Resolves and connects within a bounded connect timeout; throws
  // EConnectError on failure.
  void Connect();
  // A new client connected to Host:Port (IPv6 when Host begins with "[").
  static std::unique_ptr<TTcpClient> Open(const std::u16string& Host, std::uint16_t Port);

  void Write(std::string_view Bytes) override;
  void Close() override;

  // Milliseconds a write waits for the peer to take more bytes; 0 or less waits
  // forever. With a limit the socket no longer blocks, so a peer that stops
  // reading raises EWriteTimeout within the limit, however large the write,
  // and one that reads slowly never does.
  void SetWriteTimeout(int Milliseconds);
  // Sends what the connection takes of Bytes now, waiting when it takes none
  // until it takes some, at most the write timeout. Returns how many it took
  // (at least one unless Bytes is empty); Write sends all of them this way.
  // Throws EWriteTimeout, and EWriteError when the connection fails.
  std::size_t SendSome(std::string_view Bytes);
  // Receives up to Size bytes straight into Into, waiting at most ReadTimeout();
  // 0 once the peer has closed. It bypasses the input buffer: for a connection
  // read only this way. Throws EReadTimeout, and EConnectionClosed when the
  // connection fails.
  std::size_t ReceiveSome(char* Into, std::size_t Size);
  // Ends the sending direction: the peer reads the end of the stream and may
  // still send.
  void ShutdownSend();

  // The connected socket's native handle (a file descriptor, or a SOCKET on
  // Windows), handed over to a caller that closes it from now on; this object is
  // then closed.
  std::uintptr_t ReleaseSocket();

 protected:
  std::size_t Receive(char* Into, std::size_t Size) override;
  bool PeerOpen() override;

 private:
  struct TSocket;
  std::unique_ptr<TSocket> socket_;
  bool peerClosed_ = false;
  int writeTimeout_ = -1;
};

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_TCPCLIENT_H_
