// The nicknames from a TeamSpeak 5 or 6 client, through its Remote Apps
// interface (127.0.0.1, port 5899 or QUORVEL_REMOTE_APPS_PORT), with the key
// that client gave on an earlier run, kept in the user's configuration folder.
#ifndef QUORVEL_APP_NICKS_REMOTEAPPSSOURCE_H_
#define QUORVEL_APP_NICKS_REMOTEAPPSSOURCE_H_

#include <string>
#include <vector>

#include "query/QuorvelTS3A.h"

namespace quorvel::app::nicks {

// The nicknames the TeamSpeak 5/6 client sees. The key the client hands out is
// kept for the next run; a kept key the client refused is deleted, so that the
// next run asks for permission again. A timeout or an unreadable message says
// nothing about the key: it stays. The connection closes on return. When
// nothing listens there either, throws EConnectError naming both failures,
// NoClientQuery the first.
std::vector<std::u16string> RemoteAppsNicknames(const Exception& NoClientQuery);

}  // namespace quorvel::app::nicks

#endif  // QUORVEL_APP_NICKS_REMOTEAPPSSOURCE_H_
