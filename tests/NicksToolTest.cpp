// quorvel-nicks end to end on Linux, as a user runs it: the built program
// against a fake ClientQuery interface on 127.0.0.1:25639, with HOME pointing at
// a scratch folder, over each of its clipboard paths:
//
// - xclip on a private X server (Xvfb);
// - xsel on Xvfb, with xclip hidden from PATH;
// - wl-copy on a headless Wayland compositor (sway). sway refuses to run as
//   root, so the compositor, the tool and the clipboard programs run as the
//   unprivileged test account quorveltest, with a runtime folder of their own;
//   the fake interface in this process takes the tool's connection over TCP.
//
// The clipboard is read back with that path's own program after the tool has
// ended. A case that cannot start its X server or compositor fails under CI
// (CI=true) and is skipped elsewhere.
//
// The tests share the fixed ClientQuery port, so they must never run at the
// same time; CTest keeps them apart with a resource lock.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/FakeRemoteAppsServer.h"
#include "tests/NicksToolCases.h"
#include "tests/RemoteAppsSamples.h"

extern char** environ;

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Variables = std::vector<std::pair<std::string, std::string>>;

constexpr std::uint16_t kClientQueryPort = 25639;
constexpr int kProgramTimeoutMs = 20000;
constexpr char kTestAccount[] = "quorveltest";

// Our environment without the variables that the tool or its clipboard
// programs read, plus Set.
std::vector<std::string> Environment(const Variables& Set) {
  std::vector<std::string> Out;
  auto Overridden = [&](std::string_view Entry) {
    for (std::string_view Name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QUORVEL_APIKEY", "QUORVEL_TS3_CONFIG", "HOME", "XAUTHORITY",
          "XDG_CONFIG_HOME", "QUORVEL_REMOTE_APPS_PORT", "QUORVEL_REMOTE_APPS_KEY", "QUORVEL_REMOTE_APPS_WAIT"})
      if (Entry.starts_with(std::string(Name) + "=")) return true;
    for (const auto& [Name, Value] : Set)
      if (Entry.starts_with(Name + "=")) return true;
    return false;
  };
  for (char** Entry = environ; *Entry; ++Entry)
    if (!Overridden(*Entry)) Out.emplace_back(*Entry);
  for (const auto& [Name, Value] : Set) Out.push_back(Name + "=" + Value);
  return Out;
}

std::vector<char*> Pointers(std::vector<std::string>& Texts) {
  std::vector<char*> Out;
  for (std::string& Text : Texts) Out.push_back(Text.data());
  Out.push_back(nullptr);
  return Out;
}

// Argv run as the test account, with the environment it is given.
std::vector<std::string> AsTestAccount(std::vector<std::string> Argv) {
  std::vector<std::string> Out = {"/usr/bin/setpriv", std::string("--reuid=") + kTestAccount,
                                  std::string("--regid=") + kTestAccount, "--init-groups", "--"};
  Out.insert(Out.end(), Argv.begin(), Argv.end());
  return Out;
}

struct Outcome {
  int Status = -1;  // exit status, or -1 when the program did not end
  std::string Output;
  std::string Errors;
};

// Runs a program with Input on its standard input. With Capture, its standard
// output and error are read until they close, which must happen within the time
// limit: a helper left behind that still held them would keep them open. Without,
// its output goes nowhere and its errors to ErrorsTo (if not empty).
Outcome RunProgram(std::vector<std::string> Argv, std::vector<std::string> Env, const std::string& Input, bool Capture,
                   const fs::path& ErrorsTo = {}) {
  int In[2], Out[2], Err[2];
  if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0 || ::pipe2(Err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  if (Capture) {
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    if (ErrorsTo.empty()) {
      posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    } else {
      posix_spawn_file_actions_addopen(&Actions, 2, ErrorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
  }
  pid_t Child = 0;
  int Error = ::posix_spawn(&Child, Argv[0].c_str(), &Actions, nullptr, Pointers(Argv).data(), Pointers(Env).data());
  posix_spawn_file_actions_destroy(&Actions);
  for (int End : {In[0], Out[1], Err[1]}) ::close(End);
  if (Error != 0) {
    ADD_FAILURE() << "cannot start " << Argv[0] << ": " << std::strerror(Error);
    for (int End : {In[1], Out[0], Err[0]}) ::close(End);
    return {};
  }
  if (!Input.empty() && ::write(In[1], Input.data(), Input.size()) != static_cast<ssize_t>(Input.size()))
    ADD_FAILURE() << "cannot write the input of " << Argv[0];
  ::close(In[1]);

  Outcome Result;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(kProgramTimeoutMs);
  pollfd Fds[2] = {{Out[0], POLLIN, 0}, {Err[0], POLLIN, 0}};
  std::string* Into[2] = {&Result.Output, &Result.Errors};
  int Open = Capture ? 2 : 0;
  while (Open > 0 && Clock::now() < Deadline) {
    if (::poll(Fds, 2, 50) <= 0) continue;
    for (int I = 0; I < 2; ++I) {
      if (Fds[I].fd < 0 || Fds[I].revents == 0) continue;
      char Chunk[4096];
      ssize_t Got = ::read(Fds[I].fd, Chunk, sizeof Chunk);
      if (Got > 0) {
        Into[I]->append(Chunk, static_cast<std::size_t>(Got));
      } else {
        Fds[I].fd = -1;
        --Open;
      }
    }
  }
  ::close(Out[0]);
  ::close(Err[0]);
  EXPECT_EQ(Open, 0) << Argv[0] << ": its output stayed open";

  int Status = 0;
  pid_t Ended = 0;
  while ((Ended = ::waitpid(Child, &Status, WNOHANG)) == 0 && Clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Ended != Child) {
    ADD_FAILURE() << Argv[0] << " did not end";
    ::kill(Child, SIGKILL);
    ::waitpid(Child, &Status, 0);
    return Result;
  }
  Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  return Result;
}

// Starts a server program in the background, its output going nowhere, and
// stops it by its process id.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { Stop(); }

  // Starts Argv; Keep is a descriptor the program keeps (-1: none). Returns the
  // reason when it cannot be started.
  std::optional<std::string> Start(std::vector<std::string> Argv, std::vector<std::string> Env, int Keep = -1) {
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    if (Keep >= 0) ::fcntl(Keep, F_SETFD, 0);
    int Error = ::posix_spawn(&pid_, Argv[0].c_str(), &Actions, nullptr, Pointers(Argv).data(), Pointers(Env).data());
    posix_spawn_file_actions_destroy(&Actions);
    if (Error == 0) return std::nullopt;
    pid_ = 0;
    return "cannot start " + Argv[0] + ": " + std::strerror(Error);
  }
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

bool Accepts(const std::string& SocketPath) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", SocketPath.c_str());
  int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool Connected = ::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Socket);
  return Connected;
}

// A scratch folder for one case: the user's home, the tool's runtime folder.
class Scratch {
 public:
  Scratch() {
    std::string Template = (fs::temp_directory_path() / "quorvel-nicks-XXXXXX").string();
    if (::mkdtemp(Template.data())) path_ = Template;
  }
  ~Scratch() {
    std::error_code Ignored;
    if (!path_.empty()) fs::remove_all(path_, Ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Path() const { return path_; }

  // Hands every file in it to Owner.
  void GiveTo(uid_t Owner, gid_t Group) const {
    ::chown(path_.c_str(), Owner, Group);
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(path_))
      ::lchown(Entry.path().c_str(), Owner, Group);
  }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& Path, const std::string& Text) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// ---- The clipboard paths ----

enum class Helper { Xclip, Xsel, WlCopy };

// A graphical session with a clipboard, and the programs that set and read it.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Empty when the session runs, else why not.
  const std::string& Problem() const { return problem_; }
  // The variables of the session for the tool and the clipboard programs.
  virtual Variables Env(Session State) const = 0;
  // How a program is run in it.
  virtual std::vector<std::string> Command(std::vector<std::string> Argv) const { return Argv; }
  virtual std::vector<std::string> SetCommand() const = 0;
  virtual std::vector<std::string> ReadCommand() const = 0;
  // PATH of the tool; with Helpers false, one without any clipboard program.
  virtual std::string ToolPath(bool Helpers) const {
    const char* Path = std::getenv("PATH");
    return Helpers ? (Path ? Path : "/usr/bin:/bin") : "/nonexistent";
  }
  // The program to run as the tool.
  virtual std::string Tool() const { return QUORVEL_NICKS_PROGRAM; }

 protected:
  std::string problem_;
};

// A private X server on a display number it picks itself, with xclip or xsel.
class XDesktop : public Desktop {
 public:
  XDesktop(Helper Kind, const Scratch& Folder) : kind_(Kind) {
    if (Kind == Helper::Xsel) {
      // A PATH where xsel is the only clipboard program.
      helpers_ = Folder.Path() / "bin";
      fs::create_directories(helpers_);
      fs::create_symlink("/usr/bin/xsel", helpers_ / "xsel");
    }
    int Ready[2];
    if (::pipe2(Ready, O_CLOEXEC) != 0) {
      problem_ = "pipe failed";
      return;
    }
    // Xvfb writes its display number to Ready.
    if (auto Failed = server_.Start(
            {"/usr/bin/Xvfb", "-displayfd", std::to_string(Ready[1]), "-nolisten", "tcp", "-screen", "0", "320x240x24"},
            Environment({}), Ready[1])) {
      problem_ = *Failed + " (install the xvfb package)";
      ::close(Ready[0]);
      ::close(Ready[1]);
      return;
    }
    ::close(Ready[1]);
    std::string Number;
    const auto Deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < Deadline && Number.find('\n') == std::string::npos) {
      pollfd Fd{Ready[0], POLLIN, 0};
      if (::poll(&Fd, 1, 100) <= 0) continue;
      char Chunk[16];
      ssize_t Got = ::read(Ready[0], Chunk, sizeof Chunk);
      if (Got <= 0) break;
      Number.append(Chunk, static_cast<std::size_t>(Got));
    }
    ::close(Ready[0]);
    if (Number.find('\n') == std::string::npos) {
      problem_ = "Xvfb did not report a display";
      return;
    }
    Number.resize(Number.find('\n'));
    while (!Accepts("/tmp/.X11-unix/X" + Number)) {
      if (Clock::now() > Deadline) {
        problem_ = "Xvfb on :" + Number + " accepts no connections";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    display_ = ":" + Number;
  }

  Variables Env(Session State) const override {
    if (State == Session::None) return {};
    return {{"DISPLAY", State == Session::Gone ? ":9999" : display_}};
  }
  std::vector<std::string> SetCommand() const override {
    if (kind_ == Helper::Xsel) return {"/usr/bin/xsel", "--clipboard", "--input"};
    return {"/usr/bin/xclip", "-selection", "clipboard"};
  }
  std::vector<std::string> ReadCommand() const override {
    if (kind_ == Helper::Xsel) return {"/usr/bin/xsel", "--clipboard", "--output"};
    return {"/usr/bin/xclip", "-o", "-selection", "clipboard"};
  }
  std::string ToolPath(bool Helpers) const override {
    return Helpers && kind_ == Helper::Xsel ? helpers_.string() : Desktop::ToolPath(Helpers);
  }

 private:
  Helper kind_;
  fs::path helpers_;
  Background server_;
  std::string display_;
};

// A headless sway run as the test account, with no X server, and the tool
// copied to where that account can run it.
class WaylandDesktop : public Desktop {
 public:
  explicit WaylandDesktop(const Scratch& Folder) {
    const passwd* Account = ::getpwnam(kTestAccount);
    if (!Account) {
      problem_ = std::string("no test account ") + kTestAccount + " (create it: useradd -m " + kTestAccount + ")";
      return;
    }
    runtime_ = Folder.Path() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    WriteFile(Folder.Path() / "sway.config", "xwayland disable\n");
    tool_ = Folder.Path() / "quorvel-nicks";
    fs::copy_file(QUORVEL_NICKS_PROGRAM, tool_);
    fs::permissions(Folder.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    Folder.GiveTo(Account->pw_uid, Account->pw_gid);

    if (auto Failed = compositor_.Start(Command({"/usr/bin/sway", "-c", (Folder.Path() / "sway.config").string()}),
                                        Environment({{"XDG_RUNTIME_DIR", runtime_.string()},
                                                     {"HOME", Account->pw_dir},
                                                     {"WLR_BACKENDS", "headless"},
                                                     {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                     {"WLR_RENDERER", "pixman"}}))) {
      problem_ = *Failed;
      return;
    }
    const auto Deadline = Clock::now() + std::chrono::seconds(15);
    while (socket_.empty()) {
      std::error_code Ignored;
      for (const fs::directory_entry& Entry : fs::directory_iterator(runtime_, Ignored)) {
        std::string Name = Entry.path().filename().string();
        if (Name.starts_with("wayland-") && !Name.ends_with(".lock") && Accepts(Entry.path().string())) socket_ = Name;
      }
      if (!socket_.empty()) break;
      if (Clock::now() > Deadline || !compositor_.Running()) {
        problem_ = "sway (package sway) did not start a headless Wayland compositor as " + std::string(kTestAccount);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Variables Env(Session State) const override {
    if (State == Session::None) return {{"XDG_RUNTIME_DIR", runtime_.string()}};
    return {{"XDG_RUNTIME_DIR", runtime_.string()},
            {"WAYLAND_DISPLAY", State == Session::Gone ? "wayland-gone" : socket_}};
  }
  std::vector<std::string> Command(std::vector<std::string> Argv) const override { return AsTestAccount(Argv); }
  std::vector<std::string> SetCommand() const override { return {"/usr/bin/wl-copy"}; }
  std::vector<std::string> ReadCommand() const override { return {"/usr/bin/wl-paste", "--no-newline"}; }
  std::string Tool() const override { return tool_.string(); }

 private:
  fs::path runtime_;
  fs::path tool_;
  Background compositor_;
  std::string socket_;
};

// ---- The cases ----

ToolPlatform Linux(Helper Kind) {
  ToolPlatform P;
  P.Refused = std::strerror(ECONNREFUSED);
  P.SettingsFiles =
      "$HOME/.ts3client/clientquery.ini, $HOME/.var/app/com.teamspeak.TeamSpeak3/.ts3client/clientquery.ini";
  P.Flatpak = true;
  P.Helper = Kind == Helper::Xclip ? "xclip" : Kind == Helper::Xsel ? "xsel" : "wl-copy";
  P.NoHelper = Kind == Helper::WlCopy ? "Das Programm wl-copy wurde nicht gefunden."
                                      : "Keines der Programme xclip, xsel wurde gefunden.";
  return P;
}

struct PathCase {
  Helper Kind;
  ToolCase Case;
  friend void PrintTo(const PathCase& C, std::ostream* Out) { *Out << C.Case.Name; }
};

std::vector<PathCase> CasesOver(Helper Kind) {
  std::vector<PathCase> Out;
  for (ToolCase& Case : NicksToolCases(Linux(Kind))) Out.push_back({Kind, std::move(Case)});
  return Out;
}

std::string Replaced(std::string Text, const std::string& Mark, const std::string& By) {
  for (std::size_t At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At + By.size()))
    Text.replace(At, Mark.size(), By);
  return Text;
}

class NicksToolTest : public ::testing::TestWithParam<PathCase> {
 protected:
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    ASSERT_FALSE(Folder.Path().empty()) << "no scratch folder";
    Home = Folder.Path() / "home";
    fs::create_directories(Home);
    if (GetParam().Kind == Helper::WlCopy) {
      Graphics = std::make_unique<WaylandDesktop>(Folder);
    } else {
      Graphics = std::make_unique<XDesktop>(GetParam().Kind, Folder);
    }
    if (!Graphics->Problem().empty()) {
      const char* Ci = std::getenv("CI");
      if (Ci && std::string_view(Ci) == "true") FAIL() << Graphics->Problem();
      GTEST_SKIP() << Graphics->Problem();
    }
  }

  Variables SessionEnv() const {
    Variables Env = Graphics->Env(Session::Running);
    Env.emplace_back("HOME", Home.string());
    return Env;
  }
  // The helper that sets it stays behind to serve the clipboard, holding its
  // standard error: that goes to a file. On a loaded machine xclip has once
  // ended with status 1 here, before the tool ran at all; the sentinel is only
  // the starting state, so setting it is tried three times.
  void SetClipboard(const std::string& Text) const {
    const fs::path Errors = Folder.Path() / "set-clipboard.err";
    Outcome Set;
    for (int Try = 0; Try < 3 && Set.Status != 0; ++Try) {
      if (Try > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Set = RunProgram(Graphics->Command(Graphics->SetCommand()), Environment(SessionEnv()), Text, false, Errors);
    }
    ASSERT_EQ(Set.Status, 0) << "the clipboard could not be set: " << ReadFile(Errors);
  }
  Outcome ReadClipboard() const {
    return RunProgram(Graphics->Command(Graphics->ReadCommand()), Environment(SessionEnv()), "", true);
  }

  // Puts clientquery.ini where the case wants it; the variables that go with it.
  Variables PlaceSettings(const ToolCase& Case) const {
    Variables Env;
    const fs::path User = Home / ".ts3client";
    if (Case.OtherSettings) WriteFile(User / "clientquery.ini", "[General]\napi_key=0THER-KEY\n");
    switch (Case.Settings) {
      case SettingsIn::Nowhere: break;
      case SettingsIn::UserFolder: WriteFile(User / "clientquery.ini", Case.SettingsText); break;
      case SettingsIn::FlatpakFolder:
        WriteFile(Home / ".var/app/com.teamspeak.TeamSpeak3/.ts3client/clientquery.ini", Case.SettingsText);
        break;
      case SettingsIn::NamedFolder:
        WriteFile(Folder.Path() / "portable/config/clientquery.ini", Case.SettingsText);
        Env.emplace_back("QUORVEL_TS3_CONFIG", (Folder.Path() / "portable/config").string());
        break;
    }
    return Env;
  }

  Scratch Folder;
  fs::path Home;
  std::unique_ptr<Desktop> Graphics;
};

TEST_P(NicksToolTest, CopiesTheNicknamesOrReportsTheFailure) {
  const ToolCase& Case = GetParam().Case;
  ASSERT_NO_FATAL_FAILURE(SetClipboard(kSentinel));

  Variables Env = PlaceSettings(Case);
  // The user's configuration folder, with the Remote Apps key kept there.
  const fs::path Config = Folder.Path() / "config";
  const fs::path KeyFile = Config / "quorvel" / "remote-apps-key";
  fs::create_directories(Config);
  if (Case.StoredKey) {
    WriteFile(KeyFile, *Case.StoredKey);
    fs::permissions(KeyFile.parent_path(), fs::perms::owner_all);
    fs::permissions(KeyFile, fs::perms::owner_read | fs::perms::owner_write);
  }
  Env.emplace_back("XDG_CONFIG_HOME", Config.string());
  // The tool talks only to listeners of its own account. Where it runs as the
  // test account, the listening sockets are made with that account as their
  // owner (the owner of a socket is the file system user of the thread that
  // makes it).
  const passwd* ToolAccount = GetParam().Kind == Helper::WlCopy ? ::getpwnam(kTestAccount) : nullptr;
  std::optional<FakeRemoteAppsServer> Apps;
  if (ToolAccount) ::setfsuid(ToolAccount->pw_uid);
  if (!Case.RemoteApps.empty()) Apps.emplace(std::vector<RemoteAppsScript>{Case.RemoteApps});
  if (ToolAccount) ::setfsuid(::geteuid());
  const std::string AppsPort = std::to_string(Apps ? Apps->Port() : FreePort());
  Env.emplace_back("QUORVEL_REMOTE_APPS_PORT", AppsPort);
  if (Case.RemoteAppsKey) Env.emplace_back("QUORVEL_REMOTE_APPS_KEY", *Case.RemoteAppsKey);
  if (!Case.RemoteAppsWait.empty()) Env.emplace_back("QUORVEL_REMOTE_APPS_WAIT", Case.RemoteAppsWait);
  if (GetParam().Kind == Helper::WlCopy) {
    const passwd* Account = ::getpwnam(kTestAccount);
    Folder.GiveTo(Account->pw_uid, Account->pw_gid);
  }
  for (auto& Variable : Graphics->Env(Case.Graphics)) Env.push_back(Variable);
  Env.emplace_back("HOME", Home.string());
  Env.emplace_back("PATH", Graphics->ToolPath(Case.Helpers));
  if (Case.ApiKey) Env.emplace_back("QUORVEL_APIKEY", *Case.ApiKey);

  std::optional<FakeQueryServer> Server;
  if (!Case.Script.empty()) {
    if (ToolAccount) ::setfsuid(ToolAccount->pw_uid);
    Server.emplace(ClientQueryGreeting(), kClientQueryPort);
    if (ToolAccount) ::setfsuid(::geteuid());
    for (const ToolStep& S : Case.Script) Server->Expect(S.Line, S.Reply, S.How);
  }
  std::vector<std::string> Argv = {Graphics->Tool()};
  Argv.insert(Argv.end(), Case.Args.begin(), Case.Args.end());
  Outcome Tool = RunProgram(Graphics->Command(Argv), Environment(Env), "", true);

  EXPECT_EQ(Tool.Status, Case.Status);
  EXPECT_EQ(Tool.Output, Replaced(Replaced(Case.Output, "$HOME", Home.string()), "$APPSPORT", AppsPort));
  EXPECT_EQ(Tool.Errors, Case.Errors);
  for (const std::string& Secret : {std::string("V8KQ"), kGrantedKey, kOtherKey, kSecretToken})
    EXPECT_THAT(Tool.Output + Tool.Errors, ::testing::Not(::testing::HasSubstr(Secret))) << "a secret was shown";
  if (Apps) {
    std::vector<std::string> Received = Apps->Received();
    if (Case.SentKey) {
      ASSERT_EQ(Received.size(), 1u);
      EXPECT_THAT(Received[0], ::testing::HasSubstr(R"("apiKey":")" + *Case.SentKey + "\""));
    } else {
      EXPECT_EQ(Apps->Connections(), 0);
    }
  }
  if (Case.KeptKey) {
    std::ifstream Kept(KeyFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), {}), *Case.KeptKey);
    EXPECT_EQ(fs::status(KeyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(KeyFile.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(KeyFile.parent_path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
  } else {
    EXPECT_FALSE(fs::exists(KeyFile)) << "a key file was kept";
  }
  if (Server) {
    std::vector<std::string> Lines;
    for (const ToolStep& S : Case.Script) Lines.push_back(S.Line);
    EXPECT_EQ(Server->Lines(), Lines);
    EXPECT_EQ(Server->Pending(), 0u);
  }
  // xsel takes the selection in a process of its own after the one the tool
  // waited for has ended: the new text may come a moment later.
  const std::string Expected = Case.Clipboard.value_or(kSentinel);
  Outcome Clipboard = ReadClipboard();
  for (auto Deadline = Clock::now() + std::chrono::seconds(3); Clipboard.Output != Expected && Clock::now() < Deadline;
       Clipboard = ReadClipboard())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Clipboard.Status, 0) << Clipboard.Errors;
  EXPECT_EQ(Clipboard.Output, Expected);
}

auto CaseName = [](const auto& Info) { return Info.param.Case.Name; };

// ---- Faults outside the table: another account's listener, closed output ----

// Whether something listens on 127.0.0.1:Port, from the kernel's table (a
// connection to find out would be taken by the listener).
bool Listening(std::uint16_t Port) {
  char Local[32];
  std::snprintf(Local, sizeof Local, ":%04X 00000000:0000 0A", static_cast<unsigned>(Port));
  std::ifstream Table("/proc/net/tcp");
  for (std::string Line; std::getline(Table, Line);)
    if (Line.find(Local) != std::string::npos) return true;
  return false;
}

// The port that another account listens on: ClientQuery's, or (with nothing on
// ClientQuery's) the Remote Apps port, where the key would go next.
struct ForeignPortCase {
  std::string Name;
  bool RemoteApps;
};

class NicksToolPortTest : public ::testing::TestWithParam<ForeignPortCase> {};

TEST_P(NicksToolPortTest, AListenerOfAnotherAccountGetsNoKeyAndNoCommand) {
  const passwd* Account = ::getpwnam(kTestAccount);
  if (::geteuid() != 0 || !Account) {
    const char* Ci = std::getenv("CI");
    if (Ci && std::string_view(Ci) == "true") FAIL() << "needs root and the account " << kTestAccount;
    GTEST_SKIP() << "needs root and the account " << kTestAccount;
  }
  const std::uint16_t Port = GetParam().RemoteApps ? FreePort() : kClientQueryPort;
  Scratch Folder;
  const fs::path Received = Folder.Path() / "received";
  WriteFile(Received, "");
  Folder.GiveTo(Account->pw_uid, Account->pw_gid);
  Background Listener;
  const std::optional<std::string> Failed = Listener.Start(
      AsTestAccount({"/usr/bin/socat", "TCP4-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr",
                     "OPEN:" + Received.string() + ",append"}),
      Environment({}));
  ASSERT_FALSE(Failed) << *Failed;
  const auto Deadline = Clock::now() + std::chrono::seconds(5);
  while (!Listening(Port) && Clock::now() < Deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(Listening(Port)) << "socat (package socat) did not listen as " << kTestAccount;

  Outcome Tool = RunProgram({QUORVEL_NICKS_PROGRAM},
                            Environment({{"QUORVEL_APIKEY", kApiKey},
                                         {"QUORVEL_REMOTE_APPS_PORT", std::to_string(Port)},
                                         {"QUORVEL_REMOTE_APPS_KEY", kApiKey}}),
                            "", true);
  Listener.Stop();
  EXPECT_EQ(Tool.Status, 1);
  EXPECT_EQ(Tool.Output, "EForeignListener: Der Port " + std::to_string(Port) +
                             " auf diesem Rechner gehört einem anderen Benutzerkonto, nicht deinem "
                             "TeamSpeak Client. Weder ein Schlüssel noch ein Befehl wurde gesendet.\n");
  EXPECT_EQ(ReadFile(Received), "");
}

INSTANTIATE_TEST_SUITE_P(Ports, NicksToolPortTest,
                         ::testing::Values(ForeignPortCase{"ClientQuery", false}, ForeignPortCase{"RemoteApps", true}),
                         [](const auto& Info) { return Info.param.Name; });

// Standard output a pipe whose reader has gone: exit status 1, not SIGPIPE.
class NicksToolClosedOutputTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NicksToolClosedOutputTest, EndsWithStatusOne) {
  int Out[2];
  ASSERT_EQ(::pipe2(Out, O_CLOEXEC), 0);
  ::close(Out[0]);
  std::vector<std::string> Argv = {QUORVEL_NICKS_PROGRAM};
  Argv.insert(Argv.end(), GetParam().begin(), GetParam().end());
  std::vector<std::string> Env = Environment({});
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  // The tool must not depend on its caller ignoring SIGPIPE, as this test does.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t Default;
  sigemptyset(&Default);
  sigaddset(&Default, SIGPIPE);
  posix_spawnattr_setsigdefault(&Attributes, &Default);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t Child = 0;
  ASSERT_EQ(::posix_spawn(&Child, Argv[0].c_str(), &Actions, &Attributes, Pointers(Argv).data(), Pointers(Env).data()),
            0);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  ::close(Out[1]);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 1);
}

// With nothing on the port, the tool writes a report.
INSTANTIATE_TEST_SUITE_P(Output, NicksToolClosedOutputTest,
                         ::testing::Values(std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"},
                                           std::vector<std::string>{}),
                         [](const auto& Info) {
                           return Info.param.empty() ? std::string("Report") : Info.param[0].substr(2);
                         });

INSTANTIATE_TEST_SUITE_P(Xclip, NicksToolTest, ::testing::ValuesIn(CasesOver(Helper::Xclip)), CaseName);
INSTANTIATE_TEST_SUITE_P(Xsel, NicksToolTest, ::testing::ValuesIn(CasesOver(Helper::Xsel)), CaseName);
INSTANTIATE_TEST_SUITE_P(Wayland, NicksToolTest, ::testing::ValuesIn(CasesOver(Helper::WlCopy)), CaseName);

}  // namespace
}  // namespace quorvel::testing
