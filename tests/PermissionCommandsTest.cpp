// Granting, revoking and listing the permissions of the six holder kinds.
#include <gmock/gmock.h>

#include <functional>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class PermissionCommandsTest : public QueryTest {};

using Ids = std::vector<std::int64_t>;
using Sids = std::vector<std::u16string>;
using Flags = std::vector<bool>;

// This is a shared sink for the list calls in the line cases; its contents are never checked.
TGenericPermListResponse Unused;

// ---- The line of every form, per holder kind ----

INSTANTIATE_TEST_SUITE_P(
    PermissionServerGroup, LineTest,
    ::testing::Values(
        LineCase{"AddPermsSendValueNegatedSkip",
                 [](TQuorvelTS3& C) {
                   // Server-group adds send value, negated and skip for every item, with booleans
                   // written as 0 or 1. Item i takes element i of each companion array; here the
                   // second item gets permskip=1.
                   C.ServerGroupAddPerms(7, Ids{12, 13}, Ids{75, 1}, Flags{false, false}, Flags{false, true});
                 },
                 "servergroupaddperm sgid=7 permid=12 permvalue=75 permnegated=0 permskip=0|"
                 "permid=13 permvalue=1 permnegated=0 permskip=1"},
        LineCase{"AddPermBySidEscapesTheName",
                 [](TQuorvelTS3& C) { C.ServerGroupAddPermBySid(7, u"i_a b|c", -1, true, false); },
                 "servergroupaddperm sgid=7 permsid=i_a\\sb\\pc permvalue=-1 permnegated=1 permskip=0"},
        LineCase{"AddPerm", [](TQuorvelTS3& C) { C.ServerGroupAddPerm(7, 12, 75, false, false); },
                 "servergroupaddperm sgid=7 permid=12 permvalue=75 permnegated=0 permskip=0"},
        LineCase{"DelPermHasNoBar", [](TQuorvelTS3& C) { C.ServerGroupDelPerm(3, 17); },
                 "servergroupdelperm sgid=3 permid=17"},
        LineCase{"DelPermsBySid",
                 [](TQuorvelTS3& C) {
                   // The delete form carries no value columns, only the repeated permsid key
                   // joined by bars.
                   C.ServerGroupDelPermsBySid(3, Sids{u"b_a", u"i_b"});
                 },
                 "servergroupdelperm sgid=3 permsid=b_a|permsid=i_b"},
        LineCase{"PermList", [](TQuorvelTS3& C) { C.ServerGroupPermList(6, false, Unused); },
                 "servergrouppermlist sgid=6"}),
    [](const auto& Info) { return Info.param.Name; });

// Auto-group commands address the group by sgtype instead of sgid. The columns match the
// server-group form: value, negated and skip.
INSTANTIATE_TEST_SUITE_P(
    PermissionServerGroupAuto, LineTest,
    ::testing::Values(LineCase{"AddPermSendsTheGroupType",
                               [](TQuorvelTS3& C) { C.ServerGroupAutoAddPerm(45, 8, 1, false, true); },
                               "servergroupautoaddperm sgtype=45 permid=8 permvalue=1 permnegated=0 permskip=1"},
                      LineCase{"AddPermsBySid",
                               [](TQuorvelTS3& C) {
                                 // The name-keyed add puts permsid where permid would go, and the
                                 // companion columns follow it per item.
                                 C.ServerGroupAutoAddPermsBySid(255, Sids{u"b_x", u"i_y"}, Ids{1, 50},
                                                                Flags{true, false}, Flags{false, false});
                               },
                               "servergroupautoaddperm sgtype=255 permsid=b_x permvalue=1 permnegated=1 permskip=0|"
                               "permsid=i_y permvalue=50 permnegated=0 permskip=0"},
                      LineCase{"DelPerms",
                               [](TQuorvelTS3& C) {
                                 // The delete form repeats permid for each item after the single
                                 // sgtype.
                                 C.ServerGroupAutoDelPerms(45, Ids{8, 9});
                               },
                               "servergroupautodelperm sgtype=45 permid=8|permid=9"},
                      LineCase{"DelPermBySid", [](TQuorvelTS3& C) { C.ServerGroupAutoDelPermBySid(45, u"b_x"); },
                               "servergroupautodelperm sgtype=45 permsid=b_x"}),
    [](const auto& Info) { return Info.param.Name; });

// Channel-group adds send only permvalue per item, with no negated or skip columns.
INSTANTIATE_TEST_SUITE_P(
    PermissionChannelGroup, LineTest,
    ::testing::Values(LineCase{"AddPermsSendValueOnly",
                               [](TQuorvelTS3& C) {
                                 // A value of 0 is still written out in full, as permvalue=0; it
                                 // is not omitted.
                                 C.ChannelGroupAddPerms(8, Ids{1, 2}, Ids{75, 0});
                               },
                               "channelgroupaddperm cgid=8 permid=1 permvalue=75|permid=2 permvalue=0"},
                      LineCase{"AddPermBySid", [](TQuorvelTS3& C) { C.ChannelGroupAddPermBySid(8, u"i_x", 20); },
                               "channelgroupaddperm cgid=8 permsid=i_x permvalue=20"},
                      LineCase{"DelPerm", [](TQuorvelTS3& C) { C.ChannelGroupDelPerm(8, 1); },
                               "channelgroupdelperm cgid=8 permid=1"},
                      LineCase{"PermListBySid", [](TQuorvelTS3& C) { C.ChannelGroupPermList(8, true, Unused); },
                               "channelgrouppermlist cgid=8 -permsid"}),
    [](const auto& Info) { return Info.param.Name; });

// Channel adds are value only. The one-item ChannelAddPerm yields the same line as a one-element
// ChannelAddPerms.
INSTANTIATE_TEST_SUITE_P(
    PermissionChannel, LineTest,
    ::testing::Values(LineCase{"AddPermsSendValueOnly", [](TQuorvelTS3& C) { C.ChannelAddPerms(5, Ids{3}, Ids{-1}); },
                               "channeladdperm cid=5 permid=3 permvalue=-1"},
                      LineCase{"AddPerm", [](TQuorvelTS3& C) { C.ChannelAddPerm(5, 3, -1); },
                               "channeladdperm cid=5 permid=3 permvalue=-1"},
                      LineCase{"DelPermsEmptyEndsWithTheBlank", [](TQuorvelTS3& C) { C.ChannelDelPerms(5, Ids{}); },
                               "channeldelperm cid=5 "},
                      LineCase{"DelPermBySid", [](TQuorvelTS3& C) { C.ChannelDelPermBySid(5, u"i_x"); },
                               "channeldelperm cid=5 permsid=i_x"},
                      LineCase{"PermList", [](TQuorvelTS3& C) { C.ChannelPermList(5, false, Unused); },
                               "channelpermlist cid=5"}),
    [](const auto& Info) { return Info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    PermissionClient, LineTest,
    ::testing::Values(
        LineCase{"AddPermsSendValueAndSkip",
                 [](TQuorvelTS3& C) {
                   // Client adds send value and skip but no negated column. Skip true on the first
                   // item gives permskip=1.
                   C.ClientAddPerms(4, Ids{10, 11}, Ids{1, 2}, Flags{true, false});
                 },
                 "clientaddperm cldbid=4 permid=10 permvalue=1 permskip=1|permid=11 permvalue=2 permskip=0"},
        LineCase{"AddPermBySid", [](TQuorvelTS3& C) { C.ClientAddPermBySid(4, u"b_virtualserver_start_any", 1, true); },
                 "clientaddperm cldbid=4 permsid=b_virtualserver_start_any permvalue=1 permskip=1"},
        LineCase{"AddPermsEmptyEndsWithTheBlank", [](TQuorvelTS3& C) { C.ClientAddPerms(4, Ids{}, Ids{}, Flags{}); },
                 "clientaddperm cldbid=4 "},
        LineCase{"DelPerms",
                 [](TQuorvelTS3& C) {
                   C.ClientDelPerms(4, Ids{10, 11});
                 },
                 "clientdelperm cldbid=4 permid=10|permid=11"},
        LineCase{"PermListBySid", [](TQuorvelTS3& C) { C.ClientPermList(4, true, Unused); },
                 "clientpermlist cldbid=4 -permsid"}),
    [](const auto& Info) { return Info.param.Name; });

// Channel-client commands put cid and cldbid once at the front. In the list command, -permsid
// comes after both ids.
INSTANTIATE_TEST_SUITE_P(
    PermissionChannelClient, LineTest,
    ::testing::Values(LineCase{"AddPermsSendValueOnly",
                               [](TQuorvelTS3& C) {
                                 C.ChannelClientAddPerms(2, 9, Ids{5, 6}, Ids{1, 0});
                               },
                               "channelclientaddperm cid=2 cldbid=9 permid=5 permvalue=1|permid=6 permvalue=0"},
                      LineCase{"AddPermBySid", [](TQuorvelTS3& C) { C.ChannelClientAddPermBySid(2, 9, u"i_x", 3); },
                               "channelclientaddperm cid=2 cldbid=9 permsid=i_x permvalue=3"},
                      LineCase{"DelPerms",
                               [](TQuorvelTS3& C) {
                                 // Three ids give three bar-joined entries; there is no limit on
                                 // the number of items.
                                 C.ChannelClientDelPerms(2, 9, Ids{5, 6, 7});
                               },
                               "channelclientdelperm cid=2 cldbid=9 permid=5|permid=6|permid=7"},
                      LineCase{"DelPermBySid", [](TQuorvelTS3& C) { C.ChannelClientDelPermBySid(2, 9, u"i_x"); },
                               "channelclientdelperm cid=2 cldbid=9 permsid=i_x"},
                      LineCase{"PermListPutsPermsidLast",
                               [](TQuorvelTS3& C) { C.ChannelClientPermList(2, 9, true, Unused); },
                               "channelclientpermlist cid=2 cldbid=9 -permsid"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Companion sequences ----

struct ShortCase {
  // The case name supplies the gtest suffix and the text PrintTo shows.
  const char* Name;
  // Call makes one add whose companion arrays are shorter than its key list.
  std::function<void(TQuorvelTS3&)> Call;
  friend void PrintTo(const ShortCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PermissionShortCompanionTest : public PermissionCommandsTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(PermissionShortCompanionTest, IsRefusedBeforeAnythingIsSent) {
  // The refusal must name 2 keys and 1 value. Each case has two keys and exactly one companion
  // array holding one item.
  EXPECT_THAT([&] { GetParam().Call(*Client); },
              ThrowsMessage<EInvalidCommand>(HasSubstr("2 Schlüssel, aber nur 1 Werte")));
  // The connection is still in step: the next command gets its own reply.
  Server.Expect("channeldelperm cid=1 permid=2", kOk);
  // If the refused call had sent any bytes, they would precede this line. Its own scripted reply
  // would then be used up out of step.
  Client->ChannelDelPerm(1, 2);
  // Received holds only this one line, so the refused call wrote nothing to the wire.
  EXPECT_EQ(Server.Received(), "channeldelperm cid=1 permid=2\n\r");
}

INSTANTIATE_TEST_SUITE_P(
    Companions, PermissionShortCompanionTest,
    ::testing::Values(
        ShortCase{"Values",
                  [](TQuorvelTS3& C) {
                    // Only PermValues is short here; the negated and skip arrays have full length.
                    C.ServerGroupAddPerms(7, Ids{1, 2}, Ids{1}, Flags{false, false}, Flags{false, false});
                  }},
        ShortCase{"Negated",
                  [](TQuorvelTS3& C) {
                    // The negated array is the short one. The value and skip arrays match the two
                    // names.
                    C.ServerGroupAutoAddPermsBySid(1, Sids{u"a", u"b"}, Ids{1, 1}, Flags{false}, Flags{false, false});
                  }},
        ShortCase{"Skip",
                  [](TQuorvelTS3& C) {
                    // The skip array is the short one, which client adds also check.
                    C.ClientAddPerms(4, Ids{1, 2}, Ids{1, 1}, Flags{true});
                  }},
        ShortCase{"ValuesByName",
                  [](TQuorvelTS3& C) {
                    // This is the name-keyed channel-client add, with a short value array.
                    C.ChannelClientAddPermsBySid(2, 9, Sids{u"a", u"b"}, Ids{1});
                  }}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(PermissionCommandsTest, LongerCompanionsAreReadOnlyAsFarAsThePermissions) {
  // With one id, only element 0 of each companion is read. That gives value 75, negated true (1)
  // and skip false (0); 99, 98 and the later flags are ignored.
  Server.Expect("servergroupaddperm sgid=7 permid=12 permvalue=75 permnegated=1 permskip=0", kOk);
  // Companions longer than the key list are accepted without error, unlike shorter ones.
  Client->ServerGroupAddPerms(7, Ids{12}, Ids{75, 99, 98}, Flags{true, false}, Flags{false, true, true});
}

// ---- Replies ----

TEST_F(PermissionCommandsTest, PermListByIdFillsTheIdArray) {
  Server.Expect("servergrouppermlist sgid=6",
                Reply({"permid=8 permvalue=1 permnegated=0 permskip=0|permid=9 permvalue=-1 permnegated=1 permskip=1",
                       "error id=0 msg=ok"}));
  TGenericPermListResponse R;
  // By-id listing must leave permsid alone, so the seeded "kept" entry survives the call.
  R.permsid = {u"kept"};
  Client->ServerGroupPermList(6, false, R);
  // The two rows fill permid and the three value columns in reply order; negated and skip read 0/1
  // as false/true.
  EXPECT_THAT(R.permid, ElementsAre(8, 9));
  EXPECT_THAT(R.permsid, ElementsAre(u"kept"));
  EXPECT_THAT(R.permvalue, ElementsAre(1, -1));
  EXPECT_THAT(R.permnegated, ElementsAre(false, true));
  EXPECT_THAT(R.permskip, ElementsAre(false, true));
}

TEST_F(PermissionCommandsTest, PermListBySidFillsTheNameArray) {
  Server.Expect(
      "channelclientpermlist cid=2 cldbid=9 -permsid",
      Reply({"cid=2 cldbid=9 permsid=i_icon_id permvalue=300 permnegated=0 permskip=0", "error id=0 msg=ok"}));
  TGenericPermListResponse R;
  Client->ChannelClientPermList(2, 9, true, R);
  // By-name listing fills permsid and leaves permid empty.
  EXPECT_TRUE(R.permid.empty());
  EXPECT_THAT(R.permsid, ElementsAre(u"i_icon_id"));
  EXPECT_THAT(R.permvalue, ElementsAre(300));
}

TEST_F(PermissionCommandsTest, ErrorReplyRaisesAndLeavesTheRecordUntouched) {
  // The expectations are queued in call order. Each command consumes its own error reply.
  Server.Expect("clientpermlist cldbid=99", "error id=512 msg=invalid\\sclientID\n\r");
  Server.Expect("clientdelperm cldbid=99 permid=1", "error id=512 msg=invalid\\sclientID\n\r");
  // The record is prefilled, and after the error it is expected to keep {1, 2} in permid.
  Untouched(Filled<TGenericPermListResponse>([](auto& R) {
              R.permid = {1, 2};
            }),
            [](TQuorvelTS3& C, TGenericPermListResponse& R) { C.ClientPermList(99, false, R); })(*Client);
  // A plain delete with no record also raises TTS3Error on the error trailer.
  EXPECT_THROW(Client->ClientDelPerm(99, 1), TTS3Error);
}

// ---- One-permission forms go through the virtual table ----

class TRecordingClient : public TProbe {
 public:
  using TProbe::TProbe;
  // The one-permission forms have different names (AddPerm versus AddPerms), so no using
  // declarations are needed to keep them visible.
  void ServerGroupAddPerms(std::int64_t SGID, const Ids& PermIDs, const Ids& PermValues, const Flags& PermNegated,
                           const Flags& PermSkip) override {
    // std::to_string on a bool prints 1 or 0. Negated and skip are joined with no space, so (true,
    // false) records as "10".
    Calls.push_back("add " + std::to_string(SGID) + " " + std::to_string(PermIDs.at(0)) + " " +
                    std::to_string(PermValues.at(0)) + " " + std::to_string(PermNegated.at(0)) +
                    std::to_string(PermSkip.at(0)));
  }
  void ServerGroupAddPermsBySid(std::int64_t SGID, const Sids& PermSids, const Ids& PermValues,
                                const Flags& PermNegated, const Flags& PermSkip) override {
    // For the call (7, "b_x", -1, false, true), this records "addsid 7 b_x -1 01".
    Calls.push_back("addsid " + std::to_string(SGID) + " " + U8(PermSids.at(0)) + " " +
                    std::to_string(PermValues.at(0)) + " " + std::to_string(PermNegated.at(0)) +
                    std::to_string(PermSkip.at(0)));
  }
  void ServerGroupDelPerms(std::int64_t SGID, const Ids& PermIDs) override {
    // The size is recorded before the first id, so "del 3 1 17" proves the one-item delete passed
    // exactly one id.
    Calls.push_back("del " + std::to_string(SGID) + " " + std::to_string(PermIDs.size()) + " " +
                    std::to_string(PermIDs.at(0)));
  }
  void ServerGroupDelPermsBySid(std::int64_t SGID, const Sids& PermSids) override {
    Calls.push_back("delsid " + std::to_string(SGID) + " " + U8(PermSids.at(0)));
  }
  void ChannelClientAddPerms(std::int64_t Cid, std::int64_t ClDBID, const Ids& PermIDs,
                             const Ids& PermValues) override {
    Calls.push_back("channelclient " + std::to_string(Cid) + " " + std::to_string(ClDBID) + " " +
                    std::to_string(PermIDs.at(0)) + " " + std::to_string(PermValues.at(0)));
  }
  void ClientDelPermsBySid(std::int64_t ClDBID, const Sids& PermSids) override {
    Calls.push_back("client " + std::to_string(ClDBID) + " " + U8(PermSids.at(0)));
  }
  // Calls records, in call order, each several-item override that the one-permission forms
  // reached.
  std::vector<std::string> Calls;
};

// Client here is the recording subclass, so the several-item forms never reach the server.
class PermissionOneFormsTest : public BasicQueryTest<TRecordingClient> {};

TEST_F(PermissionOneFormsTest, OnePermissionFormsCallTheReplacedSeveralForms) {
  Client->ServerGroupAddPerm(7, 12, 75, true, false);
  Client->ServerGroupAddPermBySid(7, u"b_x", -1, false, true);
  Client->ServerGroupDelPerm(3, 17);
  Client->ServerGroupDelPermBySid(3, u"i_y");
  Client->ChannelClientAddPerm(2, 9, 5, 1);
  Client->ClientDelPermBySid(4, u"b_z");
  // Each entry matches one call above, in order. ServerGroupAddPerm(7, 12, 75, true, false) gives
  // "add 7 12 75 10".
  EXPECT_THAT(Client->Calls, ElementsAre("add 7 12 75 10", "addsid 7 b_x -1 01", "del 3 1 17", "delsid 3 i_y",
                                         "channelclient 2 9 5 1", "client 4 b_z"));
  // Nothing may go on the wire, because the overrides replace the sending forms completely.
  EXPECT_EQ(Server.Received(), "");
}

}  // namespace
}  // namespace quorvel::testing
