// The TCP client the query client talks through: one blocking connection with a
// read timeout, a whole-buffer write, and reads served from an input buffer that
// is filled from the socket in large chunks: the reader looks at what is
// buffered and consumes exactly the bytes it takes, down to a single byte.
//
// Bytes that arrive behind a complete reply stay in that buffer for the next read,
// so callers see exactly the byte stream the peer sent, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/PlatformError.h"

namespace quorvel::platform {

class QUORVEL_API TcpClient {
 public:
  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // A connection held in memory, for the fuzz targets and tests that need no
  // socket: reads are served from Bytes, after which the peer counts as closed;
  // writes are accepted and discarded. Connect is not called on it.
  static std::unique_ptr<TcpClient> InMemory(std::string Bytes);

  // The host text as given: a name, an IPv4 literal, or "[...]" for IPv6 (the
  // brackets are taken off only where the address is resolved).
  std::u16string Host;
  std::uint16_t Port = 0;
  bool IPv6 = false;

  // Resolves and connects within a bounded connect timeout; throws
  // EConnectError on failure.
  void Connect();

  // True while the socket is open and the peer has not closed it, or while bytes
  // it sent are still waiting in the input buffer.
  bool Connected();

  // Milliseconds that a read waits for the next byte; 0 or less waits forever,
  // which ReadTimeout() then reports as kNoReadTimeout.
  static constexpr int kNoReadTimeout = -2;
  void SetReadTimeout(int Milliseconds);
  int ReadTimeout() const { return readTimeout_; }

  // Writes every byte or throws EWriteError.
  void Write(std::string_view Bytes);

  // Blocks until at least one byte is buffered (bounded by the read timeout) and
  // returns all buffered bytes without consuming them. Throws EReadTimeout when no
  // byte comes in time and EConnectionClosed when the peer closes or the
  // connection fails.
  std::string_view WaitForBytes();
  // Removes the first Count buffered bytes (Count at most what WaitForBytes gave).
  void Consume(std::size_t Count);

  void Close();

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
  int readTimeout_ = kNoReadTimeout;
  std::string input_;  // bytes [inputPos_, inputEnd_) are received and not yet consumed
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
  bool peerClosed_ = false;
  bool inMemory_ = false;
};

}  // namespace quorvel::platform
