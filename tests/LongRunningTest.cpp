// What a bot that runs for days relies on, over a real socket: notifications
// taken out of the reply stream and waited for, the connection closed after a
// timeout and opened again, flood pacing.
#include <gmock/gmock.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using Clock = std::chrono::steady_clock;

// Data line of a "version" reply; kVersionReply adds the success line, and kVersion is the record
// both parse to.
const std::string kVersionData = "version=3.13.7 build=1655727713 platform=Linux";
const std::string kVersionReply = Reply({kVersionData, "error id=0 msg=ok"});
const TVersionResponse kVersion{u"3.13.7", 1655727713, u"Linux"};

// An enter notification whose nickname holds an escaped space; the test below reads it back
// decoded.
const std::string kEnter =
    "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_unique_identifier=C+\\/0uY0e8uQ4l6QQ7U5+l5nsXA4= "
    "client_nickname=Noah\\sK. client_type=0";
const std::string kLeft = "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=9";
// A notification pairs its first word, the event name, with the whole line unchanged, escapes
// included.
const TNotification kEnterNotification{u"notifycliententerview", U16(kEnter)};
const TNotification kLeftNotification{u"notifyclientleftview", U16(kLeft)};

// ---- Notifications wherever they arrive ----

struct NotificationCase {
  const char* Name;
  std::string Reply;  // what the server answers "version" with
  // How the server delivers Reply, either all at once or one byte at a time.
  Fault How;
  std::string Idle;  // what it sends unasked afterwards
  friend void PrintTo(const NotificationCase& C, std::ostream* Out) { *Out << C.Name; }
};

class NotificationPositionTest : public QueryTest, public ::testing::WithParamInterface<NotificationCase> {};

// The reply reads as if no notification had been sent, and the two come out of
// WaitForNotification in the order they arrived.
TEST_P(NotificationPositionTest, LeaveTheReplyAsItIsAndComeOutInOrder) {
  // The notification lines sit somewhere in the "version" reply; where they sit depends on the
  // case.
  Server.Expect("version", GetParam().Reply, GetParam().How);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
  // Only the two reply lines remain in FLines; the notification lines have been taken out.
  EXPECT_THAT(Client->FLines, ElementsAre(U16(kVersionData), u"error id=0 msg=ok"));
  // The buffer holds exactly the reply text, so the notifications were cut from the raw bytes too,
  // not just from the parsed lines.
  EXPECT_EQ(Client->FBuffer, kVersionReply);
  // Only the AloneWhileIdle case sends its notifications after the reply, while the client is
  // idle.
  if (!GetParam().Idle.empty()) Server.Push(GetParam().Idle);

  TNotification First, Second, None;
  ASSERT_TRUE(Client->WaitForNotification(5000, First));
  ASSERT_TRUE(Client->WaitForNotification(5000, Second));
  EXPECT_EQ(First, kEnterNotification);
  EXPECT_EQ(Second, kLeftNotification);
  EXPECT_EQ(Client->ReadString(u"client_nickname", First.Line), u"Noah K.");
  // Once both are taken, a short wait returns false and None stays empty.
  EXPECT_FALSE(Client->WaitForNotification(50, None));
  EXPECT_EQ(None, TNotification{});

  // Nothing of them is left for the next reply either.
  Server.Expect("version", kVersionReply);
  Client->Version(Version);
  EXPECT_THAT(Client->FLines, ElementsAre(U16(kVersionData), u"error id=0 msg=ok"));
}

// The positions cover before the reply, between the data and error lines, after it and around it,
// as well as alone while idle. SplitByteByByte sends the bytes one at a time, so a line arrives
// across many reads and the client must not treat part of one as a line.
INSTANTIATE_TEST_SUITE_P(
    Positions, NotificationPositionTest,
    ::testing::Values(
        NotificationCase{"Before", Reply({kEnter, kLeft, kVersionData, "error id=0 msg=ok"}), Fault::None, ""},
        NotificationCase{"BetweenDataAndErrorLine", Reply({kVersionData, kEnter, kLeft, "error id=0 msg=ok"}),
                         Fault::None, ""},
        NotificationCase{"After", Reply({kVersionData, "error id=0 msg=ok", kEnter, kLeft}), Fault::None, ""},
        NotificationCase{"AroundTheReply", Reply({kEnter, kVersionData, "error id=0 msg=ok", kLeft}), Fault::None, ""},
        NotificationCase{"AloneWhileIdle", kVersionReply, Fault::None, Reply({kEnter, kLeft})},
        NotificationCase{"SplitByteByByte", Reply({kEnter, kVersionData, kLeft, "error id=0 msg=ok"}),
                         Fault::ByteByByte, ""}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(QueryTest, NotificationsBeforeAnErrorReplyLeaveTheErrorAsItIs) {
  // A notification comes before the error line of the "logout" reply.
  Server.Expect("logout", Reply({kEnter, "error id=1796 msg=currently\\snot\\spossible"}));
  try {
    Client->Logout();
    ADD_FAILURE() << "an error reply was taken for success";
  } catch (const TTS3Error& Error) {
    // The error id comes from the error line, not from the notification in front of it.
    EXPECT_EQ(Error.Error.id, 1796);
  }
  // The notification is still queued even though the command raised.
  EXPECT_EQ(Client->PendingNotifications(), 1u);
}

TEST_F(QueryTest, WaitForNotificationTimesOutWhenNoneComes) {
  const auto Start = Clock::now();
  TNotification Notification{u"stale", u"stale"};
  // With nothing arriving, the wait returns false only after the full 150 ms have passed.
  EXPECT_FALSE(Client->WaitForNotification(150, Notification));
  EXPECT_GE(Clock::now() - Start, std::chrono::milliseconds(150));
  // A wait that times out leaves the caller's record as it was.
  EXPECT_EQ(Notification, (TNotification{u"stale", u"stale"}));
}

// Queued notifications come out without a read, even when the peer has gone;
// then the closed connection raises.
TEST_F(QueryTest, QueuedNotificationsComeFirstThenAClosedConnectionRaises) {
  Server.Expect("version", Reply({kEnter, kLeft, kVersionData, "error id=0 msg=ok"}));
  TVersionResponse Version;
  Client->Version(Version);
  // The two notifications from the reply are queued before the peer is dropped.
  EXPECT_EQ(Client->PendingNotifications(), 2u);
  Server.Drop();
  TNotification Notification;
  // A timeout of 0 still returns a queued notification, without touching the closed socket.
  EXPECT_TRUE(Client->WaitForNotification(0, Notification));
  EXPECT_EQ(Notification, kEnterNotification);
  EXPECT_EQ(Client->PendingNotifications(), 1u);
  EXPECT_TRUE(Client->WaitForNotification(0, Notification));
  EXPECT_EQ(Notification, kLeftNotification);
  // Once the queue is empty, waiting reads the closed socket and raises TTimeoutError.
  EXPECT_THROW(Client->WaitForNotification(0, Notification), TTimeoutError);
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
}

TEST_F(QueryTest, WaitingSendsKeepAlivesOnTheInterval) {
  // "whoami" serves as the keep-alive line; the content of the answer does not matter as long as
  // it ends in a success line.
  Server.AnswerAlways("whoami", kVersionReply);
  Client->FKeepAliveInterval = 100;
  TNotification Notification;
  // A 550 ms wait with a 100 ms interval should send several keep-alives; the test asks for at
  // least 3.
  EXPECT_FALSE(Client->WaitForNotification(550, Notification));
  // The wait has sent them; the server may still be reading the last ones.
  EXPECT_TRUE(Server.WaitForLines(3));
  const std::vector<std::string> Lines = Server.Lines();
  EXPECT_GE(Lines.size(), 3u);
  // Every line the wait sent is a keep-alive, with no other command among them.
  for (const std::string& Line : Lines) EXPECT_EQ(Line, "whoami");
}

TEST_F(QueryTest, WaitingSendsNoKeepAliveWhenTurnedOff) {
  // An interval of 0 turns keep-alives off.
  Client->FKeepAliveInterval = 0;
  TNotification Notification;
  EXPECT_FALSE(Client->WaitForNotification(250, Notification));
  // The server received no bytes at all during the wait.
  EXPECT_EQ(Server.Received(), "");
}

TEST_F(QueryTest, AFullQueueDropsTheOldestAndCountsIt) {
  // The queue holds at most 2 notifications, and the reply carries 3 of them.
  Client->FNotificationLimit = 2;
  Server.Expect("version", Reply({kEnter, kLeft, kEnter, kVersionData, "error id=0 msg=ok"}));
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Client->PendingNotifications(), 2u);
  // The first enter notification was pushed out when the third arrived, and the counter records
  // that one drop.
  EXPECT_EQ(Client->FDroppedNotifications, 1u);
  TNotification Notification;
  ASSERT_TRUE(Client->WaitForNotification(0, Notification));
  // The oldest notification left in the queue is the leave notification, not the dropped enter.
  EXPECT_EQ(Notification, kLeftNotification);
}

// ---- Registering ----

INSTANTIATE_TEST_SUITE_P(
    NotifyCommands, LineTest,
    ::testing::Values(LineCase{"ServerNotifyRegisterServer",
                               [](TQuorvelTS3& C) { C.ServerNotifyRegister(u"server", 7); },
                               "servernotifyregister event=server"},
                      LineCase{"ServerNotifyRegisterChannel",
                               [](TQuorvelTS3& C) { C.ServerNotifyRegister(u"channel", 5); },
                               "servernotifyregister event=channel id=5"},
                      LineCase{"ServerNotifyRegisterEscapesTheEvent",
                               [](TQuorvelTS3& C) { C.ServerNotifyRegister(u"server id=1", 0); },
                               "servernotifyregister event=server\\sid=1"},
                      LineCase{"ServerNotifyRegisterRefused",
                               [](TQuorvelTS3& C) { EXPECT_THROW(C.ServerNotifyRegister(u"server", 0), TTS3Error); },
                               "servernotifyregister event=server", "error id=1538 msg=invalid\\sparameter\n\r"},
                      LineCase{"RegisterTextPrivate", [](TQuorvelTS3& C) { Register(C, TNotifyCategory::TextPrivate); },
                               "servernotifyregister event=textprivate"},
                      LineCase{"RegisterChannel", [](TQuorvelTS3& C) { Register(C, TNotifyCategory::Channel, 5); },
                               "servernotifyregister event=channel id=5"},
                      LineCase{"RegisterBans", [](TQuorvelTS3& C) { Register(C, TNotifyCategory::Bans); },
                               "servernotifyregister event=bans"},
                      LineCase{"ServerNotifyUnregister", [](TQuorvelTS3& C) { C.ServerNotifyUnregister(); },
                               "servernotifyunregister"},
                      LineCase{"ClientNotifyRegister", [](TQuorvelTS3& C) { C.ClientNotifyRegister(0, u"any"); },
                               "clientnotifyregister schandlerid=0 event=any"},
                      LineCase{"ClientNotifyUnregister", [](TQuorvelTS3& C) { C.ClientNotifyUnregister(); },
                               "clientnotifyunregister"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- After a timeout ----

class TimeoutTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // Every test in this fixture gives up reading after 200 ms.
    Client->SetTimeout(200);
  }
};

TEST_F(TimeoutTest, ALateReplyIsNeverReadByTheNextCommand) {
  // The server sends part of the reply and then stalls, so the call times out partway through
  // reading it.
  Server.Expect("version", Reply({"version=0.0.1 build=1 platform=Late", "error id=0 msg=ok"}), Fault::StallMidReply);
  TVersionResponse Version;
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
  Server.Push(Reply({"error id=0 msg=ok"}));
  // After a timeout the client sends nothing more: the pushed rest of the old reply is never read
  // as this call's answer, and the call raises at once.
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
  EXPECT_NO_THROW(Client->KeepAlive());
  EXPECT_NO_THROW(Client->Quit());
  // Only the first "version" line reached the server; the keep-alive, the Quit and the second
  // Version sent nothing.
  EXPECT_EQ(Server.Received(), "version\n\r");
  // The late data never reached the record.
  EXPECT_EQ(Version, TVersionResponse{});

  // Reconnect opens a new connection to the same server, after which commands work again.
  Client->Reconnect();
  Server.Expect("version", kVersionReply);
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

TEST_F(TimeoutTest, ReconnectAfterThePeerClosedClearsTheOldState) {
  Server.Expect("version", Reply({kEnter, kVersionData, "error id=0 msg=ok"}));
  TVersionResponse Version;
  Client->Version(Version);
  Server.Drop();
  EXPECT_THROW(Client->Version(Version), TTimeoutError);

  Client->Reconnect();
  // Reconnect discards the lines, buffer bytes and queued notification left from the old
  // connection.
  EXPECT_TRUE(Client->FLines.empty());
  EXPECT_TRUE(Client->FBuffer.empty());
  EXPECT_EQ(Client->PendingNotifications(), 0u);
  // The timeout set before the reconnect applies to the new connection as well.
  EXPECT_EQ(Client->FClient->ReadTimeout(), 200);
  Server.Expect("whoami", Reply({"client_id=7 client_nickname=bot", "error id=0 msg=ok"}));
  TWhoAmIResponse Me;
  Client->WhoAmI(Me);
  EXPECT_EQ(Me.client_id, 7);
}

TEST(ReconnectTest, RaisesTheConnectErrorWhenNobodyListens) {
  std::unique_ptr<TQuorvelTS3> Client;
  {
    // The server is destroyed at the end of this block, so nothing is listening on its port by the
    // time Reconnect runs.
    FakeQueryServer Gone;
    Client = std::make_unique<TQuorvelTS3>(u"127.0.0.1", Gone.Port(), false);
  }
  EXPECT_THROW(Client->Reconnect(), EConnectError);
}

// ---- Flood pacing ----

// The server's receive time of every line.
class PacingTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // The arrival times are read and written only under Mutex, since OnLine may run while the test
    // is reading them.
    Server.OnLine = [this](const std::string&) {
      std::lock_guard Lock(Mutex);
      Arrivals.push_back(Clock::now());
    };
  }
  // Returns a copy taken under the lock.
  std::vector<Clock::time_point> ArrivalTimes() {
    std::lock_guard Lock(Mutex);
    return Arrivals;
  }
  std::mutex Mutex;
  std::vector<Clock::time_point> Arrivals;
};

// Line i and line i+N arrive at least a window apart, less a tenth for the time
// the server takes to note a line's arrival, which a loaded machine stretches.
void ExpectAtMost(std::size_t N, std::chrono::milliseconds Window, const std::vector<Clock::time_point>& Times) {
  // With N=4 and 12 lines, this compares 0 with 4 up to 7 with 11. For a 500 ms window each pair
  // must be at least 450 ms apart.
  for (std::size_t I = 0; I + N < Times.size(); ++I)
    EXPECT_GE(Times[I + N] - Times[I], Window - Window / 10) << "lines " << I << " and " << I + N;
}

TEST_F(PacingTest, ABurstKeepsTheLimitOfNLinesPerWindow) {
  constexpr std::size_t N = 4;
  constexpr std::chrono::milliseconds Window(500);
  // The client may send at most N lines in any 500 ms.
  Client->SetFloodLimit(N, Window.count());
  // Sends 12 commands back to back, so pacing has to hold some of them back.
  for (std::size_t I = 0; I < 3 * N; ++I) {
    Server.Expect("version", kVersionReply);
    TVersionResponse Version;
    Client->Version(Version);
  }
  const auto Times = ArrivalTimes();
  ASSERT_EQ(Times.size(), 3 * N);
  ExpectAtMost(N, Window, Times);
}

TEST_F(PacingTest, AFloodRefusalIsWaitedOutAndTheLineSentOnceMore) {
  Client->SetFloodLimit(10, 3000);
  // The refusal's extra_msg asks the client to wait 1 second; the second expectation answers the
  // line sent again afterwards.
  Server.Expect("version", "error id=524 msg=client\\sis\\sflooding extra_msg=please\\swait\\s1\\sseconds\n\r");
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
  const auto Times = ArrivalTimes();
  ASSERT_EQ(Times.size(), 2u);
  // The line was sent again only after the requested second had passed.
  EXPECT_GE(Times[1] - Times[0], std::chrono::milliseconds(1000));
}

TEST_F(PacingTest, ASecondFloodRefusalRaises) {
  Client->SetFloodLimit(10, 3000);
  const std::string Flooding = "error id=524 msg=client\\sis\\sflooding\n\r";
  Server.Expect("version", Flooding);
  // The line sent again is refused as well, and this time the error reaches the caller with id
  // 524.
  Server.Expect("version", Flooding);
  TVersionResponse Version;
  try {
    Client->Version(Version);
    ADD_FAILURE() << "a flood refusal was taken for success";
  } catch (const TTS3Error& Error) {
    EXPECT_EQ(Error.Error.id, 524);
  }
}

TEST_F(PacingTest, WithoutPacingAFloodRefusalRaisesAtOnce) {
  // With no flood limit set, a refusal is not retried, so no second "version" is expected.
  Server.Expect("version", "error id=524 msg=client\\sis\\sflooding\n\r");
  TVersionResponse Version;
  EXPECT_THROW(Client->Version(Version), TTS3Error);
}

TEST_F(PacingTest, TheServersLimitIsReadFromTheInstanceSettings) {
  // The instance reports 3 commands per 1 second, which the client paces by as 3 lines per 1000
  // ms.
  Server.Expect("instanceinfo", Reply({"serverinstance_serverquery_flood_commands=3 "
                                       "serverinstance_serverquery_flood_time=1",
                                       "error id=0 msg=ok"}));
  Client->UseServerFloodLimit();
  for (int I = 0; I < 5; ++I) {
    Server.Expect("version", kVersionReply);
    TVersionResponse Version;
    Client->Version(Version);
  }
  // The "instanceinfo" line went out before the limit was known.
  const auto Times = ArrivalTimes();
  ASSERT_EQ(Times.size(), 6u);
  // Skips the first arrival, the "instanceinfo" line, and checks the five "version" lines against
  // 3 per 1000 ms.
  ExpectAtMost(3, std::chrono::milliseconds(1000), {Times.begin() + 1, Times.end()});
}

TEST_F(PacingTest, WithoutPermissionToReadTheLimitPacingStaysAsItWas) {
  Client->SetFloodLimit(2, 500);
  // The instance settings are refused with error 2568.
  Server.Expect("instanceinfo", "error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4\n\r");
  Client->FResolvePermNames = false;
  // The refusal is absorbed, and the limit of 2 lines per 500 ms set before the call still paces
  // the lines below.
  EXPECT_NO_THROW(Client->UseServerFloodLimit());
  for (int I = 0; I < 3; ++I) {
    Server.Expect("version", kVersionReply);
    TVersionResponse Version;
    Client->Version(Version);
  }
  ExpectAtMost(2, std::chrono::milliseconds(500), ArrivalTimes());
}

}  // namespace
}  // namespace quorvel::testing
