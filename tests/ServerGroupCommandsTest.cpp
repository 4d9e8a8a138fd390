// Server groups: the lines on the wire and the records read from the replies.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

// Fixture with no members of its own; every TEST_F here uses the Server and Client it inherits
// from QueryTest.
class ServerGroupCommandsTest : public QueryTest {};

// A complete raw error reply, written with its own "\n\r" end and no data line, shared by the copy
// test and by every case of the record error table at the end.
const std::string kNoSuchGroup = "error id=2560 msg=invalid\\sgroupID\n\r";

// ---- Lines of the commands answered by their error line alone ----

INSTANTIATE_TEST_SUITE_P(
    ServerGroupCommands, LineTest,
    ::testing::Values(
        LineCase{"DelWithoutForceStillSendsIt", [](TQuorvelTS3& C) { C.ServerGroupDel(12, false); },
                 "servergroupdel sgid=12 force=0"},
        LineCase{"DelForced", [](TQuorvelTS3& C) { C.ServerGroupDel(12, true); }, "servergroupdel sgid=12 force=1"},
        LineCase{"RenameEscapesTheName", [](TQuorvelTS3& C) { C.ServerGroupRename(4, u"Admins | Mods/Ops"); },
                 "servergrouprename sgid=4 name=Admins\\s\\p\\sMods\\/Ops"},
        LineCase{"AddClient", [](TQuorvelTS3& C) { C.ServerGroupAddClient(6, 33); },
                 "servergroupaddclient sgid=6 cldbid=33"},
        LineCase{"DelClientWithANegativeId", [](TQuorvelTS3& C) { C.ServerGroupDelClient(-1, 33); },
                 "servergroupdelclient sgid=-1 cldbid=33"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Create and copy hand back the new id ----

TEST_F(ServerGroupCommandsTest, AddSendsNameAndTypeAndReceivesTheId) {
  // The space in "Team A" must go out as \s, and the reply's only data line, "sgid=13", is where
  // the out-parameter's value comes from.
  Server.Expect("servergroupadd name=Team\\sA type=1", Reply({"sgid=13", "error id=0 msg=ok"}));
  // Starts at 0, a value the reply never carries, so the check below proves the 13 was read from
  // the reply.
  std::int64_t SGID = 0;
  Client->ServerGroupAdd(u"Team A", 1, SGID);
  EXPECT_EQ(SGID, 13);
}

TEST_F(ServerGroupCommandsTest, CopySendsSourceTargetNameTypeAndReceivesTheId) {
  Server.Expect("servergroupcopy ssgid=6 tsgid=0 name=Copy\\sof\\sAdmin type=2",
                Reply({"sgid=14", "error id=0 msg=ok"}));
  std::int64_t SGID = 0;
  Client->ServerGroupCopy(6, 0, u"Copy of Admin", 2, SGID);
  EXPECT_EQ(SGID, 14);
}

TEST_F(ServerGroupCommandsTest, AddWithoutADataLineRaisesInsteadOfGivingAnId) {
  // kOk has no data line, so there is no sgid to read; the call must raise TTimeoutError rather
  // than hand back a default id.
  Server.Expect("servergroupadd name=X type=1", kOk);
  std::int64_t SGID = 0;
  EXPECT_THROW(Client->ServerGroupAdd(u"X", 1, SGID), TTimeoutError);
  EXPECT_EQ(SGID, 0);
}

TEST_F(ServerGroupCommandsTest, ErrorReplyLeavesTheIdAlone) {
  Server.Expect("servergroupcopy ssgid=99 tsgid=0 name=X type=1", kNoSuchGroup);
  // Pre-set to 7 so the check after the throw shows that the error path never writes the
  // out-parameter.
  std::int64_t SGID = 7;
  EXPECT_THROW(Client->ServerGroupCopy(99, 0, u"X", 1, SGID), TTS3Error);
  EXPECT_EQ(SGID, 7);
}

// ---- Lists ----

TEST_F(ServerGroupCommandsTest, ListReadsEveryColumn) {
  // Three records split by "|"; the third has no n_member_removep key, which is why its last
  // column reads -1.
  Server.Expect("servergrouplist",
                Reply({"sgid=1 name=Guest\\sQuery type=258 iconid=0 savedb=0 sortid=0 namemode=0 n_modifyp=0 "
                       "n_member_addp=0 n_member_removep=0|"
                       "sgid=6 name=Server\\sAdmin type=1 iconid=300 savedb=1 sortid=10 namemode=2 n_modifyp=75 "
                       "n_member_addp=75 n_member_removep=75|"
                       "sgid=8 name=Guest type=1 iconid=0 savedb=2 sortid=20 namemode=1 n_modifyp=50 "
                       "n_member_addp=50",
                       "error id=0 msg=ok"}));
  TServerGroupListResponse R;
  Client->ServerGroupList(R);
  EXPECT_THAT(R.sgid, ElementsAre(1, 6, 8));
  EXPECT_THAT(R.name, ElementsAre(u"Guest Query", u"Server Admin", u"Guest"));
  // Worked: 258 = 256 + 2, so dropping all but the low 8 bits leaves 2, while 1 stays 1.
  EXPECT_THAT(R.type, ElementsAre(2, 1, 1));  // 258 keeps its low 8 bits
  EXPECT_THAT(R.iconid, ElementsAre(0, 300, 0));
  // The reply's savedb values 0, 1 and 2 give false, true, false, so a nonzero value other than 1
  // still reads false.
  EXPECT_THAT(R.savedb, ElementsAre(false, true, false));  // only 1 is true
  EXPECT_THAT(R.sortid, ElementsAre(0, 10, 20));
  EXPECT_THAT(R.namemode, ElementsAre(0, 2, 1));
  EXPECT_THAT(R.n_modifyp, ElementsAre(0, 75, 50));
  EXPECT_THAT(R.n_member_addp, ElementsAre(0, 75, 50));
  EXPECT_THAT(R.n_member_removep, ElementsAre(0, 75, -1));  // missing key
}

TEST_F(ServerGroupCommandsTest, ClientListWithoutNamesLeavesTheNameArraysAlone) {
  Server.Expect("servergroupclientlist sgid=6", Reply({"cldbid=2|cldbid=17", "error id=0 msg=ok"}));
  TServerGroupClientListResponse R;
  // Both name arrays are pre-filled with five entries, so the checks below show that a call
  // without -names neither clears nor resizes them, while cldbid is replaced.
  R.client_nickname.assign(5, u"old");
  R.client_unique_identifier.assign(5, u"uid");
  Client->ServerGroupClientList(6, false, R);
  EXPECT_THAT(R.cldbid, ElementsAre(2, 17));
  EXPECT_EQ(R.client_nickname, std::vector<std::u16string>(5, u"old"));
  EXPECT_EQ(R.client_unique_identifier, std::vector<std::u16string>(5, u"uid"));
}

TEST_F(ServerGroupCommandsTest, ClientListWithNamesFillsAllThreeArrays) {
  // "-names" is appended only when the flag is true; the nickname has non-ASCII bytes and an
  // escaped space, and the unique id keeps its "+", "/" and "=" as sent.
  Server.Expect("servergroupclientlist sgid=6 -names",
                Reply({"cldbid=2 client_nickname=M\xC3\xBCller\\sA client_unique_identifier=Xy+abc/def=|"
                       "cldbid=17 client_nickname=serveradmin client_unique_identifier=serveradmin",
                       "error id=0 msg=ok"}));
  TServerGroupClientListResponse R;
  // Five stale nicknames must become exactly two, so the array is emptied before the reply's
  // values go in.
  R.client_nickname.assign(5, u"old");
  Client->ServerGroupClientList(6, true, R);
  EXPECT_THAT(R.cldbid, ElementsAre(2, 17));
  EXPECT_THAT(R.client_nickname, ElementsAre(u"Müller A", u"serveradmin"));
  EXPECT_THAT(R.client_unique_identifier, ElementsAre(u"Xy+abc/def=", u"serveradmin"));
}

TEST_F(ServerGroupCommandsTest, GroupWithoutMembersGivesEmptyArrays) {
  Server.Expect("servergroupclientlist sgid=9", kOk);
  TServerGroupClientListResponse R;
  // Pre-set so that an empty result proves a reply with no data line still clears the array
  // instead of leaving the old ids.
  R.cldbid = {1, 2};
  Client->ServerGroupClientList(9, false, R);
  EXPECT_TRUE(R.cldbid.empty());
}

TEST_F(ServerGroupCommandsTest, GroupsByClientId) {
  // The keys arrive in a different order from the record's fields, and each of the two
  // "|"-separated records adds one entry to every array.
  Server.Expect("servergroupsbyclientid cldbid=5",
                Reply({"name=Server\\sAdmin sgid=6 cldbid=5|name=Normal sgid=7 cldbid=5", "error id=0 msg=ok"}));
  TServerGroupsByClientIDResponse R;
  Client->ServerGroupsByClientID(5, R);
  EXPECT_THAT(R.name, ElementsAre(u"Server Admin", u"Normal"));
  EXPECT_THAT(R.sgid, ElementsAre(6, 7));
  EXPECT_THAT(R.cldbid, ElementsAre(5, 5));
}

// Separate suite name over the same LineCase parameters, so these cases can also check the record
// handed to the call.
class ServerGroupRecordErrorTest : public LineTest {};

// The body is only Exchange(); the call, the expected line, the reply and the record check all
// come from each LineCase.
TEST_P(ServerGroupRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

INSTANTIATE_TEST_SUITE_P(
    Commands, ServerGroupRecordErrorTest,
    ::testing::Values(
        LineCase{
            "ServerGroupList",
            Untouched(Filled<TServerGroupListResponse>([](auto& R) { R.sgid = {4}; }), &TQuorvelTS3::ServerGroupList),
            "servergrouplist", kNoSuchGroup},
        LineCase{
            "ServerGroupClientList",
            Untouched(Filled<TServerGroupClientListResponse>([](auto& R) {
                        // cldbid and client_nickname are given different lengths, two and one, so
                        // any clearing or refilling on the error path shows up as a changed
                        // record.
                        R.cldbid = {1, 2};
                        R.client_nickname = {u"a"};
                      }),
                      [](TQuorvelTS3& C, TServerGroupClientListResponse& R) { C.ServerGroupClientList(99, true, R); }),
            "servergroupclientlist sgid=99 -names", kNoSuchGroup},
        LineCase{"ServerGroupsByClientID",
                 Untouched(Filled<TServerGroupsByClientIDResponse>([](auto& R) { R.name = {u"x"}; }),
                           [](TQuorvelTS3& C, TServerGroupsByClientIDResponse& R) { C.ServerGroupsByClientID(99, R); }),
                 "servergroupsbyclientid cldbid=99", kNoSuchGroup}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
