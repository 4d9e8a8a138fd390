#include "query/ReplyReader.h"

#include <algorithm>
#include <utility>

#include "platform/LargeBuffers.h"
#include "query/Codec.h"

namespace quorvel {

TReplyReader::TReplyReader() : TReplyReader([](const std::string& Raw) { return codec::DecodeUtf8(Raw); }) {}

TReplyReader::TReplyReader(Decoder Decode) : decode_(std::move(Decode)) {}

void TReplyReader::Feed(std::string_view Bytes) {
  const std::size_t Needed = bytes_.size() + Bytes.size();
  if (growthBound_ == 0) {
    platform::ReserveLarge(bytes_, Needed, true);
  } else if (bytes_.capacity() < Needed) {
    // Doubling up to half the bound, then the bound: a copy into larger
    // storage holds at most about the bound at once.
    const std::size_t Half = growthBound_ / 2;
    const std::size_t Doubled = std::max(Needed, 2 * bytes_.capacity());
    platform::ReserveLarge(bytes_, Needed <= Half ? std::min(Doubled, Half) : std::max(Needed, growthBound_), false);
  }
  bytes_ += Bytes;
  Scan();
}

// A reply can only end where a line ends (it must end with LF CR), so the rule is
// applied once per line: the error line is the first line when it begins with
// "error ", or any later line that begins with "error".
void TReplyReader::Scan() {
  for (;;) {
    // The last byte scanned may be the LF of a line end whose CR comes now.
    std::size_t From = scanned_ > lineStart_ ? scanned_ - 1 : lineStart_;
    std::size_t End = bytes_.find(codec::kLineEnd, From);
    if (End == std::string::npos) {
      if (skipping_ || TooLongToKeep(std::string_view(bytes_).substr(lineStart_))) {
        // A trailing LF may be the first half of the line end.
        const std::size_t Keep = bytes_.back() == codec::kLineEnd.front() ? 1 : 0;
        bytes_.erase(lineStart_, bytes_.size() - lineStart_ - Keep);
        skipping_ = true;
      }
      scanned_ = bytes_.size();
      return;
    }
    std::string_view Line = std::string_view(bytes_).substr(lineStart_, End - lineStart_);
    if (skipping_ || IsNotification(Line)) {
      if (skipping_ || Line.size() > kLongestNotification)
        ++dropped_;
      else
        Queue(decode_(std::string(Line)), Line.size());
      skipping_ = false;
      bytes_.erase(lineStart_, End + codec::kLineEnd.size() - lineStart_);
      scanned_ = lineStart_;
      continue;
    }
    if (lineStart_ == replyStart_ ? Line.starts_with("error ") : Line.starts_with("error")) errorLineSeen_ = true;
    lineStart_ = scanned_ = End + codec::kLineEnd.size();
    if (errorLineSeen_) {
      ends_.push_back(lineStart_);
      replyStart_ = lineStart_;
      errorLineSeen_ = false;
    }
  }
}

bool TReplyReader::Next(std::string& Raw, std::vector<std::u16string>& Lines) {
  if (ends_.empty()) return false;
  const std::size_t End = ends_.front();
  ends_.pop_front();
  if (End == bytes_.size()) {
    // The usual case: nothing behind the reply. Its bytes change places with
    // Raw's, whose storage is kept for the next reply.
    std::swap(Raw, bytes_);
    bytes_.clear();
  } else {
    Raw.assign(bytes_, 0, End);
    bytes_.erase(0, End);
  }
  for (std::size_t& Later : ends_) Later -= End;
  replyStart_ -= End;
  lineStart_ -= End;
  scanned_ -= End;
  codec::ReplyLines(decode_(Raw), Lines);
  return true;
}

bool TReplyReader::TakeLines(std::string& Raw) {
  if (!ends_.empty() || lineStart_ == replyStart_) return false;
  const std::size_t Length = lineStart_ - replyStart_;
  Raw.assign(bytes_, replyStart_, Length);
  bytes_.erase(replyStart_, Length);
  lineStart_ = replyStart_;
  scanned_ -= Length;
  errorLineSeen_ = false;
  return true;
}

bool TReplyReader::TooLongToKeep(std::string_view Partial) const {
  if (Partial.size() <= kLongestNotification || !Partial.starts_with("notify")) return false;
  return Partial.substr(0, Partial.find(' ')).find('=') == std::string_view::npos;
}

void TReplyReader::Queue(std::u16string Line, std::size_t Bytes) {
  if (countLimit_ == 0 || Bytes > byteLimit_) {
    ++dropped_;
    return;
  }
  while (!notifications_.empty() && (notifications_.size() >= countLimit_ || queuedBytes_ + Bytes > byteLimit_)) {
    queuedBytes_ -= notifications_.front().Bytes;
    notifications_.pop_front();
    ++dropped_;
  }
  queuedBytes_ += Bytes;
  notifications_.push_back({std::move(Line), Bytes});
}

bool TReplyReader::NextNotification(std::u16string& Line) {
  if (notifications_.empty()) return false;
  Line = std::move(notifications_.front().Line);
  queuedBytes_ -= notifications_.front().Bytes;
  notifications_.pop_front();
  return true;
}

void TReplyReader::LimitNotifications(std::size_t Count, std::size_t Bytes) {
  countLimit_ = Count;
  byteLimit_ = Bytes;
}

void TReplyReader::QueueNotification(std::u16string Line) {
  const std::size_t Bytes = Line.size();
  Queue(std::move(Line), Bytes);
}

std::uint64_t TReplyReader::TakeDroppedNotifications() { return std::exchange(dropped_, 0); }

void TReplyReader::ClearNotifications() {
  notifications_.clear();
  queuedBytes_ = 0;
}

bool TReplyReader::IsNotification(std::string_view Line) {
  if (!Line.starts_with("notify")) return false;
  std::string_view First = Line.substr(0, Line.find(' '));
  return First.find('=') == std::string_view::npos;
}

void TReplyReader::Clear() {
  bytes_.clear();
  ends_.clear();
  replyStart_ = lineStart_ = scanned_ = 0;
  errorLineSeen_ = false;
  skipping_ = false;
}

}  // namespace quorvel
