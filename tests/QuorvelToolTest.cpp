// quorvel end to end, as an admin runs it: the built program against the fake
// query server (tcp) and the fake WebQuery server (http), with a scratch
// settings folder for the profiles. One table of cases: the arguments, the
// environment, standard input and the profiles file, what the server expects
// and answers, and the output, errors and exit status the tool must give.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/FakeTransferServer.h"
#include "tests/FakeWebQueryServer.h"
#include "tests/Program.h"
#include "tests/TestAccount.h"
#if QUORVEL_TOOL_SSH
#include "tests/SshServer.h"
#endif

// BackgroundTool below builds its child's environment from this.
extern char** environ;

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;

// Used as the program path handed to posix_spawn, so it must name the built file itself.
const std::string kQuorvel = QUORVEL_PROGRAM;
// The space makes the escaped form "pa\sss" differ from the plain one; every table case checks
// that standard error never holds this text.
const std::string kSecret = "pa ss";
// The login line as the query protocol escapes it: the space in the password becomes \s.
const std::string kLogin = "login client_login_name=serveradmin client_login_password=pa\\sss";

// One scripted exchange: the line the fake server must receive, its reply, and the Fault it plays
// instead of a normal answer (NoReply in the timeout case).
struct ToolStep {
  std::string Line;
  std::string Reply;
  Fault How = Fault::None;
};

// Two entries joined by "|", with \s for a space and a non-ASCII nickname; kAnnaJson and kBoJson
// below are what the tool prints for them.
const std::string kClients = Reply(
    {"clid=1 client_nickname=Anna\\sB\xC3\xA4r|clid=2 client_nickname=Bo", "error id=0 msg=ok"});
// What a control character in server text shows as: U+FFFD.
const std::string kReplaced = "\xEF\xBF\xBD";
// A refusal: the error line alone, with id 512 and an extra_msg; cases that get it expect status
// 1.
const std::string kRefused = Reply({"error id=512 msg=invalid\\sclientID extra_msg=no\\sclient\\s1"});

// Whose the profiles file or its folder is.
enum class Owner { Tester, OtherFile, OtherFolder };

// Where standard output goes.
enum class Into { Pipe, FullDisk, ClosedPipe };

// One end-to-end case; the fields from Env on have defaults, so a case names only what it changes.
struct ToolCase {
  std::string Name;
  std::vector<std::string> Args;  // "$PORT": the fake server's port, "$DEAD": a port nobody listens on
  std::vector<std::pair<std::string, std::string>> Env{};
  std::string Input{};
  std::string Profiles{};  // profiles.ini ("$PORT" replaced); empty: no file
  // Applied to profiles.ini after it is written; 0600 by default.
  fs::perms Mode = fs::perms::owner_read | fs::perms::owner_write;
  // Applied to the config/quorvel folder that holds profiles.ini; 0700 by default.
  fs::perms FolderMode = fs::perms::owner_all;
  Owner Owned = Owner::Tester;  // another: the test account's (tests/TestAccount.h)
  Into To = Into::Pipe;
  // The lines in the order the tool must send them; "quit" is answered without being listed.
  std::vector<ToolStep> Script{};
  std::string Output{};
  // Standard error is matched, not compared, since messages hold paths and details; empty by
  // default.
  Matcher<const std::string&> Errors = IsEmpty();
  int Status = 0;
  // Lets gtest print a failing case by its name.
  friend void PrintTo(const ToolCase& C, std::ostream* Out) { *Out << C.Name; }
};

// Every occurrence is replaced, and the search resumes after the inserted text, so a Value that
// holds Name is not replaced again; "port = $PORT" with "40123" becomes "port = 40123".
std::string Replaced(std::string Text, const std::string& Name, const std::string& Value) {
  for (std::size_t At = Text.find(Name); At != std::string::npos; At = Text.find(Name, At + Value.size()))
    Text.replace(At, Name.size(), Value);
  return Text;
}

// A port that nobody listens on: one the system handed out and was closed again.
std::uint16_t DeadPort() {
  // Gone is destroyed on return, after its port has been read, which closes the listener.
  FakeQueryServer Gone;
  return Gone.Port();
}

// Shared by the table test and the fixtures below; it is no gtest class itself, so each derived
// fixture forwards its SetUp and TearDown here.
class ToolFixture {
 protected:
  void SetUp() {
    // The pid and a count of fixtures in this process name the folder, for example
    // quorvel-tool-4242-3; remove_all first clears what an earlier process of the same pid may
    // have left.
    static int Made = 0;
    Home = fs::temp_directory_path() / ("quorvel-tool-" + std::to_string(::getpid()) + "-" + std::to_string(++Made));
    fs::remove_all(Home);
    // The folder where the tool looks for profiles.ini under XDG_CONFIG_HOME below.
    fs::create_directories(Home / "config" / "quorvel");
  }
  void TearDown() { fs::remove_all(Home); }

  // The variables of a clean user: no profile chosen, no secrets, a settings
  // folder of the test's own.
  std::vector<std::pair<std::string, std::string>> Environment(
      const std::vector<std::pair<std::string, std::string>>& Set) const {
    // The QUORVEL_ variables are given as empty rather than left out, so a value in the tester's
    // own environment is replaced by RunProgram and never reaches the tool.
    std::vector<std::pair<std::string, std::string>> Env = {{"HOME", Home.string()},
                                                            {"XDG_CONFIG_HOME", (Home / "config").string()},
                                                            {"QUORVEL_PROFILE", ""},
                                                            {"QUORVEL_PASSWORD", ""},
                                                            {"QUORVEL_API_KEY", ""}};
    // A variable of Set replaces the default of the same name, or is added;
    // {"QUORVEL_PASSWORD","pa ss"} drops the empty one and appends the given one.
    for (const auto& Variable : Set) {
      std::erase_if(Env, [&](const auto& Old) { return Old.first == Variable.first; });
      Env.push_back(Variable);
    }
    return Env;
  }

  // The temporary ofstream is closed at the end of its statement, before the modes are set;
  // setting them after writing makes them independent of the umask.
  void WriteProfiles(const std::string& Text, fs::perms Mode, fs::perms FolderMode = fs::perms::owner_all) const {
    const fs::path File = Home / "config" / "quorvel" / "profiles.ini";
    std::ofstream(File) << Text;
    fs::permissions(File, Mode);
    fs::permissions(File.parent_path(), FolderMode);
  }

  fs::path Home;
};

class QuorvelToolTest : public ToolFixture, public ::testing::TestWithParam<ToolCase> {
 protected:
  void SetUp() override { ToolFixture::SetUp(); }
  void TearDown() override { ToolFixture::TearDown(); }
};

// Order matters: the server is scripted and the profiles file written and given its owner before
// the tool starts, and the checks come after it has ended.
TEST_P(QuorvelToolTest, RunsAsAnAdminRunsIt) {
  const ToolCase& Case = GetParam();
  FakeQueryServer Server(ServerQueryGreeting());
  // The tool's closing "quit" is answered whenever it comes, so no case has to list it.
  Server.AnswerAlways("quit", kOk);
  for (const ToolStep& Step : Case.Script) Server.Expect(Step.Line, Step.Reply, Step.How);
  const std::string Port = std::to_string(Server.Port());
  // Computed for every case, whether or not its arguments name $DEAD.
  const std::string Dead = std::to_string(DeadPort());
  // With no profiles text no file is written, and Mode and FolderMode then have nothing to act on.
  if (!Case.Profiles.empty()) WriteProfiles(Replaced(Case.Profiles, "$PORT", Port), Case.Mode, Case.FolderMode);
  // Giving a file or folder to another account needs the test account of tests/TestAccount.h;
  // Owned chooses whether the file or its folder is given.
  if (Case.Owned != Owner::Tester) {
    REQUIRE_TEST_ACCOUNT();
    const fs::path Folder = Home / "config" / "quorvel";
    const passwd* Account = ::getpwnam(kTestAccount);
    const fs::path Given = Case.Owned == Owner::OtherFile ? Folder / "profiles.ini" : Folder;
    ASSERT_EQ(::chown(Given.c_str(), Account->pw_uid, Account->pw_gid), 0);
  }

  // A shell sends standard output elsewhere: to a full disk, or into a pipe
  // whose reader has gone (it ends at once; the tool starts half a second later).
  std::vector<std::string> Argv = Case.To == Into::FullDisk
                                      ? std::vector<std::string>{"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"}
                                  : Case.To == Into::ClosedPipe
                                      ? std::vector<std::string>{"/bin/bash", "-c",
                                                                 "{ sleep 0.5; \"$@\"; } | true; exit ${PIPESTATUS[0]}",
                                                                 "bash"}
                                      : std::vector<std::string>{};
  // The tool goes after the wrapper, where "$@" in the shell command expands to it and its
  // arguments; "sh" or "bash" become $0. The ClosedPipe wrapper exits with PIPESTATUS[0], the
  // tool's status, not that of true. For Pipe, Argv starts empty and the tool is Argv[0].
  Argv.push_back(kQuorvel);
  // Both placeholders are replaced in every argument.
  for (const std::string& Arg : Case.Args) Argv.push_back(Replaced(Replaced(Arg, "$PORT", Port), "$DEAD", Dead));
  const ProgramRun Run = RunProgram(Argv, Environment(Case.Env), 20000, Case.Input);

  EXPECT_EQ(Run.Output, Case.Output);
  EXPECT_THAT(Run.Errors, Case.Errors);
  // Checked for every case, the ones with a password in the environment or the profiles file above
  // all.
  EXPECT_THAT(Run.Errors, Not(HasSubstr(kSecret)));
  EXPECT_EQ(Run.Status, Case.Status);
  // Every scripted line was received, so a case cannot pass by sending less.
  EXPECT_EQ(Server.Pending(), 0u) << "lines the tool did not send";
}

// The options for a tcp connection to the fake server, its port filled in per run.
const std::vector<std::string> kTcp = {"--host", "127.0.0.1", "--port", "$PORT"};

// Front is taken by value and extended with Rest, so nested calls build a whole command line:
// Args({"run"}, Args(kTcp, {"whoami"})).
std::vector<std::string> Args(std::vector<std::string> Front, const std::vector<std::string>& Rest) {
  Front.insert(Front.end(), Rest.begin(), Rest.end());
  return Front;
}

// The JSON of kClients' entries: \s is decoded to a space and every value, numbers too, is a
// string.
const std::string kAnnaJson = R"({"clid":"1","client_nickname":"Anna Bär"})";
const std::string kBoJson = R"({"clid":"2","client_nickname":"Bo"})";

// Each row runs through RunsAsAnAdminRunsIt, and the last lambda makes its Name the test's suffix,
// so names must be unique and consist of letters, digits and underscores as gtest requires. The
// statuses the rows expect: 0 on success, 1 when the server refuses a line, 2 for usage and
// profile problems, 3 when there is no connection or no reply in time, 4 when standard output was
// lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuorvelToolTest,
    ::testing::Values(
        // Formats; into a pipe JSON is the default.
        ToolCase{.Name = "DefaultJson",
                 .Args = Args({"run"}, Args(kTcp, {"clientlist"})),
                 .Script = {{"clientlist", kClients}},
                 .Output = "[" + kAnnaJson + "," + kBoJson + "]\n"},
        ToolCase{.Name = "JsonLines",
                 .Args = Args({"run", "--format", "jsonl"}, Args(kTcp, {"clientlist"})),
                 .Script = {{"clientlist", kClients}},
                 .Output = kAnnaJson + "\n" + kBoJson + "\n"},
        ToolCase{
            .Name = "Table",
            .Args = Args({"run", "--format", "table"}, Args(kTcp, {"clientlist"})),
            .Script = {{"clientlist",
                        Reply({"clid=1 client_nickname=Anna\\sB\xC3\xA4r|clid=2 client_away=1", "error id=0 msg=ok"})}},
            .Output = "clid  client_nickname  client_away\n1     Anna B\xC3\xA4r         \n2                      1\n"},
        ToolCase{.Name = "Text",
                 .Args = Args({"run", "--format", "text"}, Args(kTcp, {"clientlist"})),
                 .Script = {{"clientlist", kClients}},
                 .Output = "clid=1\nclient_nickname=Anna B\xC3\xA4r\n\nclid=2\nclient_nickname=Bo\n"},
        // Server text on a terminal is text, never commands: control characters
        // and direction overrides in values, keys and names show as U+FFFD.
        ToolCase{.Name = "TableShowsControlsAsText",
                 .Args = Args({"run", "--format", "table"}, Args(kTcp, {"clientlist"})),
                 .Script = {{"clientlist", Reply({"clid=1 client_nickname=A\x1B]0;pwned\x07"
                                                  "B\xC2\x9B"
                                                  "2J\xE2\x80\xAE"
                                                  "C "
                                                  "x\x1B[5m=1",
                                                  "error id=0 msg=ok"})}},
                 .Output = "clid  client_nickname    x" + kReplaced + "[5m\n1     A" + kReplaced + "]0;pwned" +
                           kReplaced + "B" + kReplaced + "2J" + kReplaced + "C  1\n"},
        ToolCase{.Name = "TextShowsControlsAsText",
                 .Args = Args({"run", "--format", "text"}, Args(kTcp, {"clientlist"})),
                 .Script = {{"clientlist", Reply({"clid=1 client_nickname=N" + std::string(1, '\0') +
                                                      "U\xC2\x85L\\sR\xE2\x81\xA6T\x1B[2J\\nX\x7F k\x1B]0;t\x07=v",
                                                  "error id=0 msg=ok"})}},
                 .Output = "clid=1\nclient_nickname=N" + kReplaced + "U" + kReplaced + "L R" + kReplaced + "T" +
                           kReplaced + "[2J\\nX" + kReplaced + "\nk" + kReplaced + "]0;t" + kReplaced + "=v\n"},
        ToolCase{.Name = "TreeShowsControlsAsText",
                 .Args = Args({"tree", "--format", "text"}, kTcp),
                 .Script = {{"serverinfo", Reply({"virtualserver_name=S\x1B]2;x\x07", "error id=0 msg=ok"})},
                            {"channellist", Reply({"cid=1 pid=0 channel_order=0 channel_name=L\xE2\x80\xAEobby\\nX",
                                                   "error id=0 msg=ok"})},
                            {"clientlist -away -voice", Reply({"clid=1 cid=1 client_nickname=A\xC2\x9B"
                                                               "1m client_type=0",
                                                               "error id=0 msg=ok"})}},
                 .Output = "S" + kReplaced + "]2;x" + kReplaced + "\n`- L" + kReplaced + "obby\\nX\n   `- * A" +
                           kReplaced + "1m\n"},
        // Output that was lost ends with status 4; a reader that went away
        // ends the tool quietly.
        ToolCase{.Name = "OutputLostOnAFullDisk",
                 .Args = Args({"run"}, Args(kTcp, {"whoami"})),
                 .To = Into::FullDisk,
                 .Script = {{"whoami", Reply({"client_id=5", "error id=0 msg=ok"})}},
                 .Errors = HasSubstr("quorvel: standard output could not be written"),
                 .Status = 4},
        ToolCase{.Name = "ChannelInfoIntoAFullFile",
                 .Args = Args({"run", "--format", "text"}, Args(kTcp, {"channelinfo cid=5"})),
                 .To = Into::FullDisk,
                 .Script = {{"channelinfo cid=5", Reply({"channel_name=Lobby", "error id=0 msg=ok"})}},
                 .Errors = HasSubstr("standard output could not be written"),
                 .Status = 4},
        ToolCase{.Name = "HelpLostOnAFullDisk",
                 .Args = {"--help"},
                 .To = Into::FullDisk,
                 .Errors = HasSubstr("standard output could not be written"),
                 .Status = 4},
        ToolCase{.Name = "ClosedPipeEndsQuietly",
                 .Args = Args({"run"}, Args(kTcp, {"whoami"})),
                 .To = Into::ClosedPipe,
                 .Script = {{"whoami", Reply({"client_id=5", "error id=0 msg=ok"})}}},
        // Batches: one object per line; the first refusal stops them unless
        // --keep-going.
        ToolCase{
            .Name = "BatchStopsAtTheFirstRefusal",
            .Args = Args({"run"}, Args(kTcp, {"clientlist", "clientpoke clid=1 msg=hi", "version"})),
            .Script = {{"clientlist", kClients}, {"clientpoke clid=1 msg=hi", kRefused}},
            .Output =
                R"({"line":"clientlist","entries":[)" + kAnnaJson + "," + kBoJson + "]}\n" +
                R"({"line":"clientpoke clid=1 msg=hi","error":{"id":"512","msg":"invalid clientID","extra_msg":"no client 1"}})" +
                "\n",
            .Errors = HasSubstr("quorvel: clientpoke clid=1 msg=hi: error 512: "),
            .Status = 1},
        ToolCase{.Name = "BatchKeepsGoing",
                 .Args = Args({"run", "--keep-going", "--format", "jsonl"},
                              Args(kTcp, {"clientpoke clid=1 msg=hi", "version"})),
                 .Script = {{"clientpoke clid=1 msg=hi", kRefused},
                            {"version", Reply({"version=3.13.7 build=1", "error id=0 msg=ok"})}},
                 .Output = R"({"version":"3.13.7","build":"1"})"
                           "\n",
                 .Errors = HasSubstr("error 512"),
                 .Status = 1},
        ToolCase{.Name = "LinesFromStandardInput",
                 .Args = Args({"run"}, Args(kTcp, {"-"})),
                 .Input = "# the clients\n\nclientlist\r\n  \nversion\n",
                 .Script = {{"clientlist", kClients}, {"version", Reply({"version=3", "error id=0 msg=ok"})}},
                 .Output = R"({"line":"clientlist","entries":[)" + kAnnaJson + "," + kBoJson + "]}\n" +
                           R"({"line":"version","entries":[{"version":"3"}]})" + "\n"},
        ToolCase{.Name = "LineBreakRefusedNothingSent",
                 .Args = Args({"run"}, Args(kTcp, {"version", "clientlist\nserverstop sid=1"})),
                 .Errors = HasSubstr("line break; nothing was sent"),
                 .Status = 2},
        ToolCase{.Name = "SingleLineRefused",
                 .Args = Args({"run"}, Args(kTcp, {"clientpoke clid=1 msg=hi"})),
                 .Script = {{"clientpoke clid=1 msg=hi", kRefused}},
                 .Output = "",
                 .Errors = HasSubstr("error 512"),
                 .Status = 1},
        // Connection settings, the password and profiles.
        ToolCase{.Name = "LoginWithThePasswordFromTheEnvironment",
                 .Args = Args({"run", "--user", "serveradmin", "--server", "1", "--nickname", "Bot 1"},
                              Args(kTcp, {"whoami"})),
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Script = {{kLogin, kOk},
                            {"use sid=1", kOk},
                            {"clientupdate client_nickname=Bot\\s1", kOk},
                            {"whoami", Reply({"client_id=5", "error id=0 msg=ok"})}},
                 .Output = R"([{"client_id":"5"}])"
                           "\n"},
        ToolCase{.Name = "NoPasswordAndNoTerminal",
                 .Args = Args({"run", "--user", "serveradmin"}, Args(kTcp, {"whoami"})),
                 .Errors = HasSubstr("no password: set QUORVEL_PASSWORD"),
                 .Status = 2},
        ToolCase{.Name = "DefaultProfile",
                 .Args = {"run", "whoami"},
                 .Profiles = "# mine\n[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\npassword = pa "
                             "ss\nvoice_port = 9987\n",
                 .Script = {{kLogin, kOk}, {"use port=9987", kOk}, {"whoami", Reply({"a=1", "error id=0 msg=ok"})}},
                 .Output = R"([{"a":"1"}])"
                           "\n"},
        ToolCase{.Name = "OptionsAndEnvironmentWinOverTheProfile",
                 .Args = {"run", "--profile", "live", "--server", "2", "whoami"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Profiles = "[default]\nport = 1\n[live]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n"
                             "password = other\nvoice_port = 9987\n",
                 .Script = {{kLogin, kOk}, {"use sid=2", kOk}, {"whoami", Reply({"a=1", "error id=0 msg=ok"})}},
                 .Output = R"([{"a":"1"}])"
                           "\n"},
        ToolCase{.Name = "ProfileFromTheEnvironment",
                 .Args = {"run", "whoami"},
                 .Env = {{"QUORVEL_PROFILE", "live"}},
                 .Profiles = "[live]\nhost = 127.0.0.1\nport = $PORT\n",
                 .Script = {{"whoami", Reply({"a=1", "error id=0 msg=ok"})}},
                 .Output = R"([{"a":"1"}])"
                           "\n"},
        ToolCase{.Name = "SecretsInAFileOthersCanRead",
                 .Args = {"run", "whoami"},
                 .Profiles = "[default]\nport = $PORT\npassword = pa ss\n",
                 .Mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                 .Errors = HasSubstr("other accounts can read or change it: run chmod 600 "),
                 .Status = 2},
        ToolCase{.Name = "NoSecretsInAFileOthersCanRead",
                 .Args = {"run", "whoami"},
                 .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\n",
                 .Mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
                 .Script = {{"whoami", Reply({"a=1", "error id=0 msg=ok"})}},
                 .Output = R"([{"a":"1"}])"
                           "\n"},
        // A file that another account can change could send the password from
        // the environment to a host of its choosing.
        ToolCase{
            .Name = "AProfileOthersCanChangeIsRefused",
            .Args = {"run", "whoami"},
            .Env = {{"QUORVEL_PASSWORD", kSecret}},
            .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n",
            .Mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write,
            .Errors = HasSubstr("profiles.ini is not used, since it can be changed by other accounts"),
            .Status = 2},
        ToolCase{.Name = "AProfileItsGroupCanChangeIsRefused",
                 .Args = {"run", "whoami"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n",
                 .Mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write,
                 .Errors = HasSubstr("since it can be changed by other accounts"),
                 .Status = 2},
        ToolCase{.Name = "AProfileInAFolderOthersCanChangeIsRefused",
                 .Args = {"run", "whoami"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n",
                 .FolderMode = fs::perms::owner_all | fs::perms::others_all,
                 .Errors = HasSubstr("since its folder can be changed by other accounts"),
                 .Status = 2},
        ToolCase{.Name = "AProfileOfAnotherAccountIsRefused",
                 .Args = {"run", "whoami"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n",
                 .Owned = Owner::OtherFile,
                 .Errors = HasSubstr("since it belongs to another account"),
                 .Status = 2},
        ToolCase{.Name = "AProfileInAFolderOfAnotherAccountIsRefused",
                 .Args = {"run", "whoami"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Profiles = "[default]\nhost = 127.0.0.1\nport = $PORT\nuser = serveradmin\n",
                 .Owned = Owner::OtherFolder,
                 .Errors = HasSubstr("since its folder belongs to another account"),
                 .Status = 2},
        ToolCase{.Name = "UnknownKey",
                 .Args = {"run", "whoami"},
                 .Profiles = "[default]\nhost = 127.0.0.1\npasword = x\n",
                 .Errors = HasSubstr("profiles.ini, line 3: unknown key \"pasword\""),
                 .Status = 2},
        ToolCase{.Name = "MissingNamedProfile",
                 .Args = {"run", "--profile", "test", "whoami"},
                 .Profiles = "[default]\nhost = 127.0.0.1\n",
                 .Errors = HasSubstr("no profile [test] in "),
                 .Status = 2},
        ToolCase{.Name = "ProfilesListedWithoutSecrets",
                 .Args = {"profiles", "--format", "text"},
                 .Profiles = "[default]\nhost = ts.example\npassword = pa ss\n[web]\nport = 10443\napi_key = pa "
                             "ss\nserver = 3\n",
                 .Output = "name=default\ntransport=tcp\nhost=ts.example\nport=10011\nserver=\n\nname=web\ntransport="
                           "https\nhost=localhost\nport=10443\nserver=3\n"},
        // Dry runs connect to nothing and show no secret.
        ToolCase{.Name = "DryRunTcp",
                 .Args = {"run", "--dry-run", "--port", "1", "--user", "serveradmin", "--server", "1",
                          "clientpoke clid=1 msg=hi\\sall"},
                 .Env = {{"QUORVEL_PASSWORD", kSecret}},
                 .Output = "# tcp localhost:1\nlogin client_login_name=serveradmin client_login_password=********\nuse "
                           "sid=1\nclientpoke clid=1 msg=hi\\sall\nquit\n"},
        ToolCase{.Name = "DryRunMasksWhatTheLogMasks",
                 .Args = {"run", "--dry-run", "--port", "1", "serveredit virtualserver_password=s3cret",
                          "tokendelete token=abc", "channeledit cid=5 channel_password=pw", "login serveradmin pw"},
                 .Output = "# tcp localhost:1\nserveredit virtualserver_password=********\ntokendelete token=********\n"
                           "channeledit cid=5 channel_password=********\nlogin serveradmin ********\nquit\n"},
        ToolCase{.Name = "DryRunMasksOverHttp",
                 .Args = {"run", "--dry-run", "--port", "10080", "channeledit cid=5 channel_password=pw"},
                 .Output = "# http localhost:10080\nPOST /channeledit\n"
                           R"({"cid":"5","channel_password":"********"})"
                           "\n"},
        ToolCase{.Name = "DryRunMasksTheChannelPassword",
                 .Args = {"download", "--dry-run", "--port", "1", "--cid", "5", "/notes.txt", "notes.txt"},
                 .Env = {{"QUORVEL_CHANNEL_PASSWORD", kSecret}},
                 .Output = "# tcp localhost:1\nftinitdownload name=\\/notes.txt cid=5 cpw=********\nquit\n"},
        ToolCase{.Name = "DryRunRefusesATransferOverHttpAsTheRunDoes",
                 .Args = {"upload", "--dry-run", "--port", "10080", "star.png", "/icon_1"},
                 .Errors = HasSubstr("ftinitupload"),
                 .Status = 2},
        // No channel password on the command line, where the process list shows it.
        ToolCase{.Name = "ChannelPasswordOptionRefused",
                 .Args = Args({"download", "--cpw", kSecret}, Args(kTcp, {"/notes.txt", "notes.txt"})),
                 .Errors = HasSubstr("set QUORVEL_CHANNEL_PASSWORD"),
                 .Status = 2},
        ToolCase{.Name = "ChannelPasswordAskedWithoutATerminal",
                 .Args = Args({"download", "--ask-cpw"}, Args(kTcp, {"/notes.txt", "notes.txt"})),
                 .Errors = HasSubstr("no channel password: set QUORVEL_CHANNEL_PASSWORD"),
                 .Status = 2},
        ToolCase{.Name = "DryRunHttp",
                 .Args = {"run", "--dry-run", "--port", "10080", "--voice-port", "9987",
                          "clientpoke clid=1|clid=2 "
                          "msg=hi\\sall -x",
                          "version"},
                 .Env = {{"QUORVEL_API_KEY", kSecret}},
                 .Output = "# http localhost:10080\nPOST /byport/9987/clientpoke\n"
                           R"([{"clid":"1"},{"clid":"2","msg":"hi all","-x":""}])"
                           "\nPOST /byport/9987/version\n"},
        // Exit statuses of usage and connection.
        ToolCase{.Name = "UnknownOption",
                 .Args = {"run", "--colour", "whoami"},
                 .Errors = HasSubstr("--colour"),
                 .Status = 2},
        ToolCase{.Name = "BadPort",
                 .Args = {"run", "--port", "70000", "whoami"},
                 .Errors = HasSubstr("port: \"70000\" is not a whole number from 1 to 65535"),
                 .Status = 2},
        ToolCase{.Name = "NoReplyWithinTheTimeout",
                 .Args = Args({"run", "--timeout", "1"}, Args(kTcp, {"version"})),
                 .Script = {{"version", kOk, Fault::NoReply}},
                 .Errors = HasSubstr("quorvel: "),
                 .Status = 3},
        ToolCase{.Name = "NoConnection",
                 .Args = {"run", "--host", "127.0.0.1", "--port", "$DEAD", "whoami"},
                 .Errors = HasSubstr("quorvel: "),
                 .Status = 3}),
    [](const ::testing::TestParamInfo<ToolCase>& Info) { return Info.param.Name; });

// ---- tree ----

class QuorvelLogTest : public ToolFixture, public ::testing::Test {
 protected:
  // Only forwards to ToolFixture, which creates and removes Home.
  void SetUp() override { ToolFixture::SetUp(); }
  void TearDown() override { ToolFixture::TearDown(); }
};

// The whole log is read after the tool has ended; the password must not appear in its escaped
// form, which is how the login line goes on the wire.
TEST_F(QuorvelLogTest, WritesTheTrafficToTheFileWithThePasswordMasked) {
  FakeQueryServer Server(ServerQueryGreeting());
  Server.AnswerAlways("quit", kOk);
  Server.Expect(kLogin, kOk);
  Server.Expect("whoami", Reply({"client_id=5", "error id=0 msg=ok"}));
  // Inside Home, so TearDown removes it.
  const fs::path Log = Home / "traffic.log";
  const ProgramRun Run = RunProgram({kQuorvel, "run", "--log", Log.string(), "--user", "serveradmin", "--host",
                                     "127.0.0.1", "--port", std::to_string(Server.Port()), "whoami"},
                                    Environment({{"QUORVEL_PASSWORD", kSecret}}), 20000);
  // The tool's standard error is printed on failure.
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  std::stringstream Text;
  Text << std::ifstream(Log).rdbuf();
  EXPECT_THAT(Text.str(),
              AllOf(HasSubstr("client_login_name=serveradmin"), HasSubstr("whoami"), Not(HasSubstr("pa\\sss"))));
}

// The tree subcommand against one scripted server; each test differs only in the format asked for.
class QuorvelTreeTest : public ToolFixture, public ::testing::Test {
 protected:
  // The four lines are scripted in the order the tool sends them, before the test starts it.
  void SetUp() override {
    ToolFixture::SetUp();
    Server.AnswerAlways("quit", kOk);
    Server.Expect("use sid=1", kOk);
    // The \s in the name is a space; the tree's first line shows "Quorvel Test".
    Server.Expect("serverinfo", Reply({"virtualserver_id=1 virtualserver_name=Quorvel\\sTest", "error id=0 msg=ok"}));
    // Listed out of order: the tree follows pid and channel_order.
    Server.Expect("channellist", Reply({"cid=7 pid=1 channel_order=5 channel_name=Room\\sB|"
                                        "cid=3 pid=0 channel_order=4 channel_name=AFK|"
                                        "cid=1 pid=0 channel_order=0 channel_name=Lobby|"
                                        "cid=5 pid=1 channel_order=0 channel_name=Room\\sA|"
                                        "cid=2 pid=0 channel_order=1 channel_name=[cspacer]Games|"
                                        "cid=6 pid=5 channel_order=0 channel_name=Nested|"
                                        "cid=4 pid=0 channel_order=2 channel_name=[*spacer1]-=",
                                        "error id=0 msg=ok"}));
    // Anna is listed before Zed, Zed has talk power 50, Bo is away, Mia's input is muted, and
    // serveradmin has client_type=1; the drawn tree shows Zed above Anna, the [away] and [muted]
    // marks, and no serveradmin.
    Server.Expect("clientlist -away -voice",
                  Reply({"clid=1 cid=1 client_nickname=Anna client_type=0 client_away=0 client_input_muted=0 "
                         "client_output_muted=0 client_talk_power=0|"
                         "clid=2 cid=1 client_nickname=Zed client_type=0 client_talk_power=50|"
                         "clid=3 cid=6 client_nickname=Bo client_type=0 client_away=1|"
                         "clid=4 cid=3 client_nickname=serveradmin client_type=1|"
                         "clid=5 cid=3 client_nickname=Mia client_type=0 client_input_muted=1",
                         "error id=0 msg=ok"}));
  }
  void TearDown() override { ToolFixture::TearDown(); }

  // Uses the default 20 s timeout of RunProgram and a clean environment.
  ProgramRun Tree(const std::string& Format) {
    return RunProgram({kQuorvel, "tree", "--host", "127.0.0.1", "--port", std::to_string(Server.Port()), "--server",
                       "1", "--format", Format},
                      Environment({}));
  }

  // A member, so it exists and has its port before SetUp scripts it.
  FakeQueryServer Server{ServerQueryGreeting()};
};

// Into a pipe the tree is drawn in ASCII.
TEST_F(QuorvelTreeTest, DrawsTheServerAsTheClientShowsIt) {
  // The expected drawing bears out the order: top-level channels by channel_order (Lobby 0, Games
  // 1, the spacer 2, AFK 4), Room A before Room B under Lobby, Nested under Room A. The [cspacer]
  // name is padded before, and the [*spacer1] text is repeated across the line.
  const ProgramRun Run = Tree("table");
  EXPECT_EQ(Run.Output,
            "Quorvel Test\n"
            "+- Lobby\n"
            "|  +- * Zed\n"
            "|  +- * Anna\n"
            "|  +- Room A\n"
            "|  |  `- Nested\n"
            "|  |     `- * Bo [away]\n"
            "|  `- Room B\n"
            "+-             Games\n"
            "+- -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\n"
            "`- AFK\n"
            "   `- * Mia [muted]\n");
  // Nothing on standard error, not even a warning.
  EXPECT_EQ(Run.Errors, "");
  EXPECT_EQ(Run.Status, 0);
}

// The same server as nested JSON: channels hold their subchannels and clients.
TEST_F(QuorvelTreeTest, GivesTheSameTreeAsNestedJson) {
  const ProgramRun Run = Tree("json");
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  // parse throws on output that is not JSON, which fails the test.
  const nlohmann::json Tree = nlohmann::json::parse(Run.Output);
  EXPECT_EQ(Tree["name"], "Quorvel Test");
  // Four top-level channels: Lobby, Games, the spacer and AFK.
  ASSERT_EQ(Tree["channels"].size(), 4u);
  // channels[0] is Lobby, its first subchannel Room A, whose first subchannel Nested holds Bo;
  // away and muted come as booleans.
  EXPECT_EQ(Tree["channels"][0]["channels"][0]["channels"][0]["clients"][0],
            nlohmann::json::parse(R"({"nickname":"Bo","away":true,"muted":false})"));
  // The spacer kind is given apart, and the name without its [cspacer] prefix.
  EXPECT_EQ(Tree["channels"][1]["spacer"], "c");
  EXPECT_EQ(Tree["channels"][1]["name"], "Games");
}

// ---- events ----

// The tool run in the background, its standard output read as it comes, ended
// with a signal.
class BackgroundTool {
 public:
  // The environment is this process's with each variable of Set replaced or added; standard input
  // and standard error are /dev/null, standard output the pipe that WaitForLines reads.
  BackgroundTool(std::vector<std::string> Argv, const std::vector<std::pair<std::string, std::string>>& Set) {
    std::vector<std::string> Env;
    for (char** Entry = environ; *Entry; ++Entry) Env.emplace_back(*Entry);
    for (const auto& [Name, Value] : Set) {
      // The prefix is named first: clang 14 cannot capture a structured binding.
      const std::string Prefix = Name + "=";
      // Drops every entry of that name before the new value is appended.
      std::erase_if(Env, [&Prefix](const std::string& Old) { return Old.starts_with(Prefix); });
      Env.push_back(Prefix + Value);
    }
    // When the pipe cannot be made, pid_ stays 0 and out_ stays -1.
    if (::pipe2(out_, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, out_[1], 1);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> Args, Vars;
    for (std::string& Arg : Argv) Args.push_back(Arg.data());
    Args.push_back(nullptr);
    for (std::string& Var : Env) Vars.push_back(Var.data());
    Vars.push_back(nullptr);
    // A failed spawn leaves pid_ at 0, which the destructor skips.
    if (::posix_spawn(&pid_, Args[0], &Actions, nullptr, Args.data(), Vars.data()) != 0) pid_ = 0;
    // The parent's write end is closed next, so the read end reports end of file once the tool has
    // ended.
    posix_spawn_file_actions_destroy(&Actions);
    ::close(out_[1]);
  }
  // The tool is killed only while still running: once Stop has reaped it, waitpid returns -1
  // rather than 0 and nothing is sent.
  ~BackgroundTool() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_[0]);
  }
  // A copy would kill and close the same process and pipe a second time.
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  // Reads standard output until it holds Count lines or 10 s pass.
  const std::string& WaitForLines(std::size_t Count) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Count is a total over everything read so far, earlier calls included: after a call that got
    // one line, WaitForLines(3) waits for two more.
    while (static_cast<std::size_t>(std::count(output_.begin(), output_.end(), '\n')) < Count &&
           std::chrono::steady_clock::now() < Deadline) {
      pollfd Fd{out_[0], POLLIN, 0};
      // The 50 ms timeout lets the 10 s deadline be checked again while the tool prints nothing.
      if (::poll(&Fd, 1, 50) <= 0) continue;
      char Chunk[4096];
      const ssize_t Got = ::read(out_[0], Chunk, sizeof Chunk);
      // End of file or a read error ends the wait early; the caller gets what has come so far.
      if (Got <= 0) break;
      output_.append(Chunk, static_cast<std::size_t>(Got));
    }
    // A reference into output_, which later calls extend.
    return output_;
  }

  // Sends Signal and gives the exit status (-1: it did not end within 10 s).
  int Stop(int Signal) {
    ::kill(pid_, Signal);
    int Status = 0;
    // 1000 rounds of 10 ms make the 10 s; a tool ended by a signal also gives -1.
    for (int Wait = 0; Wait < 1000; ++Wait) {
      if (::waitpid(pid_, &Status, WNOHANG) == pid_) return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  // -1 until the constructor makes the pipe; only out_[0] is still open after it.
  int out_[2] = {-1, -1};
  pid_t pid_ = 0;
  // Everything read so far; WaitForLines counts lines over all of it.
  std::string output_;
};

// Only forwards to ToolFixture, which creates and removes Home.
class QuorvelEventsTest : public ToolFixture, public ::testing::Test {
 protected:
  void SetUp() override { ToolFixture::SetUp(); }
  void TearDown() override { ToolFixture::TearDown(); }
};

// The line the argument "server" gives.
const char kRegisterServer[] = "servernotifyregister event=server";
// The line the argument "channel:0" gives.
const char kRegisterChannel[] = "servernotifyregister event=channel id=0";

TEST_F(QuorvelEventsTest, PrintsEachEventAndGoesOnAfterTheServerWentAway) {
  FakeQueryServer Server(ServerQueryGreeting());
  // The selection and both registrations, in the order the tool sends them.
  Server.Expect("use sid=1", kOk);
  Server.Expect(kRegisterServer, kOk);
  Server.Expect(kRegisterChannel, kOk);
  // Runs in the background, since events keeps running until a signal ends it.
  BackgroundTool Tool({kQuorvel, "events", "--host", "127.0.0.1", "--port", std::to_string(Server.Port()), "--server",
                       "1", "--format", "jsonl", "server", "channel:0"},
                      Environment({}));
  // The three lines have arrived before any event is pushed, so the events come after the
  // registrations.
  ASSERT_TRUE(Server.WaitForLines(3));
  // Registered for both, the server sends an enter event twice: shown once.
  const std::string Enter = "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=Anna\\sB\xC3\xA4r";
  // The same notification twice, each ended by "\n\r" as the server ends its lines; the tool must
  // print it once.
  ASSERT_TRUE(Server.Push(Enter + "\n\r" + Enter + "\n\r"));
  EXPECT_EQ(
      Tool.WaitForLines(1),
      R"({"event":"notifycliententerview","cfid":"0","ctid":"1","reasonid":"0","clid":"5","client_nickname":"Anna Bär"})"
      "\n");

  // The server goes away and comes back: the connection closes, and the next
  // one gets a new greeting and must select the server and register again.
  Server.AnswerAlways("quit", kOk);
  // The second connection is scripted before the drop, so the lines are waiting when the tool
  // comes back.
  Server.Expect("use sid=1", kOk);
  Server.Expect(kRegisterServer, kOk);
  Server.Expect(kRegisterChannel, kOk);
  // Closes the connection; the server keeps listening on the same port.
  Server.Drop();
  // Six lines over both connections; the wait is longer than the default to give the tool time to
  // connect again.
  ASSERT_TRUE(Server.WaitForLines(6, 15000));
  // Pushed on the new connection, after it has registered again.
  ASSERT_TRUE(Server.Push("notifyclientleftview cfid=1 ctid=0 reasonid=8 clid=5\n\r"));
  // Three lines in all: the enter event from before, the reconnected notice and the leave event;
  // the check looks at the last two.
  const std::string Output = Tool.WaitForLines(3);
  EXPECT_THAT(Output,
              ::testing::EndsWith("\n"
                                  R"({"event":"reconnected"})"
                                  "\n"
                                  R"({"event":"notifyclientleftview","cfid":"1","ctid":"0","reasonid":"8","clid":"5"})"
                                  "\n"));
  // SIGTERM ends the tool with status 0.
  EXPECT_EQ(Tool.Stop(SIGTERM), 0);
  // The seventh line is the quit the tool sends on its way out, answered by the AnswerAlways
  // above.
  EXPECT_TRUE(Server.WaitForLines(7));
  EXPECT_EQ(Server.Lines().back(), "quit");
}

// Port 10080 alone selects http, as the dry runs show, and no server is started; status 2 is the
// usage status, not the 3 of a failed connection.
TEST_F(QuorvelEventsTest, RefusedOverHttp) {
  const ProgramRun Run = RunProgram({kQuorvel, "events", "--port", "10080"}, Environment({}));
  EXPECT_THAT(Run.Errors, HasSubstr("events need the transport tcp or ssh"));
  EXPECT_EQ(Run.Status, 2);
}

// ---- upload and download ----

class QuorvelTransferTest : public ToolFixture, public ::testing::Test {
 protected:
  // Every run selects server 1 first, so Lines()[0] is "use sid=1" and Lines()[1] the transfer
  // request.
  void SetUp() override {
    ToolFixture::SetUp();
    Server.AnswerAlways("quit", kOk);
    Server.Expect("use sid=1", kOk);
  }
  void TearDown() override { ToolFixture::TearDown(); }

  // The connection options come before the subcommand and Rest after it.
  ProgramRun Run(std::vector<std::string> Rest, const std::vector<std::pair<std::string, std::string>>& Set = {}) {
    std::vector<std::string> Argv = {kQuorvel,   "--host", "127.0.0.1", "--port", std::to_string(Server.Port()),
                                     "--server", "1"};
    Argv.insert(Argv.end(), Rest.begin(), Rest.end());
    return RunProgram(Argv, Environment(Set));
  }
  // The reply to a transfer request: the fake data server's port, the key KEY1 it is told to take,
  // and Size as the last field (seekpos for an upload, size for a download).
  std::string Ticket(const std::string& Size) const {
    return Reply({"clientftfid=1 serverftfid=2 ftkey=KEY1 port=" + std::to_string(Data.Port()) + " " + Size,
                  "error id=0 msg=ok"});
  }

  FakeQueryServer Server{ServerQueryGreeting()};
  FakeTransferServer Data;
};

TEST_F(QuorvelTransferTest, UploadsAFile) {
  const fs::path Icon = Home / "star.png";
  // Nine bytes, hence size=9 in the request.
  std::ofstream(Icon, std::ios::binary) << "123456789";
  // The exact line is checked afterwards against a pattern, with any clientftfid.
  Server.Expect("ftinitupload clientftfid=*", Ticket("seekpos=0"));
  // The same key as in Ticket, so the tool's data connection is accepted.
  Data.TakeUpload("KEY1");
  const ProgramRun R = Run({"upload", "--overwrite", Icon.string(), "/icon_3421780262"});
  EXPECT_EQ(R.Status, 0) << R.Errors;
  EXPECT_EQ(R.Output, "");
  // Into a pipe no progress bar is drawn, so standard error stays empty.
  EXPECT_EQ(R.Errors, "") << "no progress bar into a pipe";
  // Waits for the data connection to end before the upload is read.
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_EQ(Data.Uploaded(), "123456789");
  // The pattern's \\\\/ is a backslash before the slash, as the query escaping writes "/"; cid=0
  // and an empty cpw when no channel is given, overwrite=1 from --overwrite, resume=0.
  EXPECT_THAT(Server.Lines()[1], ::testing::MatchesRegex("ftinitupload clientftfid=[0-9]+ name=\\\\/icon_3421780262 "
                                                         "cid=0 cpw= size=9 overwrite=1 resume=0"));
}

TEST_F(QuorvelTransferTest, DownloadsAFileOfAChannelWithItsPassword) {
  Server.Expect("ftinitdownload clientftfid=*", Ticket("size=5"));
  // Five bytes, matching size=5 in the ticket.
  Data.ServeDownload("KEY1", "hello");
  const fs::path Local = Home / "notes.txt";
  const ProgramRun R = Run({"download", "--cid", "5", "/notes.txt", Local.string()},
                           {{"QUORVEL_CHANNEL_PASSWORD", "p w"}});
  EXPECT_EQ(R.Status, 0) << R.Errors;
  std::ifstream In(Local, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "hello");
  // The password "p w" from the environment goes on the wire escaped as p\sw.
  EXPECT_THAT(Server.Lines()[1], ::testing::MatchesRegex("ftinitdownload clientftfid=[0-9]+ name=\\\\/notes.txt "
                                                         "cid=5 cpw=p\\\\sw seekpos=0"));
}

TEST_F(QuorvelTransferTest, ARefusedDownloadLeavesNoFile) {
  // The refusal comes as a status in the entry while the error line says ok; the tool still ends
  // with status 1 and the message.
  Server.Expect("ftinitdownload clientftfid=*",
                Reply({"clientftfid=1 status=2051 msg=file\\snot\\sfound", "error id=0 msg=ok"}));
  const fs::path Local = Home / "gone.txt";
  const ProgramRun R = Run({"download", "/gone.txt", Local.string()});
  EXPECT_EQ(R.Status, 1);
  EXPECT_THAT(R.Errors, HasSubstr("file not found"));
  // No file is created, nor an empty one left behind.
  EXPECT_FALSE(fs::exists(Local));
}

// ---- ssh ----

#if QUORVEL_TOOL_SSH
class QuorvelSshTest : public ToolFixture, public ::testing::Test {
 protected:
  void SetUp() override { ToolFixture::SetUp(); }
  void TearDown() override { ToolFixture::TearDown(); }

  // Connects through the ssh server with its user and password; Fingerprint is the host key the
  // tool pins.
  ProgramRun Run(const std::string& Fingerprint) {
    return RunProgram({kQuorvel, "run", "--host", "127.0.0.1", "--port", std::to_string(Sshd.Port()), "--transport",
                       "ssh", "--user", SshServer::kUser, "--fingerprint", Fingerprint, "--server", "1", "whoami"},
                      Environment({{"QUORVEL_PASSWORD", Sshd.Password()}}));
  }

  FakeQueryServer Server{ServerQueryGreeting()};
  // Declared after Server, so it is constructed after it and gets a valid port to forward to.
  SshServer Sshd{Server.Port()};
};

TEST_F(QuorvelSshTest, RunsOverSshWithAPinnedHostKey) {
  QUORVEL_REQUIRE_SSHD(Sshd);
  Server.AnswerAlways("quit", kOk);
  Server.Expect("use sid=1", kOk);
  Server.Expect("whoami", Reply({"client_id=7 client_nickname=serveradmin", "error id=0 msg=ok"}));
  const ProgramRun R = Run(Sshd.Fingerprint());
  EXPECT_EQ(R.Status, 0) << R.Errors;
  EXPECT_EQ(R.Output, R"([{"client_id":"7","client_nickname":"serveradmin"}])"
                      "\n");
}

TEST_F(QuorvelSshTest, AnotherHostKeyIsNoConnection) {
  QUORVEL_REQUIRE_SSHD(Sshd);
  // A pin the host key does not match: status 3, as for no connection, with the real fingerprint
  // in the message and the password nowhere.
  const ProgramRun R = Run(Sshd.OtherFingerprint());
  EXPECT_EQ(R.Status, 3);
  EXPECT_THAT(R.Errors, AllOf(HasSubstr(Sshd.Fingerprint()), Not(HasSubstr(Sshd.Password()))));
  EXPECT_EQ(R.Output, "");
}
#endif

// ---- http and https ----

class QuorvelWebTest : public ToolFixture, public ::testing::Test {
 protected:
  void SetUp() override { ToolFixture::SetUp(); }
  void TearDown() override { ToolFixture::TearDown(); }
};

TEST_F(QuorvelWebTest, RunsOverHttpWithTheKeyFromTheEnvironment) {
  FakeWebQueryServer Server;
  // The first answer has a number and a boolean, which the tool prints as "1"; the second is a
  // refusal with status code 1538.
  Server.Answer({.Body = FakeWebQueryServer::Json(R"({"clid":1,"client_nickname":"Anna"},{"clid":"2","x":true})")});
  Server.Answer({.Body = R"({"status":{"code":1538,"message":"invalid parameter"}})"});
  // --keep-going runs the second line after the first, and two lines give one object per line.
  const ProgramRun Run = RunProgram(
      {kQuorvel, "run", "--keep-going", "--host", "127.0.0.1", "--transport", "http", "--port",
       std::to_string(Server.Port()), "--server", "1", "clientlist", "clientpoke clid=1 msg=hi\\sall"},
      Environment({{"QUORVEL_API_KEY", kSecret}}));
  EXPECT_EQ(
      Run.Output,
      R"({"line":"clientlist","entries":[{"clid":"1","client_nickname":"Anna"},{"clid":"2","x":"1"}]})"
      "\n"
      R"({"line":"clientpoke clid=1 msg=hi\\sall","error":{"id":"1538","msg":"invalid parameter","extra_msg":""}})"
      "\n");
  EXPECT_THAT(Run.Errors, HasSubstr("error 1538"));
  EXPECT_EQ(Run.Status, 1);
  const std::vector<TWebRequest> Requests = Server.Requests();
  ASSERT_EQ(Requests.size(), 2u);
  // With --server 1 the path starts with /1/, where the dry run with --voice-port used
  // /byport/9987/.
  EXPECT_EQ(Requests[0].Target, "/1/clientlist");
  EXPECT_EQ(Requests[0].ApiKey, kSecret);
  EXPECT_EQ(Requests[1].Target, "/1/clientpoke");
  // The escaped \s of the command line is decoded into a plain space in the JSON body.
  EXPECT_EQ(Requests[1].Body, R"({"clid":"1","msg":"hi all"})");
}

#if QUORVEL_HTTPS
TEST_F(QuorvelWebTest, HttpsTrustsAPinnedCertificateAndRefusesAnother) {
  const TTestCertificate Certificate = TTestCertificate::Make();
  FakeWebQueryServer Server(&Certificate);
  Server.Answer({.Body = FakeWebQueryServer::Json(R"({"version":"6.0.0"})")});
  auto Run = [&](const std::string& Pin) {
    return RunProgram({kQuorvel, "run", "--host", "127.0.0.1", "--transport", "https", "--port",
                       std::to_string(Server.Port()), "--fingerprint", Pin, "version"},
                      Environment({{"QUORVEL_API_KEY", kSecret}}));
  };
  // The certificate's own SHA-256 as the pin: the request goes through.
  const ProgramRun Pinned = Run(Certificate.Sha256Hex);
  EXPECT_EQ(Pinned.Output, "[{\"version\":\"6.0.0\"}]\n");
  EXPECT_EQ(Pinned.Status, 0) << Pinned.Errors;
  const ProgramRun Other = Run(std::string(Certificate.Sha256Hex.size(), '0'));
  EXPECT_EQ(Other.Output, "");
  EXPECT_THAT(Other.Errors, AllOf(HasSubstr("quorvel: "), Not(HasSubstr(kSecret))));
  EXPECT_EQ(Other.Status, 3);
  // Only the pinned run reached the server; the other was refused before sending a request.
  EXPECT_EQ(Server.Requests().size(), 1u);
}
#endif

}  // namespace
}  // namespace quorvel::testing
