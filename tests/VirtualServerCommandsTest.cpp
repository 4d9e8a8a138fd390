// Virtual servers: listing, creating, starting, stopping, editing, temporary
// passwords, connection info and snapshots, over a real socket.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Adds nothing to QueryTest; it exists only to group these cases under their own name.
class VirtualServerCommandsTest : public QueryTest {};

// Error 1024 is the failing reply used throughout this file.
const std::string kInvalidServer = "error id=1024 msg=invalid\\sserverID";

// ---- serverlist ----

const std::string kServerList =
    "virtualserver_id=1 virtualserver_port=9987 virtualserver_status=online virtualserver_clientsonline=2 "
    "virtualserver_queryclientsonline=1 virtualserver_maxclients=32 virtualserver_uptime=3600 "
    "virtualserver_name=TeamSpeak\\s]I[\\sServer virtualserver_autostart=1 virtualserver_machine_id "
    "virtualserver_unique_identifier=kVx8JmVlB1h+2O\\/7zq0qY3e6Xvc="
    "|virtualserver_id=2 virtualserver_port=9988 virtualserver_status=offline virtualserver_clientsonline=0 "
    "virtualserver_queryclientsonline=0 virtualserver_maxclients=10 virtualserver_uptime=0 "
    "virtualserver_name=Second virtualserver_autostart=2 virtualserver_machine_id=box2 "
    "virtualserver_unique_identifier=Zm9vYmFy";

// Every array holds one stale element: the arrays a call does not ask for keep it.
TServerListResponse StaleServerList() {
  // Eleven arrays in field order: id, port, status, clientsonline, queryclientsonline, maxclients,
  // uptime, name, autostart, machine_id, unique_identifier.
  return {{-9}, {-9}, {u"stale"}, {-9}, {-9}, {-9}, {-9}, {u"stale"}, {true}, {u"stale"}, {u"stale"}};
}

struct ServerListCase {
  const char* Name;
  bool UID, All, Short, OnlyOffline;
  std::string Line;
  // clientsonline through machine_id in StaleServerList's order.
  bool LongFilled;  // fields 4 to 10
  bool UidFilled;   // virtualserver_unique_identifier
  friend void PrintTo(const ServerListCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ServerListTest : public VirtualServerCommandsTest, public ::testing::WithParamInterface<ServerListCase> {};

TEST_P(ServerListTest, SwitchesChooseTheLineAndTheArraysFilled) {
  const ServerListCase& Case = GetParam();
  Server.Expect(Case.Line, Reply({kServerList, "error id=0 msg=ok"}));
  TServerListResponse Response = StaleServerList();
  Client->ServerList(Case.UID, Case.All, Case.Short, Case.OnlyOffline, Response);

  // Starting from the stale record means any array the call should not touch must still hold its
  // stale element to compare equal.
  TServerListResponse Expected = StaleServerList();
  // Id, port and status are filled in every case.
  Expected.virtualserver_id = {1, 2};
  Expected.virtualserver_port = {9987, 9988};
  Expected.virtualserver_status = {u"online", u"offline"};
  if (Case.LongFilled) {
    Expected.virtualserver_clientsonline = {2, 0};
    Expected.virtualserver_queryclientsonline = {1, 0};
    Expected.virtualserver_maxclients = {32, 10};
    Expected.virtualserver_uptime = {3600, 0};
    Expected.virtualserver_name = {u"TeamSpeak ]I[ Server", u"Second"};
    // The second server has autostart=2, and only 1 counts as true.
    Expected.virtualserver_autostart = {true, false};  // true only for 1
    // The first server sends virtualserver_machine_id with no '=', which reads as empty text.
    Expected.virtualserver_machine_id = {u"", u"box2"};
  }
  // The reply's \/ is unescaped to /.
  if (Case.UidFilled) Expected.virtualserver_unique_identifier = {u"kVx8JmVlB1h+2O/7zq0qY3e6Xvc=", u"Zm9vYmFy"};
  EXPECT_EQ(Response, Expected);
}

// The table shows that -short leaves both the long fields and the unique identifier stale, even
// together with -uid; -all and -onlyoffline only change the line sent.
INSTANTIATE_TEST_SUITE_P(
    Switches, ServerListTest,
    ::testing::Values(
        ServerListCase{"None", false, false, false, false, "serverlist", true, false},
        ServerListCase{"Uid", true, false, false, false, "serverlist -uid", true, true},
        ServerListCase{"UidShort", true, false, true, false, "serverlist -uid -short", false, false},
        ServerListCase{"Short", false, false, true, false, "serverlist -short", false, false},
        ServerListCase{"AllOnlyOffline", false, true, false, true, "serverlist -all -onlyoffline", true, false},
        ServerListCase{"Everything", true, true, true, true, "serverlist -uid -all -short -onlyoffline", false, false}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(VirtualServerCommandsTest, ServerListOfAnAllowedEmptyResultIsEmpty) {
  // With this flag set, error 1281 counts as an empty result instead of an error.
  Client->FIgnoreEmptyResult = true;
  Server.Expect("serverlist -uid", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"}));
  TServerListResponse Response = StaleServerList();
  Client->ServerList(true, false, false, false, Response);
  // Unlike an error, an allowed empty result clears the arrays rather than leaving the stale
  // elements.
  EXPECT_TRUE(Response.virtualserver_id.empty());
  EXPECT_TRUE(Response.virtualserver_name.empty());
  EXPECT_TRUE(Response.virtualserver_unique_identifier.empty());
}

// ---- serveridgetbyport ----

TEST_F(VirtualServerCommandsTest, ServerIDGetByPortKeepsTheIdsAsText) {
  // "07" keeps its leading zero because the ids are stored as text.
  Server.Expect("serveridgetbyport virtualserver_port=9987", Reply({"server_id=1|server_id=07", "error id=0 msg=ok"}));
  TServerIDGetByPortResponse Response;
  Client->ServerIDGetByPort(9987, Response);
  EXPECT_THAT(Response.server_id, ElementsAre(u"1", u"07"));

  // The negative port is sent as given, not refused before sending.
  Server.Expect("serveridgetbyport virtualserver_port=-1", Reply({kInvalidServer}));
  EXPECT_THROW(Client->ServerIDGetByPort(-1, Response), TTS3Error);
}

// ---- Commands answered by an error line only ----

class VirtualServerLineTest : public LineTest {};

TEST_P(VirtualServerLineTest, SendsTheLineAndAcceptsASuccessReply) {
  Exchange();
  // Exactly one line, ended by \n\r, must be sent.
  EXPECT_EQ(Server.Received(), GetParam().Line + "\n\r");
}

TEST_P(VirtualServerLineTest, ErrorReplyRaisesTTS3Error) {
  Server.Expect(GetParam().Line, Reply({kInvalidServer}));
  // The error id from the reply appears in the exception's message.
  EXPECT_THAT([&] { GetParam().Call(*Client); }, ThrowsMessage<TTS3Error>(HasSubstr("Fehlercode: 1024")));
}

// The cases show the escaping: a blank becomes \s, | becomes \p, / becomes \/; negative ids go out
// unchanged; an empty desc is still sent as "desc=", but an empty tcpw drops the key entirely.
INSTANTIATE_TEST_SUITE_P(
    Commands, VirtualServerLineTest,
    ::testing::Values(
        LineCase{"ServerDelete", [](TQuorvelTS3& C) { C.ServerDelete(1); }, "serverdelete sid=1"},
        LineCase{"ServerStart", [](TQuorvelTS3& C) { C.ServerStart(2); }, "serverstart sid=2"},
        LineCase{"ServerStop", [](TQuorvelTS3& C) { C.ServerStop(-3); }, "serverstop sid=-3"},
        LineCase{"ServerProcessStop", [](TQuorvelTS3& C) { C.ServerProcessStop(); }, "serverprocessstop"},
        LineCase{"ServerTempPasswordAdd",
                 [](TQuorvelTS3& C) { C.ServerTempPasswordAdd(u"secret pw", u"for guests", 3600, 5, u"chan|pw"); },
                 "servertemppasswordadd pw=secret\\spw desc=for\\sguests duration=3600 tcid=5 tcpw=chan\\ppw"},
        LineCase{"ServerTempPasswordAddWithoutTcpw",
                 [](TQuorvelTS3& C) { C.ServerTempPasswordAdd(u"pw", u"", 0, 0, u""); },
                 "servertemppasswordadd pw=pw desc= duration=0 tcid=0"},
        LineCase{"ServerTempPasswordDel", [](TQuorvelTS3& C) { C.ServerTempPasswordDel(u"secret pw"); },
                 "servertemppassworddel pw=secret\\spw"},
        LineCase{"ServerEdit", [](TQuorvelTS3& C) { C.ServerEdit(u"virtualserver_name", u"My Server"); },
                 "serveredit virtualserver_name=My\\sServer"},
        LineCase{"ServerEditProperties",
                 [](TQuorvelTS3& C) {
                   // Keys and values are paired by position.
                   C.ServerEditProperties({u"virtualserver_maxclients", u"virtualserver_welcomemessage"},
                                          {u"64", u"Hi/there"});
                 },
                 "serveredit virtualserver_maxclients=64 virtualserver_welcomemessage=Hi\\/there"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- servercreate ----

struct ServerCreateCase {
  const char* Name;
  // Keys and values are paired by position; surplus values are dropped.
  std::vector<std::u16string> Keys, Values;
  std::string Line;
  // The data row the fake server sends before the ok line.
  std::string Data;
  TServerCreateResponse Expected;
  friend void PrintTo(const ServerCreateCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ServerCreateTest : public VirtualServerCommandsTest, public ::testing::WithParamInterface<ServerCreateCase> {};

// Response is default-constructed here, so the MissingKeys case shows what a field absent from the
// reply becomes.
TEST_P(ServerCreateTest, SendsThePairsAndReadsTheNewServer) {
  const ServerCreateCase& Case = GetParam();
  Server.Expect(Case.Line, Reply({Case.Data, "error id=0 msg=ok"}));
  TServerCreateResponse Response;
  Client->ServerCreate(Case.Keys, Case.Values, Response);
  EXPECT_EQ(Response, Case.Expected);
}

// In LowThirtyTwoBits, 4294967298 is 2^32 + 2, so the id becomes 2, and 4294967295 is all ones, so
// the port reads -1; in MissingKeys, both absent fields read -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerCreateTest,
    ::testing::Values(
        ServerCreateCase{"Pairs",
                         {u"virtualserver_name", u"virtualserver_port", u"virtualserver_maxclients"},
                         {u"My Server", u"9988", u"32"},
                         "servercreate virtualserver_name=My\\sServer virtualserver_port=9988 "
                         "virtualserver_maxclients=32",
                         "sid=2 token=eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW virtualserver_port=9988",
                         {2, 9988, u"eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW"}},
        ServerCreateCase{
            "NoKeys", {}, {}, "servercreate", "sid=3 virtualserver_port=9989 token=a\\/b", {3, 9989, u"a/b"}},
        ServerCreateCase{"SurplusValuesIgnored",
                         {u"virtualserver_name"},
                         {u"x", u"ignored"},
                         "servercreate virtualserver_name=x",
                         "sid=4 virtualserver_port=9990 token=t",
                         {4, 9990, u"t"}},
        // The id and the port keep the low 32 bits of what the reply says.
        ServerCreateCase{"LowThirtyTwoBits",
                         {},
                         {},
                         "servercreate",
                         "sid=4294967298 virtualserver_port=4294967295 token=t",
                         {2, -1, u"t"}},
        ServerCreateCase{"MissingKeys", {}, {}, "servercreate", "token=t", {-1, -1, u"t"}}),
    [](const auto& Info) { return Info.param.Name; });

// Each refusal throws before anything is sent and leaves Response as it was; only the final valid
// call reaches the server.
TEST_F(VirtualServerCommandsTest, ServerCreateRefusesBadArgumentsBeforeSending) {
  TServerCreateResponse Response{7, 8, u"old"};
  EXPECT_THAT(
      [&] {
        // Two keys but one value is refused, whereas surplus values are accepted.
        Client->ServerCreate({u"virtualserver_name", u"virtualserver_port"}, {u"x"}, Response);
      },
      ThrowsMessage<EInvalidCommand>(HasSubstr("2 Schlüssel, aber nur 1 Werte")));
  // A key containing a blank, |, =, \n or \r would break the key=value line, so each one is
  // refused.
  for (const char16_t* Key : {u"a b", u"a|b", u"a=b", u"a\nb", u"a\rb"})
    EXPECT_THROW(Client->ServerCreate({Key}, {u"1"}, Response), EInvalidCommand) << U8(Key);
  EXPECT_EQ(Response, (TServerCreateResponse{7, 8, u"old"}));
  Server.Expect("servercreate", Reply({"sid=1 virtualserver_port=9987 token=t", "error id=0 msg=ok"}));
  Client->ServerCreate({}, {}, Response);
  // Received holds only the last, valid command, proving the refused calls sent nothing.
  EXPECT_EQ(Server.Received(), "servercreate\n\r");
}

// ---- serverrequestconnectioninfo and servertemppasswordlist ----

TEST_F(VirtualServerCommandsTest, ServerRequestConnectionInfoReadsEveryField) {
  // The byte and packet counters are integers; packet loss and ping are read as floating point, so
  // "23.5000" becomes 23.5.
  Server.Expect("serverrequestconnectioninfo",
                Reply({"connection_filetransfer_bandwidth_sent=1 connection_filetransfer_bandwidth_received=2 "
                       "connection_filetransfer_bytes_sent_total=3 connection_filetransfer_bytes_received_total=4 "
                       "connection_packets_sent_total=5 connection_bytes_sent_total=6 "
                       "connection_packets_received_total=7 connection_bytes_received_total=8 "
                       "connection_bandwidth_sent_last_second_total=9 connection_bandwidth_sent_last_minute_total=10 "
                       "connection_bandwidth_received_last_second_total=11 "
                       "connection_bandwidth_received_last_minute_total=12 connection_connected_time=86400 "
                       "connection_packetloss_total=0.0125 connection_ping=23.5000",
                       "error id=0 msg=ok"}));
  TServerRequestConnectionInfoResponse Response;
  Client->ServerRequestConnectionInfo(Response);
  // Values follow the reply's field order.
  const TServerRequestConnectionInfoResponse Expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 86400, 0.0125, 23.5};
  EXPECT_EQ(Response, Expected);
}

TEST_F(VirtualServerCommandsTest, ServerTempPasswordListReadsEachEntry) {
  // The second entry has desc with no value and a uid escaped with \/.
  Server.Expect("servertemppasswordlist",
                Reply({"nickname=serveradmin uid=serveradmin desc=for\\sguests pw_clear=secret start=1700000000 "
                       "end=1700003600 tcid=5|nickname=Anna uid=q0I4cGgo9pG\\/LfGKxlG2Ib0lh0A= desc pw_clear=x "
                       "start=1700000100 end=1700000200 tcid=0",
                       "error id=0 msg=ok"}));
  TServerTempPasswordListResponse Response;
  Client->ServerTempPasswordList(Response);
  // Fields in order: nickname, uid, desc, pw_clear, start, end, tcid, one element per entry.
  const TServerTempPasswordListResponse Expected{{u"serveradmin", u"Anna"},
                                                 {u"serveradmin", u"q0I4cGgo9pG/LfGKxlG2Ib0lh0A="},
                                                 {u"for guests", u""},
                                                 {u"secret", u"x"},
                                                 {1700000000, 1700000100},
                                                 {1700003600, 1700000200},
                                                 {5, 0}};
  EXPECT_EQ(Response, Expected);
}

// ---- Error replies leave the record as it was ----

class VirtualServerRecordErrorTest : public LineTest {};

// Untouched wraps each call with a prefilled record; Exchange sends the scripted error reply and
// expects the record to stay unchanged.
TEST_P(VirtualServerRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, VirtualServerRecordErrorTest,
    ::testing::Values(
        LineCase{"ServerList",
                 Untouched(StaleServerList(),
                           [](TQuorvelTS3& C, TServerListResponse& R) { C.ServerList(true, false, false, false, R); }),
                 "serverlist -uid", Reply({kInvalidServer})},
        LineCase{"ServerIDGetByPort",
                 Untouched(TServerIDGetByPortResponse{{u"9"}},
                           [](TQuorvelTS3& C, TServerIDGetByPortResponse& R) { C.ServerIDGetByPort(1, R); }),
                 "serveridgetbyport virtualserver_port=1", Reply({kInvalidServer})},
        LineCase{"ServerCreate",
                 Untouched(TServerCreateResponse{7, 8, u"old"},
                           [](TQuorvelTS3& C, TServerCreateResponse& R) {
                             // The error arrives only after the command line was accepted and
                             // sent.
                             C.ServerCreate({u"virtualserver_name"}, {u"x"}, R);
                           }),
                 "servercreate virtualserver_name=x", Reply({kInvalidServer})},
        LineCase{"ServerRequestConnectionInfo",
                 Untouched(TServerRequestConnectionInfoResponse{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1.5, 2.5},
                           &TQuorvelTS3::ServerRequestConnectionInfo),
                 "serverrequestconnectioninfo", Reply({kInvalidServer})},
        LineCase{"ServerTempPasswordList",
                 Untouched(TServerTempPasswordListResponse{{u"n"}, {u"u"}, {u"d"}, {u"p"}, {1}, {2}, {3}},
                           &TQuorvelTS3::ServerTempPasswordList),
                 "servertemppasswordlist", Reply({kInvalidServer})}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Snapshots and the read timeout ----

// Records every timeout set, through the virtual slot.
class TTimeoutRecorder : public TProbe {
 public:
  using TProbe::TProbe;
  // Records the value and then passes it on, so the real read timeout still changes.
  void SetTimeout(std::int32_t Timeout) override {
    Timeouts.push_back(Timeout);
    TProbe::SetTimeout(Timeout);
  }
  std::vector<std::int32_t> Timeouts;
};

class SnapshotTest : public BasicQueryTest<TTimeoutRecorder> {
 protected:
  void SetUp() override {
    BasicQueryTest::SetUp();
    // This value is set before the test and never comes back: every snapshot call ends on the 5000
    // ms standard.
    Client->SetTimeout(1234);  // a caller's own timeout, not restored afterwards
    Client->FSnapshotTimeout = 60000;
    // Clears the two SetTimeout calls made during setup, so only calls from the snapshot code are
    // counted.
    Client->Timeouts.clear();
  }
  // Expected lists the timeouts set in order; the read timeout must end at 5000 whatever happened.
  void ExpectStandardTimeoutAfter(std::vector<std::int32_t> Expected) {
    EXPECT_EQ(Client->Timeouts, Expected);
    // Checks the connection's own read timeout, not only the recorded calls.
    EXPECT_EQ(Client->FClient->ReadTimeout(), 5000);
  }
};

// A snapshot as the server sends it: escaped, one line.
const std::string kSnapshot = "hash=5Ew4kM0Lq8sQWl2nqh+5aa8yNHA=|virtualserver_name=My\\sServer|channel_name=Lobby";

TEST_F(SnapshotTest, CreateReturnsTheDataLineAsReceived) {
  Server.Expect("serversnapshotcreate", Reply({kSnapshot, "error id=0 msg=ok"}));
  // The data line comes back as received, escapes such as \s kept, ready to deploy again.
  EXPECT_EQ(Client->ServerSnapshotCreate(false), U16(kSnapshot));
  // Without the snapshot timeout, only the standard 5000 is set once.
  ExpectStandardTimeoutAfter({5000});
}

TEST_F(SnapshotTest, CreateWithTheSnapshotTimeoutSwitchesForTheExchange) {
  Server.Expect("serversnapshotcreate", Reply({kSnapshot, "error id=0 msg=ok"}));
  EXPECT_EQ(Client->ServerSnapshotCreate(true), U16(kSnapshot));
  // With the flag, the snapshot timeout is set for the exchange and the standard one afterwards.
  ExpectStandardTimeoutAfter({60000, 5000});
}

// With no data line, only an ok line, the result is empty text rather than an error.
TEST_F(SnapshotTest, CreateWithoutADataLineReturnsEmptyText) {
  Server.Expect("serversnapshotcreate", kOk);
  EXPECT_EQ(Client->ServerSnapshotCreate(false), u"");
}

TEST_F(SnapshotTest, FailedCreateLeavesTheStandardTimeout) {
  Server.Expect("serversnapshotcreate", Reply({kInvalidServer}));
  EXPECT_THROW(Client->ServerSnapshotCreate(true), TTS3Error);
  // The standard timeout is restored even when the command fails.
  ExpectStandardTimeoutAfter({60000, 5000});
}

TEST_F(SnapshotTest, CreateThatTimesOutLeavesTheStandardTimeout) {
  // A short snapshot timeout makes the missing reply end in TTimeoutError within 100 ms.
  Client->FSnapshotTimeout = 100;
  Server.Expect("serversnapshotcreate", "", Fault::NoReply);
  EXPECT_THROW(Client->ServerSnapshotCreate(true), TTimeoutError);
  ExpectStandardTimeoutAfter({100, 5000});
}

TEST_F(SnapshotTest, DeployAppendsTheSnapshotUnescaped) {
  // The snapshot follows one blank and is not escaped again, as kSnapshot already is.
  Server.Expect("serversnapshotdeploy " + kSnapshot, kOk);
  Client->ServerSnapshotDeploy(U16(kSnapshot), true);
  ExpectStandardTimeoutAfter({60000, 5000});
}

// An empty snapshot still sends the blank after the command name.
TEST_F(SnapshotTest, DeployOfAnEmptySnapshotKeepsTheTrailingBlank) {
  Server.Expect("serversnapshotdeploy ", kOk);
  Client->ServerSnapshotDeploy(u"", false);
  EXPECT_EQ(Server.Received(), "serversnapshotdeploy \n\r");
  // Passing false sets only the standard timeout.
  ExpectStandardTimeoutAfter({5000});
}

TEST_F(SnapshotTest, FailedDeployLeavesTheStandardTimeout) {
  Server.Expect("serversnapshotdeploy " + kSnapshot, Reply({"error id=3 msg=snapshot\\sinvalid"}));
  EXPECT_THROW(Client->ServerSnapshotDeploy(U16(kSnapshot), true), TTS3Error);
  ExpectStandardTimeoutAfter({60000, 5000});
}

// A line break would end the command early and make a second command of the rest.
TEST_F(SnapshotTest, DeployOfASnapshotWithALineBreakIsRefusedBeforeSending) {
  // Each snapshot holds \n, \r or \n\r, any of which would split the command line.
  for (const char16_t* Snapshot : {u"hash=x\nserverdelete sid=1", u"hash=x\rquit", u"hash=x\n\r"}) {
    // Cleared each round so the expectation covers this snapshot only.
    Client->Timeouts.clear();
    EXPECT_THAT([&] { Client->ServerSnapshotDeploy(Snapshot, true); },
                ThrowsMessage<EInvalidCommand>(HasSubstr("Zeilenumbruch")));
    // The snapshot timeout is switched on before the line-break check refuses the snapshot, and
    // the standard one still follows.
    ExpectStandardTimeoutAfter({60000, 5000});
  }
  // None of the three snapshots reached the server.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
