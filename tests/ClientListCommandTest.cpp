// The client list: the line each switch puts on the wire, the arrays each
// switch fills, and how single values of a client are read.
#include <gmock/gmock.h>

#include <ostream>

#include "tests/QueryTest.h"
#include "tests/Samples.h"

// Readable failure output for the records compared below.
template <std::size_t N>
static void PrintTo(const TFixedText<N>& Code, std::ostream* Out) {
  *Out << '"' << quorvel::testing::U8(Code.Text()) << '"' << " (length " << int(Code.length) << ")";
}

// Gives gtest a readable dump of a whole record. Each non-empty array goes on its own line under
// its field name, and empty arrays are skipped, so a failure report shows only the arrays a call
// actually filled.
static void PrintTo(const TClientListResponse& R, std::ostream* Out) {
  auto Field = [Out](const char* Name, const auto& Array) {
    if (!Array.empty()) *Out << "\n  " << Name << " = " << ::testing::PrintToString(Array);
  };
// The macro turns the member name into the printed label with #F, so the label always matches the
// field being printed.
#define QUORVEL_PRINT(F) Field(#F, R.F)
  QUORVEL_PRINT(clid);
  QUORVEL_PRINT(cid);
  QUORVEL_PRINT(client_database_id);
  QUORVEL_PRINT(client_nickname);
  QUORVEL_PRINT(client_type);
  QUORVEL_PRINT(client_away);
  QUORVEL_PRINT(client_away_message);
  QUORVEL_PRINT(client_flag_talking);
  QUORVEL_PRINT(client_input_muted);
  QUORVEL_PRINT(client_output_muted);
  QUORVEL_PRINT(client_input_hardware);
  QUORVEL_PRINT(client_output_hardware);
  QUORVEL_PRINT(client_talk_power);
  QUORVEL_PRINT(client_is_talker);
  QUORVEL_PRINT(client_is_priority_speaker);
  QUORVEL_PRINT(client_is_recording);
  QUORVEL_PRINT(client_is_channel_commander);
  QUORVEL_PRINT(client_unique_identifier);
  QUORVEL_PRINT(client_servergroups);
  QUORVEL_PRINT(client_channel_group_id);
  QUORVEL_PRINT(client_channel_group_inherited_channel_id);
  QUORVEL_PRINT(client_version);
  QUORVEL_PRINT(client_platform);
  QUORVEL_PRINT(client_idle_time);
  QUORVEL_PRINT(client_created);
  QUORVEL_PRINT(client_lastconnected);
  QUORVEL_PRINT(client_icon_id);
  QUORVEL_PRINT(client_country);
  QUORVEL_PRINT(connection_client_ip);
  QUORVEL_PRINT(client_badges);
#undef QUORVEL_PRINT
}

namespace quorvel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The tests below reach the fake Server and the Client through this fixture, which adds nothing to
// QueryTest.
class ClientListCommandTest : public QueryTest {};

// The switches of one call, one bit per parameter in parameter order.
enum : unsigned {
  kNone = 0,
  kUID = 1 << 0,
  kAway = 1 << 1,
  kVoice = 1 << 2,
  kTimes = 1 << 3,
  kGroups = 1 << 4,
  kInfo = 1 << 5,
  kIcon = 1 << 6,
  kCountry = 1 << 7,
  kIP = 1 << 8,
  kBadges = 1 << 9,
  // (1 << 10) - 1 is 0x3FF, which sets the ten low bits, one for each switch from kUID to kBadges.
  // A switch added to the enum must be added here and in LineFor as well.
  kAll = (1 << 10) - 1,
};

// Each S & kX is nonzero exactly when that bit is set, and the call turns it into a flag. For
// example, S = kUID | kTimes = 9 passes true in the first and fourth places and false everywhere
// else.
void CallClientList(TQuorvelTS3& Client, unsigned S, TClientListResponse& Response) {
  Client.ClientList(S & kUID, S & kAway, S & kVoice, S & kTimes, S & kGroups, S & kInfo, S & kIcon, S & kCountry,
                    S & kIP, S & kBadges, Response);
}

// Builds the two-character country record the readers produce, so expected values can be written
// as plain text.
TFixedText<2> Code(std::u16string_view Text) { return TFixedText<2>::FromText(Text); }

// A reply of a real client to "clientlist" with every switch: two clients.
const std::string kTwoClients = Reply({kClientListTwoClients, "error id=0 msg=ok"});

// ---- Each switch: its place on the line and the arrays it fills ----

struct SwitchCase {
  const char* Name;
  unsigned Switches;
  // This is the exact command the fake server must receive for these switches.
  std::string Line;
  // The whole record expected after the call. The test compares every array, so an array filled
  // without its switch fails as surely as a missing one.
  TClientListResponse Expected;
  // Prints only the case name, which keeps gtest's parameter output short.
  friend void PrintTo(const SwitchCase& C, std::ostream* Out) { *Out << C.Name; }
};

// The arrays every call fills, for kTwoClients.
TClientListResponse Base() {
  // These are the arrays a call fills even with no switch at all, as the None case shows. Every
  // other expected record in this suite starts from them.
  return {.clid = {1, 2},
          .cid = {21, 17},
          .client_database_id = {2, 85},
          .client_nickname = {u"YellowPhoenix18", u"Noah K."},
          .client_type = {false, false}};
}

// Copies the base arrays and lets one fill function add the arrays its switch sets. The result is
// exactly what a call with that switch should leave in a fresh record.
TClientListResponse With(void (*Fill)(TClientListResponse&)) {
  TClientListResponse R = Base();
  Fill(R);
  return R;
}

void FillUID(TClientListResponse& R) {
  // Each value ends in "=", which is part of the identifier text and is kept as it stands.
  R.client_unique_identifier = {u"ay8vcnnYGyb9kx3o1ceuIUxnKxs=", u"C+/0uY0e8uQ4l6QQ7U5+l5nsXA4="};
}
// "client_away_message" stands without "=" when the message is empty.
void FillAway(TClientListResponse& R) {
  R.client_away = {false, true};
  // The first client's message is empty, and the reader gives the empty string for it.
  R.client_away_message = {u"", u"brb"};
}
void FillVoice(TClientListResponse& R) {
  R.client_flag_talking = {false, false};
  R.client_input_muted = {false, true};
  R.client_output_muted = {false, true};
  R.client_input_hardware = {true, false};
  R.client_output_hardware = {true, true};
  // Talk power is a number, not a flag. The two clients have different values so that a swapped
  // order would show.
  R.client_talk_power = {75, 1};
  R.client_is_talker = {false, false};
  R.client_is_priority_speaker = {true, false};
  R.client_is_recording = {false, false};
  R.client_is_channel_commander = {false, false};
}
void FillTimes(TClientListResponse& R) {
  // These are raw integers taken from the reply. Nothing is converted to a date.
  R.client_idle_time = {309, 101706314};
  R.client_created = {1442481635, 1451619296};
  R.client_lastconnected = {1443104347, 1452154247};
}
void FillGroups(TClientListResponse& R) {
  // Each client has its own list of server groups, in the order the reply gives them, and the two
  // lists differ in length.
  R.client_servergroups = {{6, 10, 12, 15}, {365, 514}};
  R.client_channel_group_id = {5, 8};
  R.client_channel_group_inherited_channel_id = {21, 17};
}
void FillInfo(TClientListResponse& R) {
  R.client_version = {u"3.0.14 [Build: 1394624943]", u"3.1.8 [Build: 1516614607]"};
  R.client_platform = {u"Windows", u"Linux"};
}
// Both clients send icon id 0. That differs from the -1 a missing key gives.
void FillIcon(TClientListResponse& R) { R.client_icon_id = {0, 0}; }
// Both codes are exactly two characters.
void FillCountry(TClientListResponse& R) { R.client_country = {Code(u"DE"), Code(u"PL")}; }
void FillIP(TClientListResponse& R) { R.connection_client_ip = {u"91.189.38.157", u"91.189.38.158"}; }
// The first client's badges text is "overwolf=0:badges=...", the second's "overwolf=1".
void FillBadges(TClientListResponse& R) { R.client_badges = {0, 1}; }
// Calls every fill function in enum order. Each one writes fields of its own, so the order does
// not change the result.
void FillAll(TClientListResponse& R) {
  for (auto Fill :
       {FillUID, FillAway, FillVoice, FillTimes, FillGroups, FillInfo, FillIcon, FillCountry, FillIP, FillBadges})
    Fill(R);
}
// Adds the arrays of two switches to one record, to check that switches combine.
void FillUIDAndTimes(TClientListResponse& R) {
  FillUID(R);
  FillTimes(R);
}

class ClientListSwitchTest : public ClientListCommandTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ClientListSwitchTest, FillsTheArraysOfTheSwitchesAskedFor) {
  const SwitchCase& Case = GetParam();
  // Sets the line this case must send and the two-client reply the server answers with.
  Server.Expect(Case.Line, kTwoClients);
  // The record starts empty, so any array the call fills without being asked shows up in the
  // comparison.
  TClientListResponse Response;
  CallClientList(*Client, Case.Switches, Response);
  EXPECT_EQ(Response, Case.Expected);
}

// gtest builds each test name from Name, so every name must be unique and usable as an identifier.
// The UIDAndTimes and All cases show the switches appear on the line in parameter order, whatever
// the order of the bits.
INSTANTIATE_TEST_SUITE_P(
    Switches, ClientListSwitchTest,
    ::testing::Values(SwitchCase{"None", kNone, "clientlist", Base()},
                      SwitchCase{"UID", kUID, "clientlist -uid", With(FillUID)},
                      SwitchCase{"Away", kAway, "clientlist -away", With(FillAway)},
                      SwitchCase{"Voice", kVoice, "clientlist -voice", With(FillVoice)},
                      SwitchCase{"Times", kTimes, "clientlist -times", With(FillTimes)},
                      SwitchCase{"Groups", kGroups, "clientlist -groups", With(FillGroups)},
                      SwitchCase{"Info", kInfo, "clientlist -info", With(FillInfo)},
                      SwitchCase{"Icon", kIcon, "clientlist -icon", With(FillIcon)},
                      SwitchCase{"Country", kCountry, "clientlist -country", With(FillCountry)},
                      SwitchCase{"IP", kIP, "clientlist -ip", With(FillIP)},
                      SwitchCase{"Badges", kBadges, "clientlist -badges", With(FillBadges)},
                      SwitchCase{"UIDAndTimes", kUID | kTimes, "clientlist -uid -times", With(FillUIDAndTimes)},
                      SwitchCase{"All", kAll,
                                 "clientlist -uid -away -voice -times -groups -info -icon -country -ip -badges",
                                 With(FillAll)}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Single values: missing keys, empty lists, codes, flags, escapes ----

struct ValueCase {
  const char* Name;
  // The switches for the call. LineFor turns them into the expected command line.
  unsigned Switches;
  // The full reply the server sends back, built with Reply from data lines and the closing error
  // line.
  std::string Reply;
  TClientListResponse Expected;
  // Prints only the case name, as SwitchCase does.
  friend void PrintTo(const ValueCase& C, std::ostream* Out) { *Out << C.Name; }
};

// The line on the wire for a set of switches.
std::string LineFor(unsigned Switches) {
  // kWords is indexed by bit position, so its order must match the enum. For example, Switches =
  // kUID | kTimes = 9 sets bits 0 and 3, which gives "clientlist -uid -times".
  static const char* const kWords[] = {" -uid",  " -away", " -voice",   " -times", " -groups",
                                       " -info", " -icon", " -country", " -ip",    " -badges"};
  std::string Line = "clientlist";
  // Only the ten low bits are looked at. Any higher bit adds nothing to the line.
  for (unsigned I = 0; I < 10; ++I)
    if (Switches & (1u << I)) Line += kWords[I];
  return Line;
}

class ClientListValueTest : public ClientListCommandTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ClientListValueTest, ReadsEachClient) {
  const ValueCase& Case = GetParam();
  // The expected line comes from the switches, so each case only has to state its reply.
  Server.Expect(LineFor(Case.Switches), Case.Reply);
  TClientListResponse Response;
  CallClientList(*Client, Case.Switches, Response);
  EXPECT_EQ(Response, Case.Expected);
}

const std::string kOkLine = "error id=0 msg=ok";

// With kAll, a client with only clid shows the sentinels: -1 for numbers, empty text, false, an
// empty group list, and 0 for badges. A country longer than two characters is cut to "DE", and one
// character keeps length 1. Of the overwolf values shown, only "overwolf=1" gives 1. "overwolf=2",
// a missing flag, and "badges=overwolf" all give 0.
INSTANTIATE_TEST_SUITE_P(
    Values, ClientListValueTest,
    ::testing::Values(
        // No clients: a reply without a data line, or with an empty one.
        ValueCase{"NoClientsNoDataLine", kAll, kOk, {}},
        ValueCase{"NoClientsEmptyDataLine", kNone, Reply({"", kOkLine}), {}},
        // Every key missing: the readers' sentinels.
        ValueCase{"MissingKeys",
                  kAll,
                  Reply({"clid=7", kOkLine}),
                  {.clid = {7},
                   .cid = {-1},
                   .client_database_id = {-1},
                   .client_nickname = {u""},
                   .client_type = {false},
                   .client_away = {false},
                   .client_away_message = {u""},
                   .client_flag_talking = {false},
                   .client_input_muted = {false},
                   .client_output_muted = {false},
                   .client_input_hardware = {false},
                   .client_output_hardware = {false},
                   .client_talk_power = {-1},
                   .client_is_talker = {false},
                   .client_is_priority_speaker = {false},
                   .client_is_recording = {false},
                   .client_is_channel_commander = {false},
                   .client_unique_identifier = {u""},
                   .client_servergroups = {{}},
                   .client_channel_group_id = {-1},
                   .client_channel_group_inherited_channel_id = {-1},
                   .client_version = {u""},
                   .client_platform = {u""},
                   .client_idle_time = {-1},
                   .client_created = {-1},
                   .client_lastconnected = {-1},
                   .client_icon_id = {-1},
                   .client_country = {Code(u"")},
                   .connection_client_ip = {u""},
                   .client_badges = {0}}},
        // "client_type" is true exactly for 1.
        ValueCase{"ClientType",
                  kNone,
                  Reply({"clid=1 client_type=1|clid=2 client_type=0|clid=3 client_type=2|clid=4", kOkLine}),
                  {.clid = {1, 2, 3, 4},
                   .cid = {-1, -1, -1, -1},
                   .client_database_id = {-1, -1, -1, -1},
                   .client_nickname = {u"", u"", u"", u""},
                   .client_type = {true, false, false, false}}},
        // Escapes come back unescaped; UTF-8 comes back as UTF-16.
        ValueCase{"EscapedNicknames",
                  kNone,
                  Reply({"clid=1 client_nickname=Noah\\sK.|clid=2 client_nickname=a\\pb\\/c\\\\d"
                         "|clid=3 client_nickname=M\xC3\xBCller\\s\xF0\x9F\x98\x80",
                         kOkLine}),
                  {.clid = {1, 2, 3},
                   .cid = {-1, -1, -1},
                   .client_database_id = {-1, -1, -1},
                   .client_nickname = {u"Noah K.", u"a|b/c\\d", u"Müller \U0001F600"},
                   .client_type = {false, false, false}}},
        // One id, several ids in their order, none (an empty value).
        ValueCase{"GroupLists",
                  kGroups,
                  Reply({"clid=1 client_servergroups=8|clid=2 client_servergroups=6,10,12|clid=3 "
                         "client_servergroups= client_channel_group_id=5",
                         kOkLine}),
                  {.clid = {1, 2, 3},
                   .cid = {-1, -1, -1},
                   .client_database_id = {-1, -1, -1},
                   .client_nickname = {u"", u"", u""},
                   .client_type = {false, false, false},
                   .client_servergroups = {{8}, {6, 10, 12}, {}},
                   .client_channel_group_id = {-1, -1, 5},
                   .client_channel_group_inherited_channel_id = {-1, -1, -1}}},
        // At most the first two characters; one character gives length 1.
        ValueCase{"CountryCodes",
                  kCountry,
                  Reply({"clid=1 client_country=D|clid=2 client_country=DEU|clid=3 client_country=|clid=4", kOkLine}),
                  {.clid = {1, 2, 3, 4},
                   .cid = {-1, -1, -1, -1},
                   .client_database_id = {-1, -1, -1, -1},
                   .client_nickname = {u"", u"", u"", u""},
                   .client_type = {false, false, false, false},
                   .client_country = {Code(u"D"), Code(u"DE"), Code(u""), Code(u"")}}},
        // The Overwolf value ends at the first ":" or at a blank (escaped "\s").
        ValueCase{"Badges",
                  kBadges,
                  Reply({"clid=1 client_badges=overwolf=1:badges=c2368518-3728-4260-bcd1-8b85e9f8984c"
                         "|clid=2 client_badges=overwolf=0:badges=1,2|clid=3 client_badges=overwolf=1"
                         "|clid=4 client_badges=badges=overwolf|clid=5|clid=6 client_badges=overwolf=1\\sbadges="
                         "|clid=7 client_badges=overwolf=2",
                         kOkLine}),
                  {.clid = {1, 2, 3, 4, 5, 6, 7},
                   .cid = {-1, -1, -1, -1, -1, -1, -1},
                   .client_database_id = {-1, -1, -1, -1, -1, -1, -1},
                   .client_nickname = {u"", u"", u"", u"", u"", u"", u""},
                   .client_type = {false, false, false, false, false, false, false},
                   .client_badges = {1, 0, 1, 0, 0, 1, 0}}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- What is left alone ----

TEST_F(ClientListCommandTest, ArraysOfSwitchesNotAskedForKeepTheirContents) {
  // Only the away switch is sent, so the call may write only the base arrays and the two away
  // arrays.
  Server.Expect("clientlist -away", kTwoClients);
  TClientListResponse Response;
  // These arrays belong to switches not asked for. Their sizes (one, three and one) do not match
  // the two clients, which shows they are neither cleared nor resized.
  Response.client_unique_identifier = {u"kept"};
  Response.client_badges = {1, 1, 1};
  Response.client_servergroups = {{4}};
  CallClientList(*Client, kAway, Response);
  // The arrays the call should write come from FillAway, and the untouched arrays are copied in by
  // hand.
  TClientListResponse Expected = With(FillAway);
  Expected.client_unique_identifier = {u"kept"};
  Expected.client_badges = {1, 1, 1};
  Expected.client_servergroups = {{4}};
  EXPECT_EQ(Response, Expected);
}

TEST_F(ClientListCommandTest, ArraysAskedForAreResizedToTheNumberOfClients) {
  Server.Expect("clientlist -ip", Reply({"clid=9 connection_client_ip=::1", kOkLine}));
  // Every array starts filled for two clients, while the reply has only one.
  TClientListResponse Response = With(FillAll);
  CallClientList(*Client, kIP, Response);
  EXPECT_EQ(Response.clid, std::vector<std::int64_t>{9});
  // The nickname is a base array, so it shrinks to one entry even though the key is missing. The
  // missing key gives the empty sentinel.
  EXPECT_EQ(Response.client_nickname, std::vector<std::u16string>{u""});
  EXPECT_EQ(Response.connection_client_ip, std::vector<std::u16string>{u"::1"});
  // Away was not asked for, so its two entries from FillAll stay.
  EXPECT_EQ(Response.client_away, With(FillAll).client_away);
}

TEST_F(ClientListCommandTest, AnEmptyListEmptiesTheArraysAskedFor) {
  // The reply has no data line at all, which means an empty list.
  Server.Expect("clientlist -voice", kOk);
  TClientListResponse Response = With(FillAll);
  CallClientList(*Client, kVoice, Response);
  TClientListResponse Expected = With(FillAll);
  // A braced list used with auto needs all its pointers to be of one type. So the arrays that are
  // cleared are grouped by element type: integers here, text next, and flags last.
  for (auto* Cleared : {&Expected.clid, &Expected.cid, &Expected.client_database_id, &Expected.client_talk_power})
    Cleared->clear();
  Expected.client_nickname.clear();
  for (auto* Cleared :
       {&Expected.client_type, &Expected.client_flag_talking, &Expected.client_input_muted,
        &Expected.client_output_muted, &Expected.client_input_hardware, &Expected.client_output_hardware,
        &Expected.client_is_talker, &Expected.client_is_priority_speaker, &Expected.client_is_recording,
        &Expected.client_is_channel_commander})
    Cleared->clear();
  // Every other array, including uid, away and the rest, keeps what FillAll put in it.
  EXPECT_EQ(Response, Expected);
}

TEST_F(ClientListCommandTest, AnErrorReplyRaisesAndLeavesTheRecord) {
  // The reply is only an error line with a nonzero id. Its message is escaped the way the wire
  // escapes it.
  Server.Expect("clientlist -uid -groups", Reply({"error id=1796 msg=currently\\snot\\spossible"}));
  TClientListResponse Response = With(FillAll);
  // The thrown message carries the unescaped server text after "Fehlertext: ".
  EXPECT_THAT([&] { CallClientList(*Client, kUID | kGroups, Response); },
              ThrowsMessage<TTS3Error>(HasSubstr("Fehlertext: currently not possible")));
  // A failed call writes nothing into the record.
  EXPECT_EQ(Response, With(FillAll));
}

// A server group id that is not a 32-bit integer (an empty piece, a word, too
// large a number) fails the whole call, and the caller's record stays as it was.
TEST_F(ClientListCommandTest, AnInvalidGroupIdRaisesAndLeavesTheRecord) {
  // The three cases are an empty piece between commas, a word, and 2147483648, which is one more
  // than the largest 32-bit signed integer.
  for (std::string Groups : {"6,,10", "6,x", "2147483648"}) {
    Server.Expect("clientlist -groups",
                  Reply({"clid=1 client_servergroups=8|clid=2 client_servergroups=" + Groups, kOkLine}));
    TClientListResponse Response = With(FillAll);
    // The bad group id is passed in the failure message, so the report names the case that failed.
    EXPECT_THROW(CallClientList(*Client, kGroups, Response), EConvertError) << Groups;
    EXPECT_EQ(Response, With(FillAll)) << Groups;
  }
}

// What a TeamSpeak 3 client's ClientQuery sends on connecting arrives ahead of
// the first reply and is not taken for clients.
class ClientListGreetingTest : public BasicQueryTest<> {
 protected:
  // The greeting is handed to the base fixture, so it comes before the first reply the client
  // reads.
  ClientListGreetingTest() : BasicQueryTest(ClientQueryGreeting()) {}
};

TEST_F(ClientListGreetingTest, TheGreetingIsNotAClient) {
  Server.Expect("clientlist", Reply({"clid=5 cid=1 client_database_id=3 client_nickname=Ann client_type=0", kOkLine}));
  TClientListResponse Response;
  // All ten flags are false, which matches the plain "clientlist" line the server expects.
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  // Exactly one nickname and one clid means no line of the greeting was read as a client.
  EXPECT_EQ(Response.client_nickname, std::vector<std::u16string>{u"Ann"});
  EXPECT_EQ(Response.clid, std::vector<std::int64_t>{5});
}

}  // namespace
}  // namespace quorvel::testing
