// quorvel-nicks: copies the nicknames of the clients that the local TeamSpeak 3
// client sees to the clipboard, one per line.
//
// It connects to the ClientQuery interface of the TeamSpeak 3 client on this
// machine (localhost, port 25639), lists the clients and puts their nicknames on
// the clipboard, joined by CR LF. TeamSpeak 3 clients since 3.1.3 want an API
// key first: it comes from QUORVEL_APIKEY, else from the client's own
// clientquery.ini. When anything fails it writes one report instead: the
// exception's class name, ": " and its message. Exit status 0 when the
// nicknames were copied, 1 when a report was written (or standard output was
// closed), 2 for an unknown argument.
//
// Nothing, the key least of all, goes to a listener on the port that another
// account on this machine owns: it may have bound the port while the TeamSpeak
// client was not running.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/IniFile.h"
#include "app/Messages.h"
#include "app/NicknameText.h"
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/Messages.h"
#include "platform/PortOwner.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"
#include "query/QuorvelTS3A.h"

namespace {

namespace msg = quorvel::app::messages;
namespace UserFiles = quorvel::platform::UserFiles;
using quorvel::platform::Console::Stream;

constexpr char16_t kHost[] = u"localhost";
constexpr std::uint16_t kClientQueryPort = 25639;
constexpr char kApiKeyVariable[] = "QUORVEL_APIKEY";
constexpr char kConfigFolderVariable[] = "QUORVEL_TS3_CONFIG";
constexpr char kSettingsFile[] = "clientquery.ini";
constexpr int kUsageError = 2;
// The ClientQuery interface's answers to a command it does not know, and to
// any command but "auth" before the API key was given.
constexpr std::int64_t kCommandNotFound = 256;
constexpr std::int64_t kNotAuthenticated = 1796;

// The API key and where it came from. The key is a secret: it goes nowhere but
// into the "auth" command.
struct TApiKey {
  std::u16string Value;  // empty: none found
  bool FromFile = false;
  std::vector<std::filesystem::path> Files;  // the settings files looked in
};

// The key from the environment; else api_key in [General] of the first of the
// TeamSpeak 3 client's settings files that has one.
TApiKey FindApiKey() {
  TApiKey Key;
  Key.Value = UserFiles::Variable(kApiKeyVariable);
  if (!Key.Value.empty()) return Key;
  std::vector<std::filesystem::path> Folders;
  if (std::optional<std::filesystem::path> Named = UserFiles::PathVariable(kConfigFolderVariable)) {
    Folders.push_back(*Named);
  } else {
    Folders = UserFiles::TeamSpeakFolders();
  }
  for (const std::filesystem::path& Folder : Folders) {
    Key.Files.push_back(Folder / kSettingsFile);
    std::optional<std::string> Text = UserFiles::ReadFile(Key.Files.back());
    if (!Text) continue;
    std::optional<std::string> Value = quorvel::app::IniValue(*Text, "General", "api_key");
    if (Value && !Value->empty()) {
      Key.Value = quorvel::platform::Utf16FromUtf8(*Value);
      Key.FromFile = true;
      return Key;
    }
  }
  return Key;
}

// Sends "auth" with the key. A client older than 3.1.3 knows no "auth"; a key
// found in its settings file was then left over from a newer one and is not
// needed.
void Authenticate(TQuorvelTS3& Query, const TApiKey& Key) {
  Query.SendCommand(u"auth" + Query.FormatParam(u"apikey", Key.Value), true, true);
  TError Error;
  try {
    Query.CheckError(Error);
  } catch (const TTS3Error& Refused) {
    if (!Key.FromFile || Refused.Error.id != kCommandNotFound) throw;
  }
}

// The nicknames of the clients the local TeamSpeak 3 client sees, in the order
// of its reply. The connection closes on return, before a clipboard helper is
// started that could otherwise inherit it.
std::vector<std::u16string> ListNicknames(const TApiKey& Key) {
  if (quorvel::platform::LoopbackListenerOwner(kClientQueryPort) == quorvel::platform::TPortOwner::Another)
    throw EConnectError(quorvel::platform::messages::Format(
        msg::kForeignListener, {quorvel::codec::Decimal(kClientQueryPort)}));
  TQuorvelTS3 Query(kHost, kClientQueryPort, false);
  if (!Key.Value.empty()) Authenticate(Query, Key);
  TClientListResponse Response;
  Query.ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  return std::move(Response.client_nickname);
}

// The report line of a failure, with a hint on the API key when the client
// wanted one and none was found.
std::u16string Report(const Exception& Failure, const TApiKey& Key) {
  std::u16string Text = quorvel::platform::Utf16FromAscii(Failure.ClassName()) + u": " + Failure.Message();
  const auto* Refused = dynamic_cast<const TTS3Error*>(&Failure);
  if (Refused && Refused->Error.id == kNotAuthenticated && Key.Value.empty()) {
    std::u16string Files;
    for (const std::filesystem::path& File : Key.Files) {
      if (!Files.empty()) Files += msg::kListSeparator;
      Files += UserFiles::PathText(File);
    }
    Text += u"\r\n" + quorvel::platform::messages::Format(msg::kNoApiKey, {Files});
  }
  return Text;
}

bool PrintUsage(Stream To) {
  std::vector<std::u16string> Lines(std::begin(msg::kUsage), std::end(msg::kUsage));
  return quorvel::platform::Console::WriteLines(Lines, To);
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::platform::Console::IgnoreClosedOutput();
  if (argc > 1) {
    const std::string_view Argument = argv[1];
    if (argc == 2 && Argument == "--help") return PrintUsage(Stream::Output) ? EXIT_SUCCESS : EXIT_FAILURE;
    if (argc == 2 && Argument == "--version") {
      const bool Written =
          quorvel::platform::Console::WriteLine(u"quorvel-nicks " + quorvel::platform::Utf16FromAscii(QUORVEL_VERSION));
      return Written ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    PrintUsage(Stream::Error);
    return kUsageError;
  }
  const TApiKey Key = FindApiKey();
  try {
    quorvel::platform::Clipboard::SetText(quorvel::app::JoinNicknames(ListNicknames(Key)));
    return EXIT_SUCCESS;
  } catch (const Exception& Failure) {
    quorvel::platform::Console::WriteLine(Report(Failure, Key));
    return EXIT_FAILURE;
  }
}
