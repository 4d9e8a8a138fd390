// The client database and custom properties over the real socket path: the
// lines sent, the records read, and error replies that leave the record as it
// was.
#include <gmock/gmock.h>

#include <functional>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Exercises the client database and custom property commands of TQuorvelTS3 against a scripted
// server. LineTest cases fix the exact lines, including where the -count and -uid switches go,
// which characters are escaped, and how surplus values are dropped. TEST_F and parameterized cases
// feed canned replies and check how list replies fill parallel arrays and how single values like
// count and cldbid are read once from whichever entry holds them. They also check which sentinels
// stand for missing keys, and what error replies and an ignored empty result leave in the record.
// A last fixture shows ClientDBEdit reaching an overridden ClientDBEditProperties.
class ClientDatabaseCommandsTest : public QueryTest {};

// Has no line ending of its own, so each use wraps it in Reply. It serves as an error reply, and
// as an ignorable empty result once FIgnoreEmptyResult is set.
const std::string kEmptyResult = "error id=1281 msg=database\\sempty\\sresult\\sset";
// Also wrapped in Reply at each use.
const std::string kInvalidDBID = "error id=512 msg=invalid\\sclientID";

// ---- The lines sent ----

INSTANTIATE_TEST_SUITE_P(
    ClientDatabaseCommands, LineTest,
    ::testing::Values(
        LineCase{"ListWithCount",
                 [](TQuorvelTS3& C) {
                   TClientDBListResponse R;
                   // With the count flag true, the -count switch follows the numeric parameters.
                   C.ClientDBList(0, 100, true, R);
                 },
                 "clientdblist start=0 duration=100 -count"},
        LineCase{"ListPassesNumbersUnchanged",
                 [](TQuorvelTS3& C) {
                   TClientDBListResponse R;
                   // A negative start and a zero duration go out unchanged, with no -count since
                   // the flag is false.
                   C.ClientDBList(-5, 0, false, R);
                 },
                 "clientdblist start=-5 duration=0"},
        LineCase{"Info",
                 [](TQuorvelTS3& C) {
                   TClientDBInfoResponse R;
                   C.ClientDBInfo(7, R);
                 },
                 "clientdbinfo cldbid=7"},
        LineCase{"FindByName",
                 [](TQuorvelTS3& C) {
                   TClientDBFindResponse R;
                   // False leaves the -uid switch off.
                   C.ClientDBFind(u"abc", false, R);
                 },
                 "clientdbfind pattern=abc"},
        LineCase{"FindByUidSwitchAfterPattern",
                 [](TQuorvelTS3& C) {
                   TClientDBFindResponse R;
                   // The slash is escaped as \/ while '+' and '=' pass through; -uid comes after
                   // the pattern.
                   C.ClientDBFind(u"ab/c+d=", true, R);
                 },
                 "clientdbfind pattern=ab\\/c+d= -uid"},
        LineCase{"Edit", [](TQuorvelTS3& C) { C.ClientDBEdit(12, u"client_description", u"two words"); },
                 "clientdbedit cldbid=12 client_description=two\\swords"},
        LineCase{"EditPropertiesWithOnePairSendsTheSameLine",
                 [](TQuorvelTS3& C) { C.ClientDBEditProperties(12, {u"client_description"}, {u"two words"}); },
                 "clientdbedit cldbid=12 client_description=two\\swords"},
        LineCase{"EditProperties",
                 [](TQuorvelTS3& C) {
                   // A '|' in a value is escaped as \p, and the third value, which has no key, is
                   // dropped.
                   C.ClientDBEditProperties(12, {u"client_description", u"client_icon_id"}, {u"a|b", u"5", u"x"});
                 },
                 "clientdbedit cldbid=12 client_description=a\\pb client_icon_id=5"},
        LineCase{"Delete", [](TQuorvelTS3& C) { C.ClientDBDelete(12); }, "clientdbdelete cldbid=12"},
        LineCase{"GetIDsEscapesTheSlash",
                 [](TQuorvelTS3& C) {
                   TClientGetIDsResponse R;
                   // The slash in the unique id is escaped as \/.
                   C.ClientGetIDs(u"dM/+Xx9hq0a=", R);
                 },
                 "clientgetids cluid=dM\\/+Xx9hq0a="},
        LineCase{"GetDBIDFromUID",
                 [](TQuorvelTS3& C) {
                   TClientGetDBIDFromUIDResponse R;
                   C.ClientGetDBIDFromUID(u"a/b=", R);
                 },
                 "clientgetdbidfromuid cluid=a\\/b="},
        LineCase{"GetNameFromUID",
                 [](TQuorvelTS3& C) {
                   TClientGetNameResponse R;
                   C.ClientGetNameFromUID(u"a/b=", R);
                 },
                 "clientgetnamefromuid cluid=a\\/b="},
        LineCase{"GetNameFromDBID",
                 [](TQuorvelTS3& C) {
                   TClientGetNameResponse R;
                   C.ClientGetNameFromDBID(7, R);
                 },
                 "clientgetnamefromdbid cldbid=7"},
        LineCase{"CustomSearch",
                 [](TQuorvelTS3& C) {
                   TCustomSearchResponse R;
                   // The space in the identifier is escaped as \s; '%' passes through unescaped.
                   C.CustomSearch(u"forum id", u"12%", R);
                 },
                 "customsearch ident=forum\\sid pattern=12%"},
        LineCase{"CustomInfo",
                 [](TQuorvelTS3& C) {
                   TCustomInfoResponse R;
                   C.CustomInfo(7, R);
                 },
                 "custominfo cldbid=7"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- clientdblist ----

const std::string kDBListEntries =
    "cldbid=1 client_unique_identifier=serveradmin client_nickname=ServerQuery\\sGuest client_created=1503861134 "
    "client_lastconnected=1519639305 client_totalconnections=0 client_description client_lastip";
// Begins with '|' so it can be appended straight after an entry as the second entry of the reply.
// Its description and IP have values, where the first entry's are bare keys.
const std::string kDBListSecond =
    "|cldbid=2 client_unique_identifier=JHazMrrd8xxxxxxxs= client_nickname=Anna client_created=1503861200 "
    "client_lastconnected=1519639400 client_totalconnections=232 client_description=the\\sboss "
    "client_lastip=192.0.2.7";

// Here count=57 sits at the end of the first entry, before the '|', yet it is taken as the one
// count and not as a column of either entry.
TEST_F(ClientDatabaseCommandsTest, ClientDBListReadsTheCountOnceAndEveryEntry) {
  Server.Expect("clientdblist start=0 duration=100 -count",
                Reply({kDBListEntries + " count=57" + kDBListSecond, "error id=0 msg=ok"}));
  TClientDBListResponse R;
  Client->ClientDBList(0, 100, true, R);
  EXPECT_EQ(R.count, 57);
  EXPECT_THAT(R.cldbid, ElementsAre(1, 2));
  EXPECT_THAT(R.client_unique_identifier, ElementsAre(u"serveradmin", u"JHazMrrd8xxxxxxxs="));
  EXPECT_THAT(R.client_nickname, ElementsAre(u"ServerQuery Guest", u"Anna"));
  EXPECT_THAT(R.client_created, ElementsAre(1503861134, 1503861200));
  EXPECT_THAT(R.client_lastconnected, ElementsAre(1519639305, 1519639400));
  EXPECT_THAT(R.client_totalconnections, ElementsAre(0, 232));
  // The bare keys of the first entry give empty strings.
  EXPECT_THAT(R.client_description, ElementsAre(u"", u"the boss"));
  EXPECT_THAT(R.client_lastip, ElementsAre(u"", u"192.0.2.7"));
}

// The count comes once; wherever it stands in its entry, it is read whole.
TEST_F(ClientDatabaseCommandsTest, ClientDBListReadsTheCountWhereverItStands) {
  // The count stands before the first entry, after the last, and then in both entries with a
  // second count=3. Each time the count is 57, so when two appear the first one found is kept, and
  // the entries are read the same.
  for (const std::string& Data :
       {"count=57 " + kDBListEntries + kDBListSecond, kDBListEntries + kDBListSecond + " count=57",
        kDBListEntries + " count=57" + kDBListSecond + " count=3"}) {
    Server.Expect("clientdblist start=0 duration=2 -count", Reply({Data, "error id=0 msg=ok"}));
    TClientDBListResponse R;
    Client->ClientDBList(0, 2, true, R);
    EXPECT_EQ(R.count, 57) << Data;
    EXPECT_THAT(R.cldbid, ElementsAre(1, 2));
  }
}

// Without the flag no -count is sent, and the reply has no count key.
TEST_F(ClientDatabaseCommandsTest, ClientDBListWithoutACountKeyGivesTheSentinel) {
  Server.Expect("clientdblist start=0 duration=2", Reply({kDBListEntries + kDBListSecond, "error id=0 msg=ok"}));
  TClientDBListResponse R;
  // Prefilled so that the -1 below must come from the call.
  R.count = 5;
  Client->ClientDBList(0, 2, false, R);
  EXPECT_EQ(R.count, -1);
  EXPECT_THAT(R.cldbid, ElementsAre(1, 2));
}

// ---- Single-entry records ----

TEST_F(ClientDatabaseCommandsTest, ClientDBInfoReadsTheWholeRecord) {
  // client_icon_id is above the signed 32-bit maximum. The hash has 57 characters, more than the
  // 40 that ClientInfo keeps.
  Server.Expect("clientdbinfo cldbid=2",
                Reply({"client_unique_identifier=JHazMrrd8xxxxxxxs= client_nickname=Anna client_database_id=2 "
                       "client_created=1503861200 client_lastconnected=1519639400 client_totalconnections=232 "
                       "client_flag_avatar client_description=the\\sboss client_month_bytes_uploaded=7946147 "
                       "client_month_bytes_downloaded=280541 client_total_bytes_uploaded=8028827 "
                       "client_total_bytes_downloaded=40054151 client_icon_id=3221225472 "
                       "client_base64HashClientUID=cehglddclknnpaammmkpanbjfffaeemggelmlcehglddclknnpaammmkp "
                       "client_lastip=192.0.2.7",
                       "error id=0 msg=ok"}));
  TClientDBInfoResponse R;
  Client->ClientDBInfo(2, R);
  EXPECT_EQ(R.client_unique_identifier, u"JHazMrrd8xxxxxxxs=");
  EXPECT_EQ(R.client_nickname, u"Anna");
  EXPECT_EQ(R.client_database_id, 2);
  EXPECT_EQ(R.client_created, 1503861200);
  EXPECT_EQ(R.client_lastconnected, 1519639400);
  EXPECT_EQ(R.client_totalconnections, 232);
  EXPECT_EQ(R.client_description, u"the boss");
  EXPECT_EQ(R.client_month_bytes_uploaded, 7946147);
  EXPECT_EQ(R.client_month_bytes_downloaded, 280541);
  EXPECT_EQ(R.client_total_bytes_uploaded, 8028827);
  EXPECT_EQ(R.client_total_bytes_downloaded, 40054151);
  // The icon id comes through without wrapping.
  EXPECT_EQ(R.client_icon_id, 3221225472);
  // Here the hash is plain text, not cut.
  EXPECT_EQ(R.client_base64HashClientUID, u"cehglddclknnpaammmkpanbjfffaeemggelmlcehglddclknnpaammmkp");
  EXPECT_EQ(R.client_lastip, u"192.0.2.7");
}

TEST_F(ClientDatabaseCommandsTest, ClientGetDBIDFromUIDReadsTheReply) {
  // The escaped cluid in the reply is unescaped into the record.
  Server.Expect("clientgetdbidfromuid cluid=a\\/b=", Reply({"cluid=a\\/b= cldbid=42", "error id=0 msg=ok"}));
  TClientGetDBIDFromUIDResponse R;
  Client->ClientGetDBIDFromUID(u"a/b=", R);
  EXPECT_EQ(R.cluid, u"a/b=");
  EXPECT_EQ(R.cldbid, 42);
}

struct NameCase {
  const char* Name;
  // Runs one of the two name lookups on the client and the record.
  std::function<void(TQuorvelTS3&, TClientGetNameResponse&)> Call;
  // The exact line expected, and the data entry of the reply.
  std::string Line, Data;
  // The record the call must produce.
  TClientGetNameResponse Expected;
  // Prints the case by its name.
  friend void PrintTo(const NameCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ClientGetNameTest : public ClientDatabaseCommandsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ClientGetNameTest, TakesEveryFieldFromTheReply) {
  const NameCase& Case = GetParam();
  Server.Expect(Case.Line, Reply({Case.Data, "error id=0 msg=ok"}));
  // Every field starts with a value the reply never has, so each expected field must have been
  // written from the reply or reset.
  TClientGetNameResponse R{u"old", 99, u"old"};
  Case.Call(*Client, R);
  EXPECT_EQ(R.cluid, Case.Expected.cluid);
  EXPECT_EQ(R.cldbid, Case.Expected.cldbid);
  EXPECT_EQ(R.name, Case.Expected.name);
}

// A key missing from the reply gives an empty cluid or a cldbid of -1, even when that very value
// was the argument of the request.
INSTANTIATE_TEST_SUITE_P(
    Replies, ClientGetNameTest,
    ::testing::Values(NameCase{"FromUid",
                               [](TQuorvelTS3& C, TClientGetNameResponse& R) { C.ClientGetNameFromUID(u"a/b=", R); },
                               "clientgetnamefromuid cluid=a\\/b=",
                               "cluid=a\\/b= cldbid=42 name=Anna\\sB",
                               {u"a/b=", 42, u"Anna B"}},
                      NameCase{"FromUidWithoutCluidInTheReply",
                               [](TQuorvelTS3& C, TClientGetNameResponse& R) { C.ClientGetNameFromUID(u"a/b=", R); },
                               "clientgetnamefromuid cluid=a\\/b=",
                               "cldbid=42 name=Anna",
                               {u"", 42, u"Anna"}},
                      NameCase{"FromDBID",
                               [](TQuorvelTS3& C, TClientGetNameResponse& R) { C.ClientGetNameFromDBID(42, R); },
                               "clientgetnamefromdbid cldbid=42",
                               "cluid=a\\/b= cldbid=42 name=Anna",
                               {u"a/b=", 42, u"Anna"}},
                      NameCase{"FromDBIDWithoutCldbidInTheReply",
                               [](TQuorvelTS3& C, TClientGetNameResponse& R) { C.ClientGetNameFromDBID(42, R); },
                               "clientgetnamefromdbid cldbid=42",
                               "cluid=a\\/b= name=Anna",
                               {u"a/b=", -1, u"Anna"}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- List records ----

TEST_F(ClientDatabaseCommandsTest, ClientDBFindReadsEveryMatch) {
  // Each '|' entry adds one id.
  Server.Expect("clientdbfind pattern=An", Reply({"cldbid=2|cldbid=17|cldbid=40", "error id=0 msg=ok"}));
  TClientDBFindResponse R;
  Client->ClientDBFind(u"An", false, R);
  EXPECT_THAT(R.cldbid, ElementsAre(2, 17, 40));
}

TEST_F(ClientDatabaseCommandsTest, ClientGetIDsReadsEveryConnection) {
  // Two entries for one unique id; the second name's escaped space returns as "Anna (2)".
  Server.Expect(
      "clientgetids cluid=a\\/b=",
      Reply({"cluid=a\\/b= cldbid=42 name=Anna|cluid=a\\/b= cldbid=42 name=Anna\\s(2)", "error id=0 msg=ok"}));
  TClientGetIDsResponse R;
  Client->ClientGetIDs(u"a/b=", R);
  EXPECT_THAT(R.cluid, ElementsAre(u"a/b=", u"a/b="));
  EXPECT_THAT(R.cldbid, ElementsAre(42, 42));
  EXPECT_THAT(R.name, ElementsAre(u"Anna", u"Anna (2)"));
}

TEST_F(ClientDatabaseCommandsTest, CustomSearchReadsEveryMatch) {
  // The second value unescapes \s to a space and \p to '|'. This identifier has no space, so it is
  // sent as it stands.
  Server.Expect(
      "customsearch ident=forum_id pattern=1%",
      Reply({"cldbid=2 ident=forum_id value=12|cldbid=9 ident=forum_id value=1\\s2\\p3", "error id=0 msg=ok"}));
  TCustomSearchResponse R;
  Client->CustomSearch(u"forum_id", u"1%", R);
  EXPECT_THAT(R.cldbid, ElementsAre(2, 9));
  EXPECT_THAT(R.ident, ElementsAre(u"forum_id", u"forum_id"));
  EXPECT_THAT(R.value, ElementsAre(u"12", u"1 2|3"));
}

TEST_F(ClientDatabaseCommandsTest, CustomInfoReadsTheClientOnceAndEveryProperty) {
  // cldbid appears only in the first entry yet is one field for the whole record, while ident and
  // value are read per entry.
  Server.Expect("custominfo cldbid=2",
                Reply({"cldbid=2 ident=forum_id value=12|ident=motto value=carpe\\sdiem", "error id=0 msg=ok"}));
  TCustomInfoResponse R;
  Client->CustomInfo(2, R);
  EXPECT_EQ(R.cldbid, 2);
  EXPECT_THAT(R.ident, ElementsAre(u"forum_id", u"motto"));
  EXPECT_THAT(R.value, ElementsAre(u"12", u"carpe diem"));

  // At the end of its entry the id does not run on into the next entry.
  Server.Expect("custominfo cldbid=2",
                Reply({"ident=forum_id value=12 cldbid=2|ident=motto value=carpe\\sdiem", "error id=0 msg=ok"}));
  // R is reused here, and its arrays hold two items afterwards, not four, so each call replaces
  // them rather than appending.
  Client->CustomInfo(2, R);
  EXPECT_EQ(R.cldbid, 2);
  EXPECT_THAT(R.ident, ElementsAre(u"forum_id", u"motto"));
}

TEST_F(ClientDatabaseCommandsTest, AnIgnoredEmptyResultGivesEmptyArraysAndTheSentinel) {
  Client->FIgnoreEmptyResult = true;
  Server.Expect("custominfo cldbid=2", Reply({kEmptyResult}));
  // Prefilled so the reset below is visible: cldbid goes to -1 and both arrays are emptied.
  TCustomInfoResponse Info{5, {u"old"}, {u"old"}};
  Client->CustomInfo(2, Info);
  EXPECT_EQ(Info.cldbid, -1);
  EXPECT_THAT(Info.ident, IsEmpty());
  EXPECT_THAT(Info.value, IsEmpty());

  Server.Expect("clientdbfind pattern=zz", Reply({kEmptyResult}));
  // One prefilled id that the ignored empty result must clear.
  TClientDBFindResponse Find{{1}};
  Client->ClientDBFind(u"zz", false, Find);
  EXPECT_THAT(Find.cldbid, IsEmpty());
}

// ---- Error replies leave the record as it was ----

class ClientDatabaseRecordErrorTest : public LineTest {};

TEST_P(ClientDatabaseRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

// No case sets FIgnoreEmptyResult, so the empty-result reply raises for ClientDBList and
// CustomInfo just as the invalid-id reply does for the others. Every prefilled field must survive,
// and the ClientDBList case also names the unescaped message text.
INSTANTIATE_TEST_SUITE_P(
    Commands, ClientDatabaseRecordErrorTest,
    ::testing::Values(LineCase{"ClientDBList",
                               Untouched(
                                   Filled<TClientDBListResponse>([](auto& R) {
                                     // Prefilled count and id that must survive the failing call.
                                     R.count = 3;
                                     R.cldbid = {8};
                                   }),
                                   [](TQuorvelTS3& C, TClientDBListResponse& R) { C.ClientDBList(0, 5, true, R); },
                                   "database empty result set"),
                               "clientdblist start=0 duration=5 -count", Reply({kEmptyResult})},
                      LineCase{"ClientDBInfo",
                               Untouched(Filled<TClientDBInfoResponse>([](auto& R) { R.client_nickname = u"old"; }),
                                         [](TQuorvelTS3& C, TClientDBInfoResponse& R) { C.ClientDBInfo(8, R); }),
                               "clientdbinfo cldbid=8", Reply({kInvalidDBID})},
                      LineCase{
                          "ClientGetNameFromDBID",
                          Untouched(TClientGetNameResponse{u"old", 1, u"old"},
                                    [](TQuorvelTS3& C, TClientGetNameResponse& R) { C.ClientGetNameFromDBID(8, R); }),
                          "clientgetnamefromdbid cldbid=8", Reply({kInvalidDBID})},
                      LineCase{"CustomInfo",
                               Untouched(TCustomInfoResponse{7, {u"old"}, {u"old"}},
                                         [](TQuorvelTS3& C, TCustomInfoResponse& R) { C.CustomInfo(8, R); }),
                               "custominfo cldbid=8", Reply({kEmptyResult})}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(ClientDatabaseCommandsTest, AnErrorReplyOrTooFewValuesRaise) {
  // Delete returns nothing, so the error reply shows only as TTS3Error.
  Server.Expect("clientdbdelete cldbid=8", Reply({kInvalidDBID}));
  EXPECT_THROW(Client->ClientDBDelete(8), TTS3Error);
  // One key with no value raises EInvalidCommand; no line is expected for this call.
  EXPECT_THROW(Client->ClientDBEditProperties(8, {u"client_description"}, {}), EInvalidCommand);
}

// ---- ClientDBEdit goes through the virtual table ----

class TDBEditRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  // Records the client id, the first key-value pair and the key count in place of sending a line.
  void ClientDBEditProperties(std::int64_t ClientDBID, const std::vector<std::u16string>& Keys,
                              const std::vector<std::u16string>& Values) override {
    Calls.push_back(codec::Decimal(ClientDBID) + u" " + Keys.at(0) + u"=" + Values.at(0) + u" of " +
                    codec::Decimal(std::int64_t(Keys.size())));
  }
  // One entry per call, in call order.
  std::vector<std::u16string> Calls;
};

using ClientDBEditOverrideTest = BasicQueryTest<TDBEditRecorder>;

// ClientDBEdit wraps its key and value in one-element lists and calls the overridden full form.
TEST_F(ClientDBEditOverrideTest, ClientDBEditCallsTheReplacedFullForm) {
  Client->ClientDBEdit(12, u"client_description", u"x");
  EXPECT_THAT(Client->Calls, ElementsAre(u"12 client_description=x of 1"));
  // Nothing reaches the server, because the override sends nothing.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
