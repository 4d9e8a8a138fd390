// The example programs of examples/, run as a user runs them: the built program
// against the fake query server, its output and exit status checked. The
// consumer projects of tests/consumer/ build the same programs against an
// installed package and run these tests on them too.
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/Program.h"

namespace quorvel::testing {
namespace {

using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::StartsWith;

// The paths come from macros the build defines, so each case runs whichever built example program
// the build points them at.
const std::string kListClients = QUORVEL_LIST_CLIENTS_PROGRAM;
const std::string kFirstSteps = QUORVEL_FIRST_STEPS_PROGRAM;

// The password the programs take from the environment; the blank shows that it
// goes on the wire escaped.
const std::string kPassword = "se cret";
// This is the exact login line the fake server expects. The blank of kPassword must arrive as \s,
// so a program that sent the password unescaped would not match this scripted step.
const std::string kLogin = "login client_login_name=serveradmin client_login_password=se\\scret";

// One scripted exchange: Line is the command text the server must receive, and Reply is the bytes
// it answers with.
struct Step {
  std::string Line;
  std::string Reply;
};

// The query client ends with "quit" and closes without waiting for an answer.
const Step kQuit = {"quit", ""};

// One run of an example program: the arguments, the server script, and what the run must end with.
// Status is 0 when the program succeeds, 1 when the server refuses a command and 2 on a usage
// error in the cases below.
struct ExampleCase {
  const char* Name;
  std::string Program;
  std::vector<std::string> Args;  // after HOST and QUERY-PORT, which the test adds
  std::vector<Step> Script;
  int Status;
  Matcher<const std::string&> Output;
  Matcher<const std::string&> Errors;
  bool WithPassword = true;
  // Makes test output print a case by its name rather than dumping its fields.
  friend void PrintTo(const ExampleCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ExamplesTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExamplesTest, RunsAgainstAServer) {
  const ExampleCase& Case = GetParam();
  FakeQueryServer Server(ServerQueryGreeting());
  // Steps are queued in script order. A "quit" line makes the server close after it instead of
  // answering, which matches the empty reply of kQuit.
  for (const Step& S : Case.Script) Server.Expect(S.Line, S.Reply, S.Line == "quit" ? Fault::Close : Fault::None);

  // Host and port always come first, so Args holds only what follows them.
  std::vector<std::string> Argv = {Case.Program, "127.0.0.1", std::to_string(Server.Port())};
  Argv.insert(Argv.end(), Case.Args.begin(), Case.Args.end());
  std::vector<std::pair<std::string, std::string>> Env;
  // Leaving the variable out entirely, rather than setting it empty, is what the usage-error case
  // checks.
  if (Case.WithPassword) Env.emplace_back("QUORVEL_PASSWORD", kPassword);
  ProgramRun Run = RunProgram(Argv, Env);

  // On a wrong status the program's stderr is printed to show why.
  EXPECT_EQ(Run.Status, Case.Status) << Run.Errors;
  EXPECT_THAT(Run.Output, Case.Output);
  EXPECT_THAT(Run.Errors, Case.Errors);
  // Cases with an empty script end in a usage error before any command, so there is nothing to
  // wait for. Otherwise every scripted line must have arrived, and none may be left pending.
  if (!Case.Script.empty()) {
    EXPECT_TRUE(Server.WaitForLines(Case.Script.size()));
    EXPECT_EQ(Server.Pending(), 0u) << "a scripted line was never sent";
  }
}

// The second channel's name has \s escapes and non-ASCII letters. The expected output shows it
// unescaped, and the away clients below sit in its cid=4.
const std::string kChannels = Reply(
    {"cid=1 pid=0 channel_order=0 channel_name=Lobby total_clients=1 channel_needed_subscribe_power=0"
     "|cid=4 pid=1 channel_order=1 channel_name=Ärger\\sund\\sSpaß total_clients=2 channel_needed_subscribe_power=0",
     "error id=0 msg=ok"});
// The client with client_type=1 is absent from the expected output. A bare client_away_message key
// carries no value, and \s and \p decode to the blank and the bar of "brb | 5 min".
const std::string kClientsAway = Reply(
    {"clid=1 cid=1 client_database_id=1 client_nickname=serveradmin client_type=1 client_away=0 client_away_message"
     "|clid=5 cid=4 client_database_id=2 client_nickname=Noah\\sK. client_type=0 client_away=1 "
     "client_away_message=brb\\s\\p\\s5\\smin"
     "|clid=7 cid=4 client_database_id=9 client_nickname=YellowPhoenix18 client_type=0 client_away=0 "
     "client_away_message",
     "error id=0 msg=ok"});
// The escaped \/ in the first unique identifier appears as a plain / in the expected output.
const std::string kClientsUid = Reply(
    {"clid=5 cid=4 client_database_id=2 client_nickname=Noah\\sK. client_type=0 "
     "client_unique_identifier=C+\\/0uY0e8uQ4l6QQ7U5+l5nsXA4="
     "|clid=7 cid=4 client_database_id=9 client_nickname=YellowPhoenix18 client_type=0 "
     "client_unique_identifier=ay8vcnnYGyb9kx3o1ceuIUxnKxs=",
     "error id=0 msg=ok"});
// The expected stderr shows this reply as the command name, then the id 520, then the msg with its
// \s escapes decoded.
const std::string kLoginRefused = Reply({"error id=520 msg=invalid\\sloginname\\sor\\spassword"});
const std::string kNoServer = Reply({"error id=1024 msg=invalid\\sserverID"});

// Each case's Name doubles as its test name. The usage-error cases have empty scripts, and "1;2"
// checks that a non-numeric server id is refused before connecting.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExamplesTest,
    ::testing::Values(
        ExampleCase{
            "ListClientsShowsChannelAndAwayMessage",
            kListClients,
            {"serveradmin", "1"},
            {{kLogin, kOk}, {"use sid=1", kOk}, {"channellist", kChannels}, {"clientlist -away", kClientsAway}, kQuit},
            0,
            Eq("Ärger und Spaß: Noah K. (away: brb | 5 min)\nÄrger und Spaß: YellowPhoenix18\n"),
            IsEmpty()},
        ExampleCase{"ListClientsReportsARefusedLogin",
                    kListClients,
                    {"serveradmin", "1"},
                    {{kLogin, kLoginRefused}},
                    1,
                    IsEmpty(),
                    Eq("the server refused \"login\": 520 invalid loginname or password\n")},
        ExampleCase{"ListClientsReportsAMissingServer",
                    kListClients,
                    {"serveradmin", "9"},
                    {{kLogin, kOk}, {"use sid=9", kNoServer}},
                    1,
                    IsEmpty(),
                    Eq("the server refused \"use\": 1024 invalid serverID\n")},
        ExampleCase{"ListClientsNeedsThePasswordInItsEnvironment",
                    kListClients,
                    {"serveradmin", "1"},
                    {},
                    2,
                    IsEmpty(),
                    StartsWith("usage: QUORVEL_PASSWORD="),
                    /*WithPassword=*/false},
        ExampleCase{"ListClientsRefusesAServerIdThatIsNoNumber",
                    kListClients,
                    {"serveradmin", "1;2"},
                    {},
                    2,
                    IsEmpty(),
                    StartsWith("usage: ")},
        ExampleCase{"FirstStepsPrintsNicknamesAndUniqueIds",
                    kFirstSteps,
                    {"serveradmin", "1"},
                    {{kLogin, kOk}, {"use sid=1", kOk}, {"clientlist -uid", kClientsUid}, kQuit},
                    0,
                    Eq("Noah K. C+/0uY0e8uQ4l6QQ7U5+l5nsXA4=\nYellowPhoenix18 ay8vcnnYGyb9kx3o1ceuIUxnKxs=\n"),
                    IsEmpty()},
        ExampleCase{"FirstStepsReportsARefusedLogin",
                    kFirstSteps,
                    {"serveradmin", "1"},
                    {{kLogin, kLoginRefused}},
                    1,
                    IsEmpty(),
                    HasSubstr("invalid loginname or password")}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace quorvel::testing
