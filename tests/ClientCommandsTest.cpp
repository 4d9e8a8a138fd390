// Online clients over the real socket path: the lines sent, the records read,
// and error replies that leave the record as it was.
#include <gmock/gmock.h>

#include "query/TrafficLog.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Exercises the online-client commands of TQuorvelTS3 against a scripted server. LineTest cases
// fix the exact lines for info, find, edit, update, move, kick and poke, including escaping and
// which optional keys drop out when empty. TEST_F and parameterized cases feed canned replies and
// check how clientinfo and clientfind fill their records, from plain numbers and flags to the
// badge, country, hash and server group forms. Other cases show that conversion failures and error
// replies raise and leave the record as it was, and that an ignored empty result gives sentinels.
// The one-client move and kick forms are shown to reach the list forms through virtual calls.
class ClientCommandsTest : public QueryTest {};

// Has no line ending of its own, so each use wraps it in Reply.
const std::string kInvalidClient = "error id=512 msg=invalid\\sclientID";

// ---- The lines sent ----

INSTANTIATE_TEST_SUITE_P(
    ClientCommands, LineTest,
    ::testing::Values(
        LineCase{"Info",
                 [](TQuorvelTS3& C) {
                   TClientInfoResponse R;
                   // The client id goes out as clid.
                   C.ClientInfo(31, R);
                 },
                 "clientinfo clid=31"},
        LineCase{"FindEscapesThePattern",
                 [](TQuorvelTS3& C) {
                   TClientFindResponse R;
                   // The space in the pattern goes out as \s.
                   C.ClientFind(u"Al ice", R);
                 },
                 "clientfind pattern=Al\\sice"},
        LineCase{"Edit", [](TQuorvelTS3& C) { C.ClientEdit(3, u"client_description", u"a b"); },
                 "clientedit clid=3 client_description=a\\sb"},
        LineCase{"EditProperties",
                 [](TQuorvelTS3& C) {
                   // A '|' inside a value is escaped as \p so it cannot split the line into
                   // entries; the keys go out in the order given.
                   C.ClientEditProperties(3, {u"client_description", u"client_is_talker"}, {u"x|y", u"1"});
                 },
                 "clientedit clid=3 client_description=x\\py client_is_talker=1"},
        LineCase{"Update", [](TQuorvelTS3& C) { C.ClientUpdate(u"client_nickname", u"Bot/1"); },
                 "clientupdate client_nickname=Bot\\/1"},
        LineCase{"UpdateProperties",
                 [](TQuorvelTS3& C) {
                   // Three values for two keys: only the first two are paired and sent, and the
                   // surplus value is dropped.
                   C.ClientUpdateProperties({u"client_nickname", u"client_away"}, {u"Bot", u"1", u"surplus"});
                 },
                 "clientupdate client_nickname=Bot client_away=1"},
        LineCase{"MoveWithoutPassword",
                 [](TQuorvelTS3& C) {
                   // An empty password leaves cpw out, and each id becomes its own clid= entry
                   // joined by '|'. With no ids at all, as in MoveNoClients below, the line still
                   // ends in the space after cid=5.
                   C.ClientMove(std::vector<std::int64_t>{3, 7}, 5, u"");
                 },
                 "clientmove cid=5 clid=3|clid=7"},
        LineCase{"MoveWithPassword",
                 [](TQuorvelTS3& C) {
                   // A non-empty password is escaped and placed after cid and before the ids.
                   C.ClientMove(std::vector<std::int64_t>{3, 7}, 5, u"pw 1");
                 },
                 "clientmove cid=5 cpw=pw\\s1 clid=3|clid=7"},
        LineCase{"MoveOneClient", [](TQuorvelTS3& C) { C.ClientMove(3, 5, u""); }, "clientmove cid=5 clid=3"},
        LineCase{"MoveNoClients", [](TQuorvelTS3& C) { C.ClientMove(std::vector<std::int64_t>{}, 5, u""); },
                 "clientmove cid=5 "},
        LineCase{"KickWithoutMessage",
                 [](TQuorvelTS3& C) {
                   // An empty message leaves reasonmsg out; reasonid comes first and the ids last.
                   // The one-client case below passes 255 and sends it as a plain number.
                   C.ClientKick(std::vector<std::int64_t>{3, 7}, 5, u"");
                 },
                 "clientkick reasonid=5 clid=3|clid=7"},
        LineCase{"KickWithMessage", [](TQuorvelTS3& C) { C.ClientKick(std::vector<std::int64_t>{3}, 4, u"go away"); },
                 "clientkick reasonid=4 reasonmsg=go\\saway clid=3"},
        LineCase{"KickOneClientReasonIsANumber", [](TQuorvelTS3& C) { C.ClientKick(9, 255, u""); },
                 "clientkick reasonid=255 clid=9"},
        LineCase{"PokeMessageBeforeClient", [](TQuorvelTS3& C) { C.ClientPoke(3, u"hi there"); },
                 "clientpoke msg=hi\\sthere clid=3"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- clientinfo ----

// A ClientQuery reply as captured: keys without "=" for empty values, no
// connection keys.
const std::string kClientInfoReply = Reply(
    {"cid=146296 client_idle_time=51801 client_unique_identifier=JHazMrrd8xxxxxxxs= client_nickname=CLIENT "
     "client_version=3.1.8\\s[Build:\\s1516614607] client_platform=Windows client_input_muted=0 "
     "client_output_muted=0 client_outputonly_muted=0 client_input_hardware=1 client_output_hardware=1 "
     "client_default_channel client_meta_data client_is_recording=0 "
     "client_version_sign=gDEgQf\\/BiOQZdAheKccM1XWcMUj2OUQqt75oFuvF2c0MQMXyv88cZQdUuckKbcBRp7RpmLInto4PIgd7mPO7BQ== "
     "client_security_hash client_login_name client_database_id=308315 client_channel_group_id=12654 "
     "client_servergroups=55555 client_created=1503861134 client_lastconnected=1519639305 "
     "client_totalconnections=232 client_away=0 client_away_message client_type=0 client_flag_avatar "
     "client_talk_power=75 client_talk_request=0 client_talk_request_msg client_description client_is_talker=0 "
     "client_month_bytes_uploaded=7946147 client_month_bytes_downloaded=280541 client_total_bytes_uploaded=8028827 "
     "client_total_bytes_downloaded=40054151 client_is_priority_speaker=0 client_nickname_phonetic "
     "client_needed_serverquery_view_power=75 client_default_token client_icon_id=0 client_is_channel_commander=0 "
     "client_country=IT client_channel_group_inherited_channel_id=146296 client_badges=overwolf=0 "
     "client_base64HashClientUID=cehglddclknnpaammmkpanbjfffaeemggelml",
     "error id=0 msg=ok"});

TEST_F(ClientCommandsTest, ClientInfoReadsACapturedReply) {
  // The reply's \s and \/ escapes must come back as a space and a slash in the text fields.
  Server.Expect("clientinfo clid=31", kClientInfoReply);
  TClientInfoResponse R;
  Client->ClientInfo(31, R);
  EXPECT_EQ(R.cid, 146296);
  EXPECT_EQ(R.client_idle_time, 51801);
  EXPECT_EQ(R.client_unique_identifier, u"JHazMrrd8xxxxxxxs=");
  EXPECT_EQ(R.client_nickname, u"CLIENT");
  // Each \s in the version string is read back as a space.
  EXPECT_EQ(R.client_version, u"3.1.8 [Build: 1516614607]");
  EXPECT_EQ(R.client_platform, u"Windows");
  // Flags read 0 as false and 1 as true.
  EXPECT_FALSE(R.client_input_muted);
  EXPECT_TRUE(R.client_input_hardware);
  EXPECT_TRUE(R.client_output_hardware);
  EXPECT_EQ(R.client_default_channel, -1);  // a key without "=" is no value
  // For a text field the bare key gives an empty string, where the number field above gives -1.
  EXPECT_EQ(R.client_meta_data, u"");
  // Each \/ in the reply becomes a plain slash.
  EXPECT_EQ(R.client_version_sign,
            u"gDEgQf/BiOQZdAheKccM1XWcMUj2OUQqt75oFuvF2c0MQMXyv88cZQdUuckKbcBRp7RpmLInto4PIgd7mPO7BQ==");
  EXPECT_EQ(R.client_database_id, 308315);
  EXPECT_EQ(R.client_channel_group_id, 12654);
  // A single server group still comes back as a one-element list.
  EXPECT_THAT(R.client_servergroups, ElementsAre(55555));
  EXPECT_EQ(R.client_created, 1503861134);
  EXPECT_EQ(R.client_lastconnected, 1519639305);
  EXPECT_EQ(R.client_totalconnections, 232);
  EXPECT_FALSE(R.client_away);
  EXPECT_FALSE(R.client_type);
  EXPECT_EQ(R.client_talk_power, 75);
  EXPECT_EQ(R.client_month_bytes_uploaded, 7946147);
  EXPECT_EQ(R.client_total_bytes_downloaded, 40054151);
  // client_unread_messages is not in the reply at all and reads as -1, the same as a bare key.
  EXPECT_EQ(R.client_unread_messages, -1);
  EXPECT_EQ(R.client_needed_serverquery_view_power, 75);
  EXPECT_EQ(R.client_icon_id, 0);
  // Two letters fit within the two that the country keeps; see CountryOfThreeKeepsTwo below.
  EXPECT_EQ(R.client_country.Text(), u"IT");
  EXPECT_EQ(R.client_channel_group_inherited_channel_id, 146296);
  // The form overwolf=0 gives 0.
  EXPECT_EQ(R.client_badges, 0);
  // These 37 characters are under the 40 the hash keeps, so nothing is cut.
  EXPECT_EQ(R.client_base64HashClientUID.Text(), u"cehglddclknnpaammmkpanbjfffaeemggelml");
  // Connection keys absent from this reply leave the number fields at -1 and the text field empty.
  EXPECT_EQ(R.connection_bytes_sent_total, -1);
  EXPECT_EQ(R.connection_connected_time, -1);
  EXPECT_EQ(R.connection_client_ip, u"");
}

// Each connection_ key carries a distinct number, so a field read from the wrong key would show.
TEST_F(ClientCommandsTest, ClientInfoReadsTheConnectionKeysOfAServerQueryReply) {
  Server.Expect(
      "clientinfo clid=2",
      Reply({"cid=1 client_nickname=Bob connection_filetransfer_bandwidth_sent=1 "
             "connection_filetransfer_bandwidth_received=2 connection_packets_sent_total=3 "
             "connection_bytes_sent_total=4 connection_packets_received_total=5 "
             "connection_bytes_received_total=6 connection_bandwidth_sent_last_second_total=7 "
             "connection_bandwidth_sent_last_minute_total=8 connection_bandwidth_received_last_second_total=9 "
             "connection_bandwidth_received_last_minute_total=10 connection_connected_time=11 "
             "connection_client_ip=2001:db8::1",
             "error id=0 msg=ok"}));
  TClientInfoResponse R;
  Client->ClientInfo(2, R);
  EXPECT_EQ(R.client_nickname, u"Bob");
  EXPECT_EQ(R.connection_filetransfer_bandwidth_sent, 1);
  EXPECT_EQ(R.connection_filetransfer_bandwidth_received, 2);
  EXPECT_EQ(R.connection_packets_sent_total, 3);
  EXPECT_EQ(R.connection_bytes_sent_total, 4);
  EXPECT_EQ(R.connection_packets_received_total, 5);
  EXPECT_EQ(R.connection_bytes_received_total, 6);
  EXPECT_EQ(R.connection_bandwidth_sent_last_second_total, 7);
  EXPECT_EQ(R.connection_bandwidth_sent_last_minute_total, 8);
  EXPECT_EQ(R.connection_bandwidth_received_last_second_total, 9);
  EXPECT_EQ(R.connection_bandwidth_received_last_minute_total, 10);
  EXPECT_EQ(R.connection_connected_time, 11);
  // The colons of an IPv6 address pass through unescaped.
  EXPECT_EQ(R.connection_client_ip, u"2001:db8::1");
}

// The particular forms: badges flag, country code, hash text, server groups.
struct FormCase {
  // Test name, also what PrintTo prints.
  const char* Name;
  // Key-value text appended after cid=1 in the reply; empty for no extra keys.
  std::string Items;
  // Expected value of client_badges.
  std::uint8_t Badges;
  // Expected texts of client_country and client_base64HashClientUID.
  std::u16string Country, Hash;
  // Expected server group ids.
  std::vector<std::int64_t> Groups;
  // Makes gtest print the case by its name instead of dumping its bytes.
  friend void PrintTo(const FormCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ClientInfoFormTest : public ClientCommandsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ClientInfoFormTest, ReadsTheForm) {
  const FormCase& Case = GetParam();
  // With empty Items the data entry is just "cid=1 ", so every form field falls back to its empty
  // value.
  Server.Expect("clientinfo clid=1", Reply({"cid=1 " + Case.Items, "error id=0 msg=ok"}));
  TClientInfoResponse R;
  Client->ClientInfo(1, R);
  EXPECT_EQ(R.client_badges, Case.Badges);
  EXPECT_EQ(R.client_country.Text(), Case.Country);
  EXPECT_EQ(R.client_base64HashClientUID.Text(), Case.Hash);
  EXPECT_EQ(R.client_servergroups, Case.Groups);
}

// Forty-five letters, five more than the hash keeps.
const std::string k45 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";

// Only overwolf=1, alone or with badges after a colon, gives 1; overwolf=0, overwolf=2 and a
// badges list without overwolf give 0. The country keeps its first two characters, so DEU gives DE
// while D stays D. The hash keeps its first 40, so k45 loses OPQRS. An empty server group value
// gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Forms, ClientInfoFormTest,
    ::testing::Values(FormCase{"NothingGiven", "", 0, u"", u"", {}},
                      FormCase{"OverwolfWithBadges",
                               "client_badges=overwolf=1:badges=c9e97536-5a2d-4c8e-a135-af404587a472,94ec66de",
                               1,
                               u"",
                               u"",
                               {}},
                      FormCase{"NoOverwolfWithBadges", "client_badges=overwolf=0:badges=c9e97536", 0, u"", u"", {}},
                      FormCase{"OverwolfAlone", "client_badges=overwolf=1", 1, u"", u"", {}},
                      FormCase{"OverwolfTwo", "client_badges=overwolf=2", 0, u"", u"", {}},
                      FormCase{"BadgesWithoutOverwolf", "client_badges=badges=c9e97536", 0, u"", u"", {}},
                      FormCase{"CountryOfThreeKeepsTwo", "client_country=DEU", 0, u"DE", u"", {}},
                      FormCase{"CountryOfOne", "client_country=D", 0, u"D", u"", {}},
                      FormCase{"LongHashKeepsForty",
                               "client_base64HashClientUID=" + k45,
                               0,
                               u"",
                               u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN",
                               {}},
                      FormCase{"TwoServerGroups", "client_servergroups=6,8", 0, u"", u"", {6, 8}},
                      FormCase{"EmptyServerGroups", "client_servergroups=", 0, u"", u"", {}}),
    [](const auto& Info) { return Info.param.Name; });

// Each bad group list must raise EConvertError: a non-number item, an empty item between commas,
// and 2147483648, one past the signed 32-bit maximum.
TEST_F(ClientCommandsTest, ClientInfoConversionFailuresLeaveTheRecordUntouched) {
  TClientInfoResponse R;
  R.client_nickname = u"old";
  R.client_servergroups = {1};
  // Copy to compare against once all three replies have failed.
  const TClientInfoResponse Before = R;

  for (const char* Groups : {"6,x", "6,,8", "2147483648"}) {
    // The nickname comes before the bad groups in the reply, so equality at the end shows that no
    // field is written when a later conversion fails.
    Server.Expect("clientinfo clid=9",
                  Reply({std::string("client_nickname=new client_servergroups=") + Groups, "error id=0 msg=ok"}));
    EXPECT_THROW(Client->ClientInfo(9, R), EConvertError) << Groups;
  }
  // Holds after three failures in a row on the same record.
  EXPECT_EQ(R, Before);
}

// ---- clientfind ----

struct FindCase {
  const char* Name;
  // Data entries of the reply, without the error line.
  std::string Data;
  // Expected clid and nickname, those of the first entry.
  std::int64_t Clid;
  std::u16string Nickname;
  friend void PrintTo(const FindCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ClientFindTest : public ClientCommandsTest, public ::testing::WithParamInterface<FindCase> {};

// Whatever the number of matches, the record takes only the first entry.
TEST_P(ClientFindTest, ReadsTheFirstMatch) {
  Server.Expect("clientfind pattern=Al", Reply({GetParam().Data, "error id=0 msg=ok"}));
  TClientFindResponse R;
  Client->ClientFind(u"Al", R);
  EXPECT_EQ(R.clid, GetParam().Clid);
  EXPECT_EQ(R.client_nickname, GetParam().Nickname);
}

// Several shows that later matches are dropped; NicknameFirst shows that the key order within an
// entry does not matter.
INSTANTIATE_TEST_SUITE_P(
    Matches, ClientFindTest,
    ::testing::Values(FindCase{"One", "clid=5 client_nickname=Al\\sB", 5, u"Al B"},
                      FindCase{"Several",
                               "clid=5 client_nickname=Al\\sB|clid=9 client_nickname=Alice|clid=12 client_nickname=Al",
                               5, u"Al B"},
                      FindCase{"NicknameFirst", "client_nickname=Alf clid=7|client_nickname=Al clid=8", 7, u"Alf"}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(ClientCommandsTest, ClientFindWithAnIgnoredEmptyResultGivesTheSentinels) {
  // Turns the empty-result error into an empty record rather than a raise.
  Client->FIgnoreEmptyResult = true;
  Server.Expect("clientfind pattern=zz", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"}));
  // Prefilled so that the -1 and the empty nickname below must come from the call.
  TClientFindResponse R{4, u"old"};
  Client->ClientFind(u"zz", R);
  EXPECT_EQ(R.clid, -1);
  EXPECT_EQ(R.client_nickname, u"");
}

// ---- Error replies leave the record as it was ----

class ClientRecordErrorTest : public LineTest {};

TEST_P(ClientRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

// The ClientInfo case also names the text "invalid clientID", the unescaped message of its reply.
// The ClientFind case gets the empty-result reply without setting FIgnoreEmptyResult, so there it
// raises like any other error.
INSTANTIATE_TEST_SUITE_P(
    Commands, ClientRecordErrorTest,
    ::testing::Values(LineCase{"ClientInfo",
                               Untouched(
                                   Filled<TClientInfoResponse>([](auto& R) {
                                     // Values the failing call must leave as they are.
                                     R.client_nickname = u"old";
                                     R.client_servergroups = {1};
                                   }),
                                   [](TQuorvelTS3& C, TClientInfoResponse& R) { C.ClientInfo(9, R); },
                                   "invalid clientID"),
                               "clientinfo clid=9", Reply({kInvalidClient})},
                      LineCase{"ClientFind",
                               Untouched(TClientFindResponse{4, u"old"},
                                         [](TQuorvelTS3& C, TClientFindResponse& R) { C.ClientFind(u"zz", R); }),
                               "clientfind pattern=zz", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"})}),
    [](const auto& Info) { return Info.param.Name; });

// ---- clientsetserverquerylogin ----

TEST_F(ClientCommandsTest, ClientSetServerQueryLoginReturnsThePassword) {
  // The escaped password comes back with \/ turned into a slash.
  Server.Expect("clientsetserverquerylogin client_login_name=my\\sbot",
                Reply({"client_login_password=+r\\/BQZ7x", "error id=0 msg=ok"}));
  EXPECT_EQ(Client->ClientSetServerQueryLogin(u"my bot"), u"+r/BQZ7x");

  // A reply with no data gives an empty password rather than a raise.
  Server.Expect("clientsetserverquerylogin client_login_name=x", kOk);
  EXPECT_EQ(Client->ClientSetServerQueryLogin(u"x"), u"");

  Server.Expect("clientsetserverquerylogin client_login_name=x",
                Reply({"error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4"}));
  // Switched off before the call; the permission error still raises TTS3Error.
  Client->FResolvePermNames = false;
  EXPECT_THROW(Client->ClientSetServerQueryLogin(u"x"), TTS3Error);
}

TEST(ClientSetServerQueryLoginLogTest, TheReturnedPasswordIsMaskedInTheLog) {
  // The escaped value gives way to eight asterisks, while the key and the trailing \n\r stay as
  // they were.
  EXPECT_EQ(MaskSecrets("client_login_password=+r\\/BQZ7x\n\r"), "client_login_password=********\n\r");
}

// ---- Error replies of the commands without a record ----

TEST_F(ClientCommandsTest, ErrorRepliesRaise) {
  // The move, kick, poke and edit calls return nothing, so a raise is all an error reply can
  // produce.
  Server.Expect("clientmove cid=5 clid=3", Reply({kInvalidClient}));
  EXPECT_THROW(Client->ClientMove(3, 5, u""), TTS3Error);
  Server.Expect("clientkick reasonid=5 clid=3", Reply({kInvalidClient}));
  EXPECT_THROW(Client->ClientKick(3, 5, u""), TTS3Error);
  Server.Expect("clientpoke msg=x clid=3", Reply({kInvalidClient}));
  EXPECT_THROW(Client->ClientPoke(3, u"x"), TTS3Error);
  Server.Expect("clientedit clid=3 client_description=x", Reply({kInvalidClient}));
  EXPECT_THROW(Client->ClientEdit(3, u"client_description", u"x"), TTS3Error);
  // Two keys with one value raise EInvalidCommand; no line is expected for this call.
  EXPECT_THROW(Client->ClientUpdateProperties({u"client_nickname", u"client_away"}, {u"x"}), EInvalidCommand);
}

// ---- The one-client forms go through the virtual table ----

class TMoveKickRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::ClientKick;
  using TQuorvelTS3::ClientMove;
  using TQuorvelTS3::TQuorvelTS3;
  // The using declarations above keep the one-client overloads visible, since overriding a name
  // would otherwise hide every base overload of it. This override records the first id, the
  // channel, the password and how many ids arrived.
  void ClientMove(const std::vector<std::int64_t>& Clids, std::int64_t Cid, const std::u16string& Password) override {
    Calls.push_back(u"move " + codec::Decimal(Clids.at(0)) + u" " + codec::Decimal(Cid) + u" " + Password + u" of " +
                    codec::Decimal(std::int64_t(Clids.size())));
  }
  // Records the first id, the reason id as a number, the message and the id count.
  void ClientKick(const std::vector<std::int64_t>& Clids, std::uint8_t ReasonID,
                  const std::u16string& ReasonMsg) override {
    Calls.push_back(u"kick " + codec::Decimal(Clids.at(0)) + u" " + codec::Decimal(std::int64_t(ReasonID)) + u" " +
                    ReasonMsg + u" of " + codec::Decimal(std::int64_t(Clids.size())));
  }
  // One entry per call, in call order.
  std::vector<std::u16string> Calls;
};

using ClientOneFormOverrideTest = BasicQueryTest<TMoveKickRecorder>;

// Each one-client call arrives as a list of one id with its other arguments unchanged.
TEST_F(ClientOneFormOverrideTest, OneClientFormsCallTheReplacedListForms) {
  Client->ClientMove(3, 5, u"pw");
  Client->ClientKick(7, 4, u"bye");
  EXPECT_THAT(Client->Calls, ElementsAre(u"move 3 5 pw of 1", u"kick 7 4 bye of 1"));
  // Nothing reaches the server, because the overrides send nothing.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
