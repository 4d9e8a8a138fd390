/*
 * Serves reads from one input buffer. WaitForBytes returns the unconsumed part, or refills the
 * buffer with one Receive when it is empty, and Consume moves past what the reader took.
 */
#include "platform/ByteStream.h"

namespace quorvel::platform {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

}  // namespace

bool BufferedStream::Connected() { return inputPos_ < inputEnd_ || PeerOpen(); }

std::string_view BufferedStream::WaitForBytes() {
  if (inputPos_ < inputEnd_) return std::string_view(input_).substr(inputPos_, inputEnd_ - inputPos_);
  if (input_.size() < kChunkSize) input_.resize(kChunkSize);
  // The positions are reset before Receive, so a Receive that throws leaves nothing buffered and
  // Connected then rests on PeerOpen alone.
  inputPos_ = inputEnd_ = 0;
  inputEnd_ = Receive(input_.data(), input_.size());
  return std::string_view(input_).substr(0, inputEnd_);
}

void BufferedStream::Consume(std::size_t Count) { inputPos_ += Count; }

}  // namespace quorvel::platform
