#include "platform/UserFiles.h"

#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/CheckedFile.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform::UserFiles {

namespace {

// clientquery.ini holds a few lines; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

}  // namespace

#ifdef _WIN32

namespace {

std::wstring WideName(const char* Name) { return std::wstring(Name, Name + std::char_traits<char>::length(Name)); }

}  // namespace

std::u16string Variable(const char* Name) {
  const wchar_t* Value = _wgetenv(WideName(Name).c_str());
  return Value ? std::u16string(reinterpret_cast<const char16_t*>(Value)) : std::u16string();
}

std::optional<std::filesystem::path> PathVariable(const char* Name) {
  const wchar_t* Value = _wgetenv(WideName(Name).c_str());
  if (!Value || !*Value) return std::nullopt;
  return std::filesystem::path(Value);
}

std::vector<std::filesystem::path> TeamSpeakFolders() {
  PWSTR Folder = nullptr;
  HRESULT Result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &Folder);
  std::vector<std::filesystem::path> Folders;
  if (SUCCEEDED(Result) && Folder) Folders.push_back(std::filesystem::path(Folder) / L"TS3Client");
  CoTaskMemFree(Folder);
  return Folders;
}

std::u16string PathText(const std::filesystem::path& Path) {
  const std::wstring& Native = Path.native();
  return std::u16string(reinterpret_cast<const char16_t*>(Native.data()), Native.size());
}

#else

std::u16string Variable(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Utf16FromUtf8(Value) : std::u16string();
}

std::optional<std::filesystem::path> PathVariable(const char* Name) {
  const char* Value = std::getenv(Name);
  if (!Value || !*Value) return std::nullopt;
  return std::filesystem::path(Value);
}

std::vector<std::filesystem::path> TeamSpeakFolders() {
  // HOME as the user's session sets it; without it, the account's own folder.
  std::filesystem::path Home;
  if (std::optional<std::filesystem::path> Set = PathVariable("HOME")) {
    Home = *Set;
  } else if (const passwd* Account = ::getpwuid(::getuid()); Account && Account->pw_dir && *Account->pw_dir) {
    Home = Account->pw_dir;
  } else {
    return {};
  }
#ifdef __APPLE__
  return {Home / "Library" / "Application Support" / "TeamSpeak 3"};
#else
  return {Home / ".ts3client", Home / ".var" / "app" / "com.teamspeak.TeamSpeak3" / ".ts3client"};
#endif
}

std::u16string PathText(const std::filesystem::path& Path) { return Utf16FromUtf8(Path.native()); }

#endif

std::optional<std::string> ReadFile(const std::filesystem::path& Path) {
  TCheckedFile File = OpenChecked(Path, kMaxFileSize, true);
  if (File.State != TFileState::Readable) return std::nullopt;
  return std::move(File.Bytes);
}

}  // namespace quorvel::platform::UserFiles
