// quorvel-nicks end to end, as a user runs it: the built program against a fake
// ClientQuery interface on 127.0.0.1:25639, with a real X server (Xvfb) for the
// clipboard, which is read back with xclip after the program has ended.
//
// The tests share the fixed ClientQuery port, so they must never run at the
// same time; CTest keeps them apart with a resource lock.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/FakeQueryServer.h"

extern char** environ;

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

constexpr std::uint16_t kClientQueryPort = 25639;
constexpr int kProgramTimeoutMs = 20000;
const std::string kSentinel = "on the clipboard before";

using Clock = std::chrono::steady_clock;

// Our environment without the variables the tool reads, plus Set.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& Set) {
  std::vector<std::string> Out;
  auto Overridden = [&](std::string_view Entry) {
    for (std::string_view Name : {"DISPLAY", "WAYLAND_DISPLAY", "QUORVEL_APIKEY"})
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

struct Outcome {
  int Status = -1;     // exit status, or -1 when the program did not end
  std::string Output;  // standard output and error together
};

// Runs a program with Input on its standard input. With Capture, its standard
// output and error are read until they close, which must happen within the time
// limit: a helper left behind that still held them would keep them open.
Outcome RunProgram(std::vector<std::string> Argv, std::vector<std::string> Env, const std::string& Input, bool Capture) {
  int In[2], Out[2];
  if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  if (Capture) {
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  pid_t Child = 0;
  int Error = ::posix_spawn(&Child, Argv[0].c_str(), &Actions, nullptr, Pointers(Argv).data(), Pointers(Env).data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(In[0]);
  ::close(Out[1]);
  if (Error != 0) {
    ADD_FAILURE() << "cannot start " << Argv[0] << ": " << std::strerror(Error);
    ::close(In[1]);
    ::close(Out[0]);
    return {};
  }
  if (!Input.empty() && ::write(In[1], Input.data(), Input.size()) != static_cast<ssize_t>(Input.size()))
    ADD_FAILURE() << "cannot write the input of " << Argv[0];
  ::close(In[1]);

  Outcome Result;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(kProgramTimeoutMs);
  bool Open = Capture;
  while (Open && Clock::now() < Deadline) {
    pollfd Fd{Out[0], POLLIN, 0};
    if (::poll(&Fd, 1, 50) <= 0) continue;
    char Chunk[4096];
    ssize_t Got = ::read(Out[0], Chunk, sizeof Chunk);
    if (Got > 0) Result.Output.append(Chunk, static_cast<std::size_t>(Got));
    else Open = false;
  }
  ::close(Out[0]);
  EXPECT_FALSE(Open) << Argv[0] << ": its output stayed open";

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

// A private X server for the clipboard, on a display number it picks itself.
class XServer {
 public:
  // Starts Xvfb and waits until it accepts connections; Problem() says what
  // went wrong otherwise.
  XServer() {
    int Ready[2];
    if (::pipe2(Ready, O_CLOEXEC) != 0) {
      problem_ = "pipe failed";
      return;
    }
    ::fcntl(Ready[1], F_SETFD, 0);  // Xvfb writes its display number there
    std::vector<std::string> Argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(Ready[1]), "-nolisten", "tcp",
                                     "-screen",       "0",          "320x240x24"};
    std::vector<std::string> Env = Environment({});
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    int Error = ::posix_spawn(&pid_, Argv[0].c_str(), &Actions, nullptr, Pointers(Argv).data(), Pointers(Env).data());
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Ready[1]);
    if (Error != 0) {
      ::close(Ready[0]);
      pid_ = 0;
      problem_ = std::string("cannot start Xvfb (install the xvfb package): ") + std::strerror(Error);
      return;
    }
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
    if (!AcceptsConnections(Number, Deadline)) {
      problem_ = "Xvfb on :" + Number + " accepts no connections";
      return;
    }
    display_ = ":" + Number;
  }

  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& Display() const { return display_; }
  const std::string& Problem() const { return problem_; }

 private:
  static bool AcceptsConnections(const std::string& Number, Clock::time_point Deadline) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "/tmp/.X11-unix/X%s", Number.c_str());
    while (Clock::now() < Deadline) {
      int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      bool Connected = ::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
      ::close(Socket);
      if (Connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  pid_t pid_ = 0;
  std::string display_;
  std::string problem_;
};

// ---- The cases ----

struct Step {
  std::string Line;   // what the tool must send
  std::string Reply;  // what the fake interface answers
  Fault How = Fault::None;
};

struct ToolCase {
  const char* Name;
  std::vector<Step> Script{};  // empty: nothing listens on the port
  std::vector<std::pair<std::string, std::string>> Env{};
  bool Display = true;
  int Status = 0;
  Matcher<const std::string&> Report = Eq("");
  std::optional<std::string> Clipboard{};  // none: what was on it before stays
  friend void PrintTo(const ToolCase& C, std::ostream* Out) { *Out << C.Name; }
};

Step ClientList(std::string DataLine) { return {"clientlist", Reply({DataLine, "error id=0 msg=ok"})}; }

const std::string kAuthLine = "auth apikey=V8KQ-2MZ1\\/abc";  // the key "V8KQ-2MZ1/abc", escaped

class NicksToolTest : public ::testing::TestWithParam<ToolCase> {
 protected:
  static void SetUpTestSuite() {
    ::signal(SIGPIPE, SIG_IGN);
    X = new XServer();
  }
  static void TearDownTestSuite() {
    delete X;
    X = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(X->Display().empty()) << X->Problem(); }

  static std::vector<std::string> WithDisplay() { return Environment({{"DISPLAY", X->Display()}}); }

  static void SetClipboard(const std::string& Text) {
    Outcome Set = RunProgram({"/usr/bin/xclip", "-selection", "clipboard"}, WithDisplay(), Text, false);
    ASSERT_EQ(Set.Status, 0) << "xclip could not set the clipboard";
  }
  static Outcome ReadClipboard() {
    return RunProgram({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, WithDisplay(), "", true);
  }

  static XServer* X;
};
XServer* NicksToolTest::X = nullptr;

TEST_P(NicksToolTest, CopiesTheNicknamesOrReportsTheFailure) {
  const ToolCase& Case = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetClipboard(kSentinel));

  std::optional<FakeQueryServer> Server;
  if (!Case.Script.empty()) {
    Server.emplace(ClientQueryGreeting(), kClientQueryPort);
    for (const Step& S : Case.Script) Server->Expect(S.Line, S.Reply, S.How);
  }
  std::vector<std::pair<std::string, std::string>> Env = Case.Env;
  if (Case.Display) Env.emplace_back("DISPLAY", X->Display());
  Outcome Tool = RunProgram({QUORVEL_NICKS_PROGRAM}, Environment(Env), "", true);

  EXPECT_EQ(Tool.Status, Case.Status);
  EXPECT_THAT(Tool.Output, Case.Report);
  EXPECT_THAT(Tool.Output, Not(HasSubstr("V8KQ"))) << "the API key must never be shown";
  if (Server) {
    std::vector<std::string> Lines;
    for (const Step& S : Case.Script) Lines.push_back(S.Line);
    EXPECT_EQ(Server->Lines(), Lines);
    EXPECT_EQ(Server->Pending(), 0u);
  }
  Outcome Clipboard = ReadClipboard();
  EXPECT_EQ(Clipboard.Status, 0);
  EXPECT_EQ(Clipboard.Output, Case.Clipboard.value_or(kSentinel));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NicksToolTest,
    ::testing::Values(
        ToolCase{.Name = "SeveralNicknames",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Anna\\sLena client_type=0"
                                       "|clid=2 cid=1 client_database_id=2 client_nickname=a\\pb client_type=0"
                                       "|clid=3 cid=1 client_database_id=3 client_nickname=AC\\/DC client_type=0"
                                       "|clid=4 cid=2 client_database_id=4 client_nickname=back\\\\slash client_type=0"
                                       "|clid=5 cid=2 client_database_id=5 client_nickname=J\xC3\xBCrgen\\sM\xC3\xBCller "
                                       "client_type=0"
                                       "|clid=6 cid=2 client_database_id=6 client_nickname=\xF0\x9F\x98\x80\\sGrinser "
                                       "client_type=0")},
                 .Clipboard = "Anna Lena\r\na|b\r\nAC/DC\r\nback\\slash\r\nJ\xC3\xBCrgen M\xC3\xBCller\r\n"
                              "\xF0\x9F\x98\x80 Grinser"},
        ToolCase{.Name = "OneNickname",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Solo client_type=0")},
                 .Clipboard = "Solo"},
        ToolCase{.Name = "NoNickname", .Script = {{"clientlist", kOk}}, .Clipboard = ""},
        ToolCase{.Name = "ErrorReply",
                 .Script = {{"clientlist", Reply({"error id=1796 msg=currently\\snot\\spossible"})}},
                 .Status = 1,
                 .Report = Eq("TTS3Error: Die Abfrage konnte nicht ausgeführt werden.\r\nBefehlsname: clientlist\r\n"
                              "Fehlertext: currently not possible\r\nFehlercode: 1796\n")},
        ToolCase{.Name = "NoListener",
                 .Status = 1,
                 .Report = AllOf(StartsWith("EConnectError: Die Verbindung zu localhost:25639 konnte nicht hergestellt "
                                            "werden: "),
                                 EndsWith("\n"), Not(HasSubstr("\n\n")))},
        // The read timeout is 5 seconds.
        ToolCase{.Name = "NoReply",
                 .Script = {{"clientlist", "", Fault::NoReply}},
                 .Status = 1,
                 .Report = Eq("TTimeoutError: Die Abfrage wurde nicht innerhalb von 5 Sekunden erfüllt.\r\n"
                              "Entweder hast du die Verbindung verloren, wurdest für Flooden gekickt oder der Server "
                              "war zu langsam.\r\nTritt der Fehler beim Einloggen auf, warte einige Minuten und erhöhe "
                              "die „Befehle bis Flood“.\n")},
        ToolCase{.Name = "ApiKey",
                 .Script = {{kAuthLine, kOk},
                            ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Keyed client_type=0")},
                 .Env = {{"QUORVEL_APIKEY", "V8KQ-2MZ1/abc"}},
                 .Clipboard = "Keyed"},
        ToolCase{.Name = "ApiKeyRefused",
                 .Script = {{kAuthLine, Reply({"error id=1538 msg=invalid\\sparameter"})}},
                 .Env = {{"QUORVEL_APIKEY", "V8KQ-2MZ1/abc"}},
                 .Status = 1,
                 .Report = Eq("TTS3Error: Die Abfrage konnte nicht ausgeführt werden.\r\nBefehlsname: auth\r\n"
                              "Fehlertext: invalid parameter\r\nFehlercode: 1538\n")},
        ToolCase{.Name = "EmptyApiKey",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Plain client_type=0")},
                 .Env = {{"QUORVEL_APIKEY", ""}},
                 .Clipboard = "Plain"},
        ToolCase{.Name = "NoGraphicalSession",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Solo client_type=0")},
                 .Display = false,
                 .Status = 1,
                 .Report = Eq("EClipboardError: Keine Zwischenablage verfügbar: Es läuft keine grafische Sitzung "
                              "(weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\r\nInstalliere wl-clipboard "
                              "(Wayland), xclip oder xsel (X11) und starte das Programm in einer grafischen "
                              "Sitzung.\n")},
        // xclip is there, but the X server it is told about is not.
        ToolCase{.Name = "XServerGone",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Solo client_type=0")},
                 .Env = {{"DISPLAY", ":9999"}},
                 .Display = false,
                 .Status = 1,
                 .Report = Eq("EClipboardError: Die Zwischenablage konnte nicht gesetzt werden: xclip endete mit dem "
                              "Status 1.\n")},
        ToolCase{.Name = "NoClipboardHelper",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Solo client_type=0")},
                 .Env = {{"PATH", "/nonexistent"}},
                 .Status = 1,
                 .Report = Eq("EClipboardError: Keine Zwischenablage verfügbar: Keines der Programme xclip, xsel "
                              "wurde gefunden.\r\nInstalliere wl-clipboard (Wayland), xclip oder xsel (X11) und "
                              "starte das Programm in einer grafischen Sitzung.\n")}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
