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
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/IniFile.h"
#include "app/Messages.h"
#include "app/NicknameText.h"
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PortOwner.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"
#include "query/QuorvelTS3A.h"
#include "remoteapps/RemoteApps.h"

namespace {

namespace msg = quorvel::app::messages;
namespace UserFiles = quorvel::platform::UserFiles;
using quorvel::platform::Console::TStream;

constexpr char16_t kHost[] = u"localhost";
constexpr std::uint16_t kClientQueryPort = 25639;
constexpr char kApiKeyVariable[] = "QUORVEL_APIKEY";
constexpr char kConfigFolderVariable[] = "QUORVEL_TS3_CONFIG";
constexpr char kSettingsFile[] = "clientquery.ini";
constexpr int kUsageError = 2;
constexpr char kRemoteAppsPortVariable[] = "QUORVEL_REMOTE_APPS_PORT";
constexpr char kRemoteAppsKeyVariable[] = "QUORVEL_REMOTE_APPS_KEY";
constexpr char kRemoteAppsWaitVariable[] = "QUORVEL_REMOTE_APPS_WAIT";
constexpr std::chrono::milliseconds kDefaultApprovalWait = std::chrono::seconds(60);
constexpr std::chrono::milliseconds kLongestApprovalWait = std::chrono::hours(24);
// Connecting, the WebSocket upgrade and every read but the approval's.
constexpr std::chrono::milliseconds kRemoteAppsTimeout = std::chrono::seconds(5);
// A key is a UUID; anything far larger in the file is not one.
constexpr std::size_t kMaxKeyFileSize = 4096;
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
  try {
    Query.RawCommand(quorvel::TCommandLine(Query, u"auth").Param(u"apikey", Key.Value));
  } catch (const TTS3Error& Refused) {
    if (!Key.FromFile || Refused.Error.id != kCommandNotFound) throw;
  }
}

// The nicknames of the clients the local TeamSpeak 3 client sees, in the order
// of its reply. The connection closes on return, before a clipboard helper is
// started that could otherwise inherit it.
std::vector<std::u16string> ListNicknames(const TApiKey& Key) {
  TQuorvelTS3 Query(kHost, kClientQueryPort, false);
  if (!Key.Value.empty()) Authenticate(Query, Key);
  TClientListResponse Response;
  quorvel::ClientList(Query, {}, Response);
  return std::move(Response.client_nickname);
}

// ---- Remote Apps (TeamSpeak 5 and 6) ----

// The Remote Apps key and where it came from. Like the API key it goes nowhere
// but into the "auth" message and the key file.
struct TRemoteAppsKey {
  std::u16string Value;  // empty: none
  bool FromVariable = false;
  std::optional<std::filesystem::path> File;  // where it is kept; none: the user's folder is unknown
};

std::optional<std::filesystem::path> KeyFile() {
  std::optional<std::filesystem::path> Folder = UserFiles::ConfigFolder();
  if (!Folder) return std::nullopt;
  return *Folder / "quorvel" / "remote-apps-key";
}

std::u16string Trimmed(std::u16string Text) {
  auto Blank = [](char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; };
  while (!Text.empty() && Blank(Text.back())) Text.pop_back();
  std::size_t First = 0;
  while (First < Text.size() && Blank(Text[First])) ++First;
  return Text.substr(First);
}

// The key from the environment; else the one kept from an earlier run.
TRemoteAppsKey FindRemoteAppsKey() {
  TRemoteAppsKey Key;
  Key.Value = UserFiles::Variable(kRemoteAppsKeyVariable);
  if (!Key.Value.empty()) {
    Key.FromVariable = true;
    return Key;
  }
  Key.File = KeyFile();
  if (!Key.File) return Key;
  quorvel::platform::TCheckedFile Kept = UserFiles::ReadPrivateFile(*Key.File, kMaxKeyFileSize);
  using quorvel::platform::TFileState;
  if (Kept.State == TFileState::Readable) Key.Value = Trimmed(quorvel::platform::Utf16FromUtf8(Kept.Bytes));
  // Planted, not kept: the client is asked anew, and the user told why.
  if (Kept.State == TFileState::Link || Kept.State == TFileState::NotOwn || Kept.State == TFileState::NotRegular)
    quorvel::platform::Console::WriteLine(
        quorvel::platform::messages::Format(msg::kKeyFileRefused, {UserFiles::PathText(*Key.File)}), TStream::Error);
  return Key;
}

std::uint16_t RemoteAppsPort() {
  const std::u16string Text = UserFiles::Variable(kRemoteAppsPortVariable);
  if (Text.empty()) return quorvel::kRemoteAppsDefaultPort;
  const std::string Ascii = quorvel::platform::Utf8FromUtf16(Text);
  unsigned Port = 0;
  auto [End, Error] = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), Port);
  if (Error != std::errc() || End != Ascii.data() + Ascii.size() || Port == 0 || Port > 65535)
    throw EConvertError(quorvel::platform::messages::Format(msg::kBadPort, {Text}));
  return static_cast<std::uint16_t>(Port);
}

// Seconds, whole or with up to three decimals ("60", "2.5").
std::chrono::milliseconds ApprovalWait() {
  const std::u16string Text = UserFiles::Variable(kRemoteAppsWaitVariable);
  if (Text.empty()) return kDefaultApprovalWait;
  const std::string Ascii = quorvel::platform::Utf8FromUtf16(Text);
  const std::size_t Point = Ascii.find('.');
  const std::string Whole = Ascii.substr(0, Point);
  std::string Fraction = Point == std::string::npos ? "" : Ascii.substr(Point + 1);
  long long Seconds = 0;
  long long Thousandths = 0;
  auto Digits = [](const std::string& Part, long long& Value) {
    const char* End = Part.data() + Part.size();
    auto [At, Error] = std::from_chars(Part.data(), End, Value);
    return !Part.empty() && Part.find_first_not_of("0123456789") == std::string::npos && Error == std::errc() &&
           At == End;
  };
  bool Valid = Digits(Whole, Seconds) && Fraction.size() <= 3 &&
               (Point == std::string::npos || Digits(Fraction, Thousandths));
  if (Valid) {
    Fraction.resize(3, '0');
    Digits(Fraction, Thousandths);
  }
  const std::chrono::milliseconds Wait(Valid ? Seconds * 1000 + Thousandths : 0);
  if (!Valid || Wait <= std::chrono::milliseconds::zero() || Wait > kLongestApprovalWait)
    throw EConvertError(quorvel::platform::messages::Format(msg::kBadWait, {Text}));
  return Wait;
}

void Warn(std::u16string_view Text, const std::filesystem::path& File, const std::u16string& Reason) {
  quorvel::platform::Console::WriteLine(quorvel::platform::messages::Format(Text, {UserFiles::PathText(File), Reason}),
                                        TStream::Error);
}

// How the tool introduces itself to the TeamSpeak 5/6 client's user.
quorvel::TRemoteAppsIdentity NicksIdentity() {
  return {"quorvel.nicks", QUORVEL_VERSION, "quorvel-nicks", quorvel::platform::Utf8FromUtf16(msg::kAppDescription)};
}

// Connects to the Remote Apps interface and announces the app with the key:
// the one step at which the key leaves the program. When no stored key was
// sent, tells the user on standard error that the client waits for their
// permission; with a key the client asks no one.
quorvel::TRemoteAppsSnapshot ConnectAndAuthenticate(std::uint16_t Port, const TRemoteAppsKey& Key,
                                                    std::chrono::milliseconds Wait, const Exception& NoClientQuery) {
  // Before TRemoteApps checks it too: such a listener is no missing client.
  quorvel::RefuseForeignListener(Port);
  std::unique_ptr<quorvel::TRemoteApps> Connection;
  try {
    Connection = std::make_unique<quorvel::TRemoteApps>(NicksIdentity(), Port, kRemoteAppsTimeout);
  } catch (const EConnectError& NoRemoteApps) {
    throw EConnectError(quorvel::platform::messages::Format(
        msg::kNoClient, {quorvel::platform::DecimalText(kClientQueryPort), quorvel::platform::DecimalText(Port),
                         NoClientQuery.Message(), NoRemoteApps.Message()}));
  }
  std::function<void()> Pending;
  if (Key.Value.empty()) {
    Pending = [Wait] {
      quorvel::platform::Console::WriteLine(
          quorvel::platform::messages::Format(msg::kApprovalPending, {quorvel::platform::SecondsText(Wait)}),
          TStream::Error);
    };
  }
  return Connection->Authenticate(Key.Value, Wait, Pending);
}

// The nicknames the TeamSpeak 5/6 client sees, through Remote Apps. The key
// the client hands out is kept for the next run; a kept key the client refused
// is deleted, so that the next run asks for permission again. A timeout or an
// unreadable message says nothing about the key: it stays. The connection
// closes on return.
std::vector<std::u16string> RemoteAppsNicknames(const Exception& NoClientQuery) {
  const std::uint16_t Port = RemoteAppsPort();
  const std::chrono::milliseconds Wait = ApprovalWait();
  const TRemoteAppsKey Key = FindRemoteAppsKey();
  quorvel::TRemoteAppsSnapshot Snapshot;
  try {
    Snapshot = ConnectAndAuthenticate(Port, Key, Wait, NoClientQuery);
  } catch (const ERemoteAppsRefused&) {
    if (!Key.FromVariable && Key.File && !Key.Value.empty()) {
      if (std::optional<std::u16string> Reason = UserFiles::RemoveFile(*Key.File))
        Warn(msg::kKeyNotRemoved, *Key.File, *Reason);
    }
    throw;
  }
  if (!Key.FromVariable && Key.File && !Snapshot.apiKey.empty() && Snapshot.apiKey != Key.Value) {
    if (std::optional<std::u16string> Reason = UserFiles::WritePrivateFile(
            *Key.File, quorvel::platform::Utf8FromUtf16(Snapshot.apiKey) + "\n"))
      Warn(msg::kKeyNotStored, *Key.File, *Reason);
  }
  return quorvel::app::SnapshotNicknames(Snapshot);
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

bool PrintUsage(TStream To) {
  std::vector<std::u16string> Lines(std::begin(msg::kUsage), std::end(msg::kUsage));
  return quorvel::platform::Console::WriteLines(Lines, To);
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::platform::Console::IgnoreClosedOutput();
  if (argc > 1) {
    const std::string_view Argument = argv[1];
    if (argc == 2 && Argument == "--help") return PrintUsage(TStream::Output) ? EXIT_SUCCESS : EXIT_FAILURE;
    if (argc == 2 && Argument == "--version") {
      const bool Written = quorvel::platform::Console::WriteLine(u"quorvel-nicks " +
                                                                 quorvel::platform::Utf16FromAscii(QUORVEL_VERSION));
      return Written ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    PrintUsage(TStream::Error);
    return kUsageError;
  }
  const TApiKey Key = FindApiKey();
  try {
    // Only the joined text is left when the clipboard helper is started: after
    // a fork every page the process writes costs a fault, freeing included.
    std::u16string Text;
    // A listener of another account is refused, not taken for a missing client.
    quorvel::RefuseForeignListener(kClientQueryPort);
    try {
      Text = quorvel::app::JoinNicknames(ListNicknames(Key));
    } catch (const EConnectError& NoClientQuery) {
      Text = quorvel::app::JoinNicknames(RemoteAppsNicknames(NoClientQuery));
    }
    quorvel::platform::Clipboard::SetText(Text);
    return EXIT_SUCCESS;
  } catch (const Exception& Failure) {
    quorvel::platform::Console::WriteLine(Report(Failure, Key));
    return EXIT_FAILURE;
  }
}
