// The stand-in for builds without libssh.
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PlatformError.h"
#include "platform/SshClient.h"

namespace quorvel::platform {

// Lets callers learn beforehand that OpenSsh cannot succeed in this build.
bool SshAvailable() { return false; }

std::unique_ptr<ByteStream> OpenSsh(const TSshOptions& Options) {
  // Every call throws, naming host and port.
  throw EConnectError(messages::Format(messages::kSshNotBuilt, {Options.Host, DecimalText(Options.Port)}));
}

}  // namespace quorvel::platform
