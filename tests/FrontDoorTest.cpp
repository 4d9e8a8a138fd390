// What a program sees first: the list commands' named switches, a command sent
// by hand, and whether the connection is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "query/QuorvelTS3A.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

// ---- Named switches: the same line as the positional Booleans ----

struct SwitchFormCase {
  // Named calls the free function with an options struct, Positional calls the member with
  // Booleans; both must send Line.
  const char* Name;
  std::function<void(TQuorvelTS3&)> Named;
  std::function<void(TQuorvelTS3&)> Positional;
  std::string Line;
  friend void PrintTo(const SwitchFormCase& C, std::ostream* Out) { *Out << C.Name; }
};

class SwitchFormTest : public QueryTest, public ::testing::WithParamInterface<SwitchFormCase> {};

// The second Expect is queued only after the named call, so each form is matched against its own
// copy of the line.
TEST_P(SwitchFormTest, NamedSwitchesSendThePositionalLine) {
  Server.Expect(GetParam().Line, kOk);
  GetParam().Named(*Client);
  Server.Expect(GetParam().Line, kOk);
  GetParam().Positional(*Client);
}

INSTANTIATE_TEST_SUITE_P(
    FrontDoor, SwitchFormTest,
    ::testing::Values(
        SwitchFormCase{"ClientListNone",
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         ClientList(Q, {}, R);
                       },
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         // The Booleans go in the override's order: UID, Away, Voice, Times,
                         // Groups, Info, Icon, Country, IP, Badges.
                         Q.ClientList(false, false, false, false, false, false, false, false, false, false, R);
                       },
                       "clientlist"},
        SwitchFormCase{"ClientListSome",
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         ClientList(Q, {.UID = true, .Times = true, .IP = true, .Badges = true}, R);
                       },
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         // True in places 1, 4, 9 and 10, the same switches as the named UID,
                         // Times, IP and Badges.
                         Q.ClientList(true, false, false, true, false, false, false, false, true, true, R);
                       },
                       "clientlist -uid -times -ip -badges"},
        SwitchFormCase{"ClientListAll",
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         ClientList(Q,
                                    {.UID = true,
                                     .Away = true,
                                     .Voice = true,
                                     .Times = true,
                                     .Groups = true,
                                     .Info = true,
                                     .Icon = true,
                                     .Country = true,
                                     .IP = true,
                                     .Badges = true},
                                    R);
                       },
                       [](TQuorvelTS3& Q) {
                         TClientListResponse R;
                         Q.ClientList(true, true, true, true, true, true, true, true, true, true, R);
                       },
                       "clientlist -uid -away -voice -times -groups -info -icon -country -ip -badges"},
        SwitchFormCase{"ChannelListSome",
                       [](TQuorvelTS3& Q) {
                         TChannelListResponse R;
                         ChannelList(Q, {.Topic = true, .Limits = true, .SecondsEmpty = true}, R);
                       },
                       [](TQuorvelTS3& Q) {
                         TChannelListResponse R;
                         // In the order Topic, Flags, Voice, Limits, Icon, SecondsEmpty: true in
                         // places 1, 4 and 6.
                         Q.ChannelList(true, false, false, true, false, true, R);
                       },
                       "channellist -topic -limits -secondsempty"},
        SwitchFormCase{
            "ChannelListAll",
            [](TQuorvelTS3& Q) {
              TChannelListResponse R;
              ChannelList(
                  Q, {.Topic = true, .Flags = true, .Voice = true, .Limits = true, .Icon = true, .SecondsEmpty = true},
                  R);
            },
            [](TQuorvelTS3& Q) {
              TChannelListResponse R;
              Q.ChannelList(true, true, true, true, true, true, R);
            },
            "channellist -topic -flags -voice -limits -icon -secondsempty"},
        SwitchFormCase{"ServerListSome",
                       [](TQuorvelTS3& Q) {
                         TServerListResponse R;
                         ServerList(Q, {.All = true, .OnlyOffline = true}, R);
                       },
                       [](TQuorvelTS3& Q) {
                         TServerListResponse R;
                         // In the order UID, All, Short, OnlyOffline: true in places 2 and 4,
                         // giving "-all -onlyoffline".
                         Q.ServerList(false, true, false, true, R);
                       },
                       "serverlist -all -onlyoffline"},
        SwitchFormCase{"ServerListAll",
                       [](TQuorvelTS3& Q) {
                         TServerListResponse R;
                         ServerList(Q, {.UID = true, .All = true, .Short = true, .OnlyOffline = true}, R);
                       },
                       [](TQuorvelTS3& Q) {
                         TServerListResponse R;
                         Q.ServerList(true, true, true, true, R);
                       },
                       "serverlist -uid -all -short -onlyoffline"}),
    [](const auto& Info) { return Info.param.Name; });

// A derived class's ClientList runs when the named form is called.
class TCountingClient : public TProbe {
 public:
  using TProbe::TProbe;
  // Counts each call, then forwards it unchanged to TProbe so the scripted reply is still parsed.
  void ClientList(bool UID, bool Away, bool Voice, bool Times, bool Groups, bool Info, bool Icon, bool Country, bool IP,
                  bool Badges, TClientListResponse& Response) override {
    ++Calls;
    TProbe::ClientList(UID, Away, Voice, Times, Groups, Info, Icon, Country, IP, Badges, Response);
  }
  int Calls = 0;
};

// Makes the fixture's Client a TCountingClient.
class DerivedSwitchFormTest : public BasicQueryTest<TCountingClient> {};

TEST_F(DerivedSwitchFormTest, NamedFormCallsTheOverride) {
  Server.Expect("clientlist -away", Reply({"clid=1 cid=2 client_database_id=3 client_nickname=A client_type=0 "
                                           "client_away=1 client_away_message=brb",
                                           "error id=0 msg=ok"}));
  TClientListResponse R;
  // The named form must reach the override, once, and the response it fills must carry the parsed
  // away message.
  ClientList(*Client, {.Away = true}, R);
  EXPECT_EQ(Client->Calls, 1);
  EXPECT_EQ(R.client_away_message, std::vector<std::u16string>{u"brb"});
}

// ---- A command by hand ----

using TEntries = std::vector<std::vector<std::pair<std::u16string, std::u16string>>>;

TEST_F(QueryTest, RawCommandGivesTheEntriesItemByItem) {
  // The space in "a b" goes out escaped as "\s", while the text appended by Append goes out
  // unchanged.
  Server.Expect(
      "clientfind pattern=a\\sb -uid",
      Reply({"clid=1 client_nickname=a\\sb\\pc|clid=2 client_nickname=a\\sbe client_flag", "error id=0 msg=ok"}));
  // In the reply "|" separates entries and "\p" decodes to a "|" inside a value; an item without
  // "=", like client_flag, gets an empty value.
  const TEntries Entries = Client->RawCommand(
      TCommandLine(*Client, u"clientfind").Param(u"pattern", u"a b").Append(u" -uid"));
  EXPECT_EQ(Entries, (TEntries{{{u"clid", u"1"}, {u"client_nickname", u"a b|c"}},
                               {{u"clid", u"2"}, {u"client_nickname", u"a be"}, {u"client_flag", u""}}}));
}

TEST_F(QueryTest, RawCommandWithAnEmptyReplyGivesNoEntries) {
  // A reply with only an ok error line gives an empty list, not one empty entry.
  Server.Expect("servernotifyregister event=server", kOk);
  EXPECT_EQ(Client->RawCommand(TCommandLine(*Client, u"servernotifyregister").Param(u"event", u"server")), TEntries{});
}

TEST_F(QueryTest, RawCommandRaisesTheErrorWithThePermissionNamed) {
  // The failed_permid makes the client ask permget for the permission's name, which the second
  // scripted reply supplies.
  Server.Expect("channelcreate channel_name=x",
                Reply({"error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4"}));
  Server.Expect("permget permid=4",
                Reply({"permsid=b_serverinstance_virtualserver_list permid=4 permvalue=1", "error id=0 msg=ok"}));
  try {
    Client->RawCommand(TCommandLine(*Client, u"channelcreate").Param(u"channel_name", u"x"));
    FAIL() << "no TTS3Error";
  } catch (const TTS3Error& E) {
    EXPECT_EQ(E.Error.id, 2568);
    EXPECT_EQ(E.Error.command, u"channelcreate");
    // Id and name are combined as "#4 (name)".
    EXPECT_EQ(E.Error.missing_permission, u"#4 (b_serverinstance_virtualserver_list)");
  }
}

// ---- Whether the connection is open ----

TEST_F(QueryTest, ConnectedFollowsTheConnection) {
  EXPECT_TRUE(Client->Connected());

  // The server gives no reply, so the call times out and the client counts itself disconnected.
  Client->SetTimeout(100);
  Server.Expect("whoami", "", Fault::NoReply);
  EXPECT_THROW(Client->SendCommand(u"whoami", true, true), TTimeoutError);
  EXPECT_FALSE(Client->Connected());

  // Reconnect reopens the connection after both the timeout and the quit.
  Client->Reconnect();
  EXPECT_TRUE(Client->Connected());

  // The server closes the connection on quit, after which Connected must report false.
  Server.Expect("quit", "", Fault::Close);
  Client->Quit();
  EXPECT_FALSE(Client->Connected());

  Client->Reconnect();
  EXPECT_TRUE(Client->Connected());
  Server.Expect("version", kOk);
  // A command after the second reconnect shows that the reopened connection is usable.
  Client->SendCommand(u"version", true, true);
}

}  // namespace
}  // namespace quorvel::testing
