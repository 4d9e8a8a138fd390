// The reply reader fed bytes directly, without a connection: wherever the bytes
// are cut into feeds, the same replies come out with the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "query/ReplyReader.h"
#include "tests/FakeQueryServer.h"
#include "tests/Samples.h"

namespace quorvel::testing {
namespace {

struct TakenReply {
  std::string Raw;
  std::vector<std::u16string> Lines;
  bool operator==(const TakenReply&) const = default;
  friend void PrintTo(const TakenReply& R, std::ostream* Out) { *Out << '"' << R.Raw << '"'; }
};

// Feeds Stream cut at each of Cuts (ascending) and takes every reply as soon as
// it is complete; at the end the peer is silent (Settle). Each piece comes with
// the length of its first line, as the client tells it.
std::vector<TakenReply> FeedCut(TReplyReader& Reader, std::string_view Stream, const std::vector<std::size_t>& Cuts) {
  std::vector<TakenReply> Taken;
  std::size_t From = 0;
  auto FeedUpTo = [&](std::size_t To) {
    const std::string_view Piece = Stream.substr(From, To - From);
    Reader.Feed(Piece, std::min(Piece.find_first_of("\r\n"), Piece.size()));
    From = To;
    for (TakenReply R; Reader.Next(R.Raw, R.Lines);) Taken.push_back(R);
  };
  for (std::size_t Cut : Cuts) FeedUpTo(Cut);
  FeedUpTo(Stream.size());
  Reader.Settle();
  for (TakenReply R; Reader.Next(R.Raw, R.Lines);) Taken.push_back(R);
  return Taken;
}

std::vector<TakenReply> FeedCut(std::string_view Stream, const std::vector<std::size_t>& Cuts) {
  TReplyReader Reader;
  return FeedCut(Reader, Stream, Cuts);
}

struct FramingCase {
  const char* Name;
  std::string Stream;               // the bytes as the peer sends them
  std::vector<TakenReply> Replies;  // the complete replies in them, in order
  friend void PrintTo(const FramingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ReplyReaderTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ReplyReaderTest, AllAtOnce) { EXPECT_EQ(FeedCut(GetParam().Stream, {}), GetParam().Replies); }

TEST_P(ReplyReaderTest, CutAtEveryByte) {
  const FramingCase& Case = GetParam();
  for (std::size_t Cut = 0; Cut <= Case.Stream.size(); ++Cut)
    EXPECT_EQ(FeedCut(Case.Stream, {Cut}), Case.Replies) << "cut after byte " << Cut;
}

TEST_P(ReplyReaderTest, ByteByByte) {
  const FramingCase& Case = GetParam();
  std::vector<std::size_t> Cuts;
  for (std::size_t Cut = 1; Cut < Case.Stream.size(); ++Cut) Cuts.push_back(Cut);
  EXPECT_EQ(FeedCut(Case.Stream, Cuts), Case.Replies);
}

const std::string kAuthRequired = "error id=1796 msg=currently\\snot\\spossible\n\r";
const std::string kPermissionError = "error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4\n\r";
const std::string kEmptyResult = "error id=1281 msg=database\\sempty\\sresult\\sset\n\r";
const std::string kEmptyResultCrLf = "error id=1281 msg=database\\sempty\\sresult\\sset\r\n";

INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyReaderTest,
    ::testing::Values(
        FramingCase{
            "ClientList",
            Reply({kClientListTwoClients, "error id=0 msg=ok"}),
            {{Reply({kClientListTwoClients, "error id=0 msg=ok"}),
              {std::u16string(kClientListTwoClients.begin(), kClientListTwoClients.end()), u"error id=0 msg=ok"}}}},
        // The greeting's lines come ahead of the first reply's.
        FramingCase{"ClientQueryGreetingThenAuthRequired",
                    ClientQueryGreeting() + kAuthRequired,
                    {{ClientQueryGreeting() + kAuthRequired,
                      {u"TS3 Client",
                       u"Welcome to the TeamSpeak 3 ClientQuery interface, type \"help\" for a list of commands and "
                       u"\"help <command>\" for information on a specific command.",
                       u"Use the \"auth\" command to authenticate yourself. See \"help auth\" for details.",
                       u"selected schandlerid=1", u"error id=1796 msg=currently\\snot\\spossible"}}}},
        FramingCase{"TwoErrorRepliesBackToBack",
                    kPermissionError + kEmptyResult,
                    {{kPermissionError, {u"error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4"}},
                     {kEmptyResult, {u"error id=1281 msg=database\\sempty\\sresult\\sset"}}}},
        // Bytes behind the last complete reply wait for more.
        FramingCase{"ReplyThenPartOfTheNext", kOk + "version=3.13.7\n\rerror id=0", {{kOk, {u"error id=0 msg=ok"}}}},
        // "error" inside a value is escaped text, not the start of a line.
        FramingCase{"ErrorWordInValue",
                    Reply({"msg=error\\serror id=5", "error id=0 msg=ok"}),
                    {{Reply({"msg=error\\serror id=5", "error id=0 msg=ok"}),
                      {u"msg=error\\serror id=5", u"error id=0 msg=ok"}}}},
        // The first line completes a reply only as "error " with its blank.
        FramingCase{"BareErrorWordFirst",
                    Reply({"error", "error id=0 msg=ok"}),
                    {{Reply({"error", "error id=0 msg=ok"}), {u"error", u"error id=0 msg=ok"}}}},
        // A lone CR or LF ends a line too; line end characters between two
        // lines make no line.
        FramingCase{"LoneCrAndLf",
                    "a=1\rb=2\nc=3\n\n\rerror id=0 msg=ok\n\r",
                    {{"a=1\rb=2\nc=3\n\n\rerror id=0 msg=ok\n\r", {u"a=1", u"b=2", u"c=3", u"error id=0 msg=ok"}}}},
        // The line ends of some proxies and of TeamSpeak 6 captures.
        FramingCase{"CrLf",
                    "x=1\r\nerror id=0 msg=ok\r\n" + kEmptyResultCrLf,
                    {{"x=1\r\nerror id=0 msg=ok\r\n", {u"x=1", u"error id=0 msg=ok"}},
                     {kEmptyResultCrLf, {u"error id=1281 msg=database\\sempty\\sresult\\sset"}}}},
        FramingCase{"BareLf",
                    "x=1\nerror id=0 msg=ok\nnotifytextmessage msg=hi\nerror id=5 msg=no\n",
                    {{"x=1\nerror id=0 msg=ok\n", {u"x=1", u"error id=0 msg=ok"}},
                     {"error id=5 msg=no\n", {u"error id=5 msg=no"}}}},
        // Line end characters between replies belong to neither.
        FramingCase{"EmptyPiecesBetweenReplies",
                    kOk + "\n\r\r\n\n" + kOk,
                    {{kOk, {u"error id=0 msg=ok"}}, {kOk, {u"error id=0 msg=ok"}}}},
        // Lines far longer than the first look for a line end.
        FramingCase{"LongLines",
                    "k=" + std::string(3000, 'v') + "\rk=" + std::string(700, 'w') + "\nerror id=0 msg=ok\n\r",
                    {{"k=" + std::string(3000, 'v') + "\rk=" + std::string(700, 'w') + "\nerror id=0 msg=ok\n\r",
                      {u"k=" + std::u16string(3000, u'v'), u"k=" + std::u16string(700, u'w'), u"error id=0 msg=ok"}}}},
        FramingCase{"Utf8",
                    Reply({"client_nickname=M\xC3\xBCller\\s\xF0\x9F\x98\x80", "error id=0 msg=ok"}),
                    {{Reply({"client_nickname=M\xC3\xBCller\\s\xF0\x9F\x98\x80", "error id=0 msg=ok"}),
                      {u"client_nickname=Müller\\s\U0001F600", u"error id=0 msg=ok"}}}}),
    [](const auto& Info) { return Info.param.Name; });

TEST(ReplyReaderBehaviourTest, BytesBehindAReplyStartTheNext) {
  TReplyReader Reader;
  EXPECT_EQ(FeedCut(Reader, kOk + "version=3.13.7", {}), (std::vector<TakenReply>{{kOk, {u"error id=0 msg=ok"}}}));
  EXPECT_EQ(FeedCut(Reader, " build=1\n\rerror id=0 msg=ok\n\r", {}),
            (std::vector<TakenReply>{{"version=3.13.7 build=1\n\rerror id=0 msg=ok\n\r",
                                      {u"version=3.13.7 build=1", u"error id=0 msg=ok"}}}));
}

TEST(ReplyReaderBehaviourTest, ClearDropsEverythingFed) {
  TReplyReader Reader;
  Reader.Feed(kOk + "x=1\n\rerror id=0 ");
  Reader.Clear();
  EXPECT_EQ(FeedCut(Reader, kEmptyResult, {}),
            (std::vector<TakenReply>{{kEmptyResult, {u"error id=1281 msg=database\\sempty\\sresult\\sset"}}}));
}

TEST(ReplyReaderBehaviourTest, DecodesWithTheDecoderGiven) {
  TReplyReader Reader([](const std::string& Raw) { return u"decoded " + std::u16string(Raw.begin(), Raw.end()); });
  Reader.Feed(kOk);
  TakenReply R;
  ASSERT_TRUE(Reader.Next(R.Raw, R.Lines));
  EXPECT_EQ(R.Lines, (std::vector<std::u16string>{u"decoded error id=0 msg=ok"}));
}

}  // namespace
}  // namespace quorvel::testing
