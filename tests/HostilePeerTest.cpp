// What a hostile peer can make of the client, each through the fake query server
// on a real socket: replies without end (in bytes or in time), millions of empty
// entries, error lines whose id cannot be read, control characters in what it
// sends back; and what the client keeps of secrets in its traffic log.
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "query/TrafficLog.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::ThrowsMessage;
using Clock = std::chrono::steady_clock;

// Adds to the QueryTest fixture one shared check for a connection the client breaks off. Every
// test here uses its Client and its fake Server on a real socket.
class HostilePeerTest : public QueryTest {
 protected:
  // The command raises TTimeoutError whose message holds Says, and the
  // connection is closed: a later command raises at once, sending nothing.
  void ExpectBrokenOff(const std::string& Says) {
    // The first command has to fail with TTimeoutError, and its message has to contain Says. The
    // lambda lets ThrowsMessage catch what SendCommand throws.
    EXPECT_THAT([&] { Client->SendCommand(u"version", true, true); }, ThrowsMessage<TTimeoutError>(HasSubstr(Says)));
    // Counts the lines the server has taken so far. The next command can then be shown to put
    // nothing more on the wire.
    const std::size_t Sent = Server.Lines().size();
    EXPECT_THROW(Client->SendCommand(u"version", true, true), TTimeoutError);
    // Equal counts show that the second TTimeoutError came from the client's closed state and not
    // from another exchange with the peer.
    EXPECT_EQ(Server.Lines().size(), Sent);
  }
};

// ---- The byte limit of one reply ----

struct SizeCase {
  // Used as the test name and by PrintTo.
  const char* Name;
  // Put into FMaxReplyBytes before the command. The NoLimit row shows that 0 turns the limit off.
  std::size_t Limit;
  std::string Reply;
  // True if the whole reply has to be read into FBuffer; false if the connection has to be broken
  // off.
  bool Fits;
  // Prints only the name, so a failing row is reported by its name and not by a reply that can be
  // 100000 bytes long.
  friend void PrintTo(const SizeCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ReplySizeTest : public HostilePeerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReplySizeTest, AReplyBeyondTheLimitBreaksTheConnectionOff) {
  // Set before Expect and the command, so the limit applies to the reply that is sent with
  // Fault::ByteByByte delivery.
  Client->FMaxReplyBytes = GetParam().Limit;
  Server.Expect("version", GetParam().Reply, Fault::ByteByByte);
  if (GetParam().Fits) {
    Client->SendCommand(u"version", true, true);
    // FBuffer holds the reply as received. Equality shows that nothing was cut off or lost on the
    // way.
    EXPECT_EQ(Client->FBuffer, GetParam().Reply);
  } else {
    // The expected text is built from the row's Limit, so the message has to name the very limit
    // in force.
    ExpectBrokenOff("ist größer als die Grenze von " + std::to_string(GetParam().Limit) +
                    " Bytes (FMaxReplyBytes). Die Verbindung wurde getrennt.");
  }
}

// JustFits and OneByteOver fix the bound: kOk is read under a limit of 19 and refused under 18, so
// a reply of exactly the limit is allowed. LongDataLine shows the limit counts the whole reply: a
// 60-byte data line fits under 64 on its own, but not together with the error line.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReplySizeTest,
    ::testing::Values(SizeCase{"EndlessLine", 64, std::string(200, 'x'), false},
                      SizeCase{"LongDataLine", 64, Reply({std::string(60, 'x'), "error id=0 msg=ok"}), false},
                      SizeCase{"JustFits", 19, kOk, true}, SizeCase{"OneByteOver", 18, kOk, false},
                      SizeCase{"NoLimit", 0, Reply({std::string(100000, 'x'), "error id=0 msg=ok"}), true}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The deadline of one reply ----

// What the peer sends every 40 ms instead of the reply.
class DeadlineTest : public HostilePeerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeadlineTest, ATrickledReplyEndsAtTheDeadline) {
  // The peer sends something every 40 ms for 30 rounds, about 1.2 s in all, while the deadline is
  // 300 ms. A client that waited as long as bytes kept coming would run past the 1 s check below.
  Client->FReplyDeadline = 300;
  // The server takes the command and sends no reply itself. The thread below feeds the connection
  // instead.
  Server.Expect("version", "", Fault::NoReply);
  std::thread Trickle([&] {
    // Waits until the client's command has arrived, so the trickle begins only after the client
    // has sent it.
    Server.WaitForLines(1);
    for (int I = 0; I < 30; ++I) {
      Server.Push(GetParam());
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  const auto Start = Clock::now();
  ExpectBrokenOff("war nicht innerhalb der Frist von 300 ms (FReplyDeadline) vollständig");
  // Under 1 s, while the trickle lasts about 1.2 s. This shows the client stopped near its
  // deadline and did not read until the peer stopped.
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(1));
  // The lambda captures Server by reference, so the thread has to end before the fixture and its
  // Server go away.
  Trickle.join();
}

// The second row sends complete notification lines ending in \n\r. Whole lines that are not the
// reply must not keep the reply alive past the deadline either.
INSTANTIATE_TEST_SUITE_P(Trickle, DeadlineTest,
                         ::testing::Values("v", "notifytextmessage targetmode=3 msg=hi invokerid=1\n\r"),
                         [](const auto& Info) { return Info.param == "v" ? "ByteByByte" : "Notifications"; });

TEST_F(HostilePeerTest, AReplyWithinTheDeadlineIsRead) {
  // 2000 ms leaves room for the slow byte-by-byte delivery, so a reply that completes within it is
  // read as usual.
  Client->FReplyDeadline = 2000;
  Server.Expect("version", Reply({"version=3", "error id=0 msg=ok"}), Fault::ByteByByte);
  Client->SendCommand(u"version", true, true);
  // The data line comes back without the error line that ends the reply.
  EXPECT_EQ(Client->GetDataLine(), u"version=3");
}

// ---- Empty entries ----

TEST_F(HostilePeerTest, EmptyEntriesMakeNoRecords) {
  // Runs of | lie before, between and after the two entries. Only the two real entries must turn
  // into records.
  Server.Expect("clientlist",
                Reply({"|||clid=1 client_nickname=A||||clid=2 client_nickname=B|||", "error id=0 msg=ok"}));
  // The second reply is 100000 separators and nothing else, so one record per separator would mean
  // 100001 empty records.
  Server.Expect("clientlist", Reply({std::string(100000, '|'), "error id=0 msg=ok"}));
  TClientListResponse Response;
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  EXPECT_EQ(Response.client_nickname, (std::vector<std::u16string>{u"A", u"B"}));
  // Resets the record, so the second call's result is seen on its own and not mixed with A and B.
  Response = {};
  Client->ClientList(false, false, false, false, false, false, false, false, false, false, Response);
  // Both lists stay empty: none of the 100000 separators made a record.
  EXPECT_TRUE(Response.client_nickname.empty());
  EXPECT_TRUE(Response.clid.empty());
}

// ---- Error lines ----

struct ErrorLineCase {
  const char* Name;
  std::string Line;
  // This differs from Line only where the line holds a control character.
  std::string Shown;  // how the message shows the line
};

class UnreadableErrorLineTest : public HostilePeerTest, public ::testing::WithParamInterface<ErrorLineCase> {};

TEST_P(UnreadableErrorLineTest, IsAFailure) {
  Server.Expect("version", Reply({"version=3", GetParam().Line}));
  // Reading the reply succeeds; the error line is judged only later, by CheckError.
  Client->SendCommand(u"version", true, true);
  TError Error;
  // The message has to quote the unreadable line, and it must not contain the ESC byte the Escapes
  // row sends.
  EXPECT_THAT(
      [&] { Client->CheckError(Error); },
      ThrowsMessage<TTS3Error>(
          AllOf(HasSubstr("Die Fehlerzeile der Antwort auf „version“ konnte nicht gelesen werden: " + GetParam().Shown),
                Not(HasSubstr("\x1b")))));
}

// Negative, OutOfRange and DigitsThenText show that the id must be digits only, with nothing
// before or after them: neither a sign, nor 20 digits, nor a number followed by letters passes. In
// the Escapes row the ESC byte is shown as the three bytes given in Shown, and the rest of the
// line stays as sent.
INSTANTIATE_TEST_SUITE_P(Ids, UnreadableErrorLineTest,
                         ::testing::Values(ErrorLineCase{"NotANumber", "error id=abc msg=ok", "error id=abc msg=ok"},
                                           ErrorLineCase{"Missing", "error msg=ok", "error msg=ok"},
                                           ErrorLineCase{"Empty", "error id= msg=ok", "error id= msg=ok"},
                                           ErrorLineCase{"Negative", "error id=-5 msg=ok", "error id=-5 msg=ok"},
                                           ErrorLineCase{"OutOfRange", "error id=99999999999999999999 msg=ok",
                                                         "error id=99999999999999999999 msg=ok"},
                                           ErrorLineCase{"DigitsThenText", "error id=0x msg=ok", "error id=0x msg=ok"},
                                           ErrorLineCase{"Escapes", "error id=\x1b[201~ msg=ok",
                                                         "error id=\xEF\xBF\xBD[201~ msg=ok"}),
                         [](const auto& Info) { return Info.param.Name; });

TEST(ErrorMessageTest, ControlCharactersOfThePeerDoNotReachTheMessage) {
  // msg carries ESC, BEL, U+009B and DEL between printable text.
  TError E{1538,
           u"bad\x1b]0;title\x07 \x9b"
           u"2J\x7f",
           u"use",
           -1,
           u"",
           u""};
  const std::string Message = U8(TTS3Error(E).Message());
  // Each of the four control characters becomes the same three bytes, while the printable text
  // around them, ]0;title included, is kept. The error text line ends with \r\n.
  EXPECT_THAT(Message, HasSubstr("Fehlertext: bad\xEF\xBF\xBD]0;title\xEF\xBF\xBD \xEF\xBF\xBD"
                                 "2J\xEF\xBF\xBD\r\n"));
  // Only the message is changed: the Error record keeps the peer's msg exactly as it came.
  EXPECT_EQ(TTS3Error(E).Error.msg, E.msg);
}

// ---- Secrets in the traffic log ----

struct MaskCase {
  const char* Name;
  std::string Line;
  std::string Logged;
};

// MaskSecrets works on a single string, so these rows need neither a server nor a client.
class SecretMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskTest, MasksTheSecretValue) { EXPECT_EQ(MaskSecrets(GetParam().Line), GetParam().Logged); }

// Secret values become eight asterisks whatever their length, and names, other pairs and line ends
// stay. Masking covers sent commands, received data lines and every entry after a |.
// PositionalLogin shows that the escaped \s inside a password is masked as part of the one value.
// WordNotKey shows that password counts only as a key before =, not as a value.
INSTANTIATE_TEST_SUITE_P(
    Traffic, SecretMaskTest,
    ::testing::Values(
        // Sent
        MaskCase{"Login", "login client_login_name=admin client_login_password=s3cret\n\r",
                 "login client_login_name=admin client_login_password=********\n\r"},
        MaskCase{"PositionalLogin", "login serveradmin s3cr\\set\n\r", "login serveradmin ********\n\r"},
        MaskCase{"PositionalLoginAlone", "login serveradmin s3cret", "login serveradmin ********"},
        MaskCase{"Auth", "auth apikey=V8KQ-2MZ1\n\r", "auth apikey=********\n\r"},
        MaskCase{"Connect", "connect address=ts.example.com password=srv channel=Lobby channel_pw=ch\n\r",
                 "connect address=ts.example.com password=******** channel=Lobby channel_pw=********\n\r"},
        MaskCase{"SnapshotDeploy", "serversnapshotdeploy virtualserver_name=A virtualserver_keypair=MG0DAgeAAg",
                 "serversnapshotdeploy virtualserver_name=A virtualserver_keypair=********"},
        MaskCase{"TempPassword", "servertemppasswordadd pw=t desc=x duration=60 tcid=1 tcpw=c\n\r",
                 "servertemppasswordadd pw=******** desc=x duration=60 tcid=1 tcpw=********\n\r"},
        MaskCase{"ChannelCreate", "channelcreate channel_name=A channel_password=p\n\r",
                 "channelcreate channel_name=A channel_password=********\n\r"},
        MaskCase{"ClientMove", "clientmove clid=1 cid=2 cpw=p\n\r", "clientmove clid=1 cid=2 cpw=********\n\r"},
        MaskCase{"TokenUse", "privilegekeyuse token=abc\n\r", "privilegekeyuse token=********\n\r"},
        MaskCase{"PrivateKey", "identityimport private_key=abc\n\r", "identityimport private_key=********\n\r"},
        // Received
        MaskCase{"SnapshotReply", "virtualserver_name=A virtualserver_keypair=MG0DAgeAAg|channel_name=B\n\r",
                 "virtualserver_name=A virtualserver_keypair=********|channel_name=B\n\r"},
        MaskCase{"ServerConnectInfo", "ip=1.2.3.4 port=9987 password=srv\n\r",
                 "ip=1.2.3.4 port=9987 password=********\n\r"},
        MaskCase{"ChannelConnectInfo", "path=Lobby password=ch\n\r", "path=Lobby password=********\n\r"},
        MaskCase{"TempPasswordList", "nickname=a pw_clear=t desc=x|nickname=b pw_clear=u\n\r",
                 "nickname=a pw_clear=******** desc=x|nickname=b pw_clear=********\n\r"},
        MaskCase{"PrivilegeKeyList", "token=abc token_type=0 token_description=x\n\r",
                 "token=******** token_type=0 token_description=x\n\r"},
        MaskCase{"FileTransfer", "clientftfid=1 serverftfid=2 ftkey=k port=30033\n\r",
                 "clientftfid=1 serverftfid=2 ftkey=******** port=30033\n\r"},
        MaskCase{"ServerCreate", "sid=2 virtualserver_port=9988 token=abc\n\r",
                 "sid=2 virtualserver_port=9988 token=********\n\r"},
        MaskCase{"ServerInfo", "virtualserver_password=h virtualserver_flag_password=1\n\r",
                 "virtualserver_password=******** virtualserver_flag_password=********\n\r"},
        // Not secrets
        MaskCase{"LoginWithItems", "login client_login_name=admin\n\r", "login client_login_name=admin\n\r"},
        MaskCase{"Plain", "clientlist -uid\n\r", "clientlist -uid\n\r"},
        MaskCase{"WordNotKey", "sendtextmessage targetmode=3 msg=password\n\r",
                 "sendtextmessage targetmode=3 msg=password\n\r"}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
