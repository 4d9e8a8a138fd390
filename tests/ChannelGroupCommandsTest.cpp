// Channel groups: the lines on the wire, the filters of the client list, and the
// records read from the replies.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

// Checks the channel group commands of TQuorvelTS3 against a scripted server. Each LineTest case
// runs one call and compares the exact line it sends. The TEST_F cases pair an expected line with
// a canned reply, then inspect the ids or column arrays read back. Error replies are checked to
// raise TTS3Error and to leave output arguments and prefilled records as they were. A last fixture
// swaps in a client whose full ChannelGroupClientList is overridden, showing that the shorthand
// list forms reach it through the virtual call and send nothing themselves.
class ChannelGroupCommandsTest : public QueryTest {};

// A whole error reply with its own line ending, handed to Expect as it stands rather than wrapped
// in Reply; its message escapes the space as \s.
const std::string kNoSuchGroup = "error id=2560 msg=invalid\\sgroupID\n\r";
// Four entries over three channels and three clients, with client 7 in two of them, so a filtered
// request can be seen to keep every entry the server lists.
const std::string kFourAssignments = Reply(
    {"cid=1 cldbid=2 cgid=5|cid=1 cldbid=7 cgid=8|cid=3 cldbid=7 cgid=5|cid=4 cldbid=9 cgid=8", "error id=0 msg=ok"});

// ---- Lines ----

TChannelGroupClientListResponse Unused;

// The filter cases show the rule of ChannelGroupClientList: a negative channel, client or group id
// is left out, while zero and above are sent, and the keys come in the order cid, cldbid, cgid. So
// (-5, 7, -2) sends only cldbid=7 and (0, -1, -1) sends cid=0. ChannelGroupDel with false still
// sends force=0 rather than dropping the key.
INSTANTIATE_TEST_SUITE_P(
    ChannelGroupCommands, LineTest,
    ::testing::Values(
        LineCase{"DelWithoutForceStillSendsIt", [](TQuorvelTS3& C) { C.ChannelGroupDel(9, false); },
                 "channelgroupdel cgid=9 force=0"},
        LineCase{"RenameEscapesTheName", [](TQuorvelTS3& C) { C.ChannelGroupRename(9, u"Channel Admin"); },
                 "channelgrouprename cgid=9 name=Channel\\sAdmin"},
        LineCase{"SetClientChannelGroupSendsGroupChannelClient",
                 [](TQuorvelTS3& C) { C.SetClientChannelGroup(5, 3, 7); },
                 "setclientchannelgroup cgid=5 cid=3 cldbid=7"},
        LineCase{"ListAllSendsNoFilter", [](TQuorvelTS3& C) { C.ChannelGroupClientListAll(Unused); },
                 "channelgroupclientlist"},
        LineCase{"ByChannelAndGroup", [](TQuorvelTS3& C) { C.ChannelGroupClientListByChannelAndGroup(3, 5, Unused); },
                 "channelgroupclientlist cid=3 cgid=5"},
        LineCase{"ByClient", [](TQuorvelTS3& C) { C.ChannelGroupClientListByClient(7, Unused); },
                 "channelgroupclientlist cldbid=7"},
        LineCase{"ZeroIsAFilter", [](TQuorvelTS3& C) { C.ChannelGroupClientList(0, -1, -1, Unused); },
                 "channelgroupclientlist cid=0"},
        LineCase{"EveryNegativeValueLeavesTheFilterOut",
                 [](TQuorvelTS3& C) { C.ChannelGroupClientList(-5, 7, -2, Unused); },
                 "channelgroupclientlist cldbid=7"},
        LineCase{"AllFiltersInTheirOrder", [](TQuorvelTS3& C) { C.ChannelGroupClientList(3, 7, 5, Unused); },
                 "channelgroupclientlist cid=3 cldbid=7 cgid=5"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Create and copy hand back the new id ----

TEST_F(ChannelGroupCommandsTest, AddSendsNameAndTypeAndReceivesTheId) {
  // The reply's single cgid entry is written into the output argument, which starts at 0 so the 13
  // can only come from the reply.
  Server.Expect("channelgroupadd name=Guest type=1", Reply({"cgid=13", "error id=0 msg=ok"}));
  std::int64_t CGID = 0;
  Client->ChannelGroupAdd(u"Guest", 1, CGID);
  EXPECT_EQ(CGID, 13);
}

TEST_F(ChannelGroupCommandsTest, CopySendsSourceTargetNameTypeAndReceivesTheId) {
  // A target group of 0 is still sent as tcgid=0, between the source id and the name.
  Server.Expect("channelgroupcopy scgid=5 tcgid=0 name=Mods type=0", Reply({"cgid=14", "error id=0 msg=ok"}));
  std::int64_t CGID = 0;
  Client->ChannelGroupCopy(5, 0, u"Mods", 0, CGID);
  EXPECT_EQ(CGID, 14);
}

// The add meets an error reply; the id starts at 7 so the check below can tell that nothing was
// written before the throw.
TEST_F(ChannelGroupCommandsTest, ErrorReplyLeavesTheIdAlone) {
  Server.Expect("channelgroupadd name=Guest type=1", kNoSuchGroup);
  std::int64_t CGID = 7;
  EXPECT_THROW(Client->ChannelGroupAdd(u"Guest", 1, CGID), TTS3Error);
  EXPECT_EQ(CGID, 7);
}

// ---- Lists ----

TEST_F(ChannelGroupCommandsTest, ListReadsEveryColumn) {
  // Two entries with every column; the first name carries an escaped space and a type above 255.
  Server.Expect("channelgrouplist",
                Reply({"cgid=1 name=Channel\\sAdmin type=257 iconid=100 savedb=1 sortid=0 namemode=0 n_modifyp=75 "
                       "n_member_addp=50 n_member_removep=50|"
                       "cgid=8 name=Guest type=1 iconid=0 savedb=0 sortid=5 namemode=1 n_modifyp=50 "
                       "n_member_addp=25 n_member_removep=25",
                       "error id=0 msg=ok"}));
  TChannelGroupListResponse R;
  Client->ChannelGroupList(R);
  EXPECT_THAT(R.cgid, ElementsAre(1, 8));
  EXPECT_THAT(R.name, ElementsAre(u"Channel Admin", u"Guest"));
  EXPECT_THAT(R.type, ElementsAre(1, 1));  // 257 keeps its low 8 bits
  EXPECT_THAT(R.iconid, ElementsAre(100, 0));
  // savedb values 1 and 0 come back as true and false.
  EXPECT_THAT(R.savedb, ElementsAre(true, false));
  EXPECT_THAT(R.sortid, ElementsAre(0, 5));
  EXPECT_THAT(R.namemode, ElementsAre(0, 1));
  EXPECT_THAT(R.n_modifyp, ElementsAre(75, 50));
  EXPECT_THAT(R.n_member_addp, ElementsAre(50, 25));
  EXPECT_THAT(R.n_member_removep, ElementsAre(50, 25));
}

// The request filters on client 7 but the reply lists other clients too; each entry lands in the
// three parallel arrays in reply order, with no filtering on the client side.
TEST_F(ChannelGroupCommandsTest, ClientListFillsAllThreeArraysWhateverTheFilters) {
  Server.Expect("channelgroupclientlist cldbid=7", kFourAssignments);
  TChannelGroupClientListResponse R;
  Client->ChannelGroupClientListByClient(7, R);
  EXPECT_THAT(R.cid, ElementsAre(1, 1, 3, 4));
  EXPECT_THAT(R.cldbid, ElementsAre(2, 7, 7, 9));
  EXPECT_THAT(R.cgid, ElementsAre(5, 8, 5, 8));
}

// Reuses the LineTest machinery; each case fills a record, runs the call against an error reply
// and, going by the test name, expects a raise with the record unchanged.
class ChannelGroupRecordErrorTest : public LineTest {};

TEST_P(ChannelGroupRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, ChannelGroupRecordErrorTest,
    ::testing::Values(LineCase{"ChannelGroupList",
                               Untouched(Filled<TChannelGroupListResponse>([](auto& R) { R.cgid = {4}; }),
                                         &TQuorvelTS3::ChannelGroupList),
                               "channelgrouplist", kNoSuchGroup},
                      LineCase{"ChannelGroupClientList",
                               Untouched(Filled<TChannelGroupClientListResponse>([](auto& R) {
                                           // A prefilled value that the failing call must leave in
                                           // place.
                                           R.cid = {1, 2};
                                         }),
                                         [](TQuorvelTS3& C, TChannelGroupClientListResponse& R) {
                                           // Only the group filter is non-negative, so the line
                                           // carries cgid=99 alone.
                                           C.ChannelGroupClientList(-1, -1, 99, R);
                                         }),
                               "channelgroupclientlist cgid=99", kNoSuchGroup}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The filter forms go through the virtual table ----

struct TFilterCall {
  // Captured in the argument order of ChannelGroupClientList.
  std::int64_t Cid, ClDBID, CGID;
  // Defaulted equality lets ElementsAre compare recorded calls field by field.
  bool operator==(const TFilterCall&) const = default;
};

// Replaces the full three-filter list with a recorder, so the shorthand forms can be seen calling
// it.
class TRecordingClient : public TProbe {
 public:
  using TProbe::TProbe;
  void ChannelGroupClientList(std::int64_t Cid, std::int64_t ClDBID, std::int64_t CGID,
                              TChannelGroupClientListResponse& Response) override {
    Calls.push_back({Cid, ClDBID, CGID});
    // Marks the response so the test can see that the caller's record is the one passed on.
    Response.cid = {42};
  }
  std::vector<TFilterCall> Calls;
};

class ChannelGroupFilterFormsTest : public BasicQueryTest<TRecordingClient> {};

TEST_F(ChannelGroupFilterFormsTest, FilterFormsCallTheReplacedClientList) {
  TChannelGroupClientListResponse R;
  Client->ChannelGroupClientListAll(R);
  Client->ChannelGroupClientListByChannelAndGroup(3, 5, R);
  Client->ChannelGroupClientListByClient(7, R);
  // All, ByChannelAndGroup and ByClient arrive as full calls with -1 in each filter they leave
  // out.
  EXPECT_THAT(Client->Calls, ElementsAre(TFilterCall{-1, -1, -1}, TFilterCall{3, -1, 5}, TFilterCall{-1, 7, -1}));
  // Each call set cid to {42}, and the last one leaves it there.
  EXPECT_THAT(R.cid, ElementsAre(42));
  // No line reaches the server, since the override sends none.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
