// The raw traffic log: the connection's byte stream as the client saw it, each
// command line as sent followed by its reply as received, with the values of
// secret items masked.
#ifndef QUORVEL_QUERY_TRAFFICLOG_H_
#define QUORVEL_QUERY_TRAFFICLOG_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/LogFile.h"

namespace quorvel {

// Stands in the log for every secret value, whatever the value.
inline constexpr std::string_view kSecretMask = "********";

// Line with the value of each item whose key names a secret (a password, a
// token, a transfer key, an API key) replaced by kSecretMask. Items begin at the
// start of the line, after a blank or after the "|" between entries. Exported
// for the quorvel tool, whose --dry-run masks what this log masks.
QUORVEL_API std::string MaskSecrets(std::string_view Line);

// Whether the value of Key is a secret, by its name.
bool IsSecretKey(std::string_view Key);

class TTrafficLog {
 public:
  explicit TTrafficLog(const std::filesystem::path& Path) : file_(Path) {}

  // A sent line, masked as a whole.
  void Sent(std::string_view Line);
  // Received bytes; they are written a line (up to each line end character) at a
  // time, so that a secret is masked even when its bytes arrive in pieces.
  void Received(std::string_view Bytes);
  // Notes that the reply of Bytes just received was dropped: no command asked
  // for it.
  void Dropped(std::size_t Bytes);
  // Writes what is left of the received bytes when an exchange ends.
  void Flush();

 private:
  platform::TLogFile file_;
  std::string pending_;
};

}  // namespace quorvel

#endif  // QUORVEL_QUERY_TRAFFICLOG_H_
