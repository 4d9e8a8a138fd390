// A bot's session over a real socket: replayed after a reconnect, connecting
// again by itself, the keep-alive command while waiting, Quit, and replies to
// lines sent without waiting.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "query/EventDispatcher.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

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
