// The current user's environment and settings files, as the console tool reads
// them: environment variables, the TeamSpeak 3 client's configuration folders,
// and small files opened read-only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The bytes of the regular file at Path, opened read-only and checked once open
// (platform/CheckedFile.h); none when it is missing, cannot be read, is no
// regular file or is larger than a settings file can be. Never waits.
std::optional<std::string> ReadFile(const std::filesystem::path& Path);

// Path as text for a message.
std::u16string PathText(const std::filesystem::path& Path);

}  // namespace quorvel::platform::UserFiles
