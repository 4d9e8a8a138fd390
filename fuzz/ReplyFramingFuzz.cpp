// Reply framing: arbitrary bytes fed to the reply reader, then read by the
// client from its connection.
//
// A line ends at LF CR, CR LF, a lone LF or a lone CR (a last character at the
// end of the bytes too: the peer is silent then); line end characters where a
// line would begin make no line. Notification lines (first item a bare word
// beginning with "notify") come out on their own, in order, and no reply holds
// one. The other lines make replies, each ended by its error line (the first
// line when it begins with "error ", a later one when it begins with "error"),
// its bytes from its first line to that line's end; no line may hold a line
// break. The reader must cut the same replies however the bytes are cut into
// feeds (all at once, a byte at a time, in pieces whose size the first byte
// picks). The client must take the first reply for its command, drop the later
// ones (they were there before its next command went out, which no command
// asked for), hand out every notification, and answer every later command with
// TTimeoutError.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzClient.h"
#include "query/ReplyReader.h"

namespace {

bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

bool IsNotificationLine(std::string_view Line) {
  std::size_t Blank = Line.find(' ');
  std::string_view First = Line.substr(0, Blank);
  return First.substr(0, 6) == "notify" && First.find('=') == std::string_view::npos;
}

// The replies in Stream, read one character at a time by the rules above, and
// its notification lines.
std::vector<std::string> ExpectedReplies(std::string_view Stream, std::vector<std::string>& Notifications) {
  std::vector<std::string> Replies;
  std::string Reply;
  for (std::size_t I = 0; I < Stream.size();) {
    if (IsLineEnd(Stream[I])) {
      // Inside a reply it stays among its bytes; ahead of one it is dropped.
      if (!Reply.empty()) Reply += Stream[I];
      ++I;
      continue;
    }
    std::size_t End = I;
    while (End < Stream.size() && !IsLineEnd(Stream[End])) ++End;
    if (End == Stream.size()) break;
    const bool Pair = End + 1 < Stream.size() && IsLineEnd(Stream[End + 1]) && Stream[End + 1] != Stream[End];
    const std::size_t Next = End + (Pair ? 2 : 1);
    const std::string_view Line = Stream.substr(I, End - I);
    if (IsNotificationLine(Line)) {
      Notifications.emplace_back(Line);
    } else {
      const bool First = Reply.empty();
      Reply += Stream.substr(I, Next - I);
      if (First ? Line.starts_with("error ") : Line.starts_with("error")) Replies.push_back(std::exchange(Reply, {}));
    }
    I = Next;
  }
  return Replies;
}

struct Taken {
  std::string Raw;
  std::vector<std::u16string> Lines;
};

// The replies and notifications the reader hands out when fed Stream in pieces
// of Piece bytes.
std::vector<Taken> ReadInPieces(std::string_view Stream, std::size_t Piece,
                                std::vector<std::u16string>& Notifications) {
  quorvel::TReplyReader Reader;
  std::vector<Taken> Replies;
  for (std::size_t From = 0; From < Stream.size(); From += Piece) {
    Reader.Feed(Stream.substr(From, Piece));
    for (Taken Reply; Reader.Next(Reply.Raw, Reply.Lines);) Replies.push_back(std::move(Reply));
    bool Reconnected = false;
    for (std::u16string Line; Reader.NextNotification(Line, Reconnected);) Notifications.push_back(std::move(Line));
  }
  // The peer falls silent: a last line end character ends its line.
  Reader.Settle();
  for (Taken Reply; Reader.Next(Reply.Raw, Reply.Lines);) Replies.push_back(std::move(Reply));
  bool Reconnected = false;
  for (std::u16string Line; Reader.NextNotification(Line, Reconnected);) Notifications.push_back(std::move(Line));
  return Replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Stream = fuzz::Bytes(Data, Size);

  std::vector<std::string> ExpectedNotifications;
  const std::vector<std::string> Expected = ExpectedReplies(Stream, ExpectedNotifications);

  std::vector<std::u16string> Notifications;
  const std::vector<Taken> Whole = ReadInPieces(Stream, Stream.size() + 1, Notifications);
  QUORVEL_FUZZ_CHECK(Whole.size() == Expected.size());
  for (std::size_t I = 0; I < Whole.size(); ++I) {
    QUORVEL_FUZZ_CHECK(Whole[I].Raw == Expected[I]);
    for (const std::u16string& Line : Whole[I].Lines)
      QUORVEL_FUZZ_CHECK(Line.find_first_of(u"\r\n") == std::u16string::npos);
  }
  QUORVEL_FUZZ_CHECK(Notifications.size() == ExpectedNotifications.size());
  for (std::size_t I = 0; I < Notifications.size(); ++I)
    QUORVEL_FUZZ_CHECK(Notifications[I] == codec::DecodeUtf8(ExpectedNotifications[I]));
  const std::size_t Pieces[] = {1, Size > 0 ? 1u + Data[0] % 64u : 1u};
  for (std::size_t Piece : Pieces) {
    std::vector<std::u16string> CutNotifications;
    const std::vector<Taken> Cut = ReadInPieces(Stream, Piece, CutNotifications);
    QUORVEL_FUZZ_CHECK(Cut.size() == Whole.size());
    for (std::size_t I = 0; I < Cut.size(); ++I) {
      QUORVEL_FUZZ_CHECK(Cut[I].Raw == Whole[I].Raw);
      QUORVEL_FUZZ_CHECK(Cut[I].Lines == Whole[I].Lines);
    }
    QUORVEL_FUZZ_CHECK(CutNotifications == Notifications);
  }

  fuzz::TFuzzClient Client{std::string(Stream)};
  // Checking an error line must not start a "permget" exchange of its own here.
  Client.FResolvePermNames = false;
  try {
    Client.SendCommand(u"x", true, true);
    QUORVEL_FUZZ_CHECK(!Whole.empty());
    QUORVEL_FUZZ_CHECK(Client.FBuffer == Whole[0].Raw);
    QUORVEL_FUZZ_CHECK(Client.FLines == Whole[0].Lines);
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
    Client.GetDataLine();
    fuzz::Tolerate([&] {
      TError Error;
      Client.CheckError(Error);
    });
  } catch (const TTimeoutError&) {
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
    QUORVEL_FUZZ_CHECK(Whole.empty() || Stream.size() > fuzz::TFuzzClient::kMaxReplyBytes);
  }
  // A reply past the byte limit breaks the connection off before the rest.
  if (Stream.size() > fuzz::TFuzzClient::kMaxReplyBytes) return 0;
  for (int Again = 0; Again < 2; ++Again) {
    bool TimedOut = false;
    try {
      Client.SendCommand(u"x", true, true);
    } catch (const TTimeoutError&) {
      TimedOut = true;
    }
    QUORVEL_FUZZ_CHECK(TimedOut);
  }
  for (const std::u16string& Line : Notifications) {
    TNotification Notification;
    QUORVEL_FUZZ_CHECK(Client.WaitForNotification(1, Notification));
    QUORVEL_FUZZ_CHECK(Notification.Line == Line);
  }
  return 0;
}
