// The Remote Apps example programs (examples/remote_talkers.cpp and
// examples/remote_button.cpp), run as a user runs them: the built program
// against the fake Remote Apps server, its output, exit status and kept key
// checked.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/FakeRemoteAppsServer.h"
#include "tests/Program.h"
#include "tests/RemoteAppsSamples.h"

namespace quorvel::testing {
namespace {

// The paths of the built example programs come from macros the build defines; each case runs one
// of them as its own process.
const std::string kTalkers = QUORVEL_REMOTE_TALKERS_PROGRAM;
const std::string kButton = QUORVEL_REMOTE_BUTTON_PROGRAM;

// Builds a talkStatusChanged push with connectionId and status as numbers but clientId as a quoted
// string; Talk(2, 30, 1) gives connection 2, client "30", status 1.
std::string Talk(int Connection, int Client, int Status) {
  return R"({"type":"talkStatusChanged","payload":{"connectionId":)" + std::to_string(Connection) + R"(,"clientId":")" +
         std::to_string(Client) + R"(","status":)" + std::to_string(Status) + R"(,"isWhisper":false}})";
}

// Builds the reply to a buttonPress; code 0 is what the accepting cases send, while ButtonReply(3,
// "not bound") leads to the "Status 3: not bound" text in the refusal case.
std::string ButtonReply(int Code, const std::string& Text) {
  return R"({"type":"buttonPress","status":{"code":)" + std::to_string(Code) + R"(,"message":")" + Text +
         R"("},"payload":{}})";
}

// One run of an example program: the scripts the fake server plays, what the run must print and
// return, and what it must leave in the key file.
struct RemoteExampleCase {
  std::string Name;
  std::string Program;
  std::string LastArgument;  // after the port and the key file
  // Each script serves one accepted connection, in order; a second script is needed where the
  // program connects again.
  std::vector<RemoteAppsScript> Connections;
  std::optional<std::string> StoredKey;  // the key file's content before; none: no file
  int Status;
  std::string Output;
  std::string Errors;
  std::optional<std::string> KeptKey;  // the key file's content after; none: no file
  // An empty string stands where the program had no key file and sent an empty key, as in the
  // first and last cases.
  std::vector<std::string> SentKeys;   // the key of each "auth" sent
  std::vector<std::string> Sent{};     // the other messages sent, as JSON
  friend void PrintTo(const RemoteExampleCase& C, std::ostream* Out) { *Out << C.Name; }
};

class RemoteAppsExamplesTest : public ::testing::TestWithParam<RemoteExampleCase> {};

TEST_P(RemoteAppsExamplesTest, RunsAgainstAClient) {
  const RemoteExampleCase& Case = GetParam();
  FakeRemoteAppsServer Server(Case.Connections);
  // The file is named after the case, so each case has its own file, and it is removed first so
  // that a file left by an earlier run cannot act as a stored key.
  const std::filesystem::path KeyFile = std::filesystem::temp_directory_path() /
                                        ("quorvel-remote-example-" + Case.Name + ".key");
  std::filesystem::remove(KeyFile);
  // Written in binary so the trailing newline is stored as it is and the byte-for-byte comparison
  // after the run holds.
  if (Case.StoredKey) std::ofstream(KeyFile, std::ios::binary) << *Case.StoredKey;

  // The arguments come in the order the usage line names them: port, key file, then the program's
  // last argument.
  ProgramRun Run = RunProgram({Case.Program, std::to_string(Server.Port()), KeyFile.string(), Case.LastArgument});

  // The program's error output is attached, so a wrong exit status shows why.
  EXPECT_EQ(Run.Status, Case.Status) << Run.Errors;
  EXPECT_EQ(Run.Output, Case.Output);
  EXPECT_EQ(Run.Errors, Case.Errors);
  std::optional<std::string> Kept;
  // If the program left no file, Kept stays empty, which matches a case whose KeptKey is none.
  if (std::ifstream In{KeyFile, std::ios::binary})
    Kept.emplace(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  EXPECT_EQ(Kept, Case.KeptKey);
  // Removed again so the temporary directory keeps no key.
  std::filesystem::remove(KeyFile);
  std::vector<std::string> Keys;
  std::vector<nlohmann::json> Sent;
  // Auth messages are split off: their keys are compared in order, and their identifier must start
  // with "quorvel.example." (rfind at position 0 returns 0 only for that prefix). The rest are
  // compared as parsed JSON, so key order and spacing do not matter.
  for (const std::string& Text : Server.Received()) {
    nlohmann::json Message = nlohmann::json::parse(Text);
    if (Message["type"] == "auth") {
      Keys.push_back(Message["payload"]["content"]["apiKey"]);
      EXPECT_EQ(Message["payload"]["identifier"].get<std::string>().rfind("quorvel.example.", 0), 0u);
    } else {
      Sent.push_back(std::move(Message));
    }
  }
  EXPECT_EQ(Keys, Case.SentKeys);
  std::vector<nlohmann::json> Expected;
  for (const std::string& Message : Case.Sent) Expected.push_back(nlohmann::json::parse(Message));
  EXPECT_EQ(Sent, Expected);
}

// The two buttonPress messages the button example must send, state true and then state false.
const std::string kPress = R"({"type":"buttonPress","payload":{"button":"mute","state":true}})";
const std::string kRelease = R"({"type":"buttonPress","payload":{"button":"mute","state":false}})";
// The auth reply that grants kGrantedKey, with tab 2 in front.
const std::string kTabs = AuthReply(TwoTabs(kGrantedKey, "2"));

// In the refusal case, the server requires kGrantedKey but the key file holds kOtherKey, so the
// connection ends unanswered, the program exits with 1 and the file is left as it was. In the
// refused-press case, the key granted on first contact is still written to the file although the
// press then fails.
INSTANTIATE_TEST_SUITE_P(
    Examples, RemoteAppsExamplesTest,
    ::testing::Values(
        // Talk on the tab in front is printed, on the other tab not; after the
        // client's restart the program is back with the kept key, and keeps
        // the new one.
        RemoteExampleCase{"TalkersPrintsWhoTalksOnTheTabInFront",
                          kTalkers,
                          "2",
                          {{ReadMessage(), SendText(kTabs), SendText(Talk(2, 30, 1)), SendText(Talk(3, 5, 1)),
                            SendText(Talk(2, 30, 0)), Pause(100), DropSocket()},
                           {ReadMessage(), RequireKey(kGrantedKey), SendText(AuthReply(TwoTabs(kOtherKey, "2"))),
                            SendText(Talk(2, 31, 1))}},
                          std::nullopt,
                          0,
                          "Anna starts talking in Talk\nAnna stops talking in Talk\nreconnected\n"
                          "Ben \xC3\x9C starts talking in Lobby\n",
                          "",
                          kOtherKey + "\n",
                          {"", kGrantedKey}},
        RemoteExampleCase{"TalkersReportsARefusal",
                          kTalkers,
                          "2",
                          {{ReadMessage(), RequireKey(kGrantedKey)}},
                          kOtherKey + "\n",
                          1,
                          "",
                          "ERemoteAppsRefused: Der TeamSpeak Client hat die Verbindung getrennt, ohne die Anmeldung zu "
                          "beantworten: die Freigabe wurde abgelehnt oder widerrufen, oder der Client wurde beendet.\n",
                          kOtherKey + "\n",
                          {kOtherKey}},
        RemoteExampleCase{"ButtonPressesAndReleases",
                          kButton,
                          "mute",
                          {{ReadMessage(), SendText(kTabs), ReadMessage(), SendText(ButtonReply(0, "ok")),
                            ReadMessage(), SendText(ButtonReply(0, "ok"))}},
                          kGrantedKey + "\n",
                          0,
                          "pressed and released mute\n",
                          "",
                          kGrantedKey + "\n",
                          {kGrantedKey},
                          {kPress, kRelease}},
        RemoteExampleCase{"ButtonReportsARefusedPress",
                          kButton,
                          "mute",
                          {{ReadMessage(), SendText(kTabs), ReadMessage(), SendText(ButtonReply(3, "not bound"))}},
                          std::nullopt,
                          1,
                          "",
                          "ERemoteAppsRefused: Der TeamSpeak Client hat den Tastendruck \xE2\x80\x9Emute\xE2\x80\x9C "
                          "abgelehnt (Status 3: not bound).\n",
                          kGrantedKey + "\n",
                          {""},
                          {kPress}}),
    [](const auto& Info) { return Info.param.Name; });

// With only a port and a key file the last argument is missing, so each program must exit with
// status 2 and print a usage line naming itself.
TEST(RemoteAppsExamplesUsageTest, WrongArgumentsShowTheUsage) {
  for (const std::string& Program : {kTalkers, kButton}) {
    ProgramRun Run = RunProgram({Program, "5899", "key"});
    EXPECT_EQ(Run.Status, 2);
    EXPECT_THAT(Run.Errors, ::testing::StartsWith("usage: " + Program + " <port> <key file> "));
  }
}

}  // namespace
}  // namespace quorvel::testing
