/*
 * Finds and handles the current user's files. Windows and POSIX have separate versions of
 * environment lookup, folder discovery, deletion and path-to-text. The shared readers go through
 * OpenChecked, and the shared writer goes through TFileWriter. WritePrivateFile first makes sure
 * the parent folder exists through MakePrivateFolder, then writes and commits. Failures come back
 * as message text, not exceptions. On POSIX, HomeFolder prefers HOME and falls back to the
 * account's entry in the password database, and ConfigFolder and TeamSpeakFolders build on it.
 */
#include "platform/UserFiles.h"

#include <cstdlib>
#include <memory>
#include <utility>

#ifdef _WIN32
// windows.h before the shell's headers.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/CheckedFile.h"
#include "platform/FileWriter.h"
#include "platform/Messages.h"
#include "platform/PlatformError.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform::UserFiles {

#ifdef _WIN32

namespace {

// Widens each byte of Name into one wide character.
std::wstring WideName(const char* Name) { return std::wstring(Name, Name + std::char_traits<char>::length(Name)); }

}  // namespace

std::u16string Variable(const char* Name) {
  const wchar_t* Value = _wgetenv(WideName(Name).c_str());
  // On Windows wchar_t is a 16-bit UTF-16 unit, so the value is reused as char16_t text.
  return Value ? std::u16string(reinterpret_cast<const char16_t*>(Value)) : std::u16string();
}

std::optional<std::filesystem::path> PathVariable(const char* Name) {
  const wchar_t* Value = _wgetenv(WideName(Name).c_str());
  // An empty value counts as unset here, while Variable returns it as empty text.
  if (!Value || !*Value) return std::nullopt;
  return std::filesystem::path(Value);
}

std::optional<std::filesystem::path> ConfigFolder() {
  PWSTR Folder = nullptr;
  // KF_FLAG_DONT_VERIFY returns the path without checking that the folder exists.
  HRESULT Result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &Folder);
  std::optional<std::filesystem::path> Found;
  if (SUCCEEDED(Result) && Folder) Found = std::filesystem::path(Folder);
  // The returned buffer belongs to the caller whatever the result; CoTaskMemFree ignores null.
  CoTaskMemFree(Folder);
  return Found;
}

std::vector<std::filesystem::path> TeamSpeakFolders() {
  std::vector<std::filesystem::path> Folders;
  if (std::optional<std::filesystem::path> Roaming = ConfigFolder()) Folders.push_back(*Roaming / L"TS3Client");
  return Folders;
}

namespace {

std::optional<std::u16string> MakePrivateFolder(const std::filesystem::path& Folder) {
  std::error_code Error;
  std::filesystem::create_directories(Folder, Error);
  if (Error) return ErrorText(Error.value());
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> RemoveFile(const std::filesystem::path& Path) {
  // Short-circuiting means GetLastError is read only after DeleteFileW failed; a missing file
  // counts as done.
  if (DeleteFileW(Path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return std::nullopt;
  return LastErrorText();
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

namespace {

// HOME as the user's session sets it; without it, the account's own folder.
std::optional<std::filesystem::path> HomeFolder() {
  if (std::optional<std::filesystem::path> Set = PathVariable("HOME")) return Set;
  if (const passwd* Account = ::getpwuid(::getuid()); Account && Account->pw_dir && *Account->pw_dir)
    return std::filesystem::path(Account->pw_dir);
  return std::nullopt;
}

// Creates Folder and its missing parents owner-only; an existing Folder must be
// a folder of this user (not a link), and is made owner-only.
std::optional<std::u16string> MakePrivateFolder(const std::filesystem::path& Folder) {
  // Mode 0700 is asked for at creation, so the folder is never briefly open to others.
  if (::mkdir(Folder.c_str(), 0700) == 0) return std::nullopt;
  // ENOENT means a parent is missing. The parents are created first, recursively, and the mkdir is
  // retried; the recursion stops where a path is its own parent.
  if (errno == ENOENT && Folder.has_parent_path() && Folder.parent_path() != Folder) {
    if (std::optional<std::u16string> Failed = MakePrivateFolder(Folder.parent_path())) return Failed;
    if (::mkdir(Folder.c_str(), 0700) == 0) return std::nullopt;
  }
  // Anything but "already exists" is a real failure; errno comes from the last mkdir tried.
  if (errno != EEXIST) return LastErrorText();
  struct stat Status {};
  // lstat does not follow links, so a link to a folder fails the folder test below with ENOTDIR.
  if (::lstat(Folder.c_str(), &Status) != 0) return LastErrorText();
  if (!S_ISDIR(Status.st_mode)) return ErrorText(ENOTDIR);
  if (Status.st_uid != ::geteuid()) return messages::Format(messages::kFolderNotOwn, {PathText(Folder)});
  // Mode bits are tightened only when they differ; for example, 0755 becomes 0700, and an existing
  // 0700 is left alone.
  if ((Status.st_mode & 0777) != 0700 && ::chmod(Folder.c_str(), 0700) != 0) return LastErrorText();
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> ConfigFolder() {
#ifdef __APPLE__
  std::optional<std::filesystem::path> Home = HomeFolder();
  if (!Home) return std::nullopt;
  return *Home / "Library" / "Application Support";
#else
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (std::optional<std::filesystem::path> Set = PathVariable("XDG_CONFIG_HOME"); Set && Set->is_absolute()) return Set;
  std::optional<std::filesystem::path> Home = HomeFolder();
  if (!Home) return std::nullopt;
  return *Home / ".config";
#endif
}

std::vector<std::filesystem::path> TeamSpeakFolders() {
  std::optional<std::filesystem::path> Home = HomeFolder();
  if (!Home) return {};
#ifdef __APPLE__
  return {*Home / "Library" / "Application Support" / "TeamSpeak 3"};
#else
  // The native folder is listed before the Flatpak one, which sets the lookup order.
  return {*Home / ".ts3client", *Home / ".var" / "app" / "com.teamspeak.TeamSpeak3" / ".ts3client"};
#endif
}

std::optional<std::u16string> RemoveFile(const std::filesystem::path& Path) {
  if (::unlink(Path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return LastErrorText();
}

// Native bytes are read as UTF-8; bytes that are not valid UTF-8 show as U+FFFD.
std::u16string PathText(const std::filesystem::path& Path) { return Utf16FromUtf8(Path.native()); }

#endif

std::optional<std::string> ReadFile(const std::filesystem::path& Path, std::uintmax_t Limit) {
  // Every state other than Readable collapses to none here; ReadPrivateFile instead returns the
  // whole TCheckedFile so the caller sees the state.
  TCheckedFile File = OpenChecked(Path, Limit, true);
  if (File.State != TFileState::Readable) return std::nullopt;
  return std::move(File.Bytes);
}

TCheckedFile ReadPrivateFile(const std::filesystem::path& Path, std::uintmax_t Limit) {
  return OpenChecked(Path, Limit, true, true);
}

std::optional<std::u16string> WritePrivateFile(const std::filesystem::path& Path, std::string_view Bytes) {
  // The folder must exist, and on POSIX be private, before the writer creates its file there.
  if (std::optional<std::u16string> Failed = MakePrivateFolder(Path.parent_path())) return Failed;
  try {
    std::unique_ptr<TFileWriter> Writer = TFileWriter::Replacing(Path, true);
    Writer->Write(Bytes);
    // Only EFileError is turned into a returned message; other exceptions pass through.
    Writer->Commit();
  } catch (const EFileError& Failed) {
    return Failed.Message();
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::UserFiles
