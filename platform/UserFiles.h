// The current user's environment and settings files, as the console tool reads
// them: environment variables, the TeamSpeak 3 client's configuration folders,
// small files opened read-only, and the tool's own private files.
#ifndef QUORVEL_PLATFORM_USERFILES_H_
#define QUORVEL_PLATFORM_USERFILES_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CheckedFile.h"

namespace quorvel::platform::UserFiles {

// The value of the environment variable Name; empty text when it is not set.
std::u16string Variable(const char* Name);

// The environment variable Name as a path; none when it is not set or empty.
std::optional<std::filesystem::path> PathVariable(const char* Name);

// The folders in which the TeamSpeak 3 client keeps the current user's
// configuration, in the order to look in; they need not exist. Windows: the
// folder TS3Client in the user's roaming application data folder, as the
// known-folder API names it. macOS: "TeamSpeak 3" in the user's
// Library/Application Support. Elsewhere: ~/.ts3client, then the one of the
// Flatpak install. Empty when the user's folder is unknown.
std::vector<std::filesystem::path> TeamSpeakFolders();

// clientquery.ini holds a few lines; anything far larger is not one.
inline constexpr std::uintmax_t kMaxSettingsFileSize = 1 << 20;

// The bytes of the regular file at Path, opened read-only and checked once open
// (platform/CheckedFile.h); none when it is missing, cannot be read, is no
// regular file or is larger than Limit. Never waits.
std::optional<std::string> ReadFile(const std::filesystem::path& Path, std::uintmax_t Limit = kMaxSettingsFileSize);

// The folder where the current user's programs keep their settings. Windows:
// the roaming application data folder, as the known-folder API names it.
// macOS: ~/Library/Application Support. Elsewhere: XDG_CONFIG_HOME when it is
// an absolute path, else ~/.config. None when the user's folder is unknown.
std::optional<std::filesystem::path> ConfigFolder();

// The tool's own private file at Path (a key), read as ReadFile reads, but a
// link at Path is not followed, a file of another account is not read, and a
// file others may read is narrowed to owner-only first (POSIX). State says why
// there are no bytes.
TCheckedFile ReadPrivateFile(const std::filesystem::path& Path, std::uintmax_t Limit);

// Replaces the file at Path with Bytes in one step, through TFileWriter
// (platform/FileWriter.h): readable and writable by the owner only, and a link
// at Path is replaced, never written through. The folder is created if missing,
// on POSIX owner-only (0700); an existing one must be the user's own. Returns
// the reason when it failed; then Path is as it was.
std::optional<std::u16string> WritePrivateFile(const std::filesystem::path& Path, std::string_view Bytes);

// Deletes the file at Path; a missing file is no error. Returns the reason
// when it failed.
std::optional<std::u16string> RemoveFile(const std::filesystem::path& Path);

// Path as text for a message.
std::u16string PathText(const std::filesystem::path& Path);

}  // namespace quorvel::platform::UserFiles

#endif  // QUORVEL_PLATFORM_USERFILES_H_
