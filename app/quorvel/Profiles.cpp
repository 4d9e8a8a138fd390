/*
 * Finds, reads, checks and parses the profiles file, then picks one profile from it. ProfilesFile
 * names the path. ReadProfiles opens it with a size limit and refuses it if it changed identity
 * during the read or if another account owns or can change it or its folder. It then hands the
 * bytes to ParseProfiles and refuses a file holding a password or API key that others can read.
 * ChooseProfile selects by name or falls back to "default".
 */
#include "app/quorvel/Profiles.h"

#include <algorithm>

#include "app/quorvel/Terminal.h"
#include "platform/CheckedFile.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"

namespace quorvel::app {

namespace {

// A profiles file holds a few sections; anything far larger is not one.
constexpr std::uintmax_t kMaxProfilesSize = 1 << 20;

// Trailing CR is dropped too, so CR LF files read like LF ones.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r')) Text.remove_suffix(1);
  return Text;
}

std::string Where(const std::string& File, std::size_t Line) { return File + ", line " + std::to_string(Line) + ": "; }

}  // namespace

std::optional<std::string> TProfile::Value(const std::string& Key) const {
  auto Found = Values.find(Key);
  if (Found == Values.end()) return std::nullopt;
  return Found->second;
}

std::vector<TProfile> ParseProfiles(std::string_view Text, const std::string& File) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (Text.starts_with(kByteOrderMark)) Text.remove_prefix(kByteOrderMark.size());
  std::vector<TProfile> Profiles;
  // Counts every physical line, blank and comment lines included, so messages point at the file's
  // own line numbers.
  std::size_t Number = 0;
  while (!Text.empty()) {
    ++Number;
    const std::size_t End = Text.find('\n');
    const std::string_view Line = Trimmed(Text.substr(0, End));
    // A last line without LF consumes the rest; a final LF leaves Text empty and adds no extra
    // line.
    Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      // Rejects "[", "[]" and "[  ]": the name between the brackets must be non-empty after
      // trimming.
      if (Line.back() != ']' || Trimmed(Line.substr(1, Line.size() - 2)).empty())
        throw EUsage(Where(File, Number) + "a section is written [name]");
      std::string Name(Trimmed(Line.substr(1, Line.size() - 2)));
      // Names are compared after trimming, so "[a]" and "[ a ]" count as the same section twice.
      if (std::any_of(Profiles.begin(), Profiles.end(), [&](const TProfile& P) { return P.Name == Name; }))
        throw EUsage(Where(File, Number) + "the profile [" + Name + "] appears twice");
      Profiles.push_back({std::move(Name), {}});
      continue;
    }
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) throw EUsage(Where(File, Number) + "expected key = value");
    const std::string Key(Trimmed(Line.substr(0, Equals)));
    // The key is checked before the section test, so an unknown key above any section reports the
    // key.
    if (std::find(std::begin(kProfileKeys), std::end(kProfileKeys), Key) == std::end(kProfileKeys))
      throw EUsage(Where(File, Number) + "unknown key \"" + Key + "\"");
    if (Profiles.empty()) throw EUsage(Where(File, Number) + "\"" + Key + "\" stands before the first [profile]");
    std::string_view Value = Trimmed(Line.substr(Equals + 1));
    // One pair of surrounding double quotes is removed, keeping spaces inside them; a lone quote
    // character stays as written.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
    // A key repeated in one section keeps its last value.
    Profiles.back().Values.insert_or_assign(Key, std::string(Value));
  }
  return Profiles;
}

std::optional<std::filesystem::path> ProfilesFile() {
  std::optional<std::filesystem::path> Folder = platform::UserFiles::ConfigFolder();
  if (!Folder) return std::nullopt;
  return *Folder / "quorvel" / "profiles.ini";
}

std::vector<TProfile> ReadProfiles(const std::filesystem::path& File) {
  const std::string Name = platform::Utf8FromUtf16(platform::UserFiles::PathText(File));
  // The identity before and after the read shows that the checked file is the
  // one read, not one swapped in between.
  const std::string Before = terminal::Identity(File);
  const platform::TCheckedFile Checked = platform::OpenChecked(File, kMaxProfilesSize, true);
  // A missing file reads as no profiles, not an error, and identity is not compared then.
  if (Checked.State == platform::TFileState::Missing) return {};
  if (Checked.State != platform::TFileState::Readable || Before != terminal::Identity(File))
    throw EUsage(Name + ": cannot be read (it must be a regular file of at most 1 MiB)");
  // A file that another account can change could name its own host, and the
  // password from the environment would go there: neither the file nor its
  // folder (where the file could be replaced) may be another's to change.
  for (const std::filesystem::path& Path : {File, File.parent_path()})
    if (std::optional<std::string> Why = terminal::ChangeableByOthers(Path)) {
      const std::string Text = platform::Utf8FromUtf16(platform::UserFiles::PathText(Path));
      throw EUsage(Name + " is not used, since " + (Path == File ? "it " : "its folder ") + *Why +
                   " (it could send a password to another host): make " + Text +
                   " yours and writable by you only (chown, chmod go-w)");
    }
  std::vector<TProfile> Profiles = ParseProfiles(Checked.Bytes, Name);
  // This runs after parsing, so a malformed file fails with its parse error first.
  const bool Secrets = std::any_of(Profiles.begin(), Profiles.end(), [](const TProfile& P) {
    return P.Values.contains("password") || P.Values.contains("api_key");
  });
  if (Secrets) {
    // Stricter than the check above: any group or other permission bit, reading included, is
    // refused.
    if (std::optional<std::string> Why = terminal::OpenToOthers(File))
      throw EUsage(Name + " holds a password or an API key and " + *Why + ": run chmod 600 " + Name);
  }
  return Profiles;
}

std::optional<TProfile> ChooseProfile(const std::vector<TProfile>& Profiles, const std::optional<std::string>& Name,
                                      const std::string& File) {
  // Without a Name, a missing "default" is no error: the result is simply empty.
  const std::string Wanted = Name.value_or("default");
  for (const TProfile& Profile : Profiles)
    if (Profile.Name == Wanted) return Profile;
  if (Name) throw EUsage("no profile [" + *Name + "] in " + File);
  return std::nullopt;
}

}  // namespace quorvel::app
