// Who listens on a TCP port of this machine's loopback interface: the user
// running this program or another account. A secret meant for a local program
// (the ClientQuery API key, the Remote Apps key) must reach only a listener of
// its owner, not one that another account bound to the port while that program
// was not running. TRemoteApps checks before it connects; a program that sends
// the ClientQuery key calls RefuseForeignListener first.
#ifndef QUORVEL_PLATFORM_PORTOWNER_H_
#define QUORVEL_PLATFORM_PORTOWNER_H_

#include <cstdint>

#include "platform/Export.h"
#include "platform/PlatformError.h"

QUORVEL_NAMES_BEGIN

/// Another account owns a listener on the port: nothing was sent to it.
QUORVEL_EXCEPTION_CLASS(EForeignListener, EConnectError);

QUORVEL_NAMES_END

namespace quorvel {

using quorvel_api::EForeignListener;

enum class TPortOwner {
  Us,          // every listener that a connection to localhost:<port> can reach is ours
  Another,     // at least one of them belongs to another account
  NoListener,  // nothing listens there
  Unchecked,   // this system offers no way to tell (see README)
};

/// Linux: the LISTEN sockets on the port that the kernel reports (sock_diag,
/// else /proc/net/tcp and /proc/net/tcp6), bound to a loopback or wildcard
/// address, by the owner the kernel records for each. Windows: the listeners of the system's TCP tables on the port, by
/// the user of the token of each owning process (a process that cannot be asked counts as another's; a table that names
/// no process, as Wine's, gives Unchecked). Elsewhere: Unchecked.
QUORVEL_API TPortOwner LoopbackListenerOwner(std::uint16_t Port);

/// Throws EForeignListener (naming the port) when LoopbackListenerOwner(Port)
/// is Another; returns otherwise, also when nothing listens or the system
/// cannot tell.
QUORVEL_API void RefuseForeignListener(std::uint16_t Port);

}  // namespace quorvel

#endif  // QUORVEL_PLATFORM_PORTOWNER_H_
