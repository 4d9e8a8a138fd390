// A real OpenSSH sshd for the tests and benchmarks: started on 127.0.0.1 on a
// free port with a config file and a fresh host key of its own, password
// authentication for the test account only, and a forced command that joins
// every session to a query interface on 127.0.0.1 (socat STDIO TCP:...), as a
// TeamSpeak server's SSH query port does.
//
// Starting needs root (sshd checks passwords of another account), sshd, socat and
// ssh-keygen. When it cannot start, Running() is false and Failure() says why.
#ifndef QUORVEL_TESTS_SSHSERVER_H_
#define QUORVEL_TESTS_SSHSERVER_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvel::testing {

class SshServer {
 public:
  static constexpr const char* kUser = "quorvelssh";

  explicit SshServer(std::uint16_t QueryPort);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Failure() const { return failure_; }

  std::uint16_t Port() const { return port_; }
  // The test account's password.
  const std::string& Password() const { return password_; }
  // A scratch directory that goes with the server.
  const std::filesystem::path& Directory() const { return directory_; }

  // The public host key ("ssh-ed25519 AAAA...") and its fingerprint as
  // `ssh-keygen -l` prints it; the same for a key the server does not have.
  const std::string& HostKey() const { return hostKey_; }
  const std::string& Fingerprint() const { return fingerprint_; }
  const std::string& OtherKey() const { return otherKey_; }
  const std::string& OtherFingerprint() const { return otherFingerprint_; }

  // A known-hosts line that names this server with Key.
  std::string KnownHostsLine(const std::string& Key) const;

 private:
  void Start(std::uint16_t QueryPort);

  std::filesystem::path directory_;
  std::uint16_t port_ = 0;
  int pid_ = -1;
  std::string failure_;
  std::string password_;
  std::string hostKey_, fingerprint_, otherKey_, otherFingerprint_;
};

// Whether a test must fail rather than skip when a service it needs is missing.
bool InContinuousIntegration();

}  // namespace quorvel::testing

// Skips the test when Sshd is not running, or fails it in CI.
#define QUORVEL_REQUIRE_SSHD(Sshd)                                                   \
  do {                                                                               \
    if (!(Sshd).Running()) {                                                         \
      if (::quorvel::testing::InContinuousIntegration()) FAIL() << (Sshd).Failure(); \
      GTEST_SKIP() << (Sshd).Failure();                                              \
    }                                                                                \
  } while (false)

#endif  // QUORVEL_TESTS_SSHSERVER_H_
