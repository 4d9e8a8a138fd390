// The server instance: host and instance info, instance settings, bindings; and
// the edit forms of the instance and of a virtual server going through the
// shared edit commands.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class InstanceCommandsTest : public QueryTest {};

// A reply made of nothing but an error line with a non-zero id. Its message has escaped spaces.
const std::string kNoPermission = "error id=2568 msg=insufficient\\sclient\\spermissions";

// ---- hostinfo ----

TEST_F(InstanceCommandsTest, HostInfoReadsEveryField) {
  // Every field gets a value of its own, so a value read into the wrong field would show in the
  // comparison.
  Server.Expect("hostinfo",
                Reply({"instance_uptime=1903 host_timestamp_utc=1700000000 virtualservers_running_total=1 "
                       "virtualservers_total_maxclients=32 virtualservers_total_clients_online=2 "
                       "virtualservers_total_channels_online=3 connection_filetransfer_bandwidth_sent=4 "
                       "connection_filetransfer_bandwidth_received=5 connection_filetransfer_bytes_sent_total=617 "
                       "connection_filetransfer_bytes_received_total=1024 connection_packets_sent_total=22430 "
                       "connection_bytes_sent_total=1835627 connection_packets_received_total=21889 "
                       "connection_bytes_received_total=1204390 connection_bandwidth_sent_last_second_total=81 "
                       "connection_bandwidth_sent_last_minute_total=92 "
                       "connection_bandwidth_received_last_second_total=83 "
                       "connection_bandwidth_received_last_minute_total=88",
                       "error id=0 msg=ok"}));
  THostInfoResponse Response;
  Client->HostInfo(Response);
  // The values are in the record's field order, which matches the order of the keys in the reply,
  // from 1903 to 88.
  const THostInfoResponse Expected{1903, 1700000000, 1,       32,    2,       3,  4,  5,  617,
                                   1024, 22430,      1835627, 21889, 1204390, 81, 92, 83, 88};
  EXPECT_EQ(Response, Expected);
}

TEST_F(InstanceCommandsTest, HostInfoWithoutADataLineGivesMinusOne) {
  // Only the error line comes back, so not a single field gets read.
  Server.Expect("hostinfo", kOk);
  THostInfoResponse Response;
  Client->HostInfo(Response);
  // An unread field is -1. The first and the last field stand for the whole record.
  EXPECT_EQ(Response.instance_uptime, -1);
  EXPECT_EQ(Response.connection_bandwidth_received_last_minute_total, -1);
}

// ---- instanceinfo ----

const std::string kInstanceInfo =
    "serverinstance_database_version=26 serverinstance_filetransfer_port=30033 "
    "serverinstance_max_download_total_bandwidth=18446744073709551615 "
    "serverinstance_max_upload_total_bandwidth=1000000 serverinstance_guest_serverquery_group=1 "
    "serverinstance_serverquery_flood_commands=50 serverinstance_serverquery_flood_time=3 "
    "serverinstance_serverquery_ban_time=600 serverinstance_template_serveradmin_group=3 "
    "serverinstance_template_serverdefault_group=5 serverinstance_template_channeladmin_group=1 "
    "serverinstance_template_channeldefault_group=4 serverinstance_permissions_version=19 "
    "serverinstance_pending_connections_per_ip=0";

TEST_F(InstanceCommandsTest, InstanceInfoReadsEveryFieldSigned) {
  Server.Expect("instanceinfo", Reply({kInstanceInfo, "error id=0 msg=ok"}));
  TInstanceInfoResponse Response;
  Client->InstanceInfo(Response);
  // An unsigned -1 is no signed 64-bit number: followed by another item it reads as 0.
  const TInstanceInfoResponse Expected{26, 30033, 0, 1000000, 1, 50, 3, 600, 3, 5, 1, 4, 19, 0};
  EXPECT_EQ(Response, Expected);
}

// Unlike the mid-line case above, the same too-large value at the end of the line reads as -3.
TEST_F(InstanceCommandsTest, InstanceInfoUnsignedValueEndingTheLineReadsAsMinusThree) {
  Server.Expect("instanceinfo", Reply({"serverinstance_database_version=26 "
                                       "serverinstance_max_upload_total_bandwidth=18446744073709551615",
                                       "error id=0 msg=ok"}));
  TInstanceInfoResponse Response;
  Client->InstanceInfo(Response);
  EXPECT_EQ(Response.serverinstance_database_version, 26);
  // This key is not in the reply, so it keeps the -1 of an unread field.
  EXPECT_EQ(Response.serverinstance_max_download_total_bandwidth, -1);
  EXPECT_EQ(Response.serverinstance_max_upload_total_bandwidth, -3);
}

// ---- bindinglist ----

TEST_F(InstanceCommandsTest, BindingListReadsOneAddressPerEntry) {
  // The data line splits at |, giving one ip per entry, in order.
  Server.Expect("bindinglist", Reply({"ip=0.0.0.0|ip=::", "error id=0 msg=ok"}));
  TBindingListResponse Response;
  Client->BindingList(Response);
  EXPECT_THAT(Response.ip, ElementsAre(u"0.0.0.0", u"::"));
}

TEST_F(InstanceCommandsTest, BindingListWithoutADataLineIsEmpty) {
  Server.Expect("bindinglist", kOk);
  // Starts with a stale entry, so the test shows the list is cleared and not merely left unfilled.
  TBindingListResponse Response{{u"stale"}};
  Client->BindingList(Response);
  EXPECT_TRUE(Response.ip.empty());
}

// ---- Error replies leave the record as it was ----

class InstanceRecordErrorTest : public LineTest {};

TEST_P(InstanceRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) {
  Client->FResolvePermNames = false;
  // Exchange runs the row's call with the row's reply. The rows below expect the call to raise on
  // the error line and the record to keep the values it was given.
  Exchange();
}

// Each record is filled beforehand with values that differ from the -1 of an unread field. A field
// reset by the failed call would therefore show.
INSTANTIATE_TEST_SUITE_P(
    Commands, InstanceRecordErrorTest,
    ::testing::Values(LineCase{"HostInfo",
                               Untouched(THostInfoResponse{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                           18},
                                         &TQuorvelTS3::HostInfo),
                               "hostinfo", Reply({kNoPermission})},
                      LineCase{"InstanceInfo",
                               Untouched(TInstanceInfoResponse{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                                         &TQuorvelTS3::InstanceInfo),
                               "instanceinfo", Reply({kNoPermission})},
                      LineCase{"BindingList", Untouched(TBindingListResponse{{u"10.0.0.1"}}, &TQuorvelTS3::BindingList),
                               "bindinglist", Reply({kNoPermission})}),
    [](const auto& Info) { return Info.param.Name; });

// ---- instanceedit ----

TEST_F(InstanceCommandsTest, InstanceEditSendsOneEscapedPair) {
  // The one-pair form sends the command with a single key=value.
  Server.Expect("instanceedit serverinstance_serverquery_flood_commands=10", kOk);
  Client->InstanceEdit(u"serverinstance_serverquery_flood_commands", u"10");
  Server.Expect(
      "instanceedit serverinstance_guest_serverquery_group=1 serverinstance_template_serveradmin_group=6 "
      "serverinstance_filetransfer_port=30034",
      kOk);
  // There are three keys and four values. The expected line has no surplus, so values beyond the
  // keys are dropped.
  Client->InstanceEditProperties({u"serverinstance_guest_serverquery_group",
                                  u"serverinstance_template_serveradmin_group", u"serverinstance_filetransfer_port"},
                                 {u"1", u"6", u"30034", u"surplus"});
}

TEST_F(InstanceCommandsTest, InstanceEditErrorReplyRaises) {
  // The space in the value goes out as \s. The error reply then makes InstanceEdit throw
  // TTS3Error.
  Server.Expect("instanceedit serverinstance_serverquery_ban_time=a\\sb",
                Reply({"error id=1538 msg=invalid\\sparameter"}));
  EXPECT_THROW(Client->InstanceEdit(u"serverinstance_serverquery_ban_time", u"a b"), TTS3Error);
}

TEST_F(InstanceCommandsTest, InstanceEditPropertiesRefusesBadArgumentsBeforeSending) {
  EXPECT_THAT(
      [&] {
        // Two keys with one value are refused, and the message names the number of keys.
        Client->InstanceEditProperties({u"a", u"b"}, {u"1"});
      },
      ThrowsMessage<EInvalidCommand>(HasSubstr("2 Schlüssel")));
  // A key with a space, and a key with =, are refused in the same way.
  EXPECT_THROW(Client->InstanceEditProperties({u"a b"}, {u"1"}), EInvalidCommand);
  EXPECT_THROW(Client->InstanceEdit(u"a=b", u"1"), EInvalidCommand);
  // An empty list is allowed and sends the bare command. Received shows it as the only line sent
  // in the test, so the three refusals above sent nothing.
  Server.Expect("instanceedit", kOk);
  Client->InstanceEditProperties({}, {});
  EXPECT_EQ(Server.Received(), "instanceedit\n\r");
}

// ---- The edit forms go through the shared edit commands' virtual slots ----

class TEditRecorder : public TProbe {
 public:
  using TProbe::TProbe;
  // Records the call in Calls instead of sending anything.
  void EditProperty(const std::u16string& Command, const std::u16string& Key, const std::u16string& Value) override {
    Calls.push_back(u"EditProperty " + Command + u" " + Key + u" " + Value);
  }
  // Records the command, then all keys, then all values, in one string per call.
  void EditProperties(const std::u16string& Command, const std::vector<std::u16string>& Keys,
                      const std::vector<std::u16string>& Values) override {
    std::u16string Call = u"EditProperties " + Command;
    for (const auto& K : Keys) Call += u" " + K;
    for (const auto& V : Values) Call += u" " + V;
    Calls.push_back(Call);
  }
  std::vector<std::u16string> Calls;
};

// The fixture's Client is a TEditRecorder, so both edit slots record instead of sending.
class InstanceEditFormsTest : public BasicQueryTest<TEditRecorder> {};

TEST_F(InstanceEditFormsTest, EditFormsCallTheReplacedEditCommands) {
  Client->InstanceEdit(u"k", u"v");
  Client->InstanceEditProperties({u"k1", u"k2"}, {u"v1", u"v2"});
  Client->ServerEdit(u"virtualserver_name", u"x");
  Client->ServerEditProperties({u"virtualserver_maxclients"}, {u"64"});
  // The instance forms hand instanceedit to the slots and the server forms serveredit, with keys
  // and values in order.
  EXPECT_THAT(Client->Calls, ElementsAre(u"EditProperty instanceedit k v", u"EditProperties instanceedit k1 k2 v1 v2",
                                         u"EditProperty serveredit virtualserver_name x",
                                         u"EditProperties serveredit virtualserver_maxclients 64"));
  // Nothing reached the server: every form went through the replaced slots.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
