// Text messages, server logs, plugin commands and commands without arguments,
// over the fake query server.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

// Adds nothing to QueryTest, so the TEST_F cases below use its fake Server and Client as they are.
class MessagingCommandsTest : public QueryTest {};

// ---- The lines sent ----

TLogViewResponse Log;
// File-scope records that the row lambdas pass as output arguments. The rows only state the line
// each call must send, and no row reads these records back.
TLogView301Response Log301;

// Each row gives a name, a call on the client and the exact line it must send. The rows show the
// escaping: space becomes \s, / becomes \/ and | becomes \p. A negative timestamp, even INT64_MIN,
// drops both comparator and timestamp, while 0 is sent, so 0 is a real filter. The comparator
// character is escaped like any value. PluginCmdToTarget(u"test", u"x", 12, 2) sends targetmode=2
// before target=12 although the arguments come target first. Empty data still sends "data=".
// begin_pos=-1 is passed through unchanged. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    MessagingCommands, LineTest,
    ::testing::Values(
        LineCase{"SendTextMessage", [](TQuorvelTS3& C) { C.SendTextMessage(3, 1, u"hello world"); },
                 "sendtextmessage targetmode=3 target=1 msg=hello\\sworld"},
        LineCase{"LogView", [](TQuorvelTS3& C) { C.LogView(50, Log); }, "logview limitcount=50"},
        LineCase{"LogViewFilteredNegativeTimestamp", [](TQuorvelTS3& C) { C.LogViewFiltered(50, u'<', -1, Log); },
                 "logview limitcount=50"},
        LineCase{"LogViewFilteredVeryNegativeTimestamp",
                 [](TQuorvelTS3& C) { C.LogViewFiltered(65535, u'>', INT64_MIN, Log); }, "logview limitcount=65535"},
        LineCase{"LogViewFiltered", [](TQuorvelTS3& C) { C.LogViewFiltered(50, u'<', 500, Log); },
                 "logview limitcount=50 comparator=< timestamp=500"},
        LineCase{"LogViewFilteredZeroTimestamp", [](TQuorvelTS3& C) { C.LogViewFiltered(50, u'>', 0, Log); },
                 "logview limitcount=50 comparator=> timestamp=0"},
        LineCase{"LogViewFilteredEscapedComparator", [](TQuorvelTS3& C) { C.LogViewFiltered(1, u'|', 2, Log); },
                 "logview limitcount=1 comparator=\\p timestamp=2"},
        LineCase{"LogViewFilteredBlankComparator", [](TQuorvelTS3& C) { C.LogViewFiltered(1, u' ', 2, Log); },
                 "logview limitcount=1 comparator=\\s timestamp=2"},
        LineCase{"LogView301", [](TQuorvelTS3& C) { C.LogView301(100, true, false, 0, Log301); },
                 "logview lines=100 reverse=1 instance=0 begin_pos=0"},
        LineCase{"LogView301Largest", [](TQuorvelTS3& C) { C.LogView301(255, false, true, -1, Log301); },
                 "logview lines=255 reverse=0 instance=1 begin_pos=-1"},
        LineCase{"LogAdd", [](TQuorvelTS3& C) { C.LogAdd(4, u"Backup done/ok"); },
                 "logadd loglevel=4 logmsg=Backup\\sdone\\/ok"},
        LineCase{"GM", [](TQuorvelTS3& C) { C.GM(u"Restart in 5 minutes"); }, "gm msg=Restart\\sin\\s5\\sminutes"},
        LineCase{"PluginCmd", [](TQuorvelTS3& C) { C.PluginCmd(u"test", u"a b", 1); },
                 "plugincmd name=test data=a\\sb targetmode=1"},
        LineCase{"PluginCmdToTargetSendsModeBeforeTarget",
                 [](TQuorvelTS3& C) { C.PluginCmdToTarget(u"test", u"x", 12, 2); },
                 "plugincmd name=test data=x targetmode=2 target=12"},
        LineCase{"PluginCmdToTargetZero", [](TQuorvelTS3& C) { C.PluginCmdToTarget(u"test", u"", 0, 0); },
                 "plugincmd name=test data= targetmode=0 target=0"},
        LineCase{"DummyConnectFailed", [](TQuorvelTS3& C) { C.DummyConnectFailed(); }, "dummy_connectfailed"},
        LineCase{"DummyConnectionLost", [](TQuorvelTS3& C) { C.DummyConnectionLost(); }, "dummy_connectionlost"},
        LineCase{"DummyNewIp", [](TQuorvelTS3& C) { C.DummyNewIp(); }, "dummy_newip"},
        LineCase{"ConnectionInfoAutoUpdate", [](TQuorvelTS3& C) { C.ConnectionInfoAutoUpdate(); },
                 "connectioninfoautoupdate"},
        LineCase{"SetConnectionInfo", [](TQuorvelTS3& C) { C.SetConnectionInfo(); }, "setconnectioninfo"},
        LineCase{"ClientSiteReport", [](TQuorvelTS3& C) { C.ClientSiteReport(); }, "clientsitereport"},
        LineCase{"VerifyServerPassword", [](TQuorvelTS3& C) { C.VerifyServerPassword(); }, "verifyserverpassword"},
        LineCase{"VerifyChannelPassword", [](TQuorvelTS3& C) { C.VerifyChannelPassword(); }, "verifychannelpassword"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The records read ----

TEST_F(MessagingCommandsTest, LogViewReadsEveryEntryAndAMissingLevelGives255) {
  // Two records split by a raw |. The second has no level key, and "msg" stands with no "=".
  Server.Expect("logview limitcount=2 comparator=> timestamp=1259400000",
                Reply({"timestamp=1259444002 level=4 channel=ServerMain msg=TeamSpeak\\s3\\sServer\\sstarted|"
                       "timestamp=1259444003 channel=Accounting msg",
                       "error id=0 msg=ok"}));
  TLogViewResponse R;
  Client->LogViewFiltered(2, u'>', 1259400000, R);
  EXPECT_THAT(R.timestamp, ElementsAre(1259444002, 1259444003));
  // The missing level key reads as 255, not 0, so it cannot be taken for a real level.
  EXPECT_THAT(R.level, ElementsAre(4, 255));
  EXPECT_THAT(R.channel, ElementsAre(u"ServerMain", u"Accounting"));
  // A bare key with no value reads as an empty string, and its slot in the array is still kept.
  EXPECT_THAT(R.msg, ElementsAre(u"TeamSpeak 3 Server started", u""));
}

TEST_F(MessagingCommandsTest, LogView301ReadsThePositionsOnceAndEveryLine) {
  // last_pos and file_size appear only in the first record and fill single fields. l is collected
  // from every record.
  Server.Expect(
      "logview lines=2 reverse=1 instance=0 begin_pos=0",
      Reply({"last_pos=403788 file_size=411980 l=2020-01-02\\s10:00:00.1\\pINFO\\s\\s\\s\\s\\pServerMain\\s\\s\\s\\s"
             "\\p\\s\\s\\s\\pstarted|l=2020-01-02\\s10:00:01.2\\pINFO\\s\\s\\s\\s\\pAccounting\\s\\s\\s\\s"
             "\\p\\s\\s\\s\\plicensed",
             "error id=0 msg=ok"}));
  TLogView301Response R;
  Client->LogView301(2, true, false, 0, R);
  EXPECT_EQ(R.last_pos, 403788);
  EXPECT_EQ(R.file_size, 411980);
  ASSERT_EQ(R.l.size(), 2u);
  // Each escaped \p decodes to a literal | inside the value; only the raw | between records splits
  // them.
  EXPECT_EQ(R.l[0], u"2020-01-02 10:00:00.1|INFO    |ServerMain    |   |started");
  EXPECT_EQ(R.l[1], u"2020-01-02 10:00:01.2|INFO    |Accounting    |   |licensed");
}

TEST_F(MessagingCommandsTest, LogView301WithoutPositionsGivesSentinelsAndStillReadsTheLines) {
  // No record carries last_pos or file_size. The bare "l" in the third record still adds an entry.
  Server.Expect("logview lines=5 reverse=0 instance=1 begin_pos=100", Reply({"l=a|l=b\\sc|l", "error id=0 msg=ok"}));
  TLogView301Response R;
  Client->LogView301(5, false, true, 100, R);
  // An absent position reads as -1, which no real position takes.
  EXPECT_EQ(R.last_pos, -1);
  EXPECT_EQ(R.file_size, -1);
  EXPECT_THAT(R.l, ElementsAre(u"a", u"b c", u""));
}

// ---- Error replies ----

TEST_F(MessagingCommandsTest, AnErrorReplyNamesItsIdAndCommand) {
  // A reply whose only line is an error with a nonzero id makes the call throw.
  Server.Expect("verifyserverpassword", Reply({"error id=1539 msg=invalid\\sparameter\\scount"}));
  try {
    Client->VerifyServerPassword();
    FAIL() << "no exception";
  } catch (const TTS3Error& Error) {
    EXPECT_EQ(Error.Error.id, 1539);
    // command holds only the command word, with no parameters; MessageGet shows this below.
    EXPECT_EQ(Error.Error.command, u"verifyserverpassword");
  }
}

// Each row holds a record filled through Filled, the call, the line expected and an error reply.
// Exchange runs one row.
class MessagingRecordErrorTest : public LineTest {};

TEST_P(MessagingRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, MessagingRecordErrorTest,
    ::testing::Values(LineCase{"LogView",
                               Untouched(Filled<TLogViewResponse>([](auto& R) { R.msg = {u"old"}; }),
                                         [](TQuorvelTS3& C, TLogViewResponse& R) { C.LogView(10, R); }),
                               "logview limitcount=10", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"})},
                      LineCase{"LogView301",
                               Untouched(Filled<TLogView301Response>([](auto& R) {
                                           // Nonzero and nonempty values, so any write by the
                                           // failed call would be seen.
                                           R.last_pos = 7;
                                           R.l = {u"old"};
                                         }),
                                         [](TQuorvelTS3& C, TLogView301Response& R) {
                                           C.LogView301(1, false, false, 0, R);
                                         }),
                               "logview lines=1 reverse=0 instance=0 begin_pos=0",
                               Reply({"error id=2568 msg=insufficient\\sclient\\spermissions"})}),
    [](const auto& Info) { return Info.param.Name; });

// ---- LogView goes through the virtual table ----

class LogRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  // Records the arguments as text. The comparator is cast to int, so a zero char16_t prints as "0"
  // and not as a raw character.
  void LogViewFiltered(std::uint16_t LimitCount, char16_t Comparator, std::int64_t Timestamp,
                       TLogViewResponse& Response) override {
    Calls.push_back(std::to_string(LimitCount) + " " + std::to_string(static_cast<int>(Comparator)) + " " +
                    std::to_string(Timestamp));
    // A value the real command never yields, so the test can tell the override produced the
    // result.
    Response.msg = {u"replaced"};
  }
  std::vector<std::string> Calls;
};

// The client here is a LogRecorder, so calls it overrides reach the override.
class MessagingDerivedTest : public BasicQueryTest<LogRecorder> {};

TEST_F(MessagingDerivedTest, LogViewCallsTheReplacedFilteredForm) {
  TLogViewResponse R;
  Client->LogView(50, R);
  // LogView(50) reaches the override as LogViewFiltered(50, 0, -1). That timestamp of -1 is why
  // the plain LogView row sends no filter.
  EXPECT_THAT(Client->Calls, ElementsAre("50 0 -1"));
  EXPECT_THAT(R.msg, ElementsAre(u"replaced"));
  // The override sends nothing, so nothing reaches the fake server.
  EXPECT_TRUE(Server.Lines().empty());
}

}  // namespace
}  // namespace quorvel::testing
