// Login, logout, server selection, version, who-am-I and quit, over a real socket.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class LoginCommandsTest : public QueryTest {};

// Error line the fake server sends to refuse a login; the tests below check that the thrown
// message contains "Fehlercode: 520", the id taken from this line.
const std::string kInvalidLogin = "error id=520 msg=invalid\\sloginname\\sor\\spassword";

// ---- Commands answered by an error line only ----

class LoginLineTest : public LineTest {};

TEST_P(LoginLineTest, SendsTheLineAndAcceptsASuccessReply) {
  Exchange();
  // Each command must go out as its line followed by "\n\r", a newline and then a carriage return,
  // in that order, with nothing else sent.
  EXPECT_EQ(Server.Received(), GetParam().Line + "\n\r");
}

TEST_P(LoginLineTest, ErrorReplyRaisesTTS3Error) {
  // The server answers the case's exact line with the refusal, so the test fails if the client
  // sends anything different before raising.
  Server.Expect(GetParam().Line, Reply({kInvalidLogin}));
  EXPECT_THAT([&] { GetParam().Call(*Client); }, ThrowsMessage<TTS3Error>(HasSubstr("Fehlercode: 520")));
}

// The cases check escaping in the login line, where a space becomes \s, | becomes \p, / becomes \/
// and a backslash is doubled. They also check that sid 4294967296 (2^32) is sent whole rather than
// cut to 32 bits, that the port range ends 0 and 65535 pass through, and that the -virtual flag is
// appended after the id.
INSTANTIATE_TEST_SUITE_P(
    Commands, LoginLineTest,
    ::testing::Values(
        LineCase{"Login", [](TQuorvelTS3& C) { C.Login(u"serveradmin", u"Xy7pQ2mA"); },
                 "login client_login_name=serveradmin client_login_password=Xy7pQ2mA"},
        LineCase{"LoginEscapesNameAndPassword", [](TQuorvelTS3& C) { C.Login(u"bot one", u"p w|x/y\\z"); },
                 "login client_login_name=bot\\sone client_login_password=p\\sw\\px\\/y\\\\z"},
        LineCase{"Logout", [](TQuorvelTS3& C) { C.Logout(); }, "logout"},
        LineCase{"UseVirtual", [](TQuorvelTS3& C) { C.Use(1, true); }, "use sid=1 -virtual"},
        LineCase{"Use", [](TQuorvelTS3& C) { C.Use(1, false); }, "use sid=1"},
        LineCase{"UseLargeSid", [](TQuorvelTS3& C) { C.Use(4294967296, false); }, "use sid=4294967296"},
        LineCase{"UseByPortZero", [](TQuorvelTS3& C) { C.UseByPort(0, false); }, "use port=0"},
        LineCase{"UseByPortVirtual", [](TQuorvelTS3& C) { C.UseByPort(9987, true); }, "use port=9987 -virtual"},
        LineCase{"UseByPortHighest", [](TQuorvelTS3& C) { C.UseByPort(65535, false); }, "use port=65535"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- version ----

struct VersionCase {
  // Printed in place of the whole case, through PrintTo below.
  const char* Name;
  // Raw reply text the fake server sends back to "version".
  std::string Reply;
  // Whether Version must raise TTS3Error for this reply.
  bool Fails;
  // What the record must hold after the call, whether it raised or not.
  TVersionResponse Expected;
  // Without this, gtest would print the struct as raw bytes in failure messages; only the case
  // name is printed.
  friend void PrintTo(const VersionCase& C, std::ostream* Out) { *Out << C.Name; }
};

class LoginVersionTest : public LoginCommandsTest, public ::testing::WithParamInterface<VersionCase> {};

// The fields are read before the error check: on an error reply the record
// holds what the reply's data line (or its absence) gave.
TEST_P(LoginVersionTest, ReadsTheFieldsBeforeCheckingTheReply) {
  Server.Expect("version", GetParam().Reply);
  // The record starts with values no case expects, so any field the call leaves unwritten keeps
  // "old" or 7 and fails the comparison.
  TVersionResponse Response{u"old", 7, u"old"};
  if (GetParam().Fails)
    EXPECT_THROW(Client->Version(Response), TTS3Error);
  else
    Client->Version(Response);
  EXPECT_EQ(Response, GetParam().Expected);
}

// EscapedPlatform shows \s in a value decoded to a space. ErrorAlone shows that, with no data
// line, every field is reset to empty or -1 rather than kept. DataThenError shows that the data
// line is still read into the record before error 3329 raises.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginVersionTest,
    ::testing::Values(VersionCase{"ServerQuery",
                                  Reply({"version=3.13.7 build=1655727713 platform=Linux", "error id=0 msg=ok"}),
                                  false,
                                  {u"3.13.7", 1655727713, u"Linux"}},
                      VersionCase{"EscapedPlatform",
                                  Reply({"version=3.5.0 build=1545916484 platform=Windows\\s10", "error id=0 msg=ok"}),
                                  false,
                                  {u"3.5.0", 1545916484, u"Windows 10"}},
                      VersionCase{
                          "ErrorAlone", Reply({"error id=256 msg=command\\snot\\sfound"}), true, {u"", -1, u""}},
                      VersionCase{"DataThenError",
                                  Reply({"version=3.13.7 build=1 platform=Linux", "error id=3329 msg=flood"}),
                                  true,
                                  {u"3.13.7", 1, u"Linux"}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- whoami ----

TEST_F(LoginCommandsTest, WhoAmIReadsEveryField) {
  // The reply escapes "/" as "\/" in the identifier and spaces as "\s" in the nickname; the
  // expected record holds the decoded forms.
  Server.Expect("whoami",
                Reply({"virtualserver_status=online virtualserver_id=1 "
                       "virtualserver_unique_identifier=kVx8JmVlB1h+2O\\/7zq0qY3e6Xvc= virtualserver_port=9987 "
                       "client_id=3 client_channel_id=1 client_nickname=serveradmin\\sfrom\\s127.0.0.1:39018 "
                       "client_database_id=1 client_login_name=serveradmin client_unique_identifier=serveradmin "
                       "client_origin_server_id=0",
                       "error id=0 msg=ok"}));
  TWhoAmIResponse Response;
  Client->WhoAmI(Response);
  // The braces follow the member order of TWhoAmIResponse, which is not the key order of the
  // reply.
  const TWhoAmIResponse Expected{u"online",
                                 u"kVx8JmVlB1h+2O/7zq0qY3e6Xvc=",
                                 9987,
                                 1,
                                 3,
                                 1,
                                 u"serveradmin from 127.0.0.1:39018",
                                 1,
                                 u"serveradmin",
                                 u"serveradmin",
                                 0};
  EXPECT_EQ(Response, Expected);
}

TEST_F(LoginCommandsTest, WhoAmIBeforeSelectingAServerGivesMissingValues) {
  // Before a server is selected, some keys come bare without "=" (client_nickname) and some are
  // absent (virtualserver_unique_identifier, client_origin_server_id).
  Server.Expect("whoami", Reply({"virtualserver_status=unknown virtualserver_id=0 virtualserver_port=0 client_id=0 "
                                 "client_channel_id=0 client_nickname client_database_id=0 client_login_name "
                                 "client_unique_identifier",
                                 "error id=0 msg=ok"}));
  TWhoAmIResponse Response;
  Client->WhoAmI(Response);
  EXPECT_EQ(Response.virtualserver_status, u"unknown");
  // A key absent from the reply gives an empty string.
  EXPECT_EQ(Response.virtualserver_unique_identifier, u"");
  // A bare key with no value also gives an empty string.
  EXPECT_EQ(Response.client_nickname, u"");
  EXPECT_EQ(Response.client_id, 0);
  // An absent numeric key gives -1, while a key sent as "=0" gives 0, as client_id shows.
  EXPECT_EQ(Response.client_origin_server_id, -1);
}

TEST_F(LoginCommandsTest, WhoAmIErrorLeavesTheRecordUntouched) {
  Server.Expect("whoami", Reply({"error id=1794 msg=not\\sconnected"}));
  // Every member starts with a distinct value, so any one of them changed by the error reply would
  // show.
  Untouched(TWhoAmIResponse{u"s", u"u", 1, 2, 3, 4, u"n", 5, u"l", u"c", 6}, &TQuorvelTS3::WhoAmI)(*Client);
}

// ---- quit ----

TEST_F(LoginCommandsTest, QuitSendsQuitWithoutWaitingForTheReply) {
  // The server sends nothing back, so Quit would hang here if it waited for a reply.
  Server.Expect("quit", "");
  Client->Quit();
  // Quit returns without waiting, so the server may not have read the line yet when Quit returns.
  ASSERT_TRUE(Server.WaitForLines(1));
  EXPECT_EQ(Server.Received(), "quit\n\r");
  // Quit leaves the client not busy, even though no reply was read.
  EXPECT_FALSE(Client->FBusy);
}

TEST_F(LoginCommandsTest, QuitOnAClosedConnectionSendsNothingAndRaisesNothing) {
  // The server closes the socket on reading "version" instead of answering.
  Server.Expect("version", "", Fault::Close);
  // A peer that closes mid-command surfaces as TTimeoutError, not as a write or connect error.
  EXPECT_THROW(Client->SendCommand(u"version", true, true), TTimeoutError);
  EXPECT_NO_THROW(Client->Quit());
  EXPECT_NO_THROW(Client->Quit());
  // Neither Quit call sent a line, since only the "version" line reached the server.
  EXPECT_EQ(Server.Received(), "version\n\r");
}

// A client whose sending fails, counting the attempts.
class TFailingSend : public TProbe {
 public:
  using TProbe::TProbe;
  // Records each attempt before failing, so the tests can see exactly what Quit tried to send even
  // though the send raised.
  void SendCommand(const std::u16string& Command, bool WaitForReply, bool AppendLineEnd) override {
    Sent.push_back({Command, WaitForReply, AppendLineEnd});
    throw EWriteError(u"write failed");
  }
  struct Call {
    std::u16string Command;
    bool WaitForReply;
    bool AppendLineEnd;
  };
  std::vector<Call> Sent;
};

// Builds the client as a TFailingSend, so every SendCommand raises EWriteError.
class LoginQuitFailureTest : public BasicQueryTest<TFailingSend> {};

TEST_F(LoginQuitFailureTest, QuitSwallowsAFailedSend) {
  // The EWriteError from the send must not leave Quit.
  EXPECT_NO_THROW(Client->Quit());
  ASSERT_EQ(Client->Sent.size(), 1u);
  EXPECT_EQ(Client->Sent[0].Command, u"quit");
  // Quit sends without waiting for a reply, but with the line end appended.
  EXPECT_FALSE(Client->Sent[0].WaitForReply);
  EXPECT_TRUE(Client->Sent[0].AppendLineEnd);
}

TEST_F(LoginQuitFailureTest, QuitDoesNotTryToSendOnAClosedConnection) {
  // Closing the underlying connection first makes Quit skip the send entirely, so nothing is
  // recorded.
  Client->FClient->Close();
  EXPECT_NO_THROW(Client->Quit());
  EXPECT_TRUE(Client->Sent.empty());
}

}  // namespace
}  // namespace quorvel::testing
