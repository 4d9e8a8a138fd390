// Fault injection: a peer that closes, falls silent, garbles, floods or chatters
// in the middle of an exchange. Every exchange ends in a correct result or in
// the documented exception within the read timeout, and the next command on the
// same object either works or raises at once (after a timeout the connection is
// closed; Reconnect opens it again); none hangs.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"
#include "tests/QueryTest.h"
#include "tests/Samples.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

constexpr int kShortTimeoutMs = 200;

const std::string kClientListLine = "clientlist -uid -away -voice -times -groups -info -icon -country -ip -badges";

// A notification as a ClientQuery interface sends it unasked.
const std::string kNotification = Reply(
    {"notifycliententerview schandlerid=1 cfid=0 ctid=21 reasonid=0 clid=9 client_nickname=Late\\sComer"});

// A real client's answer to kClientListLine (two clients) behind a notification:
// three lines.
const std::string kClientListReply = kNotification + Reply({kClientListTwoClients, "error id=0 msg=ok"});

const std::string kVersionReply = Reply({"version=3.13.7 build=1655727713 platform=Linux", "error id=0 msg=ok"});
const TVersionResponse kVersion{u"3.13.7", 1655727713, u"Linux"};

void ReadClientList(TQuorvelTS3& Client, TClientListResponse& Response) {
  Client.ClientList(true, true, true, true, true, true, true, true, true, true, Response);
}

// The next command on a connection the peer has closed raises at once: the
// connection is gone (TTimeoutError), or the write finds it gone (EWriteError).
void NextCommandRaises(TQuorvelTS3& Client) {
  TVersionResponse Version;
  try {
    Client.Version(Version);
    ADD_FAILURE() << "a command on a closed connection returned";
  } catch (const TTimeoutError&) {
  } catch (const EWriteError&) {
  }
  EXPECT_EQ(Version, TVersionResponse{});
}

// ---- The peer closes the connection ----

TEST(FaultInjectionTest, PeerClosingAfterAnyByteOfAReplyEndsInTheResultOrTTimeoutError) {
  FakeQueryServer Server;
  TClientListResponse Full;
  {
    TProbe Client(u"127.0.0.1", Server.Port(), false);
    Server.Expect(kClientListLine, kClientListReply);
    ReadClientList(Client, Full);
  }
  ASSERT_THAT(Full.client_nickname, ElementsAre(u"YellowPhoenix18", u"Noah K."));

  // One connection per cut: the peer sends the first Cut bytes, then closes.
  // Without its last CR the reply is whole: a lone LF ends its error line.
  for (std::size_t Cut = 0; Cut <= kClientListReply.size(); ++Cut) {
    SCOPED_TRACE("closed after byte " + std::to_string(Cut));
    TProbe Client(u"127.0.0.1", Server.Port(), false);
    Client.SetTimeout(kShortTimeoutMs);
    Server.Expect(kClientListLine, kClientListReply, Fault::CloseMidReply, Cut);
    TClientListResponse Response;
    if (Cut < kClientListReply.size() - 1) {
      EXPECT_THROW(ReadClientList(Client, Response), TTimeoutError);
      EXPECT_EQ(Response, TClientListResponse{});
      // The notification ahead of the reply counts once its line end (its LF) is in.
      EXPECT_EQ(Client.PendingNotifications(), Cut >= kNotification.size() - 1 ? 1u : 0u);
    } else {
      ReadClientList(Client, Response);
      EXPECT_EQ(Response, Full);
    }
    EXPECT_FALSE(Client.FBusy);
    NextCommandRaises(Client);
  }
  EXPECT_EQ(Server.Pending(), 0u);
}

// ---- The same reply over the in-memory stream ----

// The client over a stream that holds the peer's side of the conversation.
class TMemoryClient : public TQuorvelTS3 {
 public:
  explicit TMemoryClient(std::string PeerBytes, std::size_t PieceSize = static_cast<std::size_t>(-1))
      : TQuorvelTS3(std::make_unique<platform::TMemoryStream>(std::move(PeerBytes), PieceSize)),
        Stream(static_cast<platform::TMemoryStream&>(*FClient)) {}
  platform::TMemoryStream& Stream;
  using TQuorvelTS3::FBusy;
};

TEST(FaultInjectionTest, ReplyArrivingInPiecesOfAnySizeGivesTheSameRecord) {
  TClientListResponse Full;
  {
    TMemoryClient Client(kClientListReply);
    ReadClientList(Client, Full);
    EXPECT_EQ(Client.Stream.Written(), kClientListLine + "\n\r");
  }
  ASSERT_THAT(Full.client_nickname, ElementsAre(u"YellowPhoenix18", u"Noah K."));
  for (std::size_t Piece = 1; Piece < kClientListReply.size(); ++Piece) {
    SCOPED_TRACE("pieces of " + std::to_string(Piece) + " bytes");
    TMemoryClient Client(kClientListReply, Piece);
    TClientListResponse Response;
    ReadClientList(Client, Response);
    EXPECT_EQ(Response, Full);
  }
}

TEST(FaultInjectionTest, PeerBytesEndingAfterAnyByteEndInTheResultOrTTimeoutError) {
  // Up to the error line's LF: the reply is not whole.
  for (std::size_t Cut = 0; Cut < kClientListReply.size() - 1; ++Cut) {
    SCOPED_TRACE("ended after byte " + std::to_string(Cut));
    TMemoryClient Client(kClientListReply.substr(0, Cut), 7);
    TClientListResponse Response;
    EXPECT_THROW(ReadClientList(Client, Response), TTimeoutError);
    EXPECT_EQ(Response, TClientListResponse{});
    EXPECT_FALSE(Client.FBusy);
    NextCommandRaises(Client);
  }
}

class FaultInjectionQueryTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    Client->SetTimeout(kShortTimeoutMs);
  }
};

TEST_F(FaultInjectionQueryTest, PeerClosingWhileIdleFailsTheNextCommandAtOnce) {
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
  Server.Drop();
  NextCommandRaises(*Client);
  NextCommandRaises(*Client);
}

// ---- The peer falls silent ----

// Where the reply stops: nothing at all, inside the notification, inside the
// data line, right after the data line, inside the error line, short of its line end.
class SilentPeerTest : public FaultInjectionQueryTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SilentPeerTest, ReplyStoppingEndsInTTimeoutErrorAndTheNextCommandWorksAfterReconnect) {
  Server.Expect(kClientListLine, kClientListReply, Fault::StallMidReply, GetParam());
  TClientListResponse Response;
  EXPECT_THROW(ReadClientList(*Client, Response), TTimeoutError);
  EXPECT_EQ(Response, TClientListResponse{});
  EXPECT_FALSE(Client->FBusy);
  NextCommandRaises(*Client);

  Client->Reconnect();
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

const std::size_t kDataLineEnd = kClientListReply.find("\n\rerror") + 2;
INSTANTIATE_TEST_SUITE_P(Cuts, SilentPeerTest,
                         ::testing::Values(0, 10, kNotification.size() + 40, kDataLineEnd, kDataLineEnd + 3,
                                           kClientListReply.size() - 2));

TEST_F(FaultInjectionQueryTest, NoReplyAtAllEndsInTTimeoutErrorAndTheNextCommandWorksAfterReconnect) {
  Server.Expect("version", "", Fault::NoReply);
  TVersionResponse Version;
  EXPECT_THROW(Client->Version(Version), TTimeoutError);
  NextCommandRaises(*Client);
  Client->Reconnect();
  Server.Expect("version", kVersionReply);
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

// ---- Bytes that are not UTF-8 ----

struct BrokenBytesCase {
  const char* Name;
  std::string Nickname;  // the first client's nickname on the wire
  std::u16string Read;   // as the record gets it
  friend void PrintTo(const BrokenBytesCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BrokenBytesTest : public FaultInjectionQueryTest, public ::testing::WithParamInterface<BrokenBytesCase> {};

// A character cut short or a stray byte spoils at most the value that holds it:
// the blanks, "|" and line ends around it keep the reply's shape.
TEST_P(BrokenBytesTest, SpoilOnlyTheirOwnValue) {
  const BrokenBytesCase& Case = GetParam();
  Server.Expect("clientlist", Reply({"clid=1 client_nickname=" + Case.Nickname +
                                         " client_type=0|clid=2 "
                                         "client_nickname=Noah\\sK. client_type=1",
                                     "error id=0 msg=ok"}));
  TClientListResponse Response;
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  EXPECT_THAT(Response.clid, ElementsAre(1, 2));
  EXPECT_THAT(Response.client_nickname, ElementsAre(Case.Read, u"Noah K."));
  EXPECT_THAT(Response.client_type, ElementsAre(false, true));

  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

INSTANTIATE_TEST_SUITE_P(Bytes, BrokenBytesTest,
                         ::testing::Values(BrokenBytesCase{"TwoByteFormCutShort", "Ann\xC3", u"Ann\uFFFD"},
                                           BrokenBytesCase{"ThreeByteFormCutShort", "Ann\xE2\x82", u"Ann\uFFFD"},
                                           BrokenBytesCase{"FourByteFormCutShort", "Ann\xF0\x9F\x98", u"Ann\u07D8"},
                                           BrokenBytesCase{"StrayContinuationByte", "A\x80nn", u"A\uFFFDnn"},
                                           BrokenBytesCase{"ByteFF", "Ann\xFF", u"Ann\uFFFD"},
                                           BrokenBytesCase{"OverlongSlash", "A\xC0\xAFnn", u"A\uFFFDnn"},
                                           // An overlong blank must not split the value and add a key of the peer's.
                                           BrokenBytesCase{"OverlongBlank",
                                                           "A\xC0\xA0"
                                                           "client_type=1",
                                                           u"A\uFFFDclient_type=1"},
                                           BrokenBytesCase{"OverlongBar",
                                                           "A\xC1\xBC"
                                                           "clid=9",
                                                           u"A\uFFFDclid=9"}),
                         [](const auto& Info) { return Info.param.Name; });

// A broken character right before a line end must not swallow it: the data line
// and the error line stay two lines, so an error still raises and data still reads.
TEST_F(FaultInjectionQueryTest, BrokenCharacterBeforeALineEndKeepsTheLinesApart) {
  Server.Expect("clientlist", Reply({"clid=1 client_nickname=Ann\xE2", "error id=0 msg=ok"}));
  TClientListResponse Response;
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  EXPECT_THAT(Response.client_nickname, ElementsAre(u"Ann\uFFFD"));

  Server.Expect("version", Reply({"version=3.13.7 build=1655727713 platform=Linux\xC3", "error id=0 msg=ok"}));
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, (TVersionResponse{u"3.13.7", 1655727713, u"Linux\uFFFD"}));

  Server.Expect("logout", Reply({"error id=1796 msg=currently\\snot\\spossible\xE2\x82"}));
  try {
    Client->Logout();
    ADD_FAILURE() << "an error reply was taken for success";
  } catch (const TTS3Error& Error) {
    EXPECT_EQ(Error.Error.msg, u"currently not possible\uFFFD");
  }
}

// ---- Replies of tens of megabytes ----

TEST_F(FaultInjectionQueryTest, SnapshotOfFortyMegabytesArrivesWhole) {
  std::string Snapshot(40u << 20, 'x');
  for (std::size_t I = 0; I < Snapshot.size(); I += 4096) Snapshot[I] = '|';
  Server.Expect("serversnapshotcreate", Reply({Snapshot, "error id=0 msg=ok"}));
  std::u16string Data = Client->ServerSnapshotCreate(false);
  ASSERT_EQ(Data.size(), Snapshot.size());
  EXPECT_EQ(Data.substr(0, 5), u"|xxxx");

  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

TEST_F(FaultInjectionQueryTest, ClientListOfTwoHundredThousandEntriesReadsEveryEntry) {
  constexpr std::int64_t kClients = 200000;
  std::string Data;
  for (std::int64_t Id = 1; Id <= kClients; ++Id) {
    if (Id > 1) Data += '|';
    std::string N = std::to_string(Id);
    Data += "clid=" + N + " cid=1 client_database_id=" + N + " client_nickname=Client\\s" + N + " client_type=0";
  }
  ASSERT_GT(Data.size(), 10u << 20);
  Server.Expect("clientlist", Reply({Data, "error id=0 msg=ok"}));
  TClientListResponse Response;
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  ASSERT_EQ(Response.clid.size(), static_cast<std::size_t>(kClients));
  EXPECT_EQ(Response.clid.back(), kClients);
  EXPECT_EQ(Response.client_nickname.back(), u"Client 200000");
}

// ---- Greeting and notification lines at any point ----

enum class Where { AheadOfTheReply, BehindTheReply, BetweenCommands };

struct ChatterCase {
  const char* Name;
  std::string Chatter;
  Where At;
  friend void PrintTo(const ChatterCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ChatterTest : public FaultInjectionQueryTest, public ::testing::WithParamInterface<ChatterCase> {};

// Unasked lines that come ahead of a reply land in its lines ahead of the data
// line, and notifications are taken out wherever they come; the reply's last two
// lines stay its own. Lines behind a reply wait for the next exchange.
TEST_P(ChatterTest, LeavesEveryResultAndErrorAsTheRepliesSay) {
  const ChatterCase& Case = GetParam();
  const std::string WhoAmI = Reply(
      {"virtualserver_status=online virtualserver_id=1 client_id=7 "
       "client_channel_id=2 client_nickname=serveradmin client_database_id=1",
       "error id=0 msg=ok"});
  const std::string Refused = Reply({"error id=1796 msg=currently\\snot\\spossible"});
  auto Around = [&](const std::string& Reply, Where At) {
    if (At == Where::AheadOfTheReply) return Case.Chatter + Reply;
    if (At == Where::BehindTheReply) return Reply + Case.Chatter;
    return Reply;
  };

  for (int Round = 0; Round < 2; ++Round) {
    Server.Expect("whoami", Around(WhoAmI, Case.At));
    TWhoAmIResponse Me;
    Client->WhoAmI(Me);
    EXPECT_EQ(Me.client_id, 7);
    EXPECT_EQ(Me.client_nickname, u"serveradmin");
    if (Case.At == Where::BetweenCommands) Server.Push(Case.Chatter);

    Server.Expect("version", Around(kVersionReply, Case.At));
    TVersionResponse Version;
    Client->Version(Version);
    EXPECT_EQ(Version, kVersion);
    if (Case.At == Where::BetweenCommands) Server.Push(Case.Chatter);

    Server.Expect("logout", Around(Refused, Case.At));
    try {
      Client->Logout();
      ADD_FAILURE() << "an error reply was taken for success";
    } catch (const TTS3Error& Error) {
      EXPECT_EQ(Error.Error.id, 1796);
    }
  }
  EXPECT_FALSE(Client->FBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ChatterTest,
    ::testing::Values(ChatterCase{"NotificationAhead", kNotification, Where::AheadOfTheReply},
                      ChatterCase{"NotificationBehind", kNotification, Where::BehindTheReply},
                      ChatterCase{"NotificationsBetween", kNotification + kNotification, Where::BetweenCommands},
                      ChatterCase{"ServerQueryGreetingAhead", ServerQueryGreeting(), Where::AheadOfTheReply},
                      ChatterCase{"ClientQueryGreetingBehind", ClientQueryGreeting(), Where::BehindTheReply},
                      ChatterCase{"ClientQueryGreetingBetween", ClientQueryGreeting(), Where::BetweenCommands}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
