// The profiles of quorvel: named sets of connection settings in profiles.ini,
// one "[name]" section each.
#ifndef QUORVEL_APP_QUORVEL_PROFILES_H_
#define QUORVEL_APP_QUORVEL_PROFILES_H_

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app {

// Bad usage, a bad profile or bad input: exit status 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The keys a profile may hold.
inline constexpr std::string_view kProfileKeys[] = {"host",    "port",        "transport",  "user",     "password",
                                                    "api_key", "server",      "voice_port", "nickname", "fingerprint",
                                                    "ca_file", "known_hosts", "rate"};

struct TProfile {
  std::string Name;
  std::map<std::string, std::string> Values;  // key: one of kProfileKeys
  std::optional<std::string> Value(const std::string& Key) const;
};

// The sections of Text (UTF-8, LF or CR LF, "#" and ";" comments) in their
// order. Throws EUsage naming File and the line for a key outside
// kProfileKeys, a key outside a section, a line that is neither, and a section
// named twice.
std::vector<TProfile> ParseProfiles(std::string_view Text, const std::string& File);

// profiles.ini in the folder "quorvel" of the user's settings folder; none when
// the user's folder is unknown.
std::optional<std::filesystem::path> ProfilesFile();

// Reads the profiles file. A missing file holds no profiles. Throws EUsage when
// it cannot be read, when another account owns or can write it or its folder,
// and when it holds a password or an API key and another account can read it.
std::vector<TProfile> ReadProfiles(const std::filesystem::path& File);

// The profile Name (from --profile or QUORVEL_PROFILE; EUsage when the file has
// none of that name), else "default" when there is one, else none.
std::optional<TProfile> ChooseProfile(const std::vector<TProfile>& Profiles, const std::optional<std::string>& Name,
                                      const std::string& File);

}  // namespace quorvel::app

#endif  // QUORVEL_APP_QUORVEL_PROFILES_H_
