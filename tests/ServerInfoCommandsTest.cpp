// Virtual server info: "serverinfo" read into each of its four records.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

// A "serverinfo" data line as a TeamSpeak 3 server sends it, in reply order,
// with every key that any of the four records reads. Empty values stand as a
// bare key, as servers send them.
const std::vector<std::pair<std::string, std::string>> kServerInfoItems = {
    {"virtualserver_unique_identifier", "kVx8JmVlB1h+2O\\/7zq0qY3e6Xvc="},
    {"virtualserver_name", "TeamSpeak\\s]I[\\sServer"},
    {"virtualserver_welcomemessage", "Welcome\\sto\\sTeamSpeak,\\scheck\\s[URL]www.teamspeak.com[\\/URL]"},
    {"virtualserver_platform", "Linux"},
    {"virtualserver_version", "3.13.7\\s[Build:\\s1655727713]"},
    {"virtualserver_maxclients", "32"},
    {"virtualserver_password", ""},
    {"virtualserver_clientsonline", "2"},
    {"virtualserver_channelsonline", "3"},
    {"virtualserver_created", "1600000000"},
    {"virtualserver_uptime", "86400"},
    {"virtualserver_codec_encryption_mode", "0"},
    {"virtualserver_hostmessage", ""},
    {"virtualserver_hostmessage_mode", "0"},
    {"virtualserver_filebase", "files\\/virtualserver_1"},
    {"virtualserver_default_server_group", "8"},
    {"virtualserver_default_channel_group", "8"},
    {"virtualserver_flag_password", "1"},
    {"virtualserver_default_channel_admin_group", "5"},
    {"virtualserver_max_download_total_bandwidth", "18446744073709551615"},
    {"virtualserver_max_upload_total_bandwidth", "1048576"},
    {"virtualserver_hostbanner_url", ""},
    {"virtualserver_hostbanner_gfx_url", ""},
    {"virtualserver_hostbanner_gfx_interval", "0"},
    {"virtualserver_complain_autoban_count", "5"},
    {"virtualserver_complain_autoban_time", "1200"},
    {"virtualserver_complain_remove_time", "3600"},
    {"virtualserver_min_clients_in_channel_before_forced_silence", "100"},
    {"virtualserver_priority_speaker_dimm_modificator", "-18.0000"},
    {"virtualserver_id", "1"},
    {"virtualserver_antiflood_points_tick_reduce", "5"},
    {"virtualserver_antiflood_points_needed_warning", "150"},
    {"virtualserver_antiflood_points_needed_kick", "250"},
    {"virtualserver_antiflood_points_needed_ban", "350"},
    {"virtualserver_antiflood_ban_time", "300"},
    {"virtualserver_antiflood_points_needed_command_stop", "1100"},
    {"virtualserver_antiflood_points_needed_ip_ban", "2500"},
    {"virtualserver_antiflood_points_needed_command_block", "150"},
    {"virtualserver_antiflood_points_needed_ip_block", "250"},
    {"virtualserver_client_connections", "42"},
    {"virtualserver_query_client_connections", "17"},
    {"virtualserver_hostbutton_tooltip", ""},
    {"virtualserver_hostbutton_url", ""},
    {"virtualserver_hostbutton_gfx_url", ""},
    {"virtualserver_queryclientsonline", "1"},
    {"virtualserver_download_quota", "18446744073709551615"},
    {"virtualserver_upload_quota", "18446744073709551615"},
    {"virtualserver_month_bytes_downloaded", "1024"},
    {"virtualserver_month_bytes_uploaded", "2048"},
    {"virtualserver_total_bytes_downloaded", "4096"},
    {"virtualserver_total_bytes_uploaded", "8192"},
    {"virtualserver_port", "9987"},
    {"virtualserver_autostart", "1"},
    {"virtualserver_machine_id", ""},
    {"virtualserver_needed_identity_security_level", "8"},
    {"virtualserver_log_client", "0"},
    {"virtualserver_log_query", "0"},
    {"virtualserver_log_channel", "0"},
    {"virtualserver_log_permissions", "1"},
    {"virtualserver_log_server", "0"},
    {"virtualserver_log_filetransfer", "0"},
    {"virtualserver_min_client_version", "1445512488"},
    {"virtualserver_name_phonetic", ""},
    {"virtualserver_icon_id", "0"},
    {"virtualserver_reserved_slots", "0"},
    {"virtualserver_total_packetloss_speech", "0.0000"},
    {"virtualserver_total_packetloss_keepalive", "0.0025"},
    {"virtualserver_total_packetloss_control", "0.5000"},
    {"virtualserver_total_packetloss_total", "0.0125"},
    {"virtualserver_total_ping", "23.7500"},
    {"virtualserver_ip", "0.0.0.0,\\s::"},
    {"virtualserver_weblist_enabled", "1"},
    {"virtualserver_ask_for_privilegekey", "0"},
    {"virtualserver_hostbanner_mode", "0"},
    {"virtualserver_channel_temp_delete_delay_default", "0"},
    {"virtualserver_status", "online"},
    {"connection_filetransfer_bandwidth_sent", "1077"},
    {"connection_filetransfer_bandwidth_received", "1078"},
    {"connection_filetransfer_bytes_sent_total", "1079"},
    {"connection_filetransfer_bytes_received_total", "1080"},
    {"connection_packets_sent_speech", "1081"},
    {"connection_bytes_sent_speech", "1082"},
    {"connection_packets_received_speech", "1083"},
    {"connection_bytes_received_speech", "1084"},
    {"connection_packets_sent_keepalive", "1085"},
    {"connection_bytes_sent_keepalive", "1086"},
    {"connection_packets_received_keepalive", "1087"},
    {"connection_bytes_received_keepalive", "1088"},
    {"connection_packets_sent_control", "1089"},
    {"connection_bytes_sent_control", "1090"},
    {"connection_packets_received_control", "1091"},
    {"connection_bytes_received_control", "1092"},
    {"connection_packets_sent_total", "1093"},
    {"connection_bytes_sent_total", "1094"},
    {"connection_packets_received_total", "1095"},
    {"connection_bytes_received_total", "1096"},
    {"connection_bandwidth_sent_last_second_total", "1097"},
    {"connection_bandwidth_sent_last_minute_total", "1098"},
    {"connection_bandwidth_received_last_second_total", "1099"},
    {"connection_bandwidth_received_last_minute_total", "1100"},
};

// Joins the items with single spaces in vector order; an empty value becomes the bare key, e.g.
// {"a","1"},{"b",""} gives "a=1 b". Order matters because the variant test compares the read order
// with this order.
std::string DataLine(const std::vector<std::pair<std::string, std::string>>& Items) {
  std::string Line;
  for (const auto& [Key, Value] : Items) {
    // The separator goes only between items, so the line has no leading or trailing space.
    if (!Line.empty()) Line += ' ';
    Line += Value.empty() ? Key : Key + "=" + Value;
  }
  return Line;
}

// The items without the given keys.
std::vector<std::pair<std::string, std::string>> Without(std::vector<std::string> Keys) {
  // Keeps kServerInfoItems' order and drops each item whose key is in Keys; keys in Keys that no
  // item has are ignored.
  std::vector<std::pair<std::string, std::string>> Items;
  for (const auto& Item : kServerInfoItems)
    if (std::find(Keys.begin(), Keys.end(), Item.first) == Keys.end()) Items.push_back(Item);
  return Items;
}

// Anti-flood keys that, going by the KeysNotRead lists below, only ServerInfo and
// ServerInfoKickBan read.
const std::vector<std::string> kKickBanKeys = {
    "virtualserver_antiflood_points_needed_warning", "virtualserver_antiflood_points_needed_kick",
    "virtualserver_antiflood_points_needed_ban", "virtualserver_antiflood_ban_time"};
// Keys that, going by the KeysNotRead lists, only ServerInfo and ServerInfoCommandStop read.
const std::vector<std::string> kCommandStopKeys = {"virtualserver_antiflood_points_needed_command_stop",
                                                   "virtualserver_antiflood_points_needed_ip_ban"};
// Keys that, going by the KeysNotRead lists, only ServerInfo and ServerInfoCommandBlock read.
const std::vector<std::string> kCommandBlockKeys = {"virtualserver_antiflood_points_needed_command_block",
                                                    "virtualserver_antiflood_points_needed_ip_block"};
// Read by ServerInfo and ServerInfoCommandBlock but skipped by the KickBan and CommandStop
// variants.
const std::string kTempDeleteKey = "virtualserver_channel_temp_delete_delay_default";

// Concatenates the lists in argument order, keeping duplicates; builds both the skipped-key lists
// and the keys removed from a reply.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> Parts) {
  std::vector<std::string> All;
  for (const auto& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

class ServerInfoCommandsTest : public QueryTest {
 protected:
  // Registers one expectation per call, so a test that calls the server three times must call this
  // three times.
  void ExpectServerInfo(const std::vector<std::pair<std::string, std::string>>& Items) {
    Server.Expect("serverinfo", Reply({DataLine(Items), "error id=0 msg=ok"}));
  }
};

// ---- The whole record ----

TEST_F(ServerInfoCommandsTest, ServerInfoReadsEveryKindOfField) {
  // The full reply, with every key any of the four records reads.
  ExpectServerInfo(kServerInfoItems);
  TServerInfoResponse R;
  Client->ServerInfo(R);
  // The escaped "\/" in the reply must come out as a plain "/".
  EXPECT_EQ(R.virtualserver_unique_identifier, u"kVx8JmVlB1h+2O/7zq0qY3e6Xvc=");
  // "\s" becomes a space, while the "]" and "[" around the "I" pass through unchanged.
  EXPECT_EQ(R.virtualserver_name, u"TeamSpeak ]I[ Server");
  EXPECT_EQ(R.virtualserver_welcomemessage, u"Welcome to TeamSpeak, check [URL]www.teamspeak.com[/URL]");
  EXPECT_EQ(R.virtualserver_version, u"3.13.7 [Build: 1655727713]");
  // The reply carries this key bare, with no "=", and it must read as an empty string.
  EXPECT_EQ(R.virtualserver_password, u"");
  EXPECT_EQ(R.virtualserver_maxclients, 32);
  // The flag is read as an integer field, so the reply's 1 stays 1 and could hold other values.
  EXPECT_EQ(R.virtualserver_flag_password, 1);  // a number, not a Boolean
  // 18446744073709551615 is the largest uint64 value; reading it through a signed 64-bit integer
  // could not give it back.
  EXPECT_EQ(R.virtualserver_max_download_total_bandwidth, 18446744073709551615u);
  EXPECT_EQ(R.virtualserver_max_upload_total_bandwidth, 1048576u);
  EXPECT_EQ(R.virtualserver_download_quota, 18446744073709551615u);
  EXPECT_EQ(R.virtualserver_upload_quota, 18446744073709551615u);
  // "-18.0000" parses to the double -18.0; the sign and trailing zeros must not matter.
  EXPECT_EQ(R.virtualserver_priority_speaker_dimm_modificator, -18.0);
  EXPECT_EQ(R.virtualserver_antiflood_points_tick_reduce, 5);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_warning, 150);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_kick, 250);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_ban, 350);
  EXPECT_EQ(R.virtualserver_antiflood_ban_time, 300);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_command_stop, 1100);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_ip_ban, 2500);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_command_block, 150);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_ip_block, 250);
  EXPECT_EQ(R.virtualserver_port, 9987);
  EXPECT_TRUE(R.virtualserver_autostart);
  EXPECT_TRUE(R.virtualserver_weblist_enabled);
  EXPECT_FALSE(R.virtualserver_ask_for_privilegekey);
  // Exact equality on doubles holds because "0.0025" and the literal 0.0025 parse to the same
  // nearest double.
  EXPECT_EQ(R.virtualserver_total_packetloss_keepalive, 0.0025);
  EXPECT_EQ(R.virtualserver_total_ping, 23.75);
  // The comma and the escaped space stay inside one value; only unescaped spaces separate keys.
  EXPECT_EQ(R.virtualserver_ip, u"0.0.0.0, ::");
  // The reply's "0" must read as 0, not as the -1 a missing key gives.
  EXPECT_EQ(R.virtualserver_channel_temp_delete_delay_default, 0);
  EXPECT_EQ(R.virtualserver_status, u"online");
  EXPECT_EQ(R.connection_filetransfer_bandwidth_sent, 1077);
  EXPECT_EQ(R.connection_bytes_received_control, 1092);
  EXPECT_EQ(R.connection_bandwidth_received_last_minute_total, 1100);
}

// Records every key asked of the data line readers, in order.
class TKeyRecorder : public TProbe {
 public:
  using TProbe::TProbe;
  // Each override forwards to TProbe and returns its value unchanged, so the record is filled as
  // without recording; only the key is noted on the way.
  std::u16string ReadDataString(std::u16string_view Key) override { return Note(Key, TProbe::ReadDataString(Key)); }
  std::int64_t ReadDataInt64(std::u16string_view Key) override { return Note(Key, TProbe::ReadDataInt64(Key)); }
  std::uint64_t ReadDataUInt64(std::u16string_view Key) override { return Note(Key, TProbe::ReadDataUInt64(Key)); }
  double ReadDataFloat(std::u16string_view Key) override { return Note(Key, TProbe::ReadDataFloat(Key)); }
  // Every key asked for, in call order and including repeats, as std::string so it can be compared
  // directly with the keys of kServerInfoItems.
  std::vector<std::string> Keys;

 private:
  // One template serves all four reader return types; it appends the key and returns Value as
  // given.
  template <class T>
  T Note(std::u16string_view Key, T Value) {
    Keys.push_back(U8(std::u16string(Key)));
    return Value;
  }
};

// One ServerInfo variant: Call runs it on a client, and KeysNotRead lists the keys it must skip,
// which are taken out of kServerInfoItems to form the expected read order.
struct VariantCase {
  const char* Name;
  std::function<void(TQuorvelTS3&)> Call;
  std::vector<std::string> KeysNotRead;
  // Lets gtest print the case by its name instead of dumping the struct's bytes.
  friend void PrintTo(const VariantCase& C, std::ostream* Out) { *Out << C.Name; }
};

// Built on BasicQueryTest<TKeyRecorder>, so Client is a TKeyRecorder and its Keys can be read
// after the call.
class ServerInfoVariantTest : public BasicQueryTest<TKeyRecorder>, public ::testing::WithParamInterface<VariantCase> {};

// Each variant reads the keys of its record, all through the virtual readers,
// in reply order.
TEST_P(ServerInfoVariantTest, ReadsItsKeysInOrder) {
  // Every variant gets the full reply, so a skipped key shows the variant not asking for it, not
  // the reply lacking it.
  Server.Expect("serverinfo", Reply({DataLine(kServerInfoItems), "error id=0 msg=ok"}));
  GetParam().Call(*Client);
  std::vector<std::string> Expected;
  // Expected is the reply's key order with the skipped keys removed; for KickBan that is every key
  // except the two command-stop, two command-block and temp-delete keys.
  for (const auto& Item : Without(GetParam().KeysNotRead)) Expected.push_back(Item.first);
  // Exact vector equality, so an extra read, a missing read, a repeated key or a changed order all
  // fail the case.
  EXPECT_EQ(Client->Keys, Expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, ServerInfoVariantTest,
                         ::testing::Values(VariantCase{"ServerInfo",
                                                       [](TQuorvelTS3& C) {
                                                         TServerInfoResponse R;
                                                         C.ServerInfo(R);
                                                       },
                                                       {}},
                                           VariantCase{"KickBan",
                                                       [](TQuorvelTS3& C) {
                                                         // KickBan skips the command-stop, command-block and
                                                         // temp-delete keys.
                                                         TServerInfoKickBanResponse R;
                                                         C.ServerInfoKickBan(R);
                                                       },
                                                       Join({kCommandStopKeys, kCommandBlockKeys, {kTempDeleteKey}})},
                                           VariantCase{"CommandStop",
                                                       [](TQuorvelTS3& C) {
                                                         // CommandStop skips the kick-ban, command-block and
                                                         // temp-delete keys.
                                                         TServerInfoCommandStopResponse R;
                                                         C.ServerInfoCommandStop(R);
                                                       },
                                                       Join({kKickBanKeys, kCommandBlockKeys, {kTempDeleteKey}})},
                                           VariantCase{"CommandBlock",
                                                       [](TQuorvelTS3& C) {
                                                         // CommandBlock skips only the kick-ban and
                                                         // command-stop keys, so unlike the other two
                                                         // variants it reads the temp-delete key.
                                                         TServerInfoCommandBlockResponse R;
                                                         C.ServerInfoCommandBlock(R);
                                                       },
                                                       Join({kKickBanKeys, kCommandStopKeys})}),
                         [](const auto& Info) { return Info.param.Name; });

// ---- The anti-flood settings of each variant ----

TEST_F(ServerInfoCommandsTest, EachVariantReadsItsAntiFloodSettings) {
  // Each of the three calls below consumes its own "serverinfo" expectation, so one is registered
  // before each.
  ExpectServerInfo(kServerInfoItems);
  TServerInfoKickBanResponse KickBan;
  Client->ServerInfoKickBan(KickBan);
  EXPECT_EQ(KickBan.virtualserver_antiflood_points_tick_reduce, 5);
  EXPECT_EQ(KickBan.virtualserver_antiflood_points_needed_warning, 150);
  EXPECT_EQ(KickBan.virtualserver_antiflood_points_needed_kick, 250);
  EXPECT_EQ(KickBan.virtualserver_antiflood_points_needed_ban, 350);
  EXPECT_EQ(KickBan.virtualserver_antiflood_ban_time, 300);
  // Status lies outside the anti-flood keys, yet KickBan still reads it.
  EXPECT_EQ(KickBan.virtualserver_status, u"online");

  ExpectServerInfo(kServerInfoItems);
  TServerInfoCommandStopResponse CommandStop;
  Client->ServerInfoCommandStop(CommandStop);
  EXPECT_EQ(CommandStop.virtualserver_antiflood_points_needed_command_stop, 1100);
  EXPECT_EQ(CommandStop.virtualserver_antiflood_points_needed_ip_ban, 2500);
  // A key outside CommandStop's anti-flood pair, checked to show the rest of the record is filled
  // as well.
  EXPECT_EQ(CommandStop.virtualserver_client_connections, 42);

  ExpectServerInfo(kServerInfoItems);
  TServerInfoCommandBlockResponse CommandBlock;
  Client->ServerInfoCommandBlock(CommandBlock);
  EXPECT_EQ(CommandBlock.virtualserver_antiflood_points_needed_command_block, 150);
  EXPECT_EQ(CommandBlock.virtualserver_antiflood_points_needed_ip_block, 250);
  // CommandBlock is the variant that reads the temp-delete key, and the reply's "0" comes back as
  // 0.
  EXPECT_EQ(CommandBlock.virtualserver_channel_temp_delete_delay_default, 0);
  EXPECT_EQ(CommandBlock.connection_bandwidth_received_last_minute_total, 1100);
}

TEST_F(ServerInfoCommandsTest, KickBanAgainstAServerWithoutItsKeysGivesMinusOne) {
  // The reply lacks the kick-ban and command-stop keys; each kick-ban field reads -1, while
  // client_connections, which comes after them, is still read as 42.
  ExpectServerInfo(Without(Join({kKickBanKeys, kCommandStopKeys})));
  TServerInfoKickBanResponse R;
  Client->ServerInfoKickBan(R);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_warning, -1);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_kick, -1);
  EXPECT_EQ(R.virtualserver_antiflood_points_needed_ban, -1);
  EXPECT_EQ(R.virtualserver_antiflood_ban_time, -1);
  EXPECT_EQ(R.virtualserver_client_connections, 42);
}

// ---- Booleans are true only for 1 ----

struct BooleanCase {
  const char* Name;
  // When null, the three keys are left out of the reply instead of being sent with a value.
  const char* Value;  // nullptr: the key is missing
  bool Expected;
  friend void PrintTo(const BooleanCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ServerInfoBooleanTest : public ServerInfoCommandsTest, public ::testing::WithParamInterface<BooleanCase> {};

TEST_P(ServerInfoBooleanTest, TrueOnlyForOne) {
  // The three Boolean keys of the record, removed from the reply and, for cases with a value,
  // added back.
  const std::vector<std::string> Keys = {"virtualserver_autostart", "virtualserver_weblist_enabled",
                                         "virtualserver_ask_for_privilegekey"};
  // Removing and re-adding moves the three keys to the end of the reply, after all other items.
  auto Items = Without(Keys);
  if (GetParam().Value)
    for (const std::string& Key : Keys) Items.emplace_back(Key, GetParam().Value);
  ExpectServerInfo(Items);
  TServerInfoResponse R;
  // Each field starts as the opposite of the expected result, so a call that left a field
  // untouched would fail the check.
  R.virtualserver_autostart = R.virtualserver_weblist_enabled = R.virtualserver_ask_for_privilegekey = !GetParam()
                                                                                                            .Expected;
  Client->ServerInfo(R);
  EXPECT_EQ(R.virtualserver_autostart, GetParam().Expected);
  EXPECT_EQ(R.virtualserver_weblist_enabled, GetParam().Expected);
  EXPECT_EQ(R.virtualserver_ask_for_privilegekey, GetParam().Expected);
}

// "2" and "-1" reading false show that only exactly "1" counts as true; a missing key is false as
// well.
INSTANTIATE_TEST_SUITE_P(Values, ServerInfoBooleanTest,
                         ::testing::Values(BooleanCase{"One", "1", true}, BooleanCase{"Zero", "0", false},
                                           BooleanCase{"Two", "2", false}, BooleanCase{"MinusOne", "-1", false},
                                           BooleanCase{"Missing", nullptr, false}),
                         [](const auto& Info) { return Info.param.Name; });

// ---- Replies without data, and error replies ----

TEST_F(ServerInfoCommandsTest, WithoutADataLineEveryFieldHasItsMissingValue) {
  // kOk carries no data line, so every field must take its missing value, even the ones pre-set
  // just below.
  Server.Expect("serverinfo", kOk);
  TServerInfoResponse R;
  R.virtualserver_name = u"old";
  R.virtualserver_autostart = true;
  Client->ServerInfo(R);
  EXPECT_EQ(R.virtualserver_name, u"");
  // Missing values by type: -1 for signed integers, 0 for unsigned, -1.0 for doubles, false for
  // Booleans and an empty string for text.
  EXPECT_EQ(R.virtualserver_maxclients, -1);
  EXPECT_EQ(R.virtualserver_flag_password, -1);
  EXPECT_EQ(R.virtualserver_max_download_total_bandwidth, 0u);
  EXPECT_EQ(R.virtualserver_upload_quota, 0u);
  EXPECT_EQ(R.virtualserver_priority_speaker_dimm_modificator, -1.0);
  EXPECT_EQ(R.virtualserver_total_ping, -1.0);
  EXPECT_FALSE(R.virtualserver_autostart);
  EXPECT_EQ(R.virtualserver_status, u"");
  EXPECT_EQ(R.connection_bandwidth_received_last_minute_total, -1);
}

// Fills one field of each kind (text, signed, unsigned, double, Boolean) with a non-default value;
// this compiles for each of the four record types only because all four have these fields.
template <class Record>
Record Stale() {
  Record R;
  R.virtualserver_name = u"stale";
  R.virtualserver_port = 1234;
  R.virtualserver_download_quota = 5;
  R.virtualserver_total_ping = 2.5;
  R.virtualserver_autostart = true;
  R.connection_bytes_sent_total = 99;
  return R;
}

// An error reply with no data line; all four variants send the same "serverinfo" line and receive
// it.
const std::string kInvalidServer = Reply({"error id=1024 msg=invalid\\sserverID"});

class ServerInfoErrorTest : public LineTest {};

// The body is only Exchange(); each LineCase pairs a variant's Stale record with the line it must
// send.
TEST_P(ServerInfoErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Variants, ServerInfoErrorTest,
    ::testing::Values(
        LineCase{"ServerInfo", Untouched(Stale<TServerInfoResponse>(), &TQuorvelTS3::ServerInfo), "serverinfo",
                 kInvalidServer},
        LineCase{"KickBan", Untouched(Stale<TServerInfoKickBanResponse>(), &TQuorvelTS3::ServerInfoKickBan),
                 "serverinfo", kInvalidServer},
        LineCase{"CommandStop", Untouched(Stale<TServerInfoCommandStopResponse>(), &TQuorvelTS3::ServerInfoCommandStop),
                 "serverinfo", kInvalidServer},
        LineCase{"CommandBlock",
                 Untouched(Stale<TServerInfoCommandBlockResponse>(), &TQuorvelTS3::ServerInfoCommandBlock),
                 "serverinfo", kInvalidServer}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
