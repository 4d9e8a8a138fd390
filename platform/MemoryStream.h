// A byte stream held in memory, for the fuzz targets and the tests that script a
// peer without a socket: reads are served from the peer's bytes, after which the
// peer counts as closed; writes are kept, so a test can see what was sent.
#ifndef QUORVEL_PLATFORM_MEMORYSTREAM_H_
#define QUORVEL_PLATFORM_MEMORYSTREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ByteStream.h"

namespace quorvel::platform {

class TMemoryStream : public ByteStream {
 public:
  // PieceSize bounds the bytes one WaitForBytes shows, as if the peer's bytes
  // arrived in pieces of that size.
  explicit TMemoryStream(std::string PeerBytes, std::size_t PieceSize = static_cast<std::size_t>(-1));

  bool Connected() override;
  void Write(std::string_view Bytes) override;
  std::string_view WaitForBytes() override;
  void Consume(std::size_t Count) override;
  void Close() override;

  // Everything written so far.
  const std::string& Written() const { return written_; }

 private:
  std::string peerBytes_;
  std::size_t pieceSize_;
  std::size_t position_ = 0;  // bytes before it are consumed
  std::size_t shown_ = 0;     // bytes from position_ that WaitForBytes has shown
  std::string written_;
  bool closed_ = false;
};

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_MEMORYSTREAM_H_
