// Channels over the real socket path: the lines sent, the records read, and
// error replies that leave the record as it was.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// The fixture provides Server, the scripted fake, and Client, which talks to it over a real
// socket.
class ChannelCommandsTest : public QueryTest {};

// In the reply, "\s" stands for a blank, so the raised message reads "invalid channelID", as the
// ChannelInfo error case below checks.
const std::string kInvalidChannel = "error id=768 msg=invalid\\schannelID";

// ---- The lines sent ----

// A create's reply: the new id's row, then the error line.
const std::string kCreated = Reply({"cid=12", "error id=0 msg=ok"});

// Each case gives a name, an action, the exact line it must send and, for creates, a reply.
// Creates need the "cid=12" row because they read the new id from it. Names and values are escaped
// on the way out: a blank becomes \s, "|" becomes \p and "/" becomes \/, so "A|b/c" is sent as
// "A\pb\/c".
INSTANTIATE_TEST_SUITE_P(
    ChannelCommands, LineTest,
    ::testing::Values(
        LineCase{"InfoById",
                 [](TQuorvelTS3& C) {
                   TChannelInfoResponse R;
                   // Only the sent line is checked here, not what R holds afterwards.
                   C.ChannelInfo(12, R);
                 },
                 "channelinfo cid=12"},
        LineCase{"FindEscapesThePattern",
                 [](TQuorvelTS3& C) {
                   TChannelFindResponse R;
                   // The blank inside the pattern is sent as \s: "Lob by" becomes "Lob\sby".
                   C.ChannelFind(u"Lob by", R);
                 },
                 "channelfind pattern=Lob\\sby"},
        LineCase{"MoveOrderZeroIsLeftOut", [](TQuorvelTS3& C) { C.ChannelMove(5, 2, 0); }, "channelmove cid=5 cpid=2"},
        LineCase{"MoveNegativeOrderIsLeftOut", [](TQuorvelTS3& C) { C.ChannelMove(5, 2, -1); },
                 "channelmove cid=5 cpid=2"},
        LineCase{"MoveOrderOneIsSent", [](TQuorvelTS3& C) { C.ChannelMove(5, 2, 1); },
                 "channelmove cid=5 cpid=2 order=1"},
        LineCase{"DeleteSendsForceZero", [](TQuorvelTS3& C) { C.ChannelDelete(7, false); },
                 "channeldelete cid=7 force=0"},
        LineCase{"DeleteForced", [](TQuorvelTS3& C) { C.ChannelDelete(7, true); }, "channeldelete cid=7 force=1"},
        LineCase{"CreateEscapesTheName", [](TQuorvelTS3& C) { C.ChannelCreate(u"Lobby 2"); },
                 "channelcreate channel_name=Lobby\\s2", kCreated},
        LineCase{"CreatePropertyAfterTheName",
                 [](TQuorvelTS3& C) { C.ChannelCreateProperty(u"A|b/c", u"channel_topic", u"x y"); },
                 "channelcreate channel_name=A\\pb\\/c channel_topic=x\\sy", kCreated},
        LineCase{"CreatePropertiesIgnoreSurplusValues",
                 [](TQuorvelTS3& C) {
                   std::int64_t Cid = 0;
                   // There are two keys and three values. Pairs are taken by key, so "surplus" is
                   // dropped rather than refused, unlike the too-few-values case below.
                   C.ChannelCreateProperties(u"Room", {u"channel_topic", u"channel_maxclients"},
                                             {u"a|b", u"5", u"surplus"}, Cid);
                 },
                 "channelcreate channel_name=Room channel_topic=a\\pb channel_maxclients=5", kCreated},
        LineCase{"EditPutsTheIdFirst", [](TQuorvelTS3& C) { C.ChannelEdit(3, u"channel_name", u"New"); },
                 "channeledit cid=3 channel_name=New"},
        LineCase{"EditProperties",
                 [](TQuorvelTS3& C) {
                   // The values pair up with the keys by position, and "two words" goes out as
                   // "two\swords".
                   C.ChannelEditProperties(3, {u"channel_name", u"channel_topic"}, {u"New", u"two words"});
                 },
                 "channeledit cid=3 channel_name=New channel_topic=two\\swords"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- channellist: which arrays each option fills ----

// Two channels as a server lists them with every option; the second has no
// codec and no total_clients, and a default flag of 2.
const std::string kChannelListReply = Reply(
    {"cid=1 pid=0 channel_order=0 channel_name=Default\\sChannel channel_topic=Welcome\\p\\/home "
     "channel_flag_default=1 channel_flag_password=0 channel_flag_permanent=1 channel_flag_semi_permanent=0 "
     "channel_codec=4 channel_codec_quality=6 channel_needed_talk_power=0 channel_icon_id=0 seconds_empty=-1 "
     "total_clients_family=3 channel_maxclients=-1 channel_maxfamilyclients=-1 total_clients=2 "
     "channel_needed_subscribe_power=0"
     "|cid=5 pid=1 channel_order=1 channel_name=AFK channel_topic channel_flag_default=2 channel_flag_password=1 "
     "channel_flag_permanent=0 channel_flag_semi_permanent=1 channel_codec_quality=10 "
     "channel_needed_talk_power=25 channel_icon_id=3221225472 seconds_empty=812 total_clients_family=0 "
     "channel_maxclients=10 channel_maxfamilyclients=20 channel_needed_subscribe_power=30",
     "error id=0 msg=ok"});

// The sizes of the nineteen arrays in record order.
std::vector<std::size_t> Sizes(const TChannelListResponse& R) {
  // The order matches the Filled columns of ListCase, so position i of the result lines up with
  // position i of a case.
  return {R.cid.size(),
          R.pid.size(),
          R.channel_order.size(),
          R.channel_name.size(),
          R.channel_topic.size(),
          R.channel_flag_default.size(),
          R.channel_flag_password.size(),
          R.channel_flag_permanent.size(),
          R.channel_flag_semi_permanent.size(),
          R.channel_codec.size(),
          R.channel_codec_quality.size(),
          R.channel_needed_talk_power.size(),
          R.channel_icon_id.size(),
          R.seconds_empty.size(),
          R.total_clients_family.size(),
          R.channel_maxclients.size(),
          R.channel_maxfamilyclients.size(),
          R.total_clients.size(),
          R.channel_needed_subscribe_power.size()};
}

// The six flags are passed to ChannelList in this order and map to -topic, -flags, -voice,
// -limits, -icon and -secondsempty. Line is the exact command expected.
struct ListCase {
  const char* Name;
  bool Topic, Flags, Voice, Limits, Icon, SecondsEmpty;
  std::string Line;
  // 1 for the arrays that are filled, 0 for those left alone, in record order:
  // cid pid order name | topic | 4 flags | codec quality talkpower | icon |
  // seconds_empty | family maxclients maxfamily | total_clients subscribe_power
  std::vector<std::size_t> Filled;
  // Failure messages and test names show only the case name instead of dumping the whole struct.
  friend void PrintTo(const ListCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ChannelListTest : public ChannelCommandsTest, public ::testing::WithParamInterface<ListCase> {};

// The same two-channel reply is served whatever the options, so a filled array has two entries and
// any other array stays empty. For "None" the result is {2,2,2,2,0,…,0,2,2}: total_clients and
// channel_needed_subscribe_power are filled even without options.
TEST_P(ChannelListTest, SizesTheAlwaysArraysAndThoseOfTheOptions) {
  const ListCase& Case = GetParam();
  Server.Expect(Case.Line, kChannelListReply);
  TChannelListResponse R;
  Client->ChannelList(Case.Topic, Case.Flags, Case.Voice, Case.Limits, Case.Icon, Case.SecondsEmpty, R);
  std::vector<std::size_t> Expected;
  // Each 1 becomes 2 because the reply lists two channels.
  for (std::size_t F : Case.Filled) Expected.push_back(F * 2);
  EXPECT_EQ(Sizes(R), Expected);
  EXPECT_THAT(R.cid, ElementsAre(1, 5));
  EXPECT_THAT(R.channel_name, ElementsAre(u"Default Channel", u"AFK"));
  // The AFK entry has no total_clients key, so -1 is read for it.
  EXPECT_THAT(R.total_clients, ElementsAre(2, -1));
  EXPECT_THAT(R.channel_needed_subscribe_power, ElementsAre(0, 30));
}

// "-limits" fills three arrays: total_clients_family, channel_maxclients and
// channel_maxfamilyclients, at positions 14 to 16. "-icon" fills position 12 and "-secondsempty"
// position 13. "-voice" fills codec, codec quality and talk power, and "-flags" fills the four
// flags.
INSTANTIATE_TEST_SUITE_P(Options, ChannelListTest,
                         ::testing::Values(ListCase{"None",
                                                    false,
                                                    false,
                                                    false,
                                                    false,
                                                    false,
                                                    false,
                                                    "channellist",
                                                    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
                                           ListCase{"TopicAndSecondsEmpty",
                                                    true,
                                                    false,
                                                    false,
                                                    false,
                                                    false,
                                                    true,
                                                    "channellist -topic -secondsempty",
                                                    {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}},
                                           ListCase{"Flags",
                                                    false,
                                                    true,
                                                    false,
                                                    false,
                                                    false,
                                                    false,
                                                    "channellist -flags",
                                                    {1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
                                           ListCase{"Voice",
                                                    false,
                                                    false,
                                                    true,
                                                    false,
                                                    false,
                                                    false,
                                                    "channellist -voice",
                                                    {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}},
                                           ListCase{"LimitsAndIcon",
                                                    false,
                                                    false,
                                                    false,
                                                    true,
                                                    true,
                                                    false,
                                                    "channellist -limits -icon",
                                                    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1}},
                                           ListCase{"All",
                                                    true,
                                                    true,
                                                    true,
                                                    true,
                                                    true,
                                                    true,
                                                    "channellist -topic -flags -voice -limits -icon -secondsempty",
                                                    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}),
                         [](const auto& Info) { return Info.param.Name; });

TEST_F(ChannelCommandsTest, ChannelListReadsEveryOptionalArray) {
  Server.Expect("channellist -topic -flags -voice -limits -icon -secondsempty", kChannelListReply);
  TChannelListResponse R;
  Client->ChannelList(true, true, true, true, true, true, R);
  EXPECT_THAT(R.pid, ElementsAre(0, 1));
  EXPECT_THAT(R.channel_order, ElementsAre(0, 1));
  // \p and \/ unescape to "|" and "/". AFK lists "channel_topic" as a bare key without "=", which
  // reads as an empty string.
  EXPECT_THAT(R.channel_topic, ElementsAre(u"Welcome|/home", u""));
  EXPECT_THAT(R.channel_flag_default, ElementsAre(true, false));  // 2 is not 1
  EXPECT_THAT(R.channel_flag_password, ElementsAre(false, true));
  EXPECT_THAT(R.channel_flag_permanent, ElementsAre(true, false));
  EXPECT_THAT(R.channel_flag_semi_permanent, ElementsAre(false, true));
  EXPECT_THAT(R.channel_codec, ElementsAre(4, 255));  // a missing codec is the low byte of -1
  EXPECT_THAT(R.channel_codec_quality, ElementsAre(6, 10));
  EXPECT_THAT(R.channel_needed_talk_power, ElementsAre(0, 25));
  // 3221225472 is above 2^31 and is read without wrapping.
  EXPECT_THAT(R.channel_icon_id, ElementsAre(0, 3221225472));
  // The first channel's -1 comes through as a negative number, not as a large unsigned one.
  EXPECT_THAT(R.seconds_empty, ElementsAre(-1, 812));
  EXPECT_THAT(R.total_clients_family, ElementsAre(3, 0));
  EXPECT_THAT(R.channel_maxclients, ElementsAre(-1, 10));
  EXPECT_THAT(R.channel_maxfamilyclients, ElementsAre(-1, 20));
}

TEST_F(ChannelCommandsTest, ChannelListOverwritesOnlyTheArraysItFills) {
  // The empty data line stands for zero entries.
  Server.Expect("channellist", Reply({"", "error id=0 msg=ok"}));
  TChannelListResponse R;
  R.cid = {9, 9};
  R.channel_topic = {u"kept"};
  Client->ChannelList(false, false, false, false, false, false, R);
  // cid was requested, so its two stale entries are cleared. The topic was not requested, so
  // "kept" stays.
  EXPECT_THAT(R.cid, IsEmpty());
  EXPECT_THAT(R.channel_topic, ElementsAre(u"kept"));
}

// ---- channelinfo and channelfind ----

TEST_F(ChannelCommandsTest, ChannelInfoReadsTheWholeRecord) {
  Server.Expect(
      "channelinfo cid=5",
      Reply({"pid=1 channel_name=AFK\\sroom channel_topic=Be\\sback\\ssoon channel_description=[b]Idle[\\/b] "
             "channel_password=cc82Ft1xOPv5F8jYAZqjIg\\/qScQ= channel_codec=4 channel_codec_quality=10 "
             "channel_maxclients=-1 channel_maxfamilyclients=-1 channel_order=3 channel_flag_permanent=1 "
             "channel_flag_semi_permanent=0 channel_flag_default=0 channel_flag_password=1 "
             "channel_codec_latency_factor=1 channel_codec_is_unencrypted=1 channel_security_salt "
             "channel_delete_delay=0 channel_flag_maxclients_unlimited=1 channel_flag_maxfamilyclients_unlimited=2 "
             "channel_flag_maxfamilyclients_inherited=1 channel_filepath=files\\/virtualserver_1\\/channel_5 "
             "channel_needed_talk_power=25 channel_forced_silence=0 channel_name_phonetic=afk channel_icon_id=0 "
             "channel_flag_private=0 seconds_empty=812",
             "error id=0 msg=ok"}));
  TChannelInfoResponse R;
  Client->ChannelInfo(5, R);
  EXPECT_EQ(R.pid, 1);
  EXPECT_EQ(R.channel_name, u"AFK room");
  EXPECT_EQ(R.channel_topic, u"Be back soon");
  // "[\/b]" unescapes to "[/b]", and the brackets are kept as text.
  EXPECT_EQ(R.channel_description, u"[b]Idle[/b]");
  EXPECT_EQ(R.channel_password, u"cc35Rk5nQHw9J4tYSPugKg/kOlQ=");
  EXPECT_EQ(R.channel_codec, 4);
  EXPECT_EQ(R.channel_codec_quality, 10);
  EXPECT_EQ(R.channel_maxclients, -1);
  EXPECT_EQ(R.channel_maxfamilyclients, -1);
  EXPECT_EQ(R.channel_order, 3);
  EXPECT_TRUE(R.channel_flag_permanent);
  EXPECT_FALSE(R.channel_flag_semi_permanent);
  EXPECT_FALSE(R.channel_flag_default);
  EXPECT_TRUE(R.channel_flag_password);
  EXPECT_EQ(R.channel_codec_latency_factor, 1);
  EXPECT_TRUE(R.channel_codec_is_unencrypted);
  // A bare key with no "=" gives an empty string.
  EXPECT_EQ(R.channel_security_salt, u"");
  EXPECT_EQ(R.channel_delete_delay, 0);
  EXPECT_TRUE(R.channel_flag_maxclients_unlimited);
  EXPECT_FALSE(R.channel_flag_maxfamilyclients_unlimited);  // 2 is not 1
  EXPECT_TRUE(R.channel_flag_maxfamilyclients_inherited);
  EXPECT_EQ(R.channel_filepath, u"files/virtualserver_1/channel_5");
  EXPECT_EQ(R.channel_needed_talk_power, 25);
  EXPECT_FALSE(R.channel_forced_silence);
  EXPECT_EQ(R.channel_name_phonetic, u"afk");
  EXPECT_EQ(R.channel_icon_id, 0);
  EXPECT_FALSE(R.channel_flag_private);
  EXPECT_EQ(R.seconds_empty, 812);
}

// Keys missing from the reply get sentinels rather than keeping old values. pid becomes -1, codec
// and latency factor become 255 (the low byte of -1), and the flag preset to true becomes false.
TEST_F(ChannelCommandsTest, ChannelInfoGivesTheSentinelsForMissingKeys) {
  Server.Expect("channelinfo cid=5", Reply({"channel_name=X", "error id=0 msg=ok"}));
  TChannelInfoResponse R;
  R.channel_flag_default = true;
  Client->ChannelInfo(5, R);
  EXPECT_EQ(R.pid, -1);
  EXPECT_EQ(R.channel_codec, 255);
  EXPECT_EQ(R.channel_codec_latency_factor, 255);
  EXPECT_FALSE(R.channel_flag_default);
  EXPECT_EQ(R.channel_topic, u"");
}

TEST_F(ChannelCommandsTest, ChannelFindReadsChannelnameOfEveryEntry) {
  Server.Expect("channelfind pattern=Lob",
                Reply({"cid=1 channelname=Lobby\\s1|cid=8 channel_name=Lobby\\s2", "error id=0 msg=ok"}));
  TChannelFindResponse R;
  Client->ChannelFind(u"Lob", R);
  EXPECT_THAT(R.cid, ElementsAre(1, 8));
  EXPECT_THAT(R.channelname, ElementsAre(u"Lobby 1", u""));  // only "channelname" counts
}

// ---- channelcreate ----

TEST_F(ChannelCommandsTest, ChannelCreatePropertiesDeliversTheNewId) {
  // The "cid=73" row of the reply is what ends up in Cid.
  Server.Expect("channelcreate channel_name=Room channel_flag_permanent=1", Reply({"cid=73", "error id=0 msg=ok"}));
  std::int64_t Cid = 0;
  Client->ChannelCreateProperties(u"Room", {u"channel_flag_permanent"}, {u"1"}, Cid);
  EXPECT_EQ(Cid, 73);
}

TEST_F(ChannelCommandsTest, AFailedCreateDeliversNoId) {
  // Error 771 is raised as TTS3Error, with its message unescaped from \s to blanks.
  Server.Expect("channelcreate channel_name=Room",
                Reply({"error id=771 msg=channel\\sname\\sis\\salready\\sin\\suse"}));
  std::int64_t Cid = 99;
  EXPECT_THAT([&] { Client->ChannelCreateProperties(u"Room", {}, {}, Cid); },
              ThrowsMessage<TTS3Error>(HasSubstr("channel name is already in use")));
  // Cid keeps its old 99 because a failed create writes no id.
  EXPECT_EQ(Cid, 99);
  // The short forms fail the same way.
  Server.Expect("channelcreate channel_name=Room",
                Reply({"error id=771 msg=channel\\sname\\sis\\salready\\sin\\suse"}));
  EXPECT_THROW(Client->ChannelCreate(u"Room"), TTS3Error);
}

struct RefusedCase {
  const char* Name;
  std::vector<std::u16string> Keys, Values;
  const char* Message;
};

TEST_F(ChannelCommandsTest, ChannelCreatePropertiesRefusesBadPairsBeforeSending) {
  for (const RefusedCase& Case : {
           RefusedCase{
               "TooFewValues", {u"channel_topic", u"channel_maxclients"}, {u"t"}, "2 Schlüssel, aber nur 1 Werte"},
           RefusedCase{"KeyWithABlank", {u"channel_topic x=1"}, {u"t"}, "ungültig"},
           RefusedCase{"KeyWithABar", {u"a|b"}, {u"t"}, "ungültig"},
           RefusedCase{"KeyWithALineBreak", {u"a\nquit"}, {u"t"}, "ungültig"},
       }) {
    SCOPED_TRACE(Case.Name);
    // The 99 shows that a refused call leaves Cid untouched.
    std::int64_t Cid = 99;
    EXPECT_THAT([&] { Client->ChannelCreateProperties(u"Room", Case.Keys, Case.Values, Cid); },
                ThrowsMessage<EInvalidCommand>(HasSubstr(Case.Message)));
    EXPECT_EQ(Cid, 99);
  }
  // The one-pair form checks its key the same way.
  EXPECT_THROW(Client->ChannelCreateProperty(u"Room", u"a b", u"t"), EInvalidCommand);
  EXPECT_EQ(Server.Received(), "");
}

// ---- Error replies leave the record as it was ----

class ChannelRecordErrorTest : public LineTest {};

// Each case below fills its record, sends the command and meets an error reply. The record must
// come out as it went in, while the error is raised.
TEST_P(ChannelRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

// Error 1281 on channelfind, the empty result set, raises here because FIgnoreEmptyResult is left
// off. Compare the test after this suite.
INSTANTIATE_TEST_SUITE_P(
    Commands, ChannelRecordErrorTest,
    ::testing::Values(LineCase{"ChannelList",
                               Untouched(Filled<TChannelListResponse>([](auto& R) {
                                           // These prefilled values must survive the
                                           // invalid-channel error unchanged.
                                           R.cid = {4};
                                           R.channel_topic = {u"old"};
                                         }),
                                         [](TQuorvelTS3& C, TChannelListResponse& R) {
                                           // Only -topic is asked for, so both cid and
                                           // channel_topic are arrays this call would fill on
                                           // success.
                                           C.ChannelList(true, false, false, false, false, false, R);
                                         }),
                               "channellist -topic", Reply({kInvalidChannel})},
                      LineCase{"ChannelInfo",
                               Untouched(
                                   Filled<TChannelInfoResponse>([](auto& R) { R.channel_name = u"old"; }),
                                   [](TQuorvelTS3& C, TChannelInfoResponse& R) { C.ChannelInfo(4, R); },
                                   "invalid channelID"),
                               "channelinfo cid=4", Reply({kInvalidChannel})},
                      LineCase{"ChannelFind",
                               Untouched(Filled<TChannelFindResponse>([](auto& R) { R.cid = {4}; }),
                                         [](TQuorvelTS3& C, TChannelFindResponse& R) { C.ChannelFind(u"x", R); }),
                               "channelfind pattern=x", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"})}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(ChannelCommandsTest, AnIgnoredEmptyResultGivesEmptyArrays) {
  // With this flag set, error 1281 no longer raises. The find counts as an empty result, and the
  // prefilled cid is cleared, unlike in the ChannelFind error case above.
  Client->FIgnoreEmptyResult = true;
  Server.Expect("channelfind pattern=x", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"}));
  TChannelFindResponse Find;
  Find.cid = {4};
  Client->ChannelFind(u"x", Find);
  EXPECT_THAT(Find.cid, IsEmpty());
  EXPECT_THAT(Find.channelname, IsEmpty());
}

// ---- The short create forms go through the virtual table ----

class TCreateRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  // The override records its arguments and sets an id without sending any line.
  void ChannelCreateProperties(const std::u16string& Name, const std::vector<std::u16string>& Keys,
                               const std::vector<std::u16string>& Values, std::int64_t& Cid) override {
    Calls.push_back({Name, Keys, Values});
    Cid = 1;
  }
  struct Call {
    std::u16string Name;
    std::vector<std::u16string> Keys, Values;
    // The defaulted equality lets ElementsAre compare whole calls.
    friend bool operator==(const Call&, const Call&) = default;
  };
  std::vector<Call> Calls;
};

using ChannelCreateOverrideTest = BasicQueryTest<TCreateRecorder>;

// Both short forms must land in the overridden full form. ChannelCreate passes empty key and value
// lists, and ChannelCreateProperty passes one pair. Nothing reaches the server.
TEST_F(ChannelCreateOverrideTest, ShortCreateFormsCallTheReplacedFullForm) {
  Client->ChannelCreate(u"Lobby");
  Client->ChannelCreateProperty(u"Room", u"channel_topic", u"t");
  EXPECT_THAT(Client->Calls, ElementsAre(TCreateRecorder::Call{u"Lobby", {}, {}},
                                         TCreateRecorder::Call{u"Room", {u"channel_topic"}, {u"t"}}));
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
