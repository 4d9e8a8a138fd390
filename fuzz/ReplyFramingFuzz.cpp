// Reply framing: arbitrary bytes fed to the reply reader, then read by the
// client from its connection, as one reply after another until they run out.
//
// Notification lines (up to LF CR, first item a bare word beginning with
// "notify") come out on their own, in order, and no reply holds one. What is left
// is cut into replies exactly where the byte-by-byte completion rule ends them
// (the bytes so far end with LF CR, and either begin with "error " or hold LF CR
// followed by "error"), however the bytes are cut into feeds (all at once, a
// byte at a time, in pieces whose size the first byte picks); no line may hold a
// line break. The client must take the same replies and notifications, be idle
// after each exchange, and answer a command after the bytes ran out with
// TTimeoutError, every time.
#include <vector>

#include "fuzz/FuzzClient.h"
#include "query/ReplyReader.h"

namespace {

// Where the reply that starts at From ends, by the rule applied after every byte;
// npos when the bytes run out first.
std::size_t ReplyEnd(std::string_view Stream, std::size_t From) {
  bool ErrorLine = false;
  for (std::size_t End = From + 1; End <= Stream.size(); ++End) {
    std::string_view Reply = Stream.substr(From, End - From);
    if (Reply.size() == 6 && Reply == "error ") ErrorLine = true;
    if (Reply.ends_with("\n\rerror")) ErrorLine = true;
    if (ErrorLine && Reply.ends_with("\n\r")) return End;
  }
  return std::string_view::npos;
}

bool IsNotificationLine(std::string_view Line) {
  std::size_t Blank = Line.find(' ');
  std::string_view First = Line.substr(0, Blank);
  return First.substr(0, 6) == "notify" && First.find('=') == std::string_view::npos;
}

// Stream without its notification lines, which go to Notifications in order.
std::string WithoutNotifications(std::string_view Stream, std::vector<std::string>& Notifications) {
  std::string Rest;
  std::size_t From = 0;
  for (std::size_t End; (End = Stream.find("\n\r", From)) != std::string_view::npos; From = End + 2) {
    std::string_view Line = Stream.substr(From, End - From);
    if (IsNotificationLine(Line)) {
      Notifications.emplace_back(Line);
    } else {
      Rest += Line;
      Rest += "\n\r";
    }
  }
  Rest += Stream.substr(From);
  return Rest;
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
    for (std::u16string Line; Reader.NextNotification(Line);) Notifications.push_back(std::move(Line));
  }
  return Replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Stream = fuzz::Bytes(Data, Size);

  std::vector<std::string> ExpectedNotifications;
  const std::string Replies = WithoutNotifications(Stream, ExpectedNotifications);
  std::vector<std::string_view> Expected;
  for (std::size_t From = 0, End; (End = ReplyEnd(Replies, From)) != std::string_view::npos; From = End)
    Expected.push_back(std::string_view(Replies).substr(From, End - From));

  std::vector<std::u16string> Notifications;
  const std::vector<Taken> Whole = ReadInPieces(Stream, Stream.size() + 1, Notifications);
  QUORVEL_FUZZ_CHECK(Whole.size() == Expected.size());
  for (std::size_t I = 0; I < Whole.size(); ++I) {
    QUORVEL_FUZZ_CHECK(Whole[I].Raw == Expected[I]);
    for (const std::u16string& Line : Whole[I].Lines)
      QUORVEL_FUZZ_CHECK(Line.find_first_of(u"\r\n") == std::u16string::npos);
    // No notification line ends up in a reply.
    std::vector<std::string> Inside;
    WithoutNotifications(Whole[I].Raw, Inside);
    QUORVEL_FUZZ_CHECK(Inside.empty());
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
  for (std::size_t I = 0;; ++I) {
    try {
      Client.SendCommand(u"x", true, true);
    } catch (const TTimeoutError&) {
      QUORVEL_FUZZ_CHECK(!Client.FBusy);
      // A reply past the byte limit breaks the connection off before the rest.
      if (I < Whole.size()) {
        QUORVEL_FUZZ_CHECK(Stream.size() > fuzz::TFuzzClient::kMaxReplyBytes);
        return 0;
      }
      break;
    }
    QUORVEL_FUZZ_CHECK(I < Whole.size());
    QUORVEL_FUZZ_CHECK(Client.FBuffer == Whole[I].Raw);
    QUORVEL_FUZZ_CHECK(Client.FLines == Whole[I].Lines);
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
    Client.GetDataLine();
    fuzz::Tolerate([&] {
      TError Error;
      Client.CheckError(Error);
    });
  }
  for (const std::u16string& Line : Notifications) {
    TNotification Notification;
    QUORVEL_FUZZ_CHECK(Client.WaitForNotification(1, Notification));
    QUORVEL_FUZZ_CHECK(Notification.Line == Line);
  }
  for (int Again = 0; Again < 2; ++Again) {
    bool TimedOut = false;
    try {
      Client.SendCommand(u"x", true, true);
    } catch (const TTimeoutError&) {
      TimedOut = true;
    }
    QUORVEL_FUZZ_CHECK(TimedOut);
  }
  return 0;
}
