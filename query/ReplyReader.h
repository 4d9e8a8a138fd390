// The reply reader: the framing of the query protocol as a pure function of the
// bytes received. It is fed bytes as they come and hands out each complete reply,
// its raw bytes and its decoded lines; bytes behind a reply stay for the next.
//
// A line ends at LF CR, CR LF, or a lone LF or CR; line end characters between
// two lines make no line. A reply is complete when its error line has ended: its
// first line when that begins with "error ", or a later line that begins with
// "error". Its lines are those of codec::ReplyLines over the decoded bytes.
//
// A line end character received last may be the first half of a pair: the line
// waits for the next byte, or for Settle (the peer sent nothing more for a
// while), after which a lone character ends a line at once on this connection.
//
// A connection's first reply may begin with the peer's greeting: a first line
// "TS3" (ServerQuery) or "TS3 Client" (ClientQuery), followed by the lines a
// greeting holds ("Welcome to ...", ClientQuery's "Use the ..." and "selected
// schandlerid=N"). Its lines stay in that reply, ahead of the reply's own, and
// are counted: they are none of the reply's data.
//
// A notification is a line whose first item is a bare word (no
// "=") beginning with "notify". Servers send them unasked, anywhere: before a
// reply, inside it, after it, while nothing is asked. The reader takes each out
// of the reply stream as soon as its line end arrives and keeps it, decoded, for
// NextNotification; the replies read as if it had never been sent.
//
// The notifications wait in one bounded queue: at most a count and a byte total
// (the oldest dropped to make room), and never a line longer than
// kLongestNotification, which is dropped while it streams in, its bytes not kept.
// Every drop is counted.
#ifndef QUORVEL_QUERY_REPLYREADER_H_
#define QUORVEL_QUERY_REPLYREADER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TReplyReader {
 public:
  // Raw reply bytes (one char per byte) to text; codec::DecodeUtf8 unless given.
  using Decoder = std::function<std::u16string(const std::string&)>;

  TReplyReader();
  explicit TReplyReader(Decoder Decode);

  // Appends bytes received from the peer. The first WithoutLineEnd of them hold
  // no line end: the caller has looked already, and they are not looked at again.
  void Feed(std::string_view Bytes, std::size_t WithoutLineEnd = 0);

  // The most bytes a reply may take (0: no bound). The storage then grows in
  // steps that end at half of it and at it, so that moving the bytes into
  // larger storage never holds much more than the bound.
  void SetGrowthBound(std::size_t Bytes) { growthBound_ = Bytes; }

  // Whether the last byte fed is a line end character that may be the first half
  // of a pair, holding its line open.
  bool AwaitsLineEndPartner() const;
  // The peer sent nothing behind a lone line end character: it ends its line,
  // and from now on every lone one does at once.
  void Settle();

  // Whether the bytes fed so far complete a reply that Next would take.
  bool HasReply() const { return !ends_.empty(); }

  // Bytes fed since the last complete reply: the reply in progress so far.
  std::size_t PartialBytes() const { return bytes_.size() - replyStart_; }

  // Takes the oldest complete reply out of the reader: its raw bytes into Raw and
  // its decoded lines into Lines (whose storage is reused). False, with both
  // untouched, when the bytes fed so far complete no reply.
  bool Next(std::string& Raw, std::vector<std::u16string>& Lines);
  // How many of the lines the last Next took are the greeting's, ahead of the
  // reply's own; 0 but for a connection's first reply.
  std::size_t GreetingLines() const { return greetingTaken_; }

  // Takes the complete lines of the reply in progress (a reply's rows that came
  // after its error line) out of the reader into Raw. False, Raw untouched, when
  // there is none or a complete reply waits.
  bool TakeLines(std::string& Raw);

  // Takes the oldest notification out of the reader: its line, decoded, without
  // the line end, or for the client's reconnect notice Reconnected set and the
  // text queued with it. False when there is none.
  bool NextNotification(std::u16string& Line, bool& Reconnected);

  // The longest notification line (without its line end) that is queued.
  static constexpr std::size_t kLongestNotification = std::size_t{1} << 20;

  // The queue's bounds: Count lines (0 drops every notification) and Bytes
  // received. A new line that does not fit drops the oldest until it does.
  void LimitNotifications(std::size_t Count, std::size_t Bytes);
  // Queues the client's own notice that it connected again, with a text for it
  // (the nickname taken instead, or empty), behind the first Position queued
  // notifications (those of the old connection).
  void QueueReconnected(std::u16string Text, std::size_t Position);
  std::size_t PendingNotifications() const { return notifications_.size(); }
  // Notifications dropped since the last call, queued or while streaming in.
  std::uint64_t TakeDroppedNotifications();
  // Drops every queued notification, uncounted.
  void ClearNotifications();

  // Whether Line (without its line end) is a notification.
  static bool IsNotification(std::string_view Line);
  // Whether Line (without its line end) is a greeting's; First: the greeting's
  // first line.
  static bool IsGreeting(std::string_view Line, bool First);

  // Drops every byte fed and every reply not yet taken, for a new connection;
  // notifications not yet taken stay.
  void Clear();

 private:
  void Scan();
  // How many characters the line end at End takes: 2 for a pair, 1 for a lone
  // one, 0 while the last byte fed may still get its partner.
  std::size_t LineEndLength(std::size_t End) const;
  // Steps over line end characters at the start of a line: they make no line.
  void SkipEmptyPieces();
  // Whether the line in progress, not yet complete, is a notification too long to
  // keep; it is then skipped up to its line end.
  bool TooLongToKeep(std::string_view Partial) const;
  void Queue(std::u16string Line, std::size_t Bytes, bool Reconnected = false);

  Decoder decode_;
  std::string bytes_;             // fed bytes not yet taken as part of a reply
  std::deque<std::size_t> ends_;  // where each complete reply in bytes_ ends
  std::size_t replyStart_ = 0;    // where the reply in progress begins in bytes_
  std::size_t lineStart_ = 0;     // where its current line begins
  std::size_t scanned_ = 0;       // bytes_ before this hold no line end not yet seen
  bool errorLineSeen_ = false;    // the reply in progress holds its error line
  // The greeting: whether a line to come may still be one of it (no other line
  // has come on the connection), its lines so far, and those of the reply that
  // Next took last.
  bool greetingOpen_ = true;
  std::size_t greetingLines_ = 0;
  std::size_t greetingTaken_ = 0;
  std::size_t growthBound_ = 0;
  bool skipping_ = false;  // the line in progress is a notification being dropped
  bool loneEnds_ = false;  // the peer ends lines with a lone character: none waits for a partner

  struct TQueued {
    std::u16string Line;
    std::size_t Bytes;  // as received
    bool Reconnected;   // the client's reconnect notice
  };
  std::deque<TQueued> notifications_;
  std::size_t queuedBytes_ = 0;
  std::size_t countLimit_ = 10000;
  std::size_t byteLimit_ = std::size_t{16} << 20;
  std::uint64_t dropped_ = 0;
};

}  // namespace quorvel

#endif  // QUORVEL_QUERY_REPLYREADER_H_
