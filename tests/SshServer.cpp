/*
 * Starts a private OpenSSH sshd for tests and stops it again. The constructor runs Start, which
 * checks for root and the needed tools and makes sure the test account exists with a stored
 * password; a lock file makes test processes do that one at a time. It then creates a scratch
 * directory with two ed25519 keys, writes a config and spawns sshd on a fresh loopback port, up to
 * five times, until a connect to that port succeeds. A failure before that leaves pid_ at -1 and a
 * reason in failure_. The destructor terminates and reaps the child and removes the scratch
 * directory with everything in it.
 */
#include "tests/SshServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

// The current environment, passed unchanged to the spawned sshd.
extern char** environ;

namespace quorvel::testing {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
// Where the test account's password is kept, readable by root only. .ci/run
// creates the account and this file; the fixture does when they are missing.
const std::filesystem::path kAccountDirectory = "/var/lib/quorvelssh";
const std::filesystem::path kPasswordFile = kAccountDirectory / "password";

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The commands are fixed text and paths of the fixture's own scratch directory.
bool Run(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

// Collects everything the command writes to standard output until end of file; the exit status is
// not looked at, and a popen that fails yields an empty string.
std::string Output(const std::string& Command) {
  std::string Text;
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Buffer[512];
    while (std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) Text.append(Buffer, Got);
    pclose(Pipe);
  }
  return Text;
}

// The first Count blank-separated fields of Text, joined by a blank.
std::string Fields(const std::string& Text, int First, int Count) {
  std::istringstream In(Text);
  std::string Field, Out;
  // Reads at most First + Count fields and keeps those from index First on; for example "256
  // SHA256:abc quorvel (ED25519)" with First 1 and Count 1 gives "SHA256:abc". Text with fewer
  // fields gives a shorter or empty result.
  for (int I = 0; I < First + Count && In >> Field; ++I)
    if (I >= First) Out += (Out.empty() ? "" : " ") + Field;
  return Out;
}

std::string RandomPassword() {
  static constexpr std::string_view kLetters = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device Random;
  std::uniform_int_distribution<std::size_t> Pick(0, kLetters.size() - 1);
  std::string Password;
  // 24 draws taken straight from std::random_device, each uniform over the whole alphabet.
  for (int I = 0; I < 24; ++I) Password += kLetters[Pick(Random)];
  return Password;
}

// The test account's password: the one on file, or a new random one set on a
// newly created account. Test processes run side by side: one at a time here.
bool EnsureAccount(std::string& Password, std::string& Why) {
  std::error_code Ignored;
  // Errors are ignored here; a directory that could not be made shows up as the lock file failing
  // to open below.
  std::filesystem::create_directories(kAccountDirectory, Ignored);
  // Only root may list or enter the directory that holds the lock and the password file.
  chmod(kAccountDirectory.c_str(), 0700);
  int Lock = open((kAccountDirectory / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (Lock < 0) {
    Why = "cannot create " + (kAccountDirectory / "lock").string();
    return false;
  }
  // Blocks until no other process holds the lock; the lock ends when Unlocker closes the
  // descriptor, which happens on every return path.
  flock(Lock, LOCK_EX);
  struct Unlock {
    int Fd;
    ~Unlock() { close(Fd); }
  } Unlocker{Lock};

  const bool Exists = getpwnam(SshServer::kUser) != nullptr;
  // The stored password is reused only when the account exists too; an empty file counts as
  // missing, and a new password is set.
  if (Exists && std::filesystem::exists(kPasswordFile)) {
    Password = ReadFile(kPasswordFile);
    if (!Password.empty()) return true;
  }
  // An existing account without a usable password file is kept and only gets a new password; -M
  // creates no home directory.
  if (!Exists && !Run(std::string("useradd -M -s /bin/sh ") + SshServer::kUser)) {
    Why = std::string("useradd could not create the test account ") + SshServer::kUser;
    return false;
  }
  Password = RandomPassword();
  FILE* Pipe = popen("chpasswd", "w");
  if (Pipe == nullptr) {
    Why = "chpasswd could not be started";
    return false;
  }
  // chpasswd reads user:password lines from standard input; pclose closes that input, waits for
  // chpasswd and returns its status.
  std::fprintf(Pipe, "%s:%s\n", SshServer::kUser, Password.c_str());
  if (pclose(Pipe) != 0) {
    Why = "chpasswd failed";
    return false;
  }
  // Written without a newline so ReadFile later returns exactly the password; O_TRUNC drops any
  // older content.
  int File = open(kPasswordFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (File < 0 || write(File, Password.data(), Password.size()) != static_cast<ssize_t>(Password.size()))
    Why = "cannot write " + kPasswordFile.string();
  if (File >= 0) close(File);
  // Why is still empty here unless opening or writing the password file failed.
  return Why.empty();
}

// Binding to port 0 lets the kernel choose an unused loopback port; the socket is closed again, so
// the port is only free, not held, when sshd binds it later.
std::uint16_t FreePort() {
  int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  bind(S, reinterpret_cast<sockaddr*>(&Address), Length);
  getsockname(S, reinterpret_cast<sockaddr*>(&Address), &Length);
  close(S);
  return ntohs(Address.sin_port);
}

// True once something accepts TCP connections on the loopback port, which Start takes as the sign
// that sshd is ready.
bool Listening(std::uint16_t Port) {
  int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = htons(Port);
  bool Connected = connect(S, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
  close(S);
  return Connected;
}

}  // namespace

// Only the exact value "true" counts; an unset variable or any other value means a local run.
bool InContinuousIntegration() {
  const char* Ci = std::getenv("CI");
  return Ci != nullptr && std::string_view(Ci) == "true";
}

SshServer::SshServer(std::uint16_t QueryPort) { Start(QueryPort); }

SshServer::~SshServer() {
  // pid_ is positive only after a successful start; the blocking waitpid after SIGTERM reaps the
  // child so no zombie is left.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code Ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, Ignored);
}

std::string SshServer::KnownHostsLine(const std::string& Key) const {
  // Bracketed host with port, the known_hosts form for a port other than 22, then the key type and
  // base64 text passed in.
  return "[127.0.0.1]:" + std::to_string(port_) + " " + Key + "\n";
}

void SshServer::Start(std::uint16_t QueryPort) {
  // Each check below sets failure_ and returns early, leaving pid_ at -1 so Running() is false.
  if (geteuid() != 0) {
    failure_ = "sshd needs root to check the test account's password";
    return;
  }
  if (access(kSshd, X_OK) != 0 || !Run("command -v socat") || !Run("command -v ssh-keygen")) {
    failure_ = "sshd, socat or ssh-keygen is missing (apt-get install openssh-server socat)";
    return;
  }
  if (!EnsureAccount(password_, failure_)) return;

  char Template[] = "/tmp/quorvel-sshd-XXXXXX";
  // mkdtemp replaces the six X characters in place and creates the directory with mode 0700.
  if (mkdtemp(Template) == nullptr) {
    failure_ = "no scratch directory";
    return;
  }
  directory_ = Template;
  const std::string Dir = directory_.string();
  // -N '' makes keys without a passphrase; other_key is never given to sshd and so is a key the
  // server does not have.
  if (!Run("ssh-keygen -q -t ed25519 -N '' -C quorvel -f " + Dir + "/host_key") ||
      !Run("ssh-keygen -q -t ed25519 -N '' -C quorvel -f " + Dir + "/other_key")) {
    failure_ = "ssh-keygen failed";
    return;
  }
  // Keeps the key type and base64 text of the .pub line and drops its comment.
  hostKey_ = Fields(ReadFile(directory_ / "host_key.pub"), 0, 2);
  otherKey_ = Fields(ReadFile(directory_ / "other_key.pub"), 0, 2);
  // The second field of ssh-keygen -l output, the fingerprint hash.
  fingerprint_ = Fields(Output("ssh-keygen -l -f " + Dir + "/host_key.pub"), 1, 1);
  otherFingerprint_ = Fields(Output("ssh-keygen -l -f " + Dir + "/other_key.pub"), 1, 1);
  // sshd's privilege separation needs its empty directory.
  mkdir("/run/sshd", 0755);

  // Another process may take the free port before sshd binds it: then try another.
  for (int Attempt = 0; Attempt < 5; ++Attempt) {
    // Each attempt picks a new port and rewrites the config for it.
    port_ = FreePort();
    const std::filesystem::path Config = directory_ / "sshd_config";
    // ForceCommand makes every authenticated session run socat, which relays the session's input
    // and output to the query port on loopback; PidFile none and -D keep sshd in the foreground as
    // the direct child, so its pid is the one to signal.
    std::ofstream(Config) << "ListenAddress 127.0.0.1\n"
                          << "Port " << port_ << "\n"
                          << "HostKey " << Dir << "/host_key\n"
                          << "PidFile none\n"
                          << "UsePAM no\n"
                          << "PasswordAuthentication yes\n"
                          << "KbdInteractiveAuthentication no\n"
                          << "PubkeyAuthentication no\n"
                          << "AuthorizedKeysFile none\n"
                          << "PermitRootLogin no\n"
                          << "AllowUsers " << kUser << "\n"
                          << "StrictModes no\n"
                          << "PrintMotd no\n"
                          << "PrintLastLog no\n"
                          << "X11Forwarding no\n"
                          << "AllowTcpForwarding no\n"
                          << "MaxStartups 100\n"
                          << "LogLevel ERROR\n"
                          << "ForceCommand exec socat STDIO TCP:127.0.0.1:" << QueryPort << "\n";
    const std::string Log = Dir + "/sshd.log";
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard output goes to the log file and standard error is duplicated onto it; with -e sshd
    // logs to standard error, so its messages land in sshd.log.
    posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    const std::string ConfigPath = Config.string();
    std::vector<char*> Args{const_cast<char*>(kSshd),
                            const_cast<char*>("-D"),
                            const_cast<char*>("-e"),
                            const_cast<char*>("-f"),
                            const_cast<char*>(ConfigPath.c_str()),
                            nullptr};
    pid_t Pid = -1;
    // posix_spawn returns an error number instead of setting errno; zero means the child was
    // created.
    int Spawned = posix_spawn(&Pid, kSshd, &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) {
      failure_ = "sshd could not be started";
      return;
    }
    // Polls up to 250 times at 20 ms, about five seconds, ending early when sshd exits (for
    // example because the port was taken) or when its port accepts a connection.
    for (int Wait = 0; Wait < 250; ++Wait) {
      if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
        Pid = -1;
        break;
      }
      if (Listening(port_)) {
        pid_ = Pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child still alive after the wait is stopped and reaped before the next attempt.
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    // Holds the log of the latest attempt; after five failed attempts this is the reason Failure()
    // reports.
    failure_ = "sshd did not start: " + ReadFile(Log);
  }
}

}  // namespace quorvel::testing
