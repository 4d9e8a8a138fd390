#include "app/nicks/RemoteAppsSource.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/Messages.h"
#include "app/NicknameText.h"
#include "app/nicks/ClientQuerySource.h"
#include "app/nicks/Settings.h"
#include "platform/Console.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PortOwner.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"
#include "remoteapps/RemoteApps.h"

namespace quorvel::app::nicks {

namespace {

namespace UserFiles = platform::UserFiles;
namespace Console = platform::Console;
using platform::Console::TStream;

// Connecting, the WebSocket upgrade and every read but the approval's.
constexpr std::chrono::milliseconds kRemoteAppsTimeout = std::chrono::seconds(5);
// A key is a UUID; anything far larger in the file is not one.
constexpr std::size_t kMaxKeyFileSize = 4096;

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
  platform::TCheckedFile Kept = UserFiles::ReadPrivateFile(*Key.File, kMaxKeyFileSize);
  using platform::TFileState;
  if (Kept.State == TFileState::Readable) Key.Value = Trimmed(platform::Utf16FromUtf8(Kept.Bytes));
  // Planted, not kept: the client is asked anew, and the user told why.
  if (Kept.State == TFileState::Link || Kept.State == TFileState::NotOwn || Kept.State == TFileState::NotRegular)
    Console::WriteLine(platform::messages::Format(messages::kKeyFileRefused, {UserFiles::PathText(*Key.File)}),
                       TStream::Error);
  return Key;
}

void Warn(std::u16string_view Text, const std::filesystem::path& File, const std::u16string& Reason) {
  Console::WriteLine(platform::messages::Format(Text, {UserFiles::PathText(File), Reason}), TStream::Error);
}

// How the tool introduces itself to the TeamSpeak 5/6 client's user.
TRemoteAppsIdentity NicksIdentity() {
  return {"quorvel.nicks", QUORVEL_VERSION, "quorvel-nicks", platform::Utf8FromUtf16(messages::kAppDescription)};
}

// Connects to the Remote Apps interface and announces the app with the key:
// the one step at which the key leaves the program. When no stored key was
// sent, tells the user on standard error that the client waits for their
// permission; with a key the client asks no one.
TRemoteAppsSnapshot ConnectAndAuthenticate(std::uint16_t Port, const TRemoteAppsKey& Key,
                                           std::chrono::milliseconds Wait, const Exception& NoClientQuery) {
  // Before TRemoteApps checks it too: such a listener is no missing client.
  RefuseForeignListener(Port);
  std::unique_ptr<TRemoteApps> Connection;
  try {
    Connection = std::make_unique<TRemoteApps>(NicksIdentity(), Port, kRemoteAppsTimeout);
  } catch (const EConnectError& NoRemoteApps) {
    throw EConnectError(platform::messages::Format(
        messages::kNoClient, {platform::DecimalText(kClientQueryPort), platform::DecimalText(Port),
                              NoClientQuery.Message(), NoRemoteApps.Message()}));
  }
  std::function<void()> Pending;
  if (Key.Value.empty()) {
    Pending = [Wait] {
      Console::WriteLine(platform::messages::Format(messages::kApprovalPending, {platform::SecondsText(Wait)}),
                         TStream::Error);
    };
  }
  return Connection->Authenticate(Key.Value, Wait, Pending);
}

}  // namespace

std::vector<std::u16string> RemoteAppsNicknames(const Exception& NoClientQuery) {
  const std::uint16_t Port = RemoteAppsPort();
  const std::chrono::milliseconds Wait = ApprovalWait();
  const TRemoteAppsKey Key = FindRemoteAppsKey();
  TRemoteAppsSnapshot Snapshot;
  try {
    Snapshot = ConnectAndAuthenticate(Port, Key, Wait, NoClientQuery);
  } catch (const ERemoteAppsRefused&) {
    if (!Key.FromVariable && Key.File && !Key.Value.empty()) {
      if (std::optional<std::u16string> Reason = UserFiles::RemoveFile(*Key.File))
        Warn(messages::kKeyNotRemoved, *Key.File, *Reason);
    }
    throw;
  }
  if (!Key.FromVariable && Key.File && !Snapshot.apiKey.empty() && Snapshot.apiKey != Key.Value) {
    if (std::optional<std::u16string> Reason = UserFiles::WritePrivateFile(
            *Key.File, platform::Utf8FromUtf16(Snapshot.apiKey) + "\n"))
      Warn(messages::kKeyNotStored, *Key.File, *Reason);
  }
  return SnapshotNicknames(Snapshot);
}

}  // namespace quorvel::app::nicks
