// The permission catalogue: the lines on the wire and the records read.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PermissionCatalogueCommandsTest : public QueryTest {};

using Ids = std::vector<std::int64_t>;
using Sids = std::vector<std::u16string>;

const std::string kRefused = "error id=2568 msg=insufficient\\sclient\\spermissions\n\r";

// ---- Lines ----

TPermissionListResponse UnusedList;
// These records exist only because each command needs a record to write into; no line case reads
// what lands in them.
TPermIDGetByNameResponse UnusedIds;
TPermOverviewResponse UnusedOverview;
TPermFindResponse UnusedFind;

// Each case gives a test name, a call, and the exact line expected on the wire. An empty list
// still writes the command word and one trailing blank. A one-item form sends the same line as a
// one-element list.
INSTANTIATE_TEST_SUITE_P(
    PermissionCatalogueCommands, LineTest,
    ::testing::Values(
        LineCase{"PermissionList", [](TQuorvelTS3& C) { C.PermissionList(false, UnusedList); }, "permissionlist"},
        LineCase{"PermissionListNew", [](TQuorvelTS3& C) { C.PermissionList(true, UnusedList); },
                 "permissionlist -new"},
        LineCase{"IdsByNameEscapeTheNames",
                 [](TQuorvelTS3& C) {
                   // The list form repeats the permsid= key for each entry and joins the entries
                   // with a bar. The blank inside "b c" is escaped as \s so that it cannot split
                   // the line.
                   C.PermIDGetByName(Sids{u"a", u"b c"}, UnusedIds);
                 },
                 "permidgetbyname permsid=a|permsid=b\\sc"},
        LineCase{"IdsByNoNamesEndWithTheBlank", [](TQuorvelTS3& C) { C.PermIDGetByName(Sids{}, UnusedIds); },
                 "permidgetbyname "},
        LineCase{"IdByOneName", [](TQuorvelTS3& C) { C.PermIDGetByName(u"b_x", UnusedIds); },
                 "permidgetbyname permsid=b_x"},
        LineCase{"Overview",
                 [](TQuorvelTS3& C) {
                   // The channel and client database ids are written once, ahead of the list. Only
                   // the permid key repeats for each item.
                   C.PermOverview(1, 2, Ids{5, 9}, UnusedOverview);
                 },
                 "permoverview cid=1 cldbid=2 permid=5|permid=9"},
        LineCase{"OverviewBySid",
                 [](TQuorvelTS3& C) {
                   // By name, only the key changes from permid to permsid; the ids in front stay
                   // the same.
                   C.PermOverviewBySid(1, 2, Sids{u"b_x", u"i_y"}, UnusedOverview);
                 },
                 "permoverview cid=1 cldbid=2 permsid=b_x|permsid=i_y"},
        LineCase{"OverviewOfOne", [](TQuorvelTS3& C) { C.PermOverview(1, 2, std::int64_t{5}, UnusedOverview); },
                 "permoverview cid=1 cldbid=2 permid=5"},
        LineCase{"OverviewOfOneBySid", [](TQuorvelTS3& C) { C.PermOverviewBySid(1, 2, u"b_x", UnusedOverview); },
                 "permoverview cid=1 cldbid=2 permsid=b_x"},
        LineCase{"OverviewWithoutPermissionAsksForIdZero", [](TQuorvelTS3& C) { C.PermOverview(1, 2, UnusedOverview); },
                 "permoverview cid=1 cldbid=2 permid=0"},
        LineCase{"Find",
                 [](TQuorvelTS3& C) {
                   // Find has no fixed arguments ahead of the list, so the line goes straight from
                   // the command word to the entries.
                   C.PermFind(Ids{5, 9}, UnusedFind);
                 },
                 "permfind permid=5|permid=9"},
        LineCase{"FindNothingEndsWithTheBlank", [](TQuorvelTS3& C) { C.PermFind(Ids{}, UnusedFind); }, "permfind "},
        LineCase{"FindBySid",
                 [](TQuorvelTS3& C) {
                   // This is the name-keyed twin of the line above, with the same bar joining.
                   C.PermFindBySid(Sids{u"b_x", u"i_y"}, UnusedFind);
                 },
                 "permfind permsid=b_x|permsid=i_y"},
        LineCase{"FindOne", [](TQuorvelTS3& C) { C.PermFind(std::int64_t{-1}, UnusedFind); }, "permfind permid=-1"},
        LineCase{"FindOneBySid", [](TQuorvelTS3& C) { C.PermFindBySid(u"b_x", UnusedFind); }, "permfind permsid=b_x"},
        LineCase{"Reset", [](TQuorvelTS3& C) { C.PermReset(); }, "permreset"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- PermissionList ----

struct ListCase {
  // The name is the gtest case suffix and is also what PrintTo shows.
  const char* Name;
  // Data is the reply body that goes before the ok trailer. When it is empty, the server answers
  // with kOk alone (see the test body).
  std::string Data;
  // These are the expected parallel arrays after parsing. group_id_end is filled separately from
  // the three permission columns.
  std::vector<std::int64_t> GroupIdEnd;
  std::vector<std::int64_t> PermIDs;
  std::vector<std::u16string> PermNames;
  std::vector<std::u16string> PermDescs;
  // PrintTo lets gtest print the case name in failure messages instead of the raw struct bytes.
  friend void PrintTo(const ListCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PermissionCatalogueListTest : public PermissionCatalogueCommandsTest,
                                    public ::testing::WithParamInterface<ListCase> {};

TEST_P(PermissionCatalogueListTest, SplitsGroupEntriesFromPermissions) {
  const ListCase& Case = GetParam();
  // An empty Data would otherwise send a blank data line ahead of the trailer. Mapping it to kOk
  // tests a reply that has no rows at all.
  Server.Expect("permissionlist -new", Case.Data.empty() ? kOk : Reply({Case.Data, "error id=0 msg=ok"}));
  TPermissionListResponse R;
  // Each array is seeded with 77, and no expected array contains 77. Every case therefore fails if
  // parsing appends to old contents instead of replacing them; EmptyResult needs both arrays to
  // come back empty.
  R.group_id_end = {77};
  R.permid = {77};
  // Passing true adds the -new flag, so the expected line is "permissionlist -new".
  Client->PermissionList(true, R);
  EXPECT_EQ(R.group_id_end, Case.GroupIdEnd);
  EXPECT_EQ(R.permid, Case.PermIDs);
  EXPECT_EQ(R.permname, Case.PermNames);
  EXPECT_EQ(R.permdesc, Case.PermDescs);
}

// In LateGroupEntryIsAPermission, the trailing group_id_end=9 entry becomes a second permission
// row. That row has no permid, permname or permdesc, so it reads as -1 and two empty strings. This
// keeps the three permission arrays the same length: {1, -1}.
INSTANTIATE_TEST_SUITE_P(
    Replies, PermissionCatalogueListTest,
    ::testing::Values(
        ListCase{"WithGroupEntries",
                 "group_id_end=0|group_id_end=7|permid=1 permname=b_serverinstance_help_view "
                 "permdesc=Retrieve\\sinformation\\sabout\\sServerQuery\\scommands|"
                 "permid=2 permname=b_serverinstance_version_view permdesc=Retrieve\\sglobal\\sserver\\sversion",
                 {0, 7},
                 {1, 2},
                 {u"b_serverinstance_help_view", u"b_serverinstance_version_view"},
                 {u"Retrieve information about ServerQuery commands", u"Retrieve global server version"}},
        ListCase{"WithoutGroupEntries", "permid=1 permname=b_a permdesc=A", {}, {1}, {u"b_a"}, {u"A"}},
        // Only the leading group entries count as groups.
        ListCase{"LateGroupEntryIsAPermission",
                 "group_id_end=3|permid=1 permname=b_a permdesc=A|group_id_end=9",
                 {3},
                 {1, -1},
                 {u"b_a", u""},
                 {u"A", u""}},
        ListCase{"OnlyGroupEntries", "group_id_end=0|group_id_end=7", {0, 7}, {}, {}, {}},
        ListCase{"EmptyResult", "", {}, {}, {}, {}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The other replies ----

TEST_F(PermissionCatalogueCommandsTest, IdsByName) {
  // The reply rows pair a name with an id. Both arrays must come back in reply order so that index
  // i of one matches index i of the other.
  Server.Expect(
      "permidgetbyname permsid=b_virtualserver_start_any|permsid=i_icon_id",
      Reply({"permsid=b_virtualserver_start_any permid=12|permsid=i_icon_id permid=142", "error id=0 msg=ok"}));
  TPermIDGetByNameResponse R;
  Client->PermIDGetByName(Sids{u"b_virtualserver_start_any", u"i_icon_id"}, R);
  EXPECT_THAT(R.permsid, ElementsAre(u"b_virtualserver_start_any", u"i_icon_id"));
  EXPECT_THAT(R.permid, ElementsAre(12, 142));
}

TEST_F(PermissionCatalogueCommandsTest, OverviewReadsEveryColumn) {
  // The overload without a permission argument sends permid=0, and every reply row is still
  // parsed.
  Server.Expect("permoverview cid=1 cldbid=2 permid=0",
                Reply({"t=0 id1=6 id2=0 p=12 v=75 n=0 s=1|t=1 id1=2 id2=0 p=12 v=1 n=1 s=0|t=4 id1=1 id2=2 p=30 v=-1",
                       "error id=0 msg=ok"}));
  TPermOverviewResponse R;
  Client->PermOverview(1, 2, R);
  EXPECT_THAT(R.t, ElementsAre(0, 1, 4));
  EXPECT_THAT(R.id1, ElementsAre(6, 2, 1));
  EXPECT_THAT(R.id2, ElementsAre(0, 0, 2));
  EXPECT_THAT(R.p, ElementsAre(12, 12, 30));
  EXPECT_THAT(R.v, ElementsAre(75, 1, -1));
  EXPECT_THAT(R.n, ElementsAre(false, true, false));
  EXPECT_THAT(R.s, ElementsAre(true, false, false));
}

TEST_F(PermissionCatalogueCommandsTest, FindReadsEveryColumn) {
  // Two rows with the same p value are both kept; there is no deduplication by permission.
  Server.Expect("permfind permsid=i_icon_id",
                Reply({"t=0 id1=6 id2=0 p=142|t=3 id1=5 id2=0 p=142", "error id=0 msg=ok"}));
  TPermFindResponse R;
  Client->PermFindBySid(u"i_icon_id", R);
  EXPECT_THAT(R.t, ElementsAre(0, 3));
  EXPECT_THAT(R.id1, ElementsAre(6, 5));
  EXPECT_THAT(R.id2, ElementsAre(0, 0));
  EXPECT_THAT(R.p, ElementsAre(142, 142));
}

TEST_F(PermissionCatalogueCommandsTest, ResetReturnsTheToken) {
  // Both the plain slash and the escaped \/ in the token come back as a single slash.
  Server.Expect("permreset", Reply({"token=Tk+3v/abc\\/def", "error id=0 msg=ok"}));
  EXPECT_EQ(Client->PermReset(), u"Tk+3v/abc/def");
  // An ok reply with no token returns an empty string instead of raising. Compare the error case
  // further down, which throws.
  Server.Expect("permreset", kOk);
  EXPECT_EQ(Client->PermReset(), u"");
}

// These cases reuse LineCase with a fourth field, the scripted reply, here always kRefused. Each
// prefills one array of the record before making the call.
class PermissionCatalogueRecordErrorTest : public LineTest {};

// Exchange runs the case's call against its expected line and scripted reply; all the expectations
// live in the case values.
TEST_P(PermissionCatalogueRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, PermissionCatalogueRecordErrorTest,
    ::testing::Values(
        LineCase{"PermissionList",
                 Untouched(Filled<TPermissionListResponse>([](auto& R) { R.permid = {1}; }),
                           [](TQuorvelTS3& C, TPermissionListResponse& R) { C.PermissionList(false, R); }),
                 "permissionlist", kRefused},
        LineCase{"PermIDGetByName",
                 Untouched(Filled<TPermIDGetByNameResponse>([](auto& R) { R.permid = {2}; }),
                           [](TQuorvelTS3& C, TPermIDGetByNameResponse& R) { C.PermIDGetByName(u"a", R); }),
                 "permidgetbyname permsid=a", kRefused},
        LineCase{"PermOverview",
                 Untouched(Filled<TPermOverviewResponse>([](auto& R) { R.v = {3}; }),
                           [](TQuorvelTS3& C, TPermOverviewResponse& R) { C.PermOverview(1, 2, std::int64_t{3}, R); }),
                 "permoverview cid=1 cldbid=2 permid=3", kRefused},
        LineCase{"PermFind",
                 Untouched(Filled<TPermFindResponse>([](auto& R) { R.p = {4}; }),
                           [](TQuorvelTS3& C, TPermFindResponse& R) { C.PermFind(std::int64_t{3}, R); }),
                 "permfind permid=3", kRefused}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(PermissionCatalogueCommandsTest, ResetRaisesOnAnErrorReply) {
  Server.Expect("permreset", kRefused);
  // Unlike the empty-token case, an error trailer raises instead of returning an empty string.
  EXPECT_THROW(Client->PermReset(), TTS3Error);
}

// ---- One-item forms go through the virtual table ----

class TRecordingClient : public TProbe {
 public:
  using TProbe::PermFind;
  using TProbe::PermFindBySid;
  using TProbe::PermIDGetByName;
  using TProbe::PermOverview;
  using TProbe::PermOverviewBySid;
  using TProbe::TProbe;
  // The using declarations above are required. Declaring these overrides would otherwise hide the
  // base class's one-item overloads of the same names, and the test calls those through this
  // class.
  void PermIDGetByName(const Sids& PermSids, TPermIDGetByNameResponse&) override {
    // at(0) throws on an empty list. The recorded size shows that the one-item form passed exactly
    // one element.
    Calls.push_back("ids " + U8(PermSids.at(0)) + "/" + std::to_string(PermSids.size()));
  }
  void PermOverview(std::int64_t Cid, std::int64_t ClDBID, const Ids& PermIDs, TPermOverviewResponse&) override {
    Calls.push_back("overview " + std::to_string(Cid) + " " + std::to_string(ClDBID) + " " +
                    std::to_string(PermIDs.at(0)) + "/" + std::to_string(PermIDs.size()));
  }
  void PermOverviewBySid(std::int64_t Cid, std::int64_t ClDBID, const Sids& PermSids, TPermOverviewResponse&) override {
    // Only the first name is recorded here, without the list size.
    Calls.push_back("overviewsid " + std::to_string(Cid) + " " + std::to_string(ClDBID) + " " + U8(PermSids.at(0)));
  }
  void PermFind(const Ids& PermIDs, TPermFindResponse&) override {
    Calls.push_back("find " + std::to_string(PermIDs.at(0)) + "/" + std::to_string(PermIDs.size()));
  }
  void PermFindBySid(const Sids& PermSids, TPermFindResponse&) override {
    Calls.push_back("findsid " + U8(PermSids.at(0)));
  }
  // Calls records, in call order, each several-item override the one-item forms reached.
  std::vector<std::string> Calls;
};

// BasicQueryTest is parameterised with this subclass, so Client has the recording overrides
// instead of the real several-item forms.
class PermissionCatalogueOneFormsTest : public BasicQueryTest<TRecordingClient> {};

TEST_F(PermissionCatalogueOneFormsTest, OneItemFormsCallTheReplacedSeveralForms) {
  TPermIDGetByNameResponse ByName;
  TPermOverviewResponse Overview;
  TPermFindResponse Find;
  Client->PermIDGetByName(u"b_x", ByName);
  Client->PermOverview(1, 2, std::int64_t{5}, Overview);
  Client->PermOverviewBySid(1, 2, u"i_y", Overview);
  Client->PermOverview(3, 4, Overview);
  Client->PermFind(std::int64_t{6}, Find);
  Client->PermFindBySid(u"b_z", Find);
  // "overview 3 4 0/1" shows the no-permission overview passing a one-element list holding 0. This
  // matches the permid=0 line it sends in the line tests.
  EXPECT_THAT(Client->Calls, ElementsAre("ids b_x/1", "overview 1 2 5/1", "overviewsid 1 2 i_y", "overview 3 4 0/1",
                                         "find 6/1", "findsid b_z"));
  // The overrides never call the base, so nothing may reach the server. Any bytes here would mean
  // a one-item form bypassed the virtual call.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
