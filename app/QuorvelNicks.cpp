// quorvel-nicks: copies the nicknames of the clients that the local TeamSpeak 3
// client sees to the clipboard, one per line.
//
// It connects to the ClientQuery interface of the TeamSpeak 3 client on this
// machine (localhost, port 25639), lists the clients and puts their nicknames on
// the clipboard, joined by CR LF. When QUORVEL_APIKEY is set, it first
// authenticates with that key, as TeamSpeak 3 clients since 3.1.3 require.
// When anything fails it writes one report instead: the exception's class name,
// ": " and its message. Exit status 0 when the nicknames were copied, 1 when a
// report was written.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/NicknameText.h"
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"

namespace {

constexpr char16_t kHost[] = u"localhost";
constexpr std::uint16_t kClientQueryPort = 25639;
constexpr char kApiKeyVariable[] = "QUORVEL_APIKEY";

// The API key from the environment, or empty text.
std::u16string ApiKey() {
  const char* Key = std::getenv(kApiKeyVariable);
  return Key ? quorvel::platform::Utf16FromUtf8(Key) : std::u16string();
}

// The nicknames of the clients the local TeamSpeak 3 client sees, in the order
// of its reply. The connection closes on return, before a clipboard helper is
// started that could otherwise inherit it.
std::vector<std::u16string> ListNicknames() {
  TQuorvelTS3 Query(kHost, kClientQueryPort, false);
  if (std::u16string Key = ApiKey(); !Key.empty()) {
    Query.SendCommand(u"auth" + Query.FormatParam(u"apikey", Key), true, true);
    TError Error;
    Query.CheckError(Error);
  }
  TClientListResponse Response;
  Query.ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  return std::move(Response.client_nickname);
}

}  // namespace

int main() {
  try {
    quorvel::platform::Clipboard::SetText(quorvel::app::JoinNicknames(ListNicknames()));
    return EXIT_SUCCESS;
  } catch (const Exception& Failure) {
    quorvel::platform::Console::WriteLine(quorvel::platform::Utf16FromAscii(Failure.ClassName()) + u": " +
                                          Failure.Message());
    return EXIT_FAILURE;
  }
}
