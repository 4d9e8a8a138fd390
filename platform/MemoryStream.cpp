#include "platform/MemoryStream.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"
#include "platform/PlatformError.h"

namespace quorvel::platform {

TMemoryStream::TMemoryStream(std::string PeerBytes, std::size_t PieceSize)
    : peerBytes_(std::move(PeerBytes)), pieceSize_(std::max<std::size_t>(PieceSize, 1)) {}

bool TMemoryStream::Connected() { return !closed_ && position_ < peerBytes_.size(); }

void TMemoryStream::Write(std::string_view Bytes) {
  if (closed_) throw EWriteError(messages::Format(messages::kWriteFailed, {messages::kNotConnected}));
  written_ += Bytes;
}

std::string_view TMemoryStream::WaitForBytes() {
  if (!Connected()) throw EConnectionClosed(std::u16string(messages::kConnectionClosed));
  // A piece shown and only partly consumed is shown again as it is, as a socket's
  // buffer would; the next piece comes only once it is used up.
  if (shown_ == 0) shown_ = std::min(pieceSize_, peerBytes_.size() - position_);
  return std::string_view(peerBytes_).substr(position_, shown_);
}

void TMemoryStream::Consume(std::size_t Count) {
  position_ += Count;
  shown_ -= std::min(Count, shown_);
}

void TMemoryStream::Close() { closed_ = true; }

}  // namespace quorvel::platform
