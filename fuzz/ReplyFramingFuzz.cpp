// Reply framing: the client reads arbitrary bytes from its connection as one
// reply after another until they run out.
//
// Each reply must end exactly where the byte-by-byte completion rule ends it
// (the bytes so far end with LF CR, and either begin with "error " or hold LF CR
// followed by "error"); the client must be idle after each exchange, hold no
// line break inside a line, and answer a command after the bytes ran out with
// TTimeoutError, every time.
#include "fuzz/FuzzClient.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Stream = fuzz::Bytes(Data, Size);
  fuzz::TFuzzClient Client{std::string(Stream)};
  // Checking an error line must not start a "permget" exchange of its own here.
  Client.FResolvePermNames = false;
  std::size_t From = 0;
  for (;;) {
    std::size_t End = ReplyEnd(Stream, From);
    try {
      Client.SendCommand(u"x", true, true);
    } catch (const TTimeoutError&) {
      QUORVEL_FUZZ_CHECK(End == std::string_view::npos);
      QUORVEL_FUZZ_CHECK(!Client.FBusy);
      break;
    }
    QUORVEL_FUZZ_CHECK(End != std::string_view::npos);
    QUORVEL_FUZZ_CHECK(Client.FBuffer == Stream.substr(From, End - From));
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
    for (const std::u16string& Line : Client.FLines)
      QUORVEL_FUZZ_CHECK(Line.find_first_of(u"\r\n") == std::u16string::npos);
    Client.GetDataLine();
    fuzz::Tolerate([&] {
      TError Error;
      Client.CheckError(Error);
    });
    From = End;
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
