// The exchange of one command line for one complete reply, over a real socket.
#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/LogFile.h"
#include "platform/Screen.h"
#include "query/TrafficLog.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Builds an expected line list from UTF-16 literals, in the order given.
std::vector<std::u16string> Lines(std::initializer_list<const char16_t*> L) { return {L.begin(), L.end()}; }

// ---- Reply completion and the lines of a reply ----

struct CompletionCase {
  const char* Name;
  std::string Reply;
  // Sets how the fake server delivers the reply. ByteByByte, for instance, makes the client
  // assemble the reply from many small reads.
  Fault How;
  // The lines FLines must hold once the reply is complete, decoded from UTF-8 with line ends
  // removed.
  std::vector<std::u16string> Lines;
  friend void PrintTo(const CompletionCase& C, std::ostream* Out) { *Out << C.Name; }
};

class CompletionTest : public QueryTest, public ::testing::WithParamInterface<CompletionCase> {};

// A reply counts as complete only at its error line. FBusy must be false again afterwards,
// whatever the delivery fault.
TEST_P(CompletionTest, CollectsTheWholeReplyIntoLines) {
  const CompletionCase& Case = GetParam();
  Server.Expect("version", Case.Reply, Case.How);
  Client->SendCommand(u"version", true, true);
  EXPECT_EQ(Client->FLines, Case.Lines);
  // FBuffer keeps the raw bytes, while FLines holds the decoded text. In Utf8Decoded, FBuffer
  // still holds the two-byte and four-byte UTF-8 sequences that FLines shows as single characters.
  EXPECT_EQ(Client->FBuffer, Case.Reply);
  EXPECT_FALSE(Client->FBusy);
}

// In ErrorWordInValue, "error" appears only after an escaped blank, so it never starts a line.
// Reply completion therefore has to wait for a line that begins with it.
INSTANTIATE_TEST_SUITE_P(
    Replies, CompletionTest,
    ::testing::Values(CompletionCase{"ErrorLineAlone", kOk, Fault::None, Lines({u"error id=0 msg=ok"})},
                      CompletionCase{"DataThenError", Reply({"version=3.13.7 build=1655727713", "error id=0 msg=ok"}),
                                     Fault::None, Lines({u"version=3.13.7 build=1655727713", u"error id=0 msg=ok"})},
                      CompletionCase{"ByteByByte", Reply({"a=1|a=2", "error id=0 msg=ok"}), Fault::ByteByByte,
                                     Lines({u"a=1|a=2", u"error id=0 msg=ok"})},
                      // "error" inside a value is escaped text, not the start of a line.
                      CompletionCase{"ErrorWordInValue", Reply({"msg=error\\serror id=5", "error id=0 msg=ok"}),
                                     Fault::ByteByByte, Lines({u"msg=error\\serror id=5", u"error id=0 msg=ok"})},
                      CompletionCase{"Utf8Decoded",
                                     Reply({"client_nickname=M\xC3\xBCller\\s\xF0\x9F\x98\x80", "error id=0 msg=ok"}),
                                     Fault::ByteByByte,
                                     Lines({u"client_nickname=Müller\\s\U0001F600", u"error id=0 msg=ok"})}),
    [](const auto& Info) { return Info.param.Name; });

// One reply per command: a reply too many that is already buffered when the next
// command goes out is dropped, never read as that command's reply.
TEST_F(QueryTest, AReplyTooManyIsDroppedBeforeTheNextCommand) {
  // The server answers "first" with two complete replies at once. The client stops at the first
  // error line, and the x=1 reply stays buffered.
  Server.Expect("first", kOk + Reply({"x=1", "error id=0 msg=ok"}));
  Client->SendCommand(u"first", true, true);
  EXPECT_THAT(Client->FLines, ElementsAre(u"error id=0 msg=ok"));
  Server.Expect("second", Reply({"z=3", "error id=0 msg=ok"}));
  // The buffered x=1 reply must be discarded here. Otherwise "second" would read it instead of its
  // own z=3 reply.
  Client->SendCommand(u"second", true, true);
  EXPECT_THAT(Client->FLines, ElementsAre(u"z=3", u"error id=0 msg=ok"));
}

// Uses a server that greets like the client query interface. Its greeting lines are read into the
// first reply's FLines.
class GreetingTest : public BasicQueryTest<> {
 protected:
  GreetingTest() : BasicQueryTest(ClientQueryGreeting()) {}
};

TEST_F(GreetingTest, GreetingLinesComeAheadOfTheFirstReply) {
  Server.Expect("whoami", Reply({"clid=1 cid=2", "error id=0 msg=ok"}));
  Client->SendCommand(u"whoami", true, true);
  // Six lines means four greeting lines, then the data line "clid=1 cid=2", then the error line.
  // Indices 0 and 3 are therefore the first and last greeting lines.
  ASSERT_EQ(Client->FLines.size(), 6u);
  EXPECT_EQ(Client->FLines[0], u"TS3 Client");
  EXPECT_EQ(Client->FLines[3], u"selected schandlerid=1");
  // GetDataLine skips the greeting and returns the command's own data line.
  EXPECT_EQ(Client->GetDataLine(), u"clid=1 cid=2");
  EXPECT_EQ(Client->FLines.back(), u"error id=0 msg=ok");
}

TEST_F(GreetingTest, WithoutADataLineTheFirstReplyHasNone) {
  Server.Expect("use sid=1", kOk);
  Client->SendCommand(u"use sid=1", true, true);
  // Five lines means four greeting lines plus the error line. With no data line, GetDataLine
  // returns an empty string rather than a greeting line.
  EXPECT_EQ(Client->FLines.size(), 5u);
  EXPECT_EQ(Client->GetDataLine(), u"");
}

// What the first command of a connection reads of its reply: its own lines,
// never the greeting's.
struct FirstCommandCase {
  const char* Name;
  // Selects the greeting the fixture's server sends before any command.
  std::string Greeting;
  // Scripts the exchange on the server, makes the call and checks what it gets back.
  std::function<void(FakeQueryServer&, TQuorvelTS3&)> Call;
  friend void PrintTo(const FirstCommandCase& C, std::ostream* Out) { *Out << C.Name; }
};

class FirstCommandTest : public BasicQueryTest<>, public ::testing::WithParamInterface<FirstCommandCase> {
 protected:
  // GetParam is already available in a parameterized fixture's constructor, so the server can be
  // built with the case's greeting.
  FirstCommandTest() : BasicQueryTest(GetParam().Greeting) {}
};

// Each case's lambda holds its whole exchange and all of its checks.
TEST_P(FirstCommandTest, ReadsOnlyItsOwnLines) { GetParam().Call(Server, *Client); }

using TEntries = std::vector<std::vector<std::pair<std::u16string, std::u16string>>>;

INSTANTIATE_TEST_SUITE_P(
    Greetings, FirstCommandTest,
    ::testing::Values(
        FirstCommandCase{"RawCommandWithoutDataAfterTheServerQueryGreeting", ServerQueryGreeting(),
                         [](FakeQueryServer& S, TQuorvelTS3& C) {
                           S.Expect("use sid=1", kOk);
                           // RawCommand returns one vector of key/value pairs per data row. A
                           // reply that is only an error line gives an empty result, even though
                           // greeting lines were read first.
                           EXPECT_EQ(C.RawCommand(TCommandLine(C, u"use").Param(u"sid", 1)), TEntries{});
                         }},
        FirstCommandCase{"RawCommandWithoutDataAfterTheClientQueryGreeting", ClientQueryGreeting(),
                         [](FakeQueryServer& S, TQuorvelTS3& C) {
                           S.Expect("use sid=1", kOk);
                           EXPECT_EQ(C.RawCommand(TCommandLine(C, u"use").Param(u"sid", 1)), TEntries{});
                         }},
        FirstCommandCase{
            "RawCommandWithData", ClientQueryGreeting(),
            [](FakeQueryServer& S, TQuorvelTS3& C) {
              S.Expect("whoami", Reply({"clid=1 cid=2", "error id=0 msg=ok"}));
              // The single row keeps its pairs in wire order: clid, then cid.
              EXPECT_EQ(C.RawCommand(TCommandLine(C, u"whoami")), (TEntries{{{u"clid", u"1"}, {u"cid", u"2"}}}));
            }},
        FirstCommandCase{"CreateWhoseRowComesAfterItsErrorLine", ServerQueryGreeting(),
                         [](FakeQueryServer& S, TQuorvelTS3& C) {
                           // Here the sgid row arrives after the error line, yet 7 is still read.
                           // The second, normally ordered reply then yields 8, not a leftover of
                           // the first.
                           S.Expect("servergroupadd name=x type=1", "error id=0 msg=ok\n\rsgid=7\n\r");
                           std::int64_t Sgid = 0;
                           C.ServerGroupAdd(u"x", 1, Sgid);
                           EXPECT_EQ(Sgid, 7);
                           S.Expect("servergroupadd name=y type=1", Reply({"sgid=8", "error id=0 msg=ok"}));
                           C.ServerGroupAdd(u"y", 1, Sgid);
                           EXPECT_EQ(Sgid, 8);
                         }},
        FirstCommandCase{"CreateWithoutARowRaises", ServerQueryGreeting(),
                         [](FakeQueryServer& S, TQuorvelTS3& C) {
                           S.Expect("servergroupadd name=x type=1", kOk);
                           std::int64_t Sgid = -5;
                           // A reply without a row makes ServerGroupAdd throw TTimeoutError. The
                           // output argument keeps its earlier value of -5.
                           EXPECT_THROW(C.ServerGroupAdd(u"x", 1, Sgid), TTimeoutError);
                           EXPECT_EQ(Sgid, -5);
                         }}),
    [](const auto& Info) { return Info.param.Name; });

// ---- What goes on the wire ----

TEST_F(QueryTest, LineIsUtf8WithLfCrAndFirstWordIsTheLastCommand) {
  // The command goes out UTF-8 encoded and ends in LF then CR. FLastCommand is the text before the
  // first blank.
  Server.Expect("clientfind pattern=Müller\U0001F600", kOk);
  Client->SendCommand(u"clientfind pattern=Müller\U0001F600", true, true);
  EXPECT_EQ(Server.Received(), "clientfind pattern=M\xC3\xBCller\xF0\x9F\x98\x80\n\r");
  EXPECT_EQ(Client->FLastCommand, u"clientfind");
}

TEST_F(QueryTest, CommandBeginningWithABlankHasAnEmptyLastCommand) {
  // With a leading blank, the text before the first blank is empty, so FLastCommand is empty too.
  Server.Expect(" version", kOk);
  Client->SendCommand(u" version", true, true);
  EXPECT_EQ(Client->FLastCommand, u"");
}

TEST_F(QueryTest, KeepAliveSendsOnlyTheLineEnd) {
  // KeepAlive clears FLastCommand and leaves the client idle. It does not wait for anything, so
  // the test waits until the server has the line.
  Client->FLastCommand = u"old";
  Client->KeepAlive();
  ASSERT_TRUE(Server.WaitForLines(1));
  EXPECT_EQ(Server.Received(), "\n\r");
  EXPECT_EQ(Client->FLastCommand, u"");
  EXPECT_FALSE(Client->FBusy);
}

TEST_F(QueryTest, CommandWithALineBreakIsRefusedAndNothingIsSent) {
  // A line feed or carriage return anywhere in the command, even at its end, makes SendCommand
  // throw EInvalidCommand with the checked message.
  for (const char16_t* Command : {u"use sid=1\nquit", u"use sid=1\rquit", u"x\n"}) {
    EXPECT_THAT([&] { Client->SendCommand(Command, true, true); },
                ThrowsMessage<EInvalidCommand>(HasSubstr("Zeilenumbruch")));
  }
  Server.Expect("version", kOk);
  Client->SendCommand(u"version", true, true);
  // The server's first received line is "version", which shows that none of the refused commands
  // put a byte on the wire.
  EXPECT_EQ(Server.Received(), "version\n\r");
}

// ---- Failures while a reply is awaited ----

struct FailureCase {
  const char* Name;
  Fault How;
  friend void PrintTo(const FailureCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ReplyFailureTest : public QueryTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplyFailureTest, RaisesTimeoutErrorAndLeavesTheClientIdle) {
  // The short timeout makes the silent faults end quickly. Silence and a closed connection alike
  // must surface as TTimeoutError.
  Client->SetTimeout(200);
  Server.Expect("version", Reply({"version=3.13.7 build=1", "error id=0 msg=ok"}), GetParam().How);
  EXPECT_THROW(Client->SendCommand(u"version", true, true), TTimeoutError);
  EXPECT_FALSE(Client->FBusy);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplyFailureTest,
                         ::testing::Values(FailureCase{"Silent", Fault::NoReply},
                                           FailureCase{"SilentMidReply", Fault::StallMidReply},
                                           FailureCase{"ClosedMidReply", Fault::CloseMidReply},
                                           FailureCase{"ClosedBeforeReply", Fault::Close}),
                         [](const auto& Info) { return Info.param.Name; });

TEST_F(QueryTest, CommandOnAClosedConnectionRaisesAndSendsNothing) {
  // Once the connection is closed, every later command that awaits a reply throws too. Received
  // shows only "version", so "whoami" was never sent.
  Server.Expect("version", "", Fault::Close);
  EXPECT_THROW(Client->SendCommand(u"version", true, true), TTimeoutError);
  EXPECT_THROW(Client->SendCommand(u"whoami", true, true), TTimeoutError);
  // Commands that await no reply stay silent.
  EXPECT_NO_THROW(Client->KeepAlive());
  // KeepAlive and this "quit" sent with false as the first flag both return quietly on the closed
  // connection.
  EXPECT_NO_THROW(Client->SendCommand(u"quit", false, true));
  EXPECT_EQ(Server.Received(), "version\n\r");
}

TEST_F(QueryTest, AfterAClosedReadTheCommandFailsWithoutWaitingForTheTimeout) {
  // With no read timeout this would block forever if a closed read were waited on. The throw must
  // therefore come from the close itself.
  Client->SetTimeout(0);
  Server.Expect("version", "", Fault::Close);
  EXPECT_THROW(Client->SendCommand(u"version", true, true), TTimeoutError);
}

TEST_F(QueryTest, SetTimeoutBoundsEachRead) {
  struct Case {
    std::int32_t Timeout;
    int Expected;
  };
  // Zero and negative values both mean no read timeout. Positive values reach the stream's read
  // timeout unchanged.
  for (Case C : {Case{0, platform::ByteStream::kNoReadTimeout}, Case{-5, platform::ByteStream::kNoReadTimeout},
                 Case{1, 1}, Case{5000, 5000}}) {
    Client->SetTimeout(C.Timeout);
    EXPECT_EQ(Client->FClient->ReadTimeout(), C.Expected) << C.Timeout;
  }
}

TEST_F(QueryTest, ASlowReplyIsCollectedWhenNoTimeoutIsSet) {
  // With no timeout, SendCommand blocks on the stalled reply until the thread pushes the second
  // half of Full, 300 ms later.
  Client->SetTimeout(0);
  const std::string Full = Reply({"a=1", "error id=0 msg=ok"});
  Server.Expect("version", Full, Fault::StallMidReply);
  std::thread Later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Server.Push(Full.substr(Full.size() / 2));
  });
  Client->SendCommand(u"version", true, true);
  Later.join();
  EXPECT_THAT(Client->FLines, ElementsAre(u"a=1", u"error id=0 msg=ok"));
}

// ---- Connecting ----

// The message is ours up to the reason; the reason is the operating system's
// own text (strerror, gai_strerror or FormatMessage), so it differs between
// systems and languages, but it is never empty and has no trailing line break.
void ExpectConnectError(const std::u16string& Host, std::uint16_t Port, const std::string& Start) {
  // The constructor must throw. Reaching the next line means a connection was made, which is a
  // failure here.
  try {
    TQuorvelTS3 Client(Host, Port, false);
    ADD_FAILURE() << "connected to " << U8(Host);
  } catch (const EConnectError& Error) {
    EXPECT_STREQ(Error.ClassName(), "EConnectError");
    const std::string Message = Error.what();
    EXPECT_THAT(Message, ::testing::StartsWith(Start));
    // The message must be longer than the fixed prefix, so a reason follows it. ASSERT stops here
    // before the last character is checked.
    ASSERT_GT(Message.size(), Start.size()) << "no reason given";
    // The cast avoids passing a negative char, such as a UTF-8 byte, to isspace, where that would
    // be undefined.
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(Message.back()))) << Message;
  }
}

TEST(ConnectTest, NoListenerRaisesTheConnectError) {
  std::uint16_t Port;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port when the
    // client connects.
    FakeQueryServer Gone;
    Port = Gone.Port();
  }
  ExpectConnectError(u"127.0.0.1", Port,
                     "Die Verbindung zu 127.0.0.1:" + std::to_string(Port) + " konnte nicht hergestellt werden: ");
}

TEST(ConnectTest, UnknownHostRaisesTheConnectError) {
  // The .invalid top-level domain is reserved and never resolves, so name lookup fails on every
  // system.
  ExpectConnectError(u"no-such-host.invalid", 10011,
                     "Der Rechnername no-such-host.invalid konnte nicht aufgel\xC3\xB6st werden: ");
}

TEST(ConnectTest, BracketedHostSelectsIPv6AndKeepsItsBrackets) {
  FakeQueryServer Server;
  // The fake server listens on IPv4 only: the IPv6 connect must fail, which shows
  // the address family chosen; the host text keeps its brackets.
  ExpectConnectError(u"[::1]", Server.Port(),
                     "Die Verbindung zu [::1]:" + std::to_string(Server.Port()) + " konnte nicht hergestellt werden: ");
}

// ---- The wait cursor ----

TEST_F(QueryTest, WaitCursorIsShownWhileTheReplyIsAwaited) {
  // OnLine runs when the server receives the line, that is, while the client still waits. It
  // records the cursor shown at that moment.
  std::atomic<int> SeenByServer{-1};
  Server.OnLine = [&](const std::string&) { SeenByServer = platform::Screen::Cursor(); };
  Client->FWaitCursor = -11;
  Server.Expect("version", kOk);
  Client->SendCommand(u"version", true, true);
  EXPECT_EQ(SeenByServer, -11);
  // After the reply the cursor is back to 0. The timeout case below checks the same after a throw.
  EXPECT_EQ(platform::Screen::Cursor(), 0);

  Client->SetTimeout(100);
  Server.Expect("whoami", "", Fault::NoReply);
  EXPECT_THROW(Client->SendCommand(u"whoami", true, true), TTimeoutError);
  EXPECT_EQ(platform::Screen::Cursor(), 0);
}

TEST_F(QueryTest, WaitCursorZeroLeavesTheScreenAlone) {
  // A cursor set before the command stays untouched. It is reset to 0 afterwards so later tests
  // start from 0.
  platform::Screen::SetCursor(7);
  Server.Expect("version", kOk);
  Client->SendCommand(u"version", true, true);
  EXPECT_EQ(platform::Screen::Cursor(), 7);
  platform::Screen::SetCursor(0);
}

// ---- The traffic log ----

std::string ReadFile(const std::filesystem::path& Path) {
  // Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class TrafficLogTest : public ::testing::Test {
 protected:
  // Removes the log so each test starts without one.
  void TearDown() override { std::filesystem::remove(LogPath); }
  // The log has a fixed name in the program directory, so two clients in one directory collide on
  // the same file.
  std::filesystem::path LogPath = platform::ProgramDirectory() / "QuorvelTS3.log";
  FakeQueryServer Server{ServerQueryGreeting()};
};

TEST_F(TrafficLogTest, LogsTheByteStreamWithSecretsMasked) {
  {
    // Passing true turns on the traffic log. The block destroys the client before the file is
    // read, so the log is closed first.
    TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), true);
    Server.Expect("login client_login_name=serveradmin client_login_password=s3cr\\set", kOk, Fault::ByteByByte);
    // FormatParam escapes the blank, so the password goes out as s3cr\set.
    Client.SendCommand(u"login" + Client.FormatParam(u"client_login_name", u"serveradmin") +
                           Client.FormatParam(u"client_login_password", u"s3cr et"),
                       true, true);
    Server.Expect("privilegekeylist",
                  Reply({"token=AbC+1\\/x token_type=0|token=Zz9 token_type=1", "error id=0 msg=ok"}));
    Client.SendCommand(u"privilegekeylist", true, true);
    Client.KeepAlive();
    // Three lines: the login, privilegekeylist, and the keep-alive line end.
    ASSERT_TRUE(Server.WaitForLines(3));
  }
  // The log holds sent lines and received bytes in the order they occurred, so the greeting
  // follows the login line. Password and token values become eight asterisks, and the final "\n\r"
  // is the keep-alive.
  EXPECT_EQ(ReadFile(LogPath), "login client_login_name=serveradmin client_login_password=********\n\r" +
                                   ServerQueryGreeting() + kOk + "privilegekeylist\n\r" +
                                   "token=******** token_type=0|token=******** token_type=1\n\r" + kOk + "\n\r");
}

TEST_F(TrafficLogTest, ASecondLogInTheSameDirectoryFailsAndLeavesTheFirstIntact) {
  {
    TQuorvelTS3 First(u"127.0.0.1", Server.Port(), true);
    Server.Expect("version", kOk);
    First.SendCommand(u"version", true, true);
    // A second logging client fails with ELogFileError. The first log keeps only the first
    // client's traffic.
    EXPECT_THAT([&] { TQuorvelTS3(u"127.0.0.1", Server.Port(), true); },
                ThrowsMessage<ELogFileError>(HasSubstr("wird bereits verwendet")));
  }
  EXPECT_EQ(ReadFile(LogPath), "version\n\r" + ServerQueryGreeting() + kOk);
}

// On Windows the log is opened with no sharing at all, so no other program (nor
// this one) can even read it while a client holds it. Elsewhere the lock only
// keeps out other logs; readers may look at the file.
TEST_F(TrafficLogTest, WhileHeldOthersCanReadItExceptOnWindows) {
#ifdef _WIN32
  constexpr bool kReadable = false;
#else
  constexpr bool kReadable = true;
#endif
  // The client must hold the log while the reader tries to open it.
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), true);
  std::ifstream Reader(LogPath, std::ios::binary);
  EXPECT_EQ(Reader.is_open(), kReadable);
}

TEST(ProgramDirectoryTest, IsWhereTheRunningProgramLies) {
#ifdef _WIN32
  // The test program's own file name on each platform.
  constexpr const char* kProgram = "quorvel_tests.exe";
#else
  constexpr const char* kProgram = "quorvel_tests";
#endif
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::ProgramDirectory() / kProgram));
}

// Values are masked by key, not by value: virtualserver_name=pw stays as it is. Keys ending in
// token are masked, such as mytoken, but token_description is not.
TEST(MaskSecretsTest, MasksEverySecretKeyAndNothingElse) {
  struct Case {
    std::string_view Line, Masked;
  };
  for (Case C : {
           Case{"login client_login_name=a client_login_password=b\n\r",
                "login client_login_name=a client_login_password=********\n\r"},
           Case{"serveredit virtualserver_password=x virtualserver_name=pw",
                "serveredit virtualserver_password=******** virtualserver_name=pw"},
           Case{"channelcreate channel_name=a channel_password=p",
                "channelcreate channel_name=a channel_password=********"},
           Case{"ftinitupload clientftfid=1 cpw=c", "ftinitupload clientftfid=1 cpw=********"},
           Case{"pw=1 pw_clear=2 tcpw=3 client_default_token=4 ftkey=5 apikey=6",
                "pw=******** pw_clear=******** tcpw=******** client_default_token=******** ftkey=******** "
                "apikey=********"},
           Case{"mytoken=1 token_description=2 password=3", "mytoken=******** token_description=2 password=********"},
           Case{"cpw", "cpw"},
           Case{"token=", "token=********"},
       }) {
    // A key without "=" ("cpw") is left alone. An empty value ("token=") is still replaced by
    // eight asterisks.
    EXPECT_EQ(MaskSecrets(C.Line), C.Masked);
  }
}

}  // namespace
}  // namespace quorvel::testing
