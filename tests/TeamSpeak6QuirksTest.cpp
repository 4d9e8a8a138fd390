// What a TeamSpeak 6 server does over SSH that a TeamSpeak 3 server does not,
// against the fake query server: an error line held back until the client
// writes again, a create's id row after its error line, the "bans" events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Clock = std::chrono::steady_clock;

TEST_F(QueryTest, AHeldErrorLineIsReleasedByOneEmptyLineAfterTwoSecondsOfSilence) {
  Server.Expect("version", "version=6.0.0 build=1 platform=Linux\n\r");
  Server.Expect("", kOk);
  TVersionResponse Version;
  Client->SetTimeout(10000);
  const auto Start = Clock::now();
  Client->Version(Version);
  EXPECT_GE(Clock::now() - Start, std::chrono::milliseconds(1900));
  EXPECT_EQ(Version.version, u"6.0.0");
  EXPECT_THAT(Server.Lines(), ElementsAre("version", ""));
}

TEST_F(QueryTest, TheReadTimeoutStillEndsAWaitThatEmptyLinesDoNotRelease) {
  Server.Expect("version", "", Fault::NoReply);
  Client->SetTimeout(4500);
  EXPECT_THROW(Client->RawCommand(TCommandLine(*Client, u"version")), TTimeoutError);
  // Released at 2 s and at 4 s, then the read timeout.
  EXPECT_THAT(Server.Lines(), ElementsAre("version", "", ""));
}

TEST_F(QueryTest, ACreatesIdRowAfterItsErrorLineBelongsToItsReply) {
  Server.Expect("servergroupadd name=x type=1", "error id=0 msg=ok\n\rsgid=7\n\r");
  std::int64_t Sgid = 0;
  Client->ServerGroupAdd(u"x", 1, Sgid);
  EXPECT_EQ(Sgid, 7);
  Server.Expect("channelcreate channel_name=y", Reply({"cid=9", "error id=0 msg=ok"}));
  std::int64_t Cid = 0;
  Client->ChannelCreateProperties(u"y", {}, {}, Cid);
  EXPECT_EQ(Cid, 9);
}

TEST_F(QueryTest, ACreateConfirmedWithoutARowRaisesInsteadOfGivingIdZero) {
  Server.Expect("banadd ip=1.2.3.4 time=0 banreason=r", kOk);
  std::int64_t BanId = -1;
  const auto Start = Clock::now();
  EXPECT_THAT([&] { Client->BanAdd(u"1.2.3.4", u"", u"", 0, u"r", BanId); },
              ThrowsMessage<TTimeoutError>(HasSubstr("„banadd“ bestätigt, aber keine Kennung")));
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(3));
  EXPECT_EQ(BanId, -1);
  EXPECT_FALSE(Client->Connected());
}

TEST_F(QueryTest, TheBansEventCategoryIsSentAsGiven) {
  Server.Expect("servernotifyregister event=bans", kOk);
  Client->ServerNotifyRegister(u"bans", 0);
}

}  // namespace
}  // namespace quorvel::testing
