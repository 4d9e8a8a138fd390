// A bot's session over a real socket: replayed after a reconnect, connecting
// again by itself, the keep-alive command while waiting, Quit, and replies to
// lines sent without waiting.
#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "query/EventDispatcher.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::ThrowsMessage;

const std::string kVersionData = "version=3.13.7 build=1655727713 platform=Linux";
const std::string kVersionReply = Reply({kVersionData, "error id=0 msg=ok"});
const std::string kWhoAmIReply = Reply({"virtualserver_id=1 client_id=5 client_nickname=bot", "error id=0 msg=ok"});
const std::string kRefused = "error id=520 msg=invalid\\sloginname\\sor\\spassword\n\r";

// The session steps of a ServerQuery bot, in the order they are replayed.
const std::vector<std::string> kSession = {
    "login client_login_name=bot client_login_password=s3cr\\set",
    "use sid=1",
    "clientupdate client_nickname=Bot\\s1",
    "servernotifyregister event=server",
    "servernotifyregister event=channel id=0",
};

class SessionTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    Client->FKeepAliveInterval = 0;
    Client->SetTimeout(2000);
  }
  void StartSession() {
    for (const std::string& Line : kSession) Server.Expect(Line, kOk);
    Client->Login(u"bot", u"s3cr et");
    Client->Use(1, false);
    Client->ClientUpdate(u"client_nickname", u"Bot 1");
    Client->ServerNotifyRegister(u"server", 0);
    Client->ServerNotifyRegister(u"channel", 0);
  }
};

TEST_F(SessionTest, ARestartDuringAWaitIsSurvivedWithTheSessionReplayed) {
  StartSession();
  Client->SetAutoReconnect(5, 10, 100);
  for (const std::string& Line : kSession) Server.Expect(Line, kOk);
  TEventDispatcher Events(*Client);
  std::vector<std::string> Seen;
  Events.On<TClientEnterViewEvent>([&](const TClientEnterViewEvent& E) {
    Seen.push_back("enter " + U8(E.client_nickname));
    Events.Stop();
  });
  Events.OnReconnected([&] {
    Seen.push_back("reconnected");
    Server.Push(Reply({"notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_nickname=Noah"}));
  });
  Server.Drop();
  Events.Run(5000);
  EXPECT_THAT(Seen, ElementsAre("reconnected", "enter Noah"));
  std::vector<std::string> Twice = kSession;
  Twice.insert(Twice.end(), kSession.begin(), kSession.end());
  EXPECT_THAT(Server.Lines(), ElementsAreArray(Twice));
}

// Refused for good: the wait raises, nothing announces a reconnect, the
// connection stays closed and no try follows by itself.
TEST_F(SessionTest, AWrongPasswordOnReplayRaisesAndIsNotTriedAgain) {
  StartSession();
  Client->SetAutoReconnect(5, 10, 100);
  Server.Expect(kSession[0], kRefused);
  Server.Drop();
  TNotification Notification;
  EXPECT_THROW(Client->WaitForNotification(5000, Notification), TTS3Error);
  EXPECT_FALSE(Client->Connected());
  EXPECT_EQ(Client->PendingNotifications(), 0u);
  EXPECT_THROW(Client->WaitForNotification(100, Notification), TTimeoutError);
  // The session is forgotten: an explicit reconnect replays nothing.
  Client->Reconnect();
  EXPECT_FALSE(Client->WaitForNotification(100, Notification));
  std::vector<std::string> Lines = kSession;
  Lines.push_back(kSession[0]);
  EXPECT_THAT(Server.Lines(), ElementsAreArray(Lines));
}

TEST_F(SessionTest, WithoutRestoringAReconnectReplaysNothingButIsStillAnnounced) {
  StartSession();
  Client->FRestoreSession = false;
  Client->SetAutoReconnect(5, 10, 100);
  Server.Drop();
  TNotification Notification;
  ASSERT_TRUE(Client->WaitForNotification(5000, Notification));
  EXPECT_EQ(Notification, (TNotification{.Name = {}, .Line = {}, .Reconnected = true}));
  Client->Reconnect();
  EXPECT_FALSE(Client->WaitForNotification(100, Notification));
  EXPECT_THAT(Server.Lines(), ElementsAreArray(kSession));
}

TEST_F(SessionTest, WhenEveryAttemptFailsTheConnectErrorIsRaised) {
  auto Gone = std::make_unique<FakeQueryServer>();
  auto Bot = std::make_unique<TQuorvelTS3>(u"127.0.0.1", Gone->Port(), false);
  Bot->FKeepAliveInterval = 0;
  Bot->SetAutoReconnect(3, 10, 20);
  Gone.reset();
  TNotification Notification;
  EXPECT_THROW(Bot->WaitForNotification(5000, Notification), EConnectError);
}

// The command in flight raises; the next one finds the connection closed,
// reconnects, replays the session and then goes out.
TEST_F(SessionTest, ACommandInFlightWhenThePeerClosesRaisesAndIsNotSentAgain) {
  StartSession();
  Client->SetAutoReconnect(5, 10, 100);
  Server.Expect("version", "", Fault::Close);
  TVersionResponse Version;
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
  for (const std::string& Line : kSession) Server.Expect(Line, kOk);
  Server.Expect("whoami", kWhoAmIReply);
  TWhoAmIResponse Me;
  Client->WhoAmI(Me);
  EXPECT_EQ(Me.client_id, 5);
  std::vector<std::string> Lines = kSession;
  Lines.push_back("version");
  Lines.insert(Lines.end(), kSession.begin(), kSession.end());
  Lines.push_back("whoami");
  EXPECT_THAT(Server.Lines(), ElementsAreArray(Lines));
  TNotification Notification;
  ASSERT_TRUE(Client->WaitForNotification(0, Notification));
  EXPECT_EQ(Notification, (TNotification{.Name = {}, .Line = {}, .Reconnected = true}));
}

// ---- A replay that finishes ----

// A step of the replay refused for now: the step is sent again until it
// succeeds, and the reconnect is announced once, after the last step.
struct RefusedStepCase {
  const char* Name;
  std::size_t Step;   // which line of kSession is refused
  std::string Reply;  // the refusal
  int Times;          // how often in a row
  friend void PrintTo(const RefusedStepCase& C, std::ostream* Out) { *Out << C.Name; }
};

class RefusedStepTest : public SessionTest, public ::testing::WithParamInterface<RefusedStepCase> {};

TEST_P(RefusedStepTest, IsTriedAgainAndTheReconnectAnnouncedAfterTheLastStep) {
  const RefusedStepCase& Case = GetParam();
  StartSession();
  Client->SetAutoReconnect(5, 10, 100);
  std::vector<std::string> Lines = kSession;
  for (std::size_t I = 0; I < kSession.size(); ++I) {
    for (int Time = 0; I == Case.Step && Time < Case.Times; ++Time) {
      Server.Expect(kSession[I], Case.Reply);
      Lines.push_back(kSession[I]);
    }
    Server.Expect(kSession[I], kOk);
    Lines.push_back(kSession[I]);
  }
  TEventDispatcher Events(*Client);
  std::vector<TReconnectedEvent> Reconnected;
  std::size_t LinesWhenAnnounced = 0;
  Events.On<TReconnectedEvent>([&](const TReconnectedEvent& E) {
    Reconnected.push_back(E);
    LinesWhenAnnounced = Server.Lines().size();
    Events.Stop();
  });
  Server.Drop();
  Events.Run(std::chrono::seconds(10));
  EXPECT_THAT(Reconnected, ElementsAre(TReconnectedEvent{}));
  EXPECT_EQ(LinesWhenAnnounced, Lines.size());
  EXPECT_THAT(Server.Lines(), ElementsAreArray(Lines));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedStepTest,
    ::testing::Values(
        RefusedStepCase{"FloodingWaitsAsTheServerSays", 0,
                        "error id=524 msg=client\\sis\\sflooding extra_msg=please\\swait\\s1\\sseconds\n\r", 1},
        RefusedStepCase{"ServerNotRunningYet", 1, "error id=1033 msg=server\\sis\\snot\\srunning\n\r", 3},
        RefusedStepCase{"NicknameHeldByTheOldSessionsGhost", 2,
                        "error id=513 msg=nickname\\sis\\salready\\sin\\suse\n\r", 3}),
    [](const auto& Info) { return Info.param.Name; });

// The server takes the new connection and closes it at the first step of the
// replay: the failure says so, not that a reply took 5 seconds.
TEST_F(SessionTest, AReplayTheServerCutsOffSaysSo) {
  StartSession();
  Server.Expect(kSession[0], "", Fault::Close);
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Client->Reconnect(); },
              ThrowsMessage<TTimeoutError>(
                  AllOf(HasSubstr("Der Server hat die neue Verbindung getrennt, während die Sitzung wiederhergestellt "
                                  "wurde (bei „login“, nach "),
                        Not(HasSubstr("5 Sekunden")))));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
}

// The ghost keeps the nickname beyond a minute: the bot takes it with a number
// and says so.
TEST_F(SessionTest, ANicknameHeldForAMinuteIsTakenWithANumber) {
  StartSession();
  Client->SetAutoReconnect(5, 10, 1000);
  const std::string InUse = "error id=513 msg=nickname\\sis\\salready\\sin\\suse\n\r";
  for (std::size_t I = 0; I < 2; ++I) Server.Expect(kSession[I], kOk);
  Server.AnswerAlways(kSession[2], InUse);
  Server.Expect("clientupdate client_nickname=Bot\\s11", InUse);
  Server.Expect("clientupdate client_nickname=Bot\\s12", kOk);
  for (std::size_t I = 3; I < kSession.size(); ++I) Server.Expect(kSession[I], kOk);
  TEventDispatcher Events(*Client);
  std::vector<TReconnectedEvent> Reconnected;
  Events.On<TReconnectedEvent>([&](const TReconnectedEvent& E) {
    Reconnected.push_back(E);
    Events.Stop();
  });
  Server.Drop();
  const auto Start = std::chrono::steady_clock::now();
  Events.Run(std::chrono::seconds(90));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
  EXPECT_THAT(Reconnected, ElementsAre(TReconnectedEvent{.NicknameTaken = u"Bot 12"}));
  // The nickname asked for on the next connection is still the one set.
  for (std::size_t I = 0; I < kSession.size(); ++I) Server.Expect(kSession[I], kOk);
  Client->Reconnect();
}

// ---- A back-off that holds ----

// A server that takes each connection and drops it at once: the delay doubles
// from try to try instead of starting over whenever TCP connects, and Run's
// timeout bounds the schedule.
TEST_F(SessionTest, AServerDroppingEachConnectionAtOnceMeetsAGrowingDelay) {
  StartSession();
  Client->SetAutoReconnect(50, std::chrono::milliseconds(50), std::chrono::seconds(30));
  Server.DropNextConnections(1000);
  const int Before = Server.Connections();
  TEventDispatcher Events(*Client);
  int Announced = 0;
  Events.OnReconnected([&] { ++Announced; });
  Server.Drop();
  const auto Start = std::chrono::steady_clock::now();
  Events.Run(std::chrono::milliseconds(1700));
  const auto Took = std::chrono::steady_clock::now() - Start;
  // Tries after 50, 100, 200, 400 and 800 ms: five in 1.7 s (every 0.05 s would be 34).
  EXPECT_LE(Server.Connections() - Before, 5);
  EXPECT_GE(Server.Connections() - Before, 4);
  EXPECT_LT(Took, std::chrono::milliseconds(2500));
  EXPECT_EQ(Announced, 0);

  // The server takes connections again: the schedule goes on where it was.
  Server.DropNextConnections(0);
  for (const std::string& Line : kSession) Server.Expect(Line, kOk);
  Events.On<TReconnectedEvent>([&](const TReconnectedEvent&) {
    ++Announced;
    Events.Stop();
  });
  Events.Run(std::chrono::seconds(10));
  EXPECT_EQ(Announced, 1);
}

// ---- The keep-alive while waiting ----

struct KeepAliveCase {
  const char* Name;
  std::string Reply;  // what the server answers the keep-alive with
  friend void PrintTo(const KeepAliveCase& C, std::ostream* Out) { *Out << C.Name; }
};

class KeepAliveTest : public QueryTest, public ::testing::WithParamInterface<KeepAliveCase> {};

TEST_P(KeepAliveTest, GoesOutOnTheIntervalAndItsReplyNeverReachesACommand) {
  Server.AnswerAlways("whoami", GetParam().Reply);
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  const std::vector<std::u16string> Lines = Client->FLines;
  const std::string Buffer = Client->FBuffer;

  Client->FKeepAliveInterval = 100;
  TNotification Notification;
  EXPECT_FALSE(Client->WaitForNotification(550, Notification));
  EXPECT_EQ(Client->FLines, Lines);
  EXPECT_EQ(Client->FBuffer, Buffer);
  EXPECT_EQ(Client->PendingNotifications(), 0u);
  const std::vector<std::string> Sent = Server.Lines();
  ASSERT_GE(Sent.size(), 4u);
  for (std::size_t I = 1; I < Sent.size(); ++I) EXPECT_EQ(Sent[I], "whoami");

  Server.Expect("version", Reply({"version=9 build=9 platform=Next", "error id=0 msg=ok"}));
  Client->Version(Version);
  EXPECT_EQ(Version.platform, u"Next");
}

INSTANTIATE_TEST_SUITE_P(Replies, KeepAliveTest,
                         ::testing::Values(KeepAliveCase{"Success", kWhoAmIReply},
                                           KeepAliveCase{"Error", "error id=1794 msg=not\\slogged\\sin\n\r"}),
                         [](const auto& Info) { return Info.param.Name; });

TEST_F(QueryTest, KeepAliveItselfStillSendsAnEmptyLine) {
  Client->KeepAlive();
  ASSERT_TRUE(Server.WaitForLines(1));
  EXPECT_EQ(Server.Received(), "\n\r");
}

// ---- Lines sent without waiting ----

TEST_F(QueryTest, QuitThenACommandRaisesAtOnceAndReconnectWorks) {
  Client->SetAutoReconnect(5, 10, 100);
  Server.Expect("quit", kOk);
  Client->Quit();
  TVersionResponse Version;
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
  ASSERT_TRUE(Server.WaitForLines(1));
  EXPECT_THAT(Server.Lines(), ElementsAre("quit"));
  Client->Reconnect();
  Server.Expect("version", kVersionReply);
  Client->Version(Version);
  EXPECT_EQ(Version.platform, u"Linux");
}

TEST_F(QueryTest, TheReplyToALineSentWithoutWaitingIsNeverTakenByTheNextCommand) {
  Server.Expect("clientupdate client_nickname=x", "error id=513 msg=nickname\\sis\\salready\\sin\\suse\n\r");
  Client->SendCommand(u"clientupdate client_nickname=x", false, true);
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version.platform, u"Linux");
  EXPECT_THAT(Client->FLines, ElementsAre(U16(kVersionData), u"error id=0 msg=ok"));
}

}  // namespace
}  // namespace quorvel::testing
