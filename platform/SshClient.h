// The query interface over SSH: one SSH session whose channel carries the query
// lines exactly as a TCP connection would. The server's host key is checked
// against the options' policy before the password is sent, and the login is the
// SSH authentication itself.
#ifndef QUORVEL_PLATFORM_SSHCLIENT_H_
#define QUORVEL_PLATFORM_SSHCLIENT_H_

#include <memory>

#include "platform/ByteStream.h"
#include "platform/SshOptions.h"

namespace quorvel::platform {

// Whether this build can speak SSH at all.
bool SshAvailable();

// Connects, checks the host key, authenticates and opens a shell channel without
// a terminal. Throws EConnectError naming the step that failed; on a build
// without SSH, always.
std::unique_ptr<ByteStream> OpenSsh(const TSshOptions& Options);

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_SSHCLIENT_H_
