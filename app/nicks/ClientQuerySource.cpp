#include "app/nicks/ClientQuerySource.h"

#include <optional>

#include "app/IniFile.h"
#include "app/Messages.h"
#include "app/nicks/Settings.h"
#include "platform/Messages.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"

namespace quorvel::app::nicks {

namespace {

namespace UserFiles = platform::UserFiles;

constexpr char16_t kHost[] = u"localhost";
constexpr char kSettingsFile[] = "clientquery.ini";
// The ClientQuery interface's answers to a command it does not know, and to
// any command but "auth" before the API key was given.
constexpr std::int64_t kCommandNotFound = 256;
constexpr std::int64_t kNotAuthenticated = 1796;

// Sends "auth" with the key. A client older than 3.1.3 knows no "auth"; a key
// found in its settings file was then left over from a newer one and is not
// needed.
void Authenticate(TQuorvelTS3& Query, const TApiKey& Key) {
  try {
    Query.RawCommand(TCommandLine(Query, u"auth").Param(u"apikey", Key.Value));
  } catch (const TTS3Error& Refused) {
    if (!Key.FromFile || Refused.Error.id != kCommandNotFound) throw;
  }
}

}  // namespace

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
    std::optional<std::string> Value = IniValue(*Text, "General", "api_key");
    if (Value && !Value->empty()) {
      Key.Value = platform::Utf16FromUtf8(*Value);
      Key.FromFile = true;
      return Key;
    }
  }
  return Key;
}

std::vector<std::u16string> ClientQueryNicknames(const TApiKey& Key) {
  TQuorvelTS3 Query(kHost, kClientQueryPort, false);
  if (!Key.Value.empty()) Authenticate(Query, Key);
  TClientListResponse Response;
  ClientList(Query, {}, Response);
  return std::move(Response.client_nickname);
}

std::u16string ApiKeyHint(const Exception& Failure, const TApiKey& Key) {
  const auto* Refused = dynamic_cast<const TTS3Error*>(&Failure);
  if (!Refused || Refused->Error.id != kNotAuthenticated || !Key.Value.empty()) return {};
  std::u16string Files;
  for (const std::filesystem::path& File : Key.Files) {
    if (!Files.empty()) Files += messages::kListSeparator;
    Files += UserFiles::PathText(File);
  }
  return platform::messages::Format(messages::kNoApiKey, {Files});
}

}  // namespace quorvel::app::nicks
