// The byte stream the query client talks through: a TCP connection, an SSH
// session channel, or bytes held in memory. The client sees only this interface,
// so the exchange of lines is the same over every transport.
//
// Reads are served from the stream's input buffer: WaitForBytes shows what is
// buffered and the reader consumes exactly the bytes it takes. Bytes behind a
// complete reply stay buffered for the next read, so the reader sees exactly
// the bytes the peer sent, in order.
#ifndef QUORVEL_PLATFORM_BYTESTREAM_H_
#define QUORVEL_PLATFORM_BYTESTREAM_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace quorvel::platform {

class QUORVEL_API ByteStream {
 public:
  virtual ~ByteStream() = default;

  // True while the peer has not closed the stream, or while bytes it sent are
  // still waiting in the input buffer.
  virtual bool Connected() = 0;

  // Milliseconds that a read waits for the next byte; 0 or less waits forever,
  // which ReadTimeout() then reports as kNoReadTimeout.
  static constexpr int kNoReadTimeout = -2;
  void SetReadTimeout(int Milliseconds) { readTimeout_ = Milliseconds > 0 ? Milliseconds : kNoReadTimeout; }
  int ReadTimeout() const { return readTimeout_; }

  // Writes every byte or throws EWriteError.
  virtual void Write(std::string_view Bytes) = 0;

  // Blocks until at least one byte is buffered (bounded by the read timeout) and
  // returns all buffered bytes without consuming them. Throws EReadTimeout when no
  // byte comes in time and EConnectionClosed when the peer closes or the
  // stream fails.
  virtual std::string_view WaitForBytes() = 0;
  // Removes the first Count buffered bytes (Count at most what WaitForBytes gave).
  virtual void Consume(std::size_t Count) = 0;

  virtual void Close() = 0;

 private:
  int readTimeout_ = kNoReadTimeout;
};

// A stream that receives from its peer in large chunks into one input buffer,
// from which WaitForBytes and Consume serve the reader.
class QUORVEL_API BufferedStream : public ByteStream {
 public:
  bool Connected() override;
  std::string_view WaitForBytes() override;
  void Consume(std::size_t Count) override;

 protected:
  // Receives between 1 and Size bytes into Into, waiting at most ReadTimeout().
  // Throws EReadTimeout when none come in time and EConnectionClosed when the
  // peer has closed or the stream failed.
  virtual std::size_t Receive(char* Into, std::size_t Size) = 0;
  // Whether the peer may still send: false once it has closed or the stream failed.
  virtual bool PeerOpen() = 0;
  // Forgets what is buffered (the stream was closed or opened anew).
  void DropInput() { inputPos_ = inputEnd_ = 0; }

 private:
  std::string input_;  // bytes [inputPos_, inputEnd_) are received and not yet consumed
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
};

// Opens a new, connected stream of one kind to one peer, as often as called:
// the query client keeps it to open the same connection again.
using ByteStreamOpener = std::function<std::unique_ptr<ByteStream>()>;

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_BYTESTREAM_H_
