// What another account, or a planted file, on the same machine can make of the
// library and the tool's platform parts: the traffic log file, files opened
// before they are checked, the owner of the ClientQuery and Remote Apps ports,
// the Remote Apps key file, the clipboard helper's environment, descriptors and
// time, and secrets left in memory.
//
// The cases with another account run programs as the test account quorveltest,
// or give it files (tests/TestAccount.h).
#include <gmock/gmock.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CheckedFile.h"
#include "platform/Clipboard.h"
#include "platform/LogFile.h"
#include "platform/PortOwner.h"
#include "platform/SshClient.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"
#include "platform/Wipe.h"
#include "query/QuorvelTS3A.h"
#include "remoteapps/RemoteApps.h"
#include "tests/FakeQueryServer.h"
#include "tests/TestAccount.h"

// Passed to posix_spawn, so the spawned program gets this process's environment.
extern char** environ;

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Clock = std::chrono::steady_clock;
using platform::TFileState;

// A scratch folder, removed with everything in it.
class Scratch {
 public:
  // mkdtemp makes a new folder with a unique name and permissions for the owner alone. If it
  // fails, path_ stays empty.
  Scratch() {
    std::string Template = (fs::temp_directory_path() / "quorvel-local-XXXXXX").string();
    if (::mkdtemp(Template.data())) path_ = Template;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Scratch() {
    std::error_code Ignored;
    fs::remove_all(path_, Ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode writes Text byte for byte, with no change to line ends.
void WriteFile(const fs::path& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// ---- The traffic log file ----

TEST(LogFileTest, IsCreatedForTheUserOnly) {
  Scratch Folder;
  const fs::path Path = Folder.Path() / "QuorvelTS3.log";
  { platform::TLogFile Log(Path); }
  struct stat Info {};
  ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(Info.st_mode & 0777, 0600u);
  // A file left readable by others before is closed to them.
  ::chmod(Path.c_str(), 0644);
  { platform::TLogFile Log(Path); }
  ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0600u);
}

struct PlantedCase {
  const char* Name;
  // Plants something at Path, in Folder; Target is a file it may point to.
  void (*Plant)(const fs::path& Path, const fs::path& Target);
  // Text that the ELogFileError message has to contain.
  const char* Says;
};

class PlantedLogTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLogTest, IsRefusedAndLeftAlone) {
  Scratch Folder;
  const fs::path Path = Folder.Path() / "QuorvelTS3.log";
  const fs::path Target = Folder.Path() / "target";
  GetParam().Plant(Path, Target);
  // Remembered, so the test can show that the refused open neither made nor removed the target.
  const bool TargetThere = fs::exists(Target);
  EXPECT_THAT([&] { platform::TLogFile Log(Path); }, ThrowsMessage<ELogFileError>(HasSubstr(GetParam().Says)));
  EXPECT_EQ(fs::exists(Target), TargetThere);
  if (TargetThere) {
    // The linked file still holds its text, so nothing was written or cut off through the link.
    EXPECT_EQ(ReadFile(Target), "keep me");
  }
}

// A dangling link is refused as a link, so no log file appears at the link's target. A folder at
// the path fails with its own message, that the file could not be created.
INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedLogTest,
    ::testing::Values(
        PlantedCase{"SymlinkToAFile",
                    [](const fs::path& Path, const fs::path& Target) {
                      WriteFile(Target, "keep me");
                      fs::create_symlink(Target, Path);
                    },
                    "ist ein symbolischer Verweis oder keine gewöhnliche Datei; sie wird nicht verwendet."},
        PlantedCase{"DanglingSymlink",
                    [](const fs::path& Path, const fs::path& Target) { fs::create_symlink(Target, Path); },
                    "ist ein symbolischer Verweis"},
        PlantedCase{"Fifo", [](const fs::path& Path, const fs::path&) { ::mkfifo(Path.c_str(), 0600); },
                    "keine gewöhnliche Datei des angemeldeten Benutzers"},
        PlantedCase{"Folder", [](const fs::path& Path, const fs::path&) { fs::create_directory(Path); },
                    "konnte nicht angelegt werden"}),
    [](const auto& Info) { return Info.param.Name; });

TEST(LogFileTest, AFileOfAnotherAccountIsRefused) {
  REQUIRE_TEST_ACCOUNT();
  Scratch Folder;
  const fs::path Path = Folder.Path() / "QuorvelTS3.log";
  WriteFile(Path, "keep me");
  const passwd* Account = ::getpwnam(kTestAccount);
  // Hands the file to the test account. Giving a file to another account takes privileges, which
  // REQUIRE_TEST_ACCOUNT presumes.
  ASSERT_EQ(::chown(Path.c_str(), Account->pw_uid, Account->pw_gid), 0);
  EXPECT_THAT([&] { platform::TLogFile Log(Path); },
              ThrowsMessage<ELogFileError>(HasSubstr("keine gewöhnliche Datei des angemeldeten Benutzers")));
  // The foreign file is refused without being written or cut off.
  EXPECT_EQ(ReadFile(Path), "keep me");
}

// ---- Files opened before they are checked ----

struct CheckedCase {
  const char* Name;
  void (*Plant)(const fs::path& Path);
  // The result OpenChecked has to report for what Plant left at the path.
  TFileState State;
  // The bytes it has to give back; empty for every state but Readable.
  std::string Bytes;
};

class CheckedFileTest : public ::testing::TestWithParam<CheckedCase> {};

// Each ends at once: nothing waits on a FIFO without a writer or a device.
TEST_P(CheckedFileTest, OpensWithoutWaitingAndChecksTheOpenFile) {
  Scratch Folder;
  const fs::path Path = Folder.Path() / "clientquery.ini";
  GetParam().Plant(Path);
  const auto Start = Clock::now();
  platform::TCheckedFile File = platform::OpenChecked(Path, 64, true);
  // Two seconds bound the call. An open that waited for a FIFO writer, or read /dev/zero without
  // end, would run far past them.
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(2));
  EXPECT_EQ(File.State, GetParam().State);
  EXPECT_EQ(File.Bytes, GetParam().Bytes);
  // UserFiles::ReadFile agrees with OpenChecked: it gives text exactly where the state is
  // Readable.
  EXPECT_EQ(platform::UserFiles::ReadFile(Path).has_value(), GetParam().State == TFileState::Readable);
}

// Links to a regular file are followed and read. A link to a device or to a /proc file is
// NotRegular, and a link to a path that does not exist counts as Missing.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckedFileTest,
    ::testing::Values(
        CheckedCase{"Regular", [](const fs::path& P) { WriteFile(P, "[General]\napi_key=K\n"); }, TFileState::Readable,
                    "[General]\napi_key=K\n"},
        CheckedCase{"LinkToRegular",
                    [](const fs::path& P) {
                      WriteFile(P.string() + ".real", "x");
                      fs::create_symlink(P.string() + ".real", P);
                    },
                    TFileState::Readable, "x"},
        CheckedCase{"Missing", [](const fs::path&) {}, TFileState::Missing, ""},
        CheckedCase{"DanglingLink", [](const fs::path& P) { fs::create_symlink("/nonexistent/x", P); },
                    TFileState::Missing, ""},
        CheckedCase{"Fifo", [](const fs::path& P) { ::mkfifo(P.c_str(), 0600); }, TFileState::NotRegular, ""},
        CheckedCase{"LinkToDevice", [](const fs::path& P) { fs::create_symlink("/dev/zero", P); },
                    TFileState::NotRegular, ""},
        CheckedCase{"LinkToProcFile", [](const fs::path& P) { fs::create_symlink("/proc/self/status", P); },
                    TFileState::NotRegular, ""},
        CheckedCase{"Folder", [](const fs::path& P) { fs::create_directory(P); }, TFileState::NotRegular, ""},
        // Larger than a settings file can be, too.
        CheckedCase{"TooLarge", [](const fs::path& P) { WriteFile(P, std::string((1 << 20) + 1, 'x')); },
                    TFileState::TooLarge, ""}),
    [](const auto& Info) { return Info.param.Name; });

TEST(KnownHostsTest, AFifoIsRefusedBeforeConnecting) {
  if (!platform::SshAvailable()) GTEST_SKIP() << "built without SSH";
  Scratch Folder;
  const fs::path KnownHosts = Folder.Path() / "known_hosts";
  // A FIFO where the known hosts file is expected; opening it for reading without a writer could
  // wait for ever.
  ASSERT_EQ(::mkfifo(KnownHosts.c_str(), 0600), 0);
  FakeQueryServer Server;
  TSshOptions Options;
  Options.Host = u"127.0.0.1";
  // The fake server's port, so any connection attempt would leave traces in Received.
  Options.Port = Server.Port();
  Options.LoginName = u"serveradmin";
  Options.Password = u"secret";
  Options.KnownHostsFile = KnownHosts;
  const auto Start = Clock::now();
  EXPECT_THAT([&] { TQuorvelTS3 Query(Options, false); },
              ThrowsMessage<EConnectError>(HasSubstr("ist keine gewöhnliche Datei oder zu groß")));
  // The short time shows the refusal came without waiting on the FIFO.
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(2));
  // The server received nothing, so the FIFO was refused before anything was sent.
  EXPECT_EQ(Server.Received(), "");
}

// ---- Secrets in memory ----

TEST(WipeTest, ZeroesTheWholeStorage) {
  std::u16string Secret = u"correct horse battery staple";
  // Makes room for at least 64 code units, so the check below covers spare storage beyond the
  // text's length.
  Secret.reserve(64);
  // Kept, so the old storage can still be looked at after Wipe.
  const char16_t* Storage = Secret.data();
  const std::size_t Capacity = Secret.capacity();
  platform::Wipe(Secret);
  EXPECT_TRUE(Secret.empty());
  // The storage must be the same after Wipe; only then does the loop below look at the memory that
  // held the secret.
  ASSERT_EQ(Secret.data(), Storage);
  // Every unit up to the capacity is zero, not just the old length.
  for (std::size_t I = 0; I < Capacity; ++I) ASSERT_EQ(Storage[I], u'\0') << I;
  std::string Short = "pw";
  platform::Wipe(Short);
  // A short string is checked by its first two bytes, which held "pw".
  EXPECT_EQ(std::string(Short.data(), 2), std::string(2, '\0'));
}

// ---- The owner of a local port ----

// A port on 127.0.0.1 that nothing listens on (at the moment).
std::uint16_t FreePort() {
  // SOCK_CLOEXEC keeps the socket out of programs spawned later.
  const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
  socklen_t Length = sizeof Address;
  ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
  ::close(Socket);
  return ntohs(Address.sin_port);
}

// A program run as the test account, stopped (by its id) when the test ends.
class AsTestAccount {
 public:
  // setpriv runs Argv with the test account's user id, group id and groups.
  explicit AsTestAccount(std::vector<std::string> Argv) {
    std::vector<std::string> Full = {"/usr/bin/setpriv", std::string("--reuid=") + kTestAccount,
                                     std::string("--regid=") + kTestAccount, "--init-groups", "--"};
    Full.insert(Full.end(), Argv.begin(), Argv.end());
    std::vector<char*> Pointers;
    for (std::string& Arg : Full) Pointers.push_back(Arg.data());
    Pointers.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // stdin reads from /dev/null, stdout writes to it, and stderr is a copy of stdout, so the
    // program's output stays out of the test's.
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    // If spawning fails, pid_ is 0. Started then reports false and the destructor has nothing to
    // stop.
    if (::posix_spawn(&pid_, Full[0].c_str(), &Actions, nullptr, Pointers.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&Actions);
  }
  ~AsTestAccount() {
    // A program never started is neither signalled nor waited for.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  AsTestAccount(const AsTestAccount&) = delete;
  AsTestAccount& operator=(const AsTestAccount&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

// Waits until something listens on Port, at most 5 s.
TPortOwner OwnerOnceListening(std::uint16_t Port) {
  const auto Deadline = Clock::now() + std::chrono::seconds(5);
  TPortOwner Owner = LoopbackListenerOwner(Port);
  // Polls every 20 ms, because the spawned listener takes time to bind. If nothing listens within
  // 5 s, NoListener comes back.
  while (Owner == TPortOwner::NoListener && Clock::now() < Deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Owner = LoopbackListenerOwner(Port);
  }
  return Owner;
}

TEST(PortOwnerTest, OurListenerIsOurs) {
  FakeQueryServer Server;
  // A listener of this very process counts as Us.
  EXPECT_EQ(LoopbackListenerOwner(Server.Port()), TPortOwner::Us);
}

TEST(PortOwnerTest, NoListenerIsNone) { EXPECT_EQ(LoopbackListenerOwner(FreePort()), TPortOwner::NoListener); }

struct ForeignCase {
  const char* Name;
  const char* Listen;  // socat's listening address, %u the port
};

class ForeignPortTest : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignPortTest, AListenerOfAnotherAccountIsAnothers) {
  REQUIRE_TEST_ACCOUNT();
  const std::uint16_t Port = FreePort();
  char Address[64];
  // Puts the port into the row's socat address at %u.
  std::snprintf(Address, sizeof Address, GetParam().Listen, static_cast<unsigned>(Port));
  AsTestAccount Listener({"/usr/bin/socat", Address, "OPEN:/dev/null"});
  ASSERT_TRUE(Listener.Started()) << "setpriv or socat missing";
  // Each row, IPv4 loopback, IPv4 wildcard and IPv6 loopback, has to be seen as another account's
  // listener.
  EXPECT_EQ(OwnerOnceListening(Port), TPortOwner::Another);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ForeignPortTest,
                         ::testing::Values(ForeignCase{"Loopback", "TCP4-LISTEN:%u,bind=127.0.0.1"},
                                           ForeignCase{"Wildcard", "TCP4-LISTEN:%u"},
                                           ForeignCase{"Ipv6Loopback", "TCP6-LISTEN:%u,bind=[::1]"}),
                         [](const auto& Info) { return Info.param.Name; });

TEST(RemoteAppsOwnerTest, NoKeyGoesToAListenerOfAnotherAccount) {
  REQUIRE_TEST_ACCOUNT();
  const std::uint16_t Port = FreePort();
  AsTestAccount Listener(
      {"/usr/bin/socat", "TCP4-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr", "OPEN:/dev/null"});
  ASSERT_TRUE(Listener.Started()) << "setpriv or socat missing";
  // An ASSERT, because without a listener seen as foreign the checks below would prove nothing.
  ASSERT_EQ(OwnerOnceListening(Port), TPortOwner::Another);
  const TRemoteAppsIdentity Identity{"quorvel.test.owner", "1.0.0", "Owner check", ""};
  // With the owner check on, the constructor refuses the foreign listener with EForeignListener.
  EXPECT_THAT([&] { TRemoteApps Apps(Identity, Port, std::chrono::seconds(2)); },
              ThrowsMessage<EForeignListener>(HasSubstr("gehört einem anderen Benutzerkonto")));
  // Turned off, the check lets the connection through: socat takes it, and it is no WebSocket.
  EXPECT_THROW(TRemoteApps(Identity, Port, std::chrono::seconds(2), false, false), ERemoteAppsError);
}

// ---- The tool's key file ----

struct KeyFileCase {
  const char* Name;
  // Plants something at Key; Victim is a file of root's it may lead to.
  void (*Plant)(const fs::path& Key, const fs::path& Victim);
  // The result ReadPrivateFile has to report for what Plant left at Key.
  TFileState State;
  std::string Bytes;
  // Rows that hand a file to the test account run only where REQUIRE_TEST_ACCOUNT allows it.
  bool NeedsAccount = false;
};

class KeyFileTest : public ::testing::TestWithParam<KeyFileCase> {};

TEST_P(KeyFileTest, OnlyTheUsersOwnFileIsReadAndThenOwnerOnly) {
  if (GetParam().NeedsAccount) {
    REQUIRE_TEST_ACCOUNT();
  }
  Scratch Folder;
  const fs::path Key = Folder.Path() / "remote-apps-key";
  const fs::path Victim = Folder.Path() / "secret";
  // Victim's text is checked again after the read, to show that no row wrote to it.
  WriteFile(Victim, "root's secret");
  GetParam().Plant(Key, Victim);
  platform::TCheckedFile File = platform::UserFiles::ReadPrivateFile(Key, 4096);
  EXPECT_EQ(File.State, GetParam().State);
  EXPECT_EQ(File.Bytes, GetParam().Bytes);
  EXPECT_EQ(ReadFile(Victim), "root's secret");
  struct stat Info {};
  // A file that was read has to end up with owner-only permissions. The ReadableByOthers row
  // starts at 0644, so the read also narrows them.
  if (File.State == TFileState::Readable && ::lstat(Key.c_str(), &Info) == 0) {
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
  }
}

// A link is reported as Link even when its target is a readable file, so the victim's text is
// never returned.
INSTANTIATE_TEST_SUITE_P(
    Planted, KeyFileTest,
    ::testing::Values(KeyFileCase{"LinkToAnotherFile",
                                  [](const fs::path& Key, const fs::path& Victim) { fs::create_symlink(Victim, Key); },
                                  TFileState::Link, ""},
                      KeyFileCase{"OfAnotherAccount",
                                  [](const fs::path& Key, const fs::path&) {
                                    WriteFile(Key, "planted");
                                    const passwd* Account = ::getpwnam(kTestAccount);
                                    ::chown(Key.c_str(), Account->pw_uid, Account->pw_gid);
                                  },
                                  TFileState::NotOwn, "", true},
                      KeyFileCase{"ReadableByOthers",
                                  [](const fs::path& Key, const fs::path&) {
                                    WriteFile(Key, "k");
                                    ::chmod(Key.c_str(), 0644);
                                  },
                                  TFileState::Readable, "k"},
                      KeyFileCase{"Fifo", [](const fs::path& Key, const fs::path&) { ::mkfifo(Key.c_str(), 0600); },
                                  TFileState::NotRegular, ""}),
    [](const auto& Info) { return Info.param.Name; });

TEST(KeyFileWriteTest, ALinkIsReplacedNotWrittenThrough) {
  Scratch Folder;
  const fs::path Key = Folder.Path() / "remote-apps-key";
  const fs::path Victim = Folder.Path() / "secret";
  WriteFile(Victim, "root's secret");
  fs::create_symlink(Victim, Key);
  // nullopt means the write succeeded.
  ASSERT_EQ(platform::UserFiles::WritePrivateFile(Key, "new key\n"), std::nullopt);
  // symlink_status does not follow links, so this shows that Key itself is now a regular file and
  // not the link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Key)));
  EXPECT_EQ(ReadFile(Key), "new key\n");
  // The file the link pointed to still holds its text.
  EXPECT_EQ(ReadFile(Victim), "root's secret");
}

TEST(KeyFileWriteTest, AFolderOfAnotherAccountIsReportedAsSuch) {
  REQUIRE_TEST_ACCOUNT();
  Scratch Folder;
  const fs::path Config = Folder.Path() / "quorvel";
  fs::create_directory(Config);
  const passwd* Account = ::getpwnam(kTestAccount);
  ASSERT_EQ(::chown(Config.c_str(), Account->pw_uid, Account->pw_gid), 0);
  // When it does not write, the function returns the reason as UTF-16 text.
  const std::optional<std::u16string> Reason = platform::UserFiles::WritePrivateFile(Config / "remote-apps-key", "k");
  ASSERT_TRUE(Reason);
  EXPECT_THAT(platform::Utf8FromUtf16(*Reason), HasSubstr("quorvel gehört einem anderen Benutzerkonto"));
  // The foreign folder stays empty, so not even a partial file was left in it.
  EXPECT_TRUE(fs::is_empty(Config));
}

// ---- The clipboard helper ----

// Fake clipboard programs in a folder of their own, which is the whole PATH
// while a test runs; each records in the folder what it got.
class ClipboardHelperTest : public ::testing::Test {
 protected:
  // Saves the four variables before changing them, and TearDown puts each back or unsets it. PATH
  // becomes the scratch folder alone, so only the fake helpers can be found.
  void SetUp() override {
    Saved("PATH");
    Saved("DISPLAY");
    Saved("WAYLAND_DISPLAY");
    Saved("QUORVEL_APIKEY");
    ::setenv("PATH", Folder.Path().c_str(), 1);
    ::setenv("QUORVEL_APIKEY", "V8KQ-2MZ1/abc", 1);
    ::setenv("DISPLAY", ":1", 1);
    ::unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    // Puts back each saved value, and unsets any variable that was not set before.
    for (const auto& [Name, Value] : saved_) {
      if (Value)
        ::setenv(Name.c_str(), Value->c_str(), 1);
      else
        ::unsetenv(Name.c_str());
    }
  }
  void Saved(const std::string& Name) {
    const char* Value = std::getenv(Name.c_str());
    saved_.emplace_back(Name, Value ? std::optional<std::string>(Value) : std::nullopt);
  }
  // A helper program Name running the shell commands Body.
  void Helper(const std::string& Name, const std::string& Body) {
    const fs::path Path = Folder.Path() / Name;
    WriteFile(Path, "#!/bin/sh\n" + Body + "\n");
    // owner_all gives read, write and execute to the owner only, so the script can run.
    fs::permissions(Path, fs::perms::owner_all);
  }
  // A helper that takes the text, records it, its environment and whether
  // descriptor 47 was open in it.
  void Recorder(const std::string& Name) {
    const std::string Out = Folder.Path().string() + "/" + Name;
    // cat stores the text it takes in .text, and env stores the environment in .env. Whether
    // /proc/$$/fd/47 exists tells if descriptor 47 reached the helper.
    Helper(Name, "/bin/cat > " + Out + ".text\n/usr/bin/env > " + Out +
                     ".env\n"
                     "if [ -e /proc/$$/fd/47 ]; then echo open; else echo closed; fi > " +
                     Out + ".fd47");
  }
  std::string Recorded(const std::string& File) { return ReadFile(Folder.Path() / File); }

  // Built before SetUp runs, so the folder already exists when PATH is pointed at it.
  Scratch Folder;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ClipboardHelperTest, GetsNoSecretVariableAndNoDescriptorOfOurs) {
  Recorder("xclip");
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  // A descriptor made by dup2 does not have close-on-exec set. Only SetText itself can keep it out
  // of the helper.
  ASSERT_EQ(::dup2(Pipe[1], 47), 47);  // inheritable, as a caller's pipe is
  // The last argument is a time in milliseconds: the 300 in later tests shows up as 0,3 Sekunden
  // in the messages.
  platform::Clipboard::SetText(u"Gr\u00FC\u00DFe", 2000);
  ::close(47);
  ::close(Pipe[0]);
  ::close(Pipe[1]);
  // The helper received the text as UTF-8.
  EXPECT_EQ(Recorded("xclip.text"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // No QUORVEL_ variable gets through, while DISPLAY does. The helper's environment is thinned
  // out, not emptied.
  EXPECT_THAT(Recorded("xclip.env"), ::testing::Not(HasSubstr("QUORVEL_")));
  EXPECT_THAT(Recorded("xclip.env"), HasSubstr("DISPLAY=:1"));
  // The pipe end at 47 was closed in the helper.
  EXPECT_EQ(Recorded("xclip.fd47"), "closed\n");
}

// A WAYLAND_DISPLAY is set, so wl-copy is tried first. It ends with status 1, and the text then
// goes to xsel, found through DISPLAY, because there is no xclip in PATH.
TEST_F(ClipboardHelperTest, AFailingWlCopyHandsOverToTheXHelpers) {
  ::setenv("WAYLAND_DISPLAY", "wayland-stale", 1);
  Helper("wl-copy", "/bin/cat >/dev/null\nexit 1");
  Recorder("xsel");
  platform::Clipboard::SetText(u"Solo", 2000);
  EXPECT_EQ(Recorded("xsel.text"), "Solo");
}

TEST_F(ClipboardHelperTest, AFailingWlCopyWithoutXIsReported) {
  ::setenv("WAYLAND_DISPLAY", "wayland-stale", 1);
  ::unsetenv("DISPLAY");
  Helper("wl-copy", "/bin/cat >/dev/null\nexit 1");
  Recorder("xclip");
  // Without DISPLAY there is no X helper to turn to, so the error reports wl-copy's exit status.
  EXPECT_THAT([] { platform::Clipboard::SetText(u"Solo", 2000); },
              ThrowsMessage<EClipboardError>(HasSubstr("wl-copy endete mit dem Status 1.")));
  // xclip was never run, since it left no record.
  EXPECT_FALSE(fs::exists(Folder.Path() / "xclip.text"));
}

TEST_F(ClipboardHelperTest, AHelperThatDoesNotTakeTheTextIsStopped) {
  // The helper never reads its input and sleeps for 30 s instead.
  Helper("xclip", "exec /bin/sleep 30");
  const auto Start = Clock::now();
  // More than a socket buffer holds, so that the writing itself has to wait.
  EXPECT_THAT([] { platform::Clipboard::SetText(std::u16string(1 << 20, u'x'), 300); },
              ThrowsMessage<EClipboardError>(
                  HasSubstr("xclip hat den Text nicht innerhalb von 0,3 Sekunden übernommen und wurde beendet.")));
  // Stopping the helper, and the whole failure with it, takes under 3 s.
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(3));
}

TEST_F(ClipboardHelperTest, AHelperThatDoesNotEndIsStopped) {
  // This helper takes all the text and then does not end. The time limit has to cover waiting for
  // it to end, not only the writing.
  Helper("xclip", "/bin/cat >/dev/null\nexec /bin/sleep 30");
  const auto Start = Clock::now();
  EXPECT_THAT([] { platform::Clipboard::SetText(u"Solo", 300); },
              ThrowsMessage<EClipboardError>(HasSubstr("nicht innerhalb von 0,3 Sekunden")));
  // Ends well before the helper's 30 s sleep, so the helper was stopped and not waited out.
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace quorvel::testing
