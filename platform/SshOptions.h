// How to reach a query interface over SSH, and how far to trust the host key the
// server offers.
#ifndef QUORVEL_PLATFORM_SSHOPTIONS_H_
#define QUORVEL_PLATFORM_SSHOPTIONS_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvel {

enum class THostKeyPolicy {
  // The key must already be in the known-hosts file.
  Strict,
  // An unknown host's key is added to the known-hosts file; a key other than
  // the one on file is refused.
  AcceptNew,
  // The key's SHA256 fingerprint must equal Fingerprint.
  Fingerprint,
};

struct TSshOptions {
  std::u16string Host{};
  std::uint16_t Port = 10022;
  // The query login: over SSH it is the SSH user name and password.
  std::u16string LoginName{};
  std::u16string Password{};
  THostKeyPolicy HostKeyPolicy = THostKeyPolicy::Strict;
  // Empty: the user's ~/.ssh/known_hosts.
  std::filesystem::path KnownHostsFile{};
  // "SHA256:..." as `ssh-keygen -l` prints it, for THostKeyPolicy::Fingerprint.
  std::string Fingerprint{};
};

}  // namespace quorvel

#endif  // QUORVEL_PLATFORM_SSHOPTIONS_H_
