// quorvel-nicks: copies the nicknames of the clients that the local TeamSpeak
// client sees to the clipboard, one per line.
//
// It connects to the ClientQuery interface of the TeamSpeak 3 client on this
// machine (localhost, port 25639), lists the clients and puts their nicknames on
// the clipboard, joined by CR LF. TeamSpeak 3 clients since 3.1.3 want an API
// key first: it comes from QUORVEL_APIKEY, else from the client's own
// clientquery.ini. When nothing listens there, it asks the Remote Apps
// interface of a TeamSpeak 5 or 6 client (127.0.0.1, port 5899) instead, with
// the key that client gave on an earlier run. When anything fails it writes one
// report instead: the exception's class name, ": " and its message. Exit status
// 0 when the nicknames were copied, 1 when a report was written (or standard
// output was closed), 2 for an unknown argument.
//
// Nothing, a key least of all, goes to a listener on either port that another
// account on this machine owns: it may have bound the port while the TeamSpeak
// client was not running.
//
// Its parts: nicks/Settings (the environment variables), nicks/ClientQuerySource
// (TeamSpeak 3), nicks/RemoteAppsSource (TeamSpeak 5 and 6), NicknameText (the
// clipboard text), Messages (every text the user sees).
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/Messages.h"
#include "app/NicknameText.h"
#include "app/nicks/ClientQuerySource.h"
#include "app/nicks/RemoteAppsSource.h"
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/PortOwner.h"
#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"

namespace {

namespace nicks = quorvel::app::nicks;
namespace Console = quorvel::platform::Console;
using quorvel::platform::Console::TStream;

constexpr int kUsageError = 2;

// The report line of a failure: its class name and message, and the hint on
// the API key when the client wanted one and none was found.
std::u16string Report(const Exception& Failure, const nicks::TApiKey& Key) {
  std::u16string Text = quorvel::platform::Utf16FromAscii(Failure.ClassName()) + u": " + Failure.Message();
  const std::u16string Hint = nicks::ApiKeyHint(Failure, Key);
  if (!Hint.empty()) Text += u"\r\n" + Hint;
  return Text;
}

bool PrintUsage(TStream To) {
  namespace msg = quorvel::app::messages;
  return Console::WriteLines(std::vector<std::u16string>(std::begin(msg::kUsage), std::end(msg::kUsage)), To) ==
         Console::TWritten::All;
}

}  // namespace

int main(int argc, char** argv) {
  Console::IgnoreClosedOutput();
  if (argc > 1) {
    const std::string_view Argument = argv[1];
    if (argc == 2 && Argument == "--help") return PrintUsage(TStream::Output) ? EXIT_SUCCESS : EXIT_FAILURE;
    if (argc == 2 && Argument == "--version") {
      const bool Written = Console::WriteLine(u"quorvel-nicks " + quorvel::platform::Utf16FromAscii(QUORVEL_VERSION)) ==
                           Console::TWritten::All;
      return Written ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    PrintUsage(TStream::Error);
    return kUsageError;
  }
  const nicks::TApiKey Key = nicks::FindApiKey();
  try {
    // Only the joined text is left when the clipboard helper is started: after
    // a fork every page the process writes costs a fault, freeing included.
    std::u16string Text;
    // A listener of another account is refused, not taken for a missing client.
    quorvel::RefuseForeignListener(nicks::kClientQueryPort);
    try {
      Text = quorvel::app::JoinNicknames(nicks::ClientQueryNicknames(Key));
    } catch (const EConnectError& NoClientQuery) {
      Text = quorvel::app::JoinNicknames(nicks::RemoteAppsNicknames(NoClientQuery));
    }
    quorvel::platform::Clipboard::SetText(Text);
    return EXIT_SUCCESS;
  } catch (const Exception& Failure) {
    Console::WriteLine(Report(Failure, Key));
    return EXIT_FAILURE;
  }
}
