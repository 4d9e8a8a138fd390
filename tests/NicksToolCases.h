// The end-to-end cases of quorvel-nicks: one table, run as a user runs the tool
// on Linux (over each clipboard path) and on Windows (under Wine). A case says
// what the user's environment holds, what the fake ClientQuery interface on
// port 25639 expects and answers, what the fake Remote Apps interface of a
// TeamSpeak 5/6 client does (on a port of its own, passed in
// QUORVEL_REMOTE_APPS_PORT), and what the tool must write, return, keep as the
// Remote Apps key and leave on the clipboard.
#ifndef QUORVEL_TESTS_NICKSTOOLCASES_H_
#define QUORVEL_TESTS_NICKSTOOLCASES_H_

#include <optional>
#include <string>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/FakeRemoteAppsServer.h"

namespace quorvel::testing {

struct ToolStep {
  std::string Line;   // what the tool must send
  std::string Reply;  // what the fake interface answers
  Fault How = Fault::None;
};

// Where a case puts the TeamSpeak 3 client's clientquery.ini.
enum class SettingsIn {
  Nowhere,
  UserFolder,     // the client's folder in the user's own folders
  FlatpakFolder,  // the folder of the Flatpak install (Linux)
  NamedFolder,    // a folder of its own, named by QUORVEL_TS3_CONFIG
};

// The graphical session the tool runs in (Linux).
enum class Session {
  Running,
  None,  // neither DISPLAY nor WAYLAND_DISPLAY set
  Gone,  // set, but nothing serves it
};

// What one platform, or clipboard path, gives the cases.
struct ToolPlatform {
  std::string Refused;        // the system's text for a refused connection
  std::string SettingsFiles;  // the settings files looked in, as the tool lists them; "$HOME" is the user's folder
  bool Flatpak = false;       // the Flatpak install's folder is looked in
  std::string Helper;         // the clipboard helper program; empty: the system's own clipboard
  std::string NoHelper;       // the report's detail when no helper is found
};

struct ToolCase {
  std::string Name;
  std::vector<std::string> Args{};
  std::vector<ToolStep> Script{};       // empty: nothing listens on the port
  std::optional<std::string> ApiKey{};  // QUORVEL_APIKEY; none: not set
  SettingsIn Settings = SettingsIn::Nowhere;
  std::string SettingsText{};
  bool OtherSettings = false;  // another clientquery.ini, with the key "0THER-KEY", in the user's folder
  Session Graphics = Session::Running;
  RemoteAppsScript RemoteApps{};               // empty: nothing listens on the Remote Apps port
  std::optional<std::string> StoredKey{};      // the key file's content before; none: no file
  std::optional<std::string> RemoteAppsKey{};  // QUORVEL_REMOTE_APPS_KEY; none: not set
  std::string RemoteAppsWait{};                // QUORVEL_REMOTE_APPS_WAIT; empty: not set
  std::optional<std::string> SentKey{};        // the key "auth" must carry; none: no connection to Remote Apps
  std::optional<std::string> KeptKey{};        // the key file's content after; none: no file
  bool Helpers = true;                         // false: no clipboard helper on PATH
  int Status = 0;
  // What the tool writes to standard output and to standard error; "\n" stands
  // for the system's line end, "$HOME" for the user's folder, "$APPSPORT" for
  // the Remote Apps port.
  std::string Output{};
  std::string Errors{};
  std::optional<std::string> Clipboard{};  // none: what was on it before stays
  friend void PrintTo(const ToolCase& C, std::ostream* Out) { *Out << C.Name; }
};

// The table, for one platform: cases that do not apply there are left out.
std::vector<ToolCase> NicksToolCases(const ToolPlatform& Platform);

// The text the clipboard holds before each case.
inline const std::string kSentinel =
    "vorher: Gr\xC3\xBC\xC3\x9F"
    "e";
// The API key of the cases; it must never be shown.
inline const std::string kApiKey = "V8KQ-2MZ1/abc";

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_NICKSTOOLCASES_H_
