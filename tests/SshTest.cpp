// The query over SSH against a real OpenSSH sshd whose sessions are joined to the
// fake query server: the same lines and replies as over TCP, the host key
// checked by each policy, and every connect step that can fail reported as such.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/LogFile.h"
#include "tests/QueryTest.h"
#include "tests/Samples.h"
#include "tests/SshServer.h"

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::ThrowsMessage;

// Raw reply text for version and the value it must parse into; kClientListLine is the exact line
// ClientList sends with all ten flags true.
const std::string kVersionReply = Reply({"version=3.13.7 build=1655727713 platform=Linux", "error id=0 msg=ok"});
const TVersionResponse kVersion{u"3.13.7", 1655727713, u"Linux"};
const std::string kClientListLine = "clientlist -uid -away -voice -times -groups -info -icon -country -ip -badges";

// Reads the whole file as bytes; a missing file gives an empty string, which is what the host-key
// tests compare against when nothing was put on file.
std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A port that speaks the query protocol, not SSH: it sends a ServerQuery greeting
// to the first connection within five seconds and closes it.
class GreetingOnlyPeer {
 public:
  // Binding to port 0 on loopback gets a kernel-chosen port, which getsockname reads back after
  // listen.
  GreetingOnlyPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    bind(listener_, reinterpret_cast<sockaddr*>(&Address), Length);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&Address), &Length);
    port_ = ntohs(Address.sin_port);
    // Serves at most one connection: if none arrives within 5000 ms the thread returns without
    // accepting.
    thread_ = std::thread([this] {
      pollfd Fd{listener_, POLLIN, 0};
      if (poll(&Fd, 1, 5000) <= 0) return;
      int Connection = accept(listener_, nullptr, nullptr);
      const std::string Greeting = ServerQueryGreeting();
      // MSG_NOSIGNAL keeps a peer that has already hung up from raising SIGPIPE in the test
      // process.
      send(Connection, Greeting.data(), Greeting.size(), MSG_NOSIGNAL);
      close(Connection);
    });
  }
  ~GreetingOnlyPeer() {
    // Joining first means the destructor can wait up to five seconds when nothing ever connected.
    thread_.join();
    close(listener_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  int listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Fixture for every test here: a scripted fake query server, and an sshd whose sessions are
// relayed to it.
class SshQueryTest : public ::testing::Test {
 protected:
  // Skips the test when sshd could not start, or fails it when CI is "true", with Failure() as the
  // message.
  void SetUp() override { QUORVEL_REQUIRE_SSHD(Sshd); }
  // Every line scripted with Expect must have been received by the end of the test.
  void TearDown() override { EXPECT_EQ(Server.Pending(), 0u) << "a scripted line was never sent"; }

  // Settings for the running sshd with the test account's password; Fingerprint always carries the
  // server's real fingerprint, and tests change single fields afterwards.
  TSshOptions Options(THostKeyPolicy Policy = THostKeyPolicy::Strict) const {
    TSshOptions Result;
    Result.Host = u"127.0.0.1";
    Result.Port = Sshd.Port();
    Result.LoginName = U16(SshServer::kUser);
    Result.Password = U16(Sshd.Password());
    Result.HostKeyPolicy = Policy;
    Result.KnownHostsFile = KnownHosts();
    Result.Fingerprint = Sshd.Fingerprint();
    return Result;
  }
  std::filesystem::path KnownHosts() const { return Sshd.Directory() / "known_hosts"; }
  // Truncates known_hosts to a single line naming this server with Key.
  void Know(const std::string& Key) { std::ofstream(KnownHosts()) << Sshd.KnownHostsLine(Key); }
  std::unique_ptr<TProbe> Connect() {
    // The server's real key goes on file first, so the default Strict policy accepts it.
    Know(Sshd.HostKey());
    return std::make_unique<TProbe>(Options(), false);
  }
  // The host:port text that connect errors must contain.
  std::string Server_() const { return "127.0.0.1:" + std::to_string(Sshd.Port()); }

  // Declared before Sshd, so its port exists when sshd's ForceCommand is written, and destroyed
  // only after Sshd has stopped.
  FakeQueryServer Server{ServerQueryGreeting()};
  SshServer Sshd{Server.Port()};
};

// ---- Lines and replies exactly as over TCP ----

TEST_F(SshQueryTest, GreetingLeadsTheFirstReplyAndOnlyTheCommandLinesCrossTheChannel) {
  auto Client = Connect();
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  // The version reply must come back parsed even though the greeting arrived first; FLines keeps
  // the greeting's first line, TS3, at the front.
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
  EXPECT_EQ(Client->FLines.front(), u"TS3");

  Server.Expect("whoami", Reply({"virtualserver_status=online virtualserver_id=1 client_id=7 "
                                 "client_channel_id=2 client_nickname=serveradmin client_database_id=1",
                                 "error id=0 msg=ok"}));
  TWhoAmIResponse Me;
  Client->WhoAmI(Me);
  EXPECT_EQ(Me.client_nickname, u"serveradmin");
  // No "login" (the SSH authentication is the login), and no terminal that would
  // turn the CR of a line end into a second LF.
  EXPECT_EQ(Server.Received(), "version\n\rwhoami\n\r");
}

class SshLineTest : public SshQueryTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SshLineTest, SendsTheLineAndReadsTheReply) {
  auto Client = Connect();
  // Each case scripts one line and its reply, runs the call, and checks that exactly that one line
  // reached the server.
  Server.Expect(GetParam().Line, GetParam().Reply);
  GetParam().Call(*Client);
  EXPECT_THAT(Server.Lines(), ElementsAre(GetParam().Line));
}

INSTANTIATE_TEST_SUITE_P(
    OverSsh, SshLineTest,
    ::testing::Values(LineCase{"ClientListRecords",
                               [](TQuorvelTS3& C) {
                                 TClientListResponse R;
                                 C.ClientList(true, true, true, true, true, true, true, true, true, true, R);
                                 EXPECT_THAT(R.client_nickname, ElementsAre(u"YellowPhoenix18", u"Noah K."));
                                 // Index 1 is the second client, whose server groups are 365 and
                                 // 514.
                                 EXPECT_THAT(R.client_servergroups[1], ElementsAre(365, 514));
                               },
                               kClientListLine, Reply({kClientListTwoClients, "error id=0 msg=ok"})},
                      LineCase{"ErrorReplyRaises",
                               [](TQuorvelTS3& C) {
                                 try {
                                   C.Use(9, false);
                                   ADD_FAILURE() << "an error reply was taken for success";
                                 } catch (const TTS3Error& Error) {
                                   // The \s in the reply's msg is an escaped blank and must arrive
                                   // decoded as a space.
                                   EXPECT_EQ(Error.Error.id, 1024);
                                   EXPECT_EQ(Error.Error.msg, u"invalid serverID");
                                 }
                               },
                               "use sid=9", Reply({"error id=1024 msg=invalid\\sserverID"})},
                      LineCase{"NotificationAheadOfTheReply",
                               [](TQuorvelTS3& C) {
                                 TVersionResponse V;
                                 // The notification line ahead of the reply must not be taken as
                                 // the answer to version.
                                 C.Version(V);
                                 EXPECT_EQ(V, kVersion);
                               },
                               "version",
                               Reply({"notifycliententerview schandlerid=1 cfid=0 ctid=21 reasonid=0 clid=9 "
                                      "client_nickname=Late\\sComer"}) +
                                   kVersionReply}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The host key ----

enum class OnFile { Nothing, ServersKey, OtherKey };

// One host-key scenario: the policy, what known_hosts holds before connecting, which fingerprint
// is given, and the text a refusal must contain.
struct HostKeyCase {
  const char* Name;
  THostKeyPolicy Policy;
  OnFile Known;
  bool RightFingerprint;  // the fingerprint given for THostKeyPolicy::Fingerprint
  const char* Refusal;    // nullptr: the key is accepted
  friend void PrintTo(const HostKeyCase& C, std::ostream* Out) { *Out << C.Name; }
};

class HostKeyTest : public SshQueryTest, public ::testing::WithParamInterface<HostKeyCase> {};

TEST_P(HostKeyTest, IsAcceptedOrRefusedNamingTheServerAndItsFingerprint) {
  const HostKeyCase& Case = GetParam();
  // In the Nothing cases known_hosts is never written, so Before is empty.
  if (Case.Known == OnFile::ServersKey) Know(Sshd.HostKey());
  if (Case.Known == OnFile::OtherKey) Know(Sshd.OtherKey());
  // Snapshot that proves a refused or already known key leaves the file as it was.
  const std::string Before = ReadFile(KnownHosts());
  TSshOptions Settings = Options(Case.Policy);
  // Only the mismatch case gives the other key's fingerprint.
  if (!Case.RightFingerprint) Settings.Fingerprint = Sshd.OtherFingerprint();

  if (Case.Refusal != nullptr) {
    // A refusal must name the server and the fingerprint of the key it actually presented, even
    // when a different fingerprint was expected.
    EXPECT_THAT([&] { TProbe Client(Settings, false); },
                ThrowsMessage<EConnectError>(
                    AllOf(HasSubstr(Server_()), HasSubstr(Sshd.Fingerprint()), HasSubstr(Case.Refusal))));
    EXPECT_EQ(ReadFile(KnownHosts()), Before);
    // The fake server received nothing, so no session reached the forced command.
    EXPECT_EQ(Server.Received(), "") << "a session was opened with a refused key";
    return;
  }
  TProbe Client(Settings, false);
  Server.Expect("version", kVersionReply);
  TVersionResponse Version;
  Client.Version(Version);
  EXPECT_EQ(Version, kVersion);
  // Only AcceptNew with nothing on file may write: it must add this server's line, after which a
  // Strict connect succeeds on that line alone.
  if (Case.Policy == THostKeyPolicy::AcceptNew && Case.Known == OnFile::Nothing) {
    EXPECT_THAT(ReadFile(KnownHosts()), HasSubstr(Sshd.KnownHostsLine(Sshd.HostKey())));
    // From now on the key is known.
    TProbe Again(Options(THostKeyPolicy::Strict), false);
  } else {
    EXPECT_EQ(ReadFile(KnownHosts()), Before);
  }
}

// FingerprintMatch has nothing on file and FingerprintMismatch is refused although the server's
// key is on file, so under that policy only the fingerprint decides.
INSTANTIATE_TEST_SUITE_P(
    Policies, HostKeyTest,
    ::testing::Values(
        HostKeyCase{"StrictKnown", THostKeyPolicy::Strict, OnFile::ServersKey, true, nullptr},
        HostKeyCase{"StrictUnknown", THostKeyPolicy::Strict, OnFile::Nothing, true, "ist unbekannt"},
        HostKeyCase{"StrictChanged", THostKeyPolicy::Strict, OnFile::OtherKey, true, "anderen Host-Schlüssel"},
        HostKeyCase{"AcceptNewAddsAnUnknownHost", THostKeyPolicy::AcceptNew, OnFile::Nothing, true, nullptr},
        HostKeyCase{"AcceptNewKnown", THostKeyPolicy::AcceptNew, OnFile::ServersKey, true, nullptr},
        HostKeyCase{"AcceptNewChanged", THostKeyPolicy::AcceptNew, OnFile::OtherKey, true, "anderen Host-Schlüssel"},
        HostKeyCase{"FingerprintMatch", THostKeyPolicy::Fingerprint, OnFile::Nothing, true, nullptr},
        HostKeyCase{"FingerprintMismatch", THostKeyPolicy::Fingerprint, OnFile::ServersKey, false, "erwartet wurde"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Connect steps that fail ----

TEST_F(SshQueryTest, WrongPasswordIsRefusedAsALoginWithoutShowingIt) {
  // The host key is on file, so the connection gets as far as authentication.
  Know(Sshd.HostKey());
  TSshOptions Settings = Options();
  Settings.Password = u"Wr0ng-Passw0rd";
  // The message names the login and server and says refused, but holds no part of the wrong
  // password.
  EXPECT_THAT([&] { TProbe Client(Settings, false); },
              ThrowsMessage<EConnectError>(AllOf(HasSubstr("Anmeldung als quorvelssh bei " + Server_()),
                                                 HasSubstr("abgelehnt"), Not(HasSubstr("Wr0ng")))));
  EXPECT_EQ(Server.Received(), "");
}

TEST_F(SshQueryTest, NothingListeningFailsTheConnectionStep) {
  TSshOptions Settings = Options();
  {
    // A fake server opened and destroyed at once leaves a loopback port with nothing listening.
    FakeQueryServer Gone;
    Settings.Port = Gone.Port();
  }
  // The failure comes at the TCP step, so the message is the plain connection error and mentions
  // no SSH.
  EXPECT_THAT(
      [&] { TProbe Client(Settings, false); },
      ThrowsMessage<EConnectError>(AllOf(HasSubstr("Die Verbindung zu 127.0.0.1:" + std::to_string(Settings.Port) +
                                                   " konnte nicht hergestellt werden"),
                                         Not(HasSubstr("SSH")))));
}

TEST_F(SshQueryTest, APortWithoutSshFailsTheHandshakeStep) {
  // Accepts TCP but sends a query greeting instead of an SSH version line, so the failure comes in
  // the handshake.
  GreetingOnlyPeer PlainQuery;
  TSshOptions Settings = Options();
  Settings.Port = PlainQuery.Port();
  EXPECT_THAT([&] { TProbe Client(Settings, false); },
              ThrowsMessage<EConnectError>(
                  HasSubstr("Der Server 127.0.0.1:" + std::to_string(Settings.Port) + " spricht kein SSH")));
}

// ---- Faults in the middle of an exchange ----

TEST_F(SshQueryTest, ServerClosingMidReplyEndsInTTimeoutErrorAndTheNextCommandRaisesAtOnce) {
  auto Client = Connect();
  Client->SetTimeout(2000);
  // The fake server closes the connection partway through the reply.
  Server.Expect(kClientListLine, Reply({kClientListTwoClients, "error id=0 msg=ok"}), Fault::CloseMidReply);
  TClientListResponse Clients;
  EXPECT_THROW(Client->ClientList(true, true, true, true, true, true, true, true, true, true, Clients), TTimeoutError);
  // The failed call leaves the response at its default value, not half filled.
  EXPECT_EQ(Clients, TClientListResponse{});
  // The client is no longer marked busy after the exception.
  EXPECT_FALSE(Client->FBusy);
  TVersionResponse Version;
  // Once the session is closed the next command must raise, either as a timeout or as a failed
  // write; returning normally fails the test.
  try {
    Client->Version(Version);
    ADD_FAILURE() << "a command on a closed session returned";
  } catch (const TTimeoutError&) {
  } catch (const EWriteError&) {
  }
}

TEST_F(SshQueryTest, SilenceEndsInTTimeoutErrorAndClosesTheSessionUntilReconnect) {
  auto Client = Connect();
  Client->SetTimeout(300);
  // The reply stalls partway, so the 300 ms timeout runs out.
  Server.Expect(kClientListLine, Reply({kClientListTwoClients, "error id=0 msg=ok"}), Fault::StallMidReply);
  TClientListResponse Clients;
  EXPECT_THROW(Client->ClientList(true, true, true, true, true, true, true, true, true, true, Clients), TTimeoutError);
  EXPECT_FALSE(Client->FBusy);
  TVersionResponse Version;
  // The session stays closed after the timeout, so the next command raises too.
  EXPECT_THROW(Client->Version(Version), TTimeoutError);

  // Reconnect opens a new session through sshd, after which commands work again.
  Client->Reconnect();
  Server.Expect("version", kVersionReply);
  Client->Version(Version);
  EXPECT_EQ(Version, kVersion);
}

#ifdef QUORVEL_SSH_EXAMPLE
// ---- The example program ----

TEST_F(SshQueryTest, TheExampleProgramListsTheClientsOverSsh) {
  // The example program is expected to send these three lines in this order.
  Server.Expect("use sid=1", kOk);
  Server.Expect("clientlist", Reply({"clid=1 cid=1 client_database_id=2 client_nickname=J\xC3\xBCrgen client_type=0|"
                                     "clid=2 cid=1 client_database_id=3 client_nickname=Noah\\sK. client_type=0",
                                     "error id=0 msg=ok"}));
  Server.Expect("quit", kOk);
  // The password reaches the program through the environment, not the command line, and is removed
  // again after the run.
  setenv("QUORVEL_QUERY_PASSWORD", Sshd.Password().c_str(), 1);
  // Arguments: host, login name, port and the expected host-key fingerprint.
  const std::string Command = std::string(QUORVEL_SSH_EXAMPLE) + " 127.0.0.1 quorvelssh " +
                              std::to_string(Sshd.Port()) + " " + Sshd.Fingerprint();
  std::string Output;
  FILE* Program = popen(Command.c_str(), "r");
  ASSERT_NE(Program, nullptr);
  char Buffer[256];
  while (std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Program)) Output.append(Buffer, Got);
  // pclose waits for the program; status 0 means it exited successfully.
  EXPECT_EQ(pclose(Program), 0);
  unsetenv("QUORVEL_QUERY_PASSWORD");
  // One nickname per line, with the escaped blank of Noah\sK. decoded.
  EXPECT_EQ(Output, "J\xC3\xBCrgen\nNoah K.\n");
  // Waits until all three scripted lines have reached the fake server.
  EXPECT_TRUE(Server.WaitForLines(3));
}
#endif

// ---- The traffic log ----

class SshTrafficLogTest : public SshQueryTest {
 protected:
  void TearDown() override {
    // Runs the base check first, then deletes the log so the next test starts without one.
    SshQueryTest::TearDown();
    std::filesystem::remove(LogPath);
  }
  // The log file this test expects the client to write next to the program.
  std::filesystem::path LogPath = platform::ProgramDirectory() / "QuorvelTS3.log";
};

TEST_F(SshTrafficLogTest, HoldsTheQueryTrafficAndNeverThePassword) {
  Know(Sshd.HostKey());
  {
    // The client lives only in this block, so it is destroyed before the log is read.
    TQuorvelTS3 Client(Options(), true);
    Server.Expect("version", kVersionReply);
    TVersionResponse Version;
    Client.Version(Version);
  }
  // Exactly the sent line, the greeting and the reply, in that order; no login line is sent over
  // SSH, so no password can appear.
  EXPECT_EQ(ReadFile(LogPath), "version\n\r" + ServerQueryGreeting() + kVersionReply);
}

}  // namespace
}  // namespace quorvel::testing
