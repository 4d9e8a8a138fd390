// Privilege keys, offline messages, complaints and bans, over the fake query server.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

// Adds nothing to QueryTest; the TEST_F cases below share its Server and Client.
class ModerationCommandsTest : public QueryTest {};

// Error 1281 reply. It is used by the ignored-empty-result test and the BanList error row.
const std::string kEmptyResult = Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"});
// Error 2560 reply, shared by three of the error rows below.
const std::string kInvalidBan = Reply({"error id=2560 msg=invalid\\sban\\sid"});

// ---- The lines sent ----

TPrivilegeKeyAddResponse Key;
// File-scope output arguments for the row lambdas; no row reads them back.
TComplainListResponse Complaints;
std::int64_t BanID;

// One reply for every row: it carries what the operations that read one expect.
const std::string kTokenAndBanID = Reply({"token=x banid=1", "error id=0 msg=ok"});

// With tokentype=0 the second id is always sent as 0: the row passes 99 and still gets tokenid2=0.
// An empty description or custom set is left out, but a blank description is sent as \s. With type
// 1, tokenid2=-1 is sent as is. The custom set is escaped like any value, so its spaces and |
// become \s and \p while = stays. + and = in tokens pass through, but / becomes \/. Any negative
// ComplainList id drops tcldbid, while 0 is sent. BanAdd leaves out an empty ip, name or uid, but
// always sends time and banreason, even when banreason is empty.
INSTANTIATE_TEST_SUITE_P(
    ModerationCommands, LineTest,
    ::testing::Values(
        LineCase{"KeyTypeOneWithDescription",
                 [](TQuorvelTS3& C) { C.PrivilegeKeyAdd(true, 5, 1, u"for guests", u"", Key); },
                 "privilegekeyadd tokentype=1 tokenid1=5 tokenid2=1 tokendescription=for\\sguests", kTokenAndBanID},
        LineCase{"KeyTypeZeroSendsSecondIdZero", [](TQuorvelTS3& C) { C.PrivilegeKeyAdd(false, 6, 99, u"", u"", Key); },
                 "privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0", kTokenAndBanID},
        LineCase{"KeyTypeZeroForm", [](TQuorvelTS3& C) { C.PrivilegeKeyAddTypeZero(6, u"", u"", Key); },
                 "privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0", kTokenAndBanID},
        LineCase{"KeyTypeZeroAltForm", [](TQuorvelTS3& C) { C.PrivilegeKeyAddTypeZeroAlt(6, u" ", u"", Key); },
                 "privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0 tokendescription=\\s", kTokenAndBanID},
        LineCase{"KeyAltWithCustomSet",
                 [](TQuorvelTS3& C) { C.PrivilegeKeyAddAlt(true, 5, -1, u"", u"ident=forum_id value=5|ident=x", Key); },
                 "privilegekeyadd tokentype=1 tokenid1=5 tokenid2=-1 tokencustomset=ident=forum_id\\svalue=5\\pident=x",
                 kTokenAndBanID},
        LineCase{"KeyDelete", [](TQuorvelTS3& C) { C.PrivilegeKeyDelete(u"eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW"); },
                 "privilegekeydelete token=eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW", kTokenAndBanID},
        LineCase{"KeyDeleteAlt", [](TQuorvelTS3& C) { C.PrivilegeKeyDeleteAlt(u"a/b"); },
                 "privilegekeydelete token=a\\/b", kTokenAndBanID},
        LineCase{"KeyUse", [](TQuorvelTS3& C) { C.PrivilegeKeyUse(u"a/b"); }, "privilegekeyuse token=a\\/b",
                 kTokenAndBanID},
        LineCase{"KeyUseAlt", [](TQuorvelTS3& C) { C.PrivilegeKeyUseAlt(u"a/b"); }, "privilegekeyuse token=a\\/b",
                 kTokenAndBanID},
        LineCase{"MessageAdd",
                 [](TQuorvelTS3& C) { C.MessageAdd(u"oHhi9WzXLNEFQOwAu4JYKGU+C+c=", u"Hi", u"See you|:)"); },
                 "messageadd cluid=oHhi9WzXLNEFQOwAu4JYKGU+C+c= subject=Hi message=See\\syou\\p:)", kTokenAndBanID},
        LineCase{"MessageDel", [](TQuorvelTS3& C) { C.MessageDel(4); }, "messagedel msgid=4", kTokenAndBanID},
        LineCase{"MessageFlagRead", [](TQuorvelTS3& C) { C.MessageUpdateFlag(4, true); },
                 "messageupdateflag msgid=4 flag=1", kTokenAndBanID},
        LineCase{"MessageFlagUnread", [](TQuorvelTS3& C) { C.MessageUpdateFlag(4, false); },
                 "messageupdateflag msgid=4 flag=0", kTokenAndBanID},
        LineCase{"ComplainListAll", [](TQuorvelTS3& C) { C.ComplainListAll(Complaints); }, "complainlist",
                 kTokenAndBanID},
        LineCase{"ComplainListMinusOne", [](TQuorvelTS3& C) { C.ComplainList(-1, Complaints); }, "complainlist",
                 kTokenAndBanID},
        LineCase{"ComplainListNegative", [](TQuorvelTS3& C) { C.ComplainList(INT64_MIN, Complaints); }, "complainlist",
                 kTokenAndBanID},
        LineCase{"ComplainListZero", [](TQuorvelTS3& C) { C.ComplainList(0, Complaints); }, "complainlist tcldbid=0",
                 kTokenAndBanID},
        LineCase{"ComplainAdd", [](TQuorvelTS3& C) { C.ComplainAdd(2, u"Bad guy!"); },
                 "complainadd tcldbid=2 message=Bad\\sguy!", kTokenAndBanID},
        LineCase{"ComplainDelAll", [](TQuorvelTS3& C) { C.ComplainDelAll(2); }, "complaindelall tcldbid=2",
                 kTokenAndBanID},
        LineCase{"ComplainDel", [](TQuorvelTS3& C) { C.ComplainDel(2, 56); }, "complaindel tcldbid=2 fcldbid=56",
                 kTokenAndBanID},
        LineCase{"BanAddAll", [](TQuorvelTS3& C) { C.BanAdd(u"1.2.3.4", u"bot", u"abc=", 0, u"spam", BanID); },
                 "banadd ip=1.2.3.4 name=bot uid=abc= time=0 banreason=spam", kTokenAndBanID},
        LineCase{"BanAddNameOnly", [](TQuorvelTS3& C) { C.BanAdd(u"", u"bot", u"", 600, u"spam", BanID); },
                 "banadd name=bot time=600 banreason=spam", kTokenAndBanID},
        LineCase{"BanAddIpOnly", [](TQuorvelTS3& C) { C.BanAdd(u"10.0.0.*", u"", u"", 60, u"", BanID); },
                 "banadd ip=10.0.0.* time=60 banreason=", kTokenAndBanID},
        LineCase{"BanAddUidOnly", [](TQuorvelTS3& C) { C.BanAdd(u"", u"", u"abc=", 60, u"x", BanID); },
                 "banadd uid=abc= time=60 banreason=x", kTokenAndBanID},
        LineCase{"BanAddNoPattern", [](TQuorvelTS3& C) { C.BanAdd(u"", u"", u"", 60, u"x", BanID); },
                 "banadd time=60 banreason=x", kTokenAndBanID},
        LineCase{"BanDel", [](TQuorvelTS3& C) { C.BanDel(7); }, "bandel banid=7", kTokenAndBanID},
        LineCase{"BanDelAll", [](TQuorvelTS3& C) { C.BanDelAll(); }, "bandelall", kTokenAndBanID}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The records read ----

TEST_F(ModerationCommandsTest, PrivilegeKeyListReadsEveryKeyInBothForms) {
  // The second key's token contains an escaped slash, and its description is a bare key.
  const std::string Keys = Reply(
      {"token=eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW token_type=0 token_id1=6 token_id2=0 token_created=1280416418 "
       "token_description=default\\sserveradmin\\sprivilege\\skey|token=Zz9\\/1 token_type=1 token_id1=5 token_id2=2 "
       "token_created=1280416500 token_description",
       "error id=0 msg=ok"});
  // Both forms must send the same line and read the same reply the same way. The reply is queued
  // again for each pass because each call makes its own exchange.
  for (bool Alt : {false, true}) {
    Server.Expect("privilegekeylist", Keys);
    TPrivelegeKeyListResponse List;
    Alt ? Client->PrivilegeKeyListAlt(List) : Client->PrivilegeKeyList(List);
    EXPECT_THAT(List.token, ElementsAre(u"eKnFZQ9EK7G7MhtuQB6+N2B1PNZZ6OZL3ycDp2OW", u"Zz9/1"));
    // token_type 0 and 1 read as false and true.
    EXPECT_THAT(List.token_type, ElementsAre(false, true));
    EXPECT_THAT(List.token_id1, ElementsAre(6, 5));
    EXPECT_THAT(List.token_id2, ElementsAre(0, 2));
    EXPECT_THAT(List.token_created, ElementsAre(1280416418, 1280416500));
    // The bare token_description reads as an empty string, and its entry is kept.
    EXPECT_THAT(List.token_description, ElementsAre(u"default serveradmin privilege key", u""));
  }
}

TEST_F(ModerationCommandsTest, PrivilegeKeyAddReadsTheNewKey) {
  // The reply holds only the token, and the call reads it into the single token field.
  Server.Expect("privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0",
                Reply({"token=1ayoQOxG8r5Re78zgChvLYBWWaFWCoty0Uh+pUFk", "error id=0 msg=ok"}));
  TPrivilegeKeyAddResponse Added;
  Client->PrivilegeKeyAddTypeZero(6, u"", u"", Added);
  EXPECT_EQ(Added.token, u"1ayoQOxG8r5Re78zgChvLYBWWaFWCoty0Uh+pUFk");
}

TEST_F(ModerationCommandsTest, MessageListAndMessageGet) {
  // Two offline messages. flag_read 0 and 1 become false and true, and Re:\sHello decodes to "Re:
  // Hello".
  Server.Expect(
      "messagelist",
      Reply({"msgid=4 cluid=xwEzb5ENOaglVHu9oelK++reUyE= subject=Hello flag_read=0 timestamp=1261515553|"
             "msgid=5 cluid=oHhi9WzXLNEFQOwAu4JYKGU+C+c= subject=Re:\\sHello flag_read=1 timestamp=1261515600",
             "error id=0 msg=ok"}));
  TMessageListResponse List;
  Client->MessageList(List);
  EXPECT_THAT(List.msgid, ElementsAre(4, 5));
  EXPECT_THAT(List.cluid, ElementsAre(u"xwEzb5ENOaglVHu9oelK++reUyE=", u"oHhi9WzXLNEFQOwAu4JYKGU+C+c="));
  EXPECT_THAT(List.subject, ElementsAre(u"Hello", u"Re: Hello"));
  EXPECT_THAT(List.timestamp, ElementsAre(1261515553, 1261515600));
  EXPECT_THAT(List.flag_read, ElementsAre(false, true));

  // messageget returns one record with the message body, whose escaped \n decodes to a real
  // newline.
  Server.Expect("messageget msgid=4",
                Reply({"msgid=4 cluid=xwEzb5ENOaglVHu9oelK++reUyE= subject=Hello message=Hi\\sthere\\nbye "
                       "timestamp=1261515553",
                       "error id=0 msg=ok"}));
  TMessageGetResponse Message;
  Client->MessageGet(4, Message);
  EXPECT_EQ(Message.msgid, 4);
  EXPECT_EQ(Message.cluid, u"xwEzb5ENOaglVHu9oelK++reUyE=");
  EXPECT_EQ(Message.subject, u"Hello");
  EXPECT_EQ(Message.message, u"Hi there\nbye");
  EXPECT_EQ(Message.timestamp, 1261515553);
}

TEST_F(ModerationCommandsTest, ComplainListReadsEveryComplaint) {
  // In the second complaint, fname and message are bare keys with no value.
  Server.Expect("complainlist tcldbid=2",
                Reply({"tcldbid=2 tname=Julian fcldbid=56 fname=Sven message=Bad\\sguy! timestamp=1259527174|"
                       "tcldbid=2 tname=Julian fcldbid=57 fname message timestamp=1259527200",
                       "error id=0 msg=ok"}));
  TComplainListResponse List;
  Client->ComplainList(2, List);
  EXPECT_THAT(List.tcldbid, ElementsAre(2, 2));
  EXPECT_THAT(List.tname, ElementsAre(u"Julian", u"Julian"));
  EXPECT_THAT(List.fcldbid, ElementsAre(56, 57));
  // The bare keys read as empty strings, so every array keeps two entries.
  EXPECT_THAT(List.fname, ElementsAre(u"Sven", u""));
  EXPECT_THAT(List.message, ElementsAre(u"Bad guy!", u""));
  EXPECT_THAT(List.timestamp, ElementsAre(1259527174, 1259527200));
}

TEST_F(ModerationCommandsTest, EmptyResultIgnoredGivesEmptyArrays) {
  // With this flag set, error 1281 counts as success instead of throwing.
  Client->FIgnoreEmptyResult = true;
  Server.Expect("complainlist", kEmptyResult);
  TComplainListResponse List;
  // A stale entry, so the test can see the array being cleared.
  List.tname = {u"stale"};
  Client->ComplainListAll(List);
  // The ignored empty result clears every array and leaves nothing from before.
  EXPECT_TRUE(List.tname.empty());
  EXPECT_TRUE(List.timestamp.empty());
}

TEST_F(ModerationCommandsTest, BanClientReadsTheBanIdOfEachOfTheTwoLines) {
  // banclient answers with two data lines before the status line. banid1 comes from the first line
  // and banid2 from the second.
  Server.Expect("banclient clid=5 time=0 banreason=Flooding", Reply({"banid=7", "banid=8", "error id=0 msg=ok"}));
  TBanClientResponse Bans;
  Client->BanClient(5, 0, u"Flooding", Bans);
  EXPECT_EQ(Bans.banid1, 7);
  EXPECT_EQ(Bans.banid2, 8);
}

TEST_F(ModerationCommandsTest, BanClientWithOneLineGivesTheMissingKeySentinelForTheSecond) {
  Server.Expect("banclient clid=5 time=60 banreason=", Reply({"banid=7", "error id=0 msg=ok"}));
  TBanClientResponse Bans;
  Client->BanClient(5, 60, u"", Bans);
  EXPECT_EQ(Bans.banid1, 7);
  // With only one data line, banid2 reads as -1, the same value other missing keys give.
  EXPECT_EQ(Bans.banid2, -1);
}

TEST_F(ModerationCommandsTest, BanClientWithNoDataLineRaisesInsteadOfGivingIds) {
  // kOk carries no banid line. The call throws TTimeoutError rather than filling the ids.
  Server.Expect("banclient clid=5 time=60 banreason=x", kOk);
  TBanClientResponse Bans;
  EXPECT_THROW(Client->BanClient(5, 60, u"x", Bans), TTimeoutError);
}

class ModerationGreetingTest : public BasicQueryTest<> {
 protected:
  // Builds the base with ServerQueryGreeting(), so BanClient below is the first exchange after
  // that greeting.
  ModerationGreetingTest() : BasicQueryTest(ServerQueryGreeting()) {}
};

TEST_F(ModerationGreetingTest, BanClientInTheFirstExchangeReadsItsOwnLines) {
  // The two banid values must come from this reply.
  Server.Expect("banclient clid=5 time=0 banreason=x", Reply({"banid=7", "banid=8", "error id=0 msg=ok"}));
  TBanClientResponse Bans;
  Client->BanClient(5, 0, u"x", Bans);
  EXPECT_EQ(Bans.banid1, 7);
  EXPECT_EQ(Bans.banid2, 8);
}

TEST_F(ModerationCommandsTest, BanListReadsEveryRule) {
  // The first rule has bare name and uid. The second has bare ip, invokeruid and reason.
  Server.Expect("banlist",
                Reply({"banid=7 ip=1.2.3.4 name uid created=1259444002242 duration=0 invokername=Sven "
                       "invokercldbid=56 invokeruid=oHhi9WzXLNEFQOwAu4JYKGU+C+c= reason=Flooding enforcements=3|"
                       "banid=8 ip name=bot.* uid=xwEzb5ENOaglVHu9oelK++reUyE= created=1259444002300 duration=600 "
                       "invokername=Server invokercldbid=1 invokeruid reason enforcements=0",
                       "error id=0 msg=ok"}));
  TBanListResponse List;
  Client->BanList(List);
  EXPECT_THAT(List.banid, ElementsAre(7, 8));
  EXPECT_THAT(List.ip, ElementsAre(u"1.2.3.4", u""));
  EXPECT_THAT(List.name, ElementsAre(u"", u"bot.*"));
  EXPECT_THAT(List.uid, ElementsAre(u"", u"xwEzb5ENOaglVHu9oelK++reUyE="));
  // created holds millisecond-scale values above 2^31, so these fields need 64 bits.
  EXPECT_THAT(List.created, ElementsAre(1259444002242, 1259444002300));
  EXPECT_THAT(List.duration, ElementsAre(0, 600));
  EXPECT_THAT(List.invokername, ElementsAre(u"Sven", u"Server"));
  EXPECT_THAT(List.invokercldbid, ElementsAre(56, 1));
  EXPECT_THAT(List.invokeruid, ElementsAre(u"oHhi9WzXLNEFQOwAu4JYKGU+C+c=", u""));
  EXPECT_THAT(List.reason, ElementsAre(u"Flooding", u""));
  EXPECT_THAT(List.enforcements, ElementsAre(3, 0));
}

TEST_F(ModerationCommandsTest, BanAddDeliversTheNewBanId) {
  Server.Expect("banadd name=bot time=600 banreason=spam", Reply({"banid=12", "error id=0 msg=ok"}));
  // Starts at 0, so the value read is plainly visible.
  std::int64_t Id = 0;
  // The banid in the reply is written into Id.
  Client->BanAdd(u"", u"bot", u"", 600, u"spam", Id);
  EXPECT_EQ(Id, 12);
}

// ---- Error replies ----

class ModerationRecordErrorTest : public LineTest {};

TEST_P(ModerationRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

// Each row starts with a record whose values differ from its defaults, then gets an error reply.
// BanList is passed as a member pointer because its signature already takes the record. BanAdd's
// output is a plain int64 preset to 42.
INSTANTIATE_TEST_SUITE_P(
    Commands, ModerationRecordErrorTest,
    ::testing::Values(
        LineCase{
            "PrivilegeKeyAdd",
            Untouched(TPrivilegeKeyAddResponse{u"old"},
                      [](TQuorvelTS3& C, TPrivilegeKeyAddResponse& R) { C.PrivilegeKeyAdd(false, 6, 0, u"", u"", R); }),
            "privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0", kInvalidBan},
        LineCase{"BanList", Untouched(Filled<TBanListResponse>([](auto& R) { R.banid = {99}; }), &TQuorvelTS3::BanList),
                 "banlist", kEmptyResult},
        LineCase{"BanClient",
                 Untouched(TBanClientResponse{3, 4},
                           [](TQuorvelTS3& C, TBanClientResponse& R) { C.BanClient(5, 0, u"x", R); }),
                 "banclient clid=5 time=0 banreason=x", kInvalidBan},
        LineCase{"BanAdd",
                 Untouched(std::int64_t{42},
                           [](TQuorvelTS3& C, std::int64_t& Id) { C.BanAdd(u"1.2.3.4", u"", u"", 0, u"", Id); }),
                 "banadd ip=1.2.3.4 time=0 banreason=", kInvalidBan},
        LineCase{"MessageGet",
                 Untouched(Filled<TMessageGetResponse>([](auto& R) { R.subject = u"old"; }),
                           [](TQuorvelTS3& C, TMessageGetResponse& R) { C.MessageGet(9, R); }),
                 "messageget msgid=9", Reply({"error id=2816 msg=invalid\\smessage\\sid"})}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(ModerationCommandsTest, AnErrorReplyNamesItsIdAndCommand) {
  // The reply is error 2816, and the call throws TTS3Error.
  Server.Expect("messageget msgid=9", Reply({"error id=2816 msg=invalid\\smessage\\sid"}));
  TMessageGetResponse Message;
  try {
    Client->MessageGet(9, Message);
    FAIL() << "no exception";
  } catch (const TTS3Error& Error) {
    EXPECT_EQ(Error.Error.id, 2816);
    // Only the command word "messageget" is stored, not "messageget msgid=9".
    EXPECT_EQ(Error.Error.command, u"messageget");
  }
}

// ---- Convenience forms go through the virtual table ----

// Replaces the full forms and records how they were called.
class KeyRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  // Writes a marker and records nothing. The alt test shows PrivilegeKeyListAlt does not come
  // here.
  void PrivilegeKeyList(TPrivelegeKeyListResponse& Response) override { Response.token = {u"replaced"}; }
  // Records the call as "type id1 id2 description/customset". For example, the first call below
  // records "0 6 -1 d/c".
  void PrivilegeKeyAdd(bool TokenType, std::int64_t TokenId1, std::int64_t TokenId2, const std::u16string& Description,
                       const std::u16string& CustomSet, TPrivilegeKeyAddResponse& Response) override {
    // std::to_string on the bool promotes it to int, so the type prints as 0 or 1.
    Calls.push_back(std::to_string(TokenType) + " " + std::to_string(TokenId1) + " " + std::to_string(TokenId2) + " " +
                    U8(Description) + "/" + U8(CustomSet));
    Response.token = u"replaced";
  }
  // Records "use". The alt test expects Calls empty after PrivilegeKeyUseAlt, so that form has its
  // own path.
  void PrivilegeKeyUse(const std::u16string&) override { Calls.push_back("use"); }
  void ComplainList(std::int64_t TargetClientDBID, TComplainListResponse&) override {
    // Records the id, so a call forwarded from ComplainListAll shows the value it passes.
    Calls.push_back("complainlist " + std::to_string(TargetClientDBID));
  }
  std::vector<std::string> Calls;
};

// The client here is a KeyRecorder.
class ModerationDerivedTest : public BasicQueryTest<KeyRecorder> {};

TEST_F(ModerationDerivedTest, ConvenienceFormsCallTheReplacedFullForm) {
  TPrivilegeKeyAddResponse Added;
  // Forwards to the override as PrivilegeKeyAdd(false, 6, -1, "d", "c"). The earlier row still
  // sent tokenid2=0, because type 0 forces the second id to 0.
  Client->PrivilegeKeyAddTypeZero(6, u"d", u"c", Added);
  EXPECT_EQ(Added.token, u"replaced");
  // Cleared so the second check cannot pass on the first call's result.
  Added.token.clear();
  Client->PrivilegeKeyAddTypeZeroAlt(7, u"", u"", Added);
  EXPECT_EQ(Added.token, u"replaced");
  TComplainListResponse List;
  Client->ComplainListAll(List);
  // Both type-zero forms pass -1 as the second id, and ComplainListAll passes -1, which drops
  // tcldbid.
  EXPECT_THAT(Client->Calls, ElementsAre("0 6 -1 d/c", "0 7 -1 /", "complainlist -1"));
  // Every forwarded call hit an override, so no line reached the server.
  EXPECT_TRUE(Server.Lines().empty());
}

TEST_F(ModerationDerivedTest, AltFormsKeepTheirOwnBehaviour) {
  // A real reply is queued, since the Alt list form must talk to the server itself.
  Server.Expect("privilegekeylist", Reply({"token=real token_type=0", "error id=0 msg=ok"}));
  TPrivelegeKeyListResponse List;
  Client->PrivilegeKeyListAlt(List);
  EXPECT_THAT(List.token, ElementsAre(u"real"));

  Server.Expect("privilegekeyadd tokentype=1 tokenid1=5 tokenid2=2", Reply({"token=real", "error id=0 msg=ok"}));
  TPrivilegeKeyAddResponse Added;
  // The Alt add form sends its own line and does not call the overridden full form.
  Client->PrivilegeKeyAddAlt(true, 5, 2, u"", u"", Added);
  EXPECT_EQ(Added.token, u"real");

  Server.Expect("privilegekeyuse token=k", kOk);
  Client->PrivilegeKeyUseAlt(u"k");
  // None of the three Alt calls reached a recording override.
  EXPECT_TRUE(Client->Calls.empty());
}

}  // namespace
}  // namespace quorvel::testing
