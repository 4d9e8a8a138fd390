#include "query/ReplyReader.h"

#include <algorithm>
#include <utility>

#include "platform/LargeBuffers.h"
#include "query/Codec.h"
#include "query/TextScan.h"

namespace quorvel {

TReplyReader::TReplyReader() : TReplyReader([](const std::string& Raw) { return codec::DecodeUtf8(Raw); }) {}

TReplyReader::TReplyReader(Decoder Decode) : decode_(std::move(Decode)) {}

void TReplyReader::Feed(std::string_view Bytes, std::size_t WithoutLineEnd) {
  const std::size_t Before = bytes_.size();
  const std::size_t Needed = Before + Bytes.size();
  if (growthBound_ == 0) {
    platform::ReserveLarge(bytes_, Needed, true);
  } else if (bytes_.capacity() < Needed) {
    // Growing up to half the bound, then to the bound: a copy into larger
    // storage holds at most about the bound at once.
    const std::size_t Half = growthBound_ / 2;
    const std::size_t Grown = std::max(Needed, platform::kGrowthFactor * bytes_.capacity());
    platform::ReserveLarge(bytes_, Needed <= Half ? std::min(Grown, Half) : std::max(Needed, growthBound_), false);
  }
  bytes_ += Bytes;
  // Only when every earlier byte has been looked at: a line end at the very
  // end may still wait for its partner.
  if (scanned_ == Before) scanned_ += std::min(WithoutLineEnd, Bytes.size());
  Scan();
}

namespace {

bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

}  // namespace

// A line ends at LF CR, CR LF, a lone LF or a lone CR; the characters of a line end
// between two lines (an empty piece) make no line. A reply ends with its error
// line: the first line when it begins with "error ", or any later line that begins
// with "error".
void TReplyReader::Scan() {
  for (;;) {
    if (!skipping_) SkipEmptyPieces();
    const std::size_t End = scan::FindEither(bytes_.data(), std::max(scanned_, lineStart_), bytes_.size(), '\n', '\r');
    const std::size_t EndLength = End == bytes_.size() ? 0 : LineEndLength(End);
    if (EndLength == 0) {
      // No line end yet, or a last character that may still get its partner.
      if (skipping_ || TooLongToKeep(std::string_view(bytes_).substr(lineStart_, End - lineStart_))) {
        bytes_.erase(lineStart_, End - lineStart_);
        skipping_ = true;
        scanned_ = lineStart_;
      } else {
        scanned_ = End;
      }
      return;
    }
    std::string_view Line = std::string_view(bytes_).substr(lineStart_, End - lineStart_);
    if (skipping_ || IsNotification(Line)) {
      if (skipping_ || Line.size() > kLongestNotification)
        ++dropped_;
      else
        Queue(decode_(std::string(Line)), Line.size());
      skipping_ = false;
      bytes_.erase(lineStart_, End + EndLength - lineStart_);
      scanned_ = lineStart_;
      continue;
    }
    if (greetingOpen_ && IsGreeting(Line, greetingLines_ == 0))
      ++greetingLines_;
    else
      greetingOpen_ = false;
    if (lineStart_ == replyStart_ ? Line.starts_with("error ") : Line.starts_with("error")) errorLineSeen_ = true;
    lineStart_ = scanned_ = End + EndLength;
    if (errorLineSeen_) {
      ends_.push_back(lineStart_);
      replyStart_ = lineStart_;
      errorLineSeen_ = false;
    }
  }
}

std::size_t TReplyReader::LineEndLength(std::size_t End) const {
  if (End + 1 < bytes_.size()) return bytes_[End + 1] != bytes_[End] && IsLineEnd(bytes_[End + 1]) ? 2 : 1;
  return loneEnds_ ? 1 : 0;
}

void TReplyReader::SkipEmptyPieces() {
  std::size_t Run = lineStart_;
  while (Run < bytes_.size() && IsLineEnd(bytes_[Run])) ++Run;
  if (Run == lineStart_) return;
  // Between replies they are dropped, so that a reply's bytes begin with its text.
  if (lineStart_ == replyStart_)
    bytes_.erase(lineStart_, Run - lineStart_);
  else
    lineStart_ = Run;
  scanned_ = lineStart_;
}

bool TReplyReader::AwaitsLineEndPartner() const {
  return !loneEnds_ && !skipping_ && scanned_ + 1 == bytes_.size() && IsLineEnd(bytes_.back());
}

void TReplyReader::Settle() {
  loneEnds_ = true;
  Scan();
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
  // Only a connection's first reply holds greeting lines, and only it can have
  // been completed while they were counted.
  greetingTaken_ = std::exchange(greetingLines_, 0);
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

void TReplyReader::Queue(std::u16string Line, std::size_t Bytes, bool Reconnected) {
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
  notifications_.push_back({std::move(Line), Bytes, Reconnected});
}

bool TReplyReader::NextNotification(std::u16string& Line, bool& Reconnected) {
  if (notifications_.empty()) return false;
  Line = std::move(notifications_.front().Line);
  Reconnected = notifications_.front().Reconnected;
  queuedBytes_ -= notifications_.front().Bytes;
  notifications_.pop_front();
  return true;
}

void TReplyReader::LimitNotifications(std::size_t Count, std::size_t Bytes) {
  countLimit_ = Count;
  byteLimit_ = Bytes;
}

void TReplyReader::QueueReconnected(std::u16string Text, std::size_t Position) {
  Queue(std::u16string(), 0, true);
  if (notifications_.empty()) return;
  // The notice was queued last; it moves ahead of the new connection's lines.
  TQueued Notice = std::move(notifications_.back());
  notifications_.pop_back();
  Notice.Line = std::move(Text);
  notifications_.insert(notifications_.begin() + static_cast<std::ptrdiff_t>(std::min(Position, notifications_.size())),
                        std::move(Notice));
}

std::uint64_t TReplyReader::TakeDroppedNotifications() { return std::exchange(dropped_, 0); }

void TReplyReader::ClearNotifications() {
  notifications_.clear();
  queuedBytes_ = 0;
}

bool TReplyReader::IsGreeting(std::string_view Line, bool First) {
  if (First) return Line == "TS3" || Line.starts_with("TS3 ");
  return Line.starts_with("Welcome to ") || Line.starts_with("Use the ") || Line.starts_with("selected schandlerid=");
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
  greetingOpen_ = true;
  greetingLines_ = greetingTaken_ = 0;
  skipping_ = false;
  loneEnds_ = false;
}

}  // namespace quorvel
