// The Remote Apps client: a connection to the local WebSocket through which the
// TeamSpeak 5 and 6 clients let apps on the same machine read what they see.
//
// It connects to ws://127.0.0.1:<port>/, announces itself with "auth" and a
// key, and reads the client's messages: the reply to "auth" with the snapshot
// of the server tabs, then whatever the client pushes. Every step is bounded in
// time; a message may be at most 16 MiB. Pings and close frames of the client
// are answered while a read waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Export.h"
#include "platform/PlatformError.h"
#include "platform/PortOwner.h"
#include "remoteapps/MessageReader.h"
#include "remoteapps/RemoteAppsRecords.h"

QUORVEL_NAMES_BEGIN

// The client did not answer "auth", or another step, in time.
QUORVEL_EXCEPTION_CLASS(ERemoteAppsTimeout, Exception);

QUORVEL_NAMES_END

namespace quorvel {

using quorvel_api::ERemoteAppsTimeout;

// The port the client listens on unless its user changed it.
inline constexpr std::uint16_t kRemoteAppsDefaultPort = 5899;

class QUORVEL_API TRemoteApps {
 public:
  /// Connects to ws://127.0.0.1:Port/ and completes the WebSocket upgrade,
  /// each within Timeout, which also bounds every later read and write. With
  /// UseLog, the type and size of every message (never its content) go to
  /// "QuorvelRemoteApps.log" beside the program. With CheckOwner, nothing
  /// connects to a listener on Port that another account of this machine owns
  /// (platform/PortOwner.h): the key is meant for the user's own client.
  /// Throws EForeignListener for such a listener, EConnectError when nothing
  /// accepts the connection, ERemoteAppsError when the peer answers the upgrade
  /// with anything but a WebSocket, or not within Timeout, and ELogFileError
  /// when the log cannot be created.
  explicit TRemoteApps(std::uint16_t Port = kRemoteAppsDefaultPort,
                       std::chrono::milliseconds Timeout = std::chrono::seconds(5), bool UseLog = false,
                       bool CheckOwner = true);
  /// Closes the connection; the client is told with a close frame.
  ~TRemoteApps();
  TRemoteApps(const TRemoteApps&) = delete;
  TRemoteApps& operator=(const TRemoteApps&) = delete;

  /// Sends "auth" with the app's identity (identifier "quorvel.nicks") and
  /// ApiKey, empty when the app has none, and reads messages until the reply,
  /// skipping every other type. Answering may wait for the client's user to
  /// allow the app: Pending is called once when no reply has come after
  /// PendingAfter, and the whole wait is at most Wait.
  /// Returns the snapshot, whose apiKey is the key to send next time.
  /// Throws ERemoteAppsRefused when the client answers with a non-zero status
  /// or closes the connection first, ERemoteAppsTimeout after Wait,
  /// ERemoteAppsError on a message that cannot be read (over 16 MiB, not JSON).
  TRemoteAppsSnapshot Authenticate(const std::u16string& ApiKey, std::chrono::milliseconds Wait,
                                   const std::function<void()>& Pending = {},
                                   std::chrono::milliseconds PendingAfter = std::chrono::milliseconds(1500));

  /// The next message the client pushes, waiting at most Wait; none when none
  /// came in that time (the connection stays usable). ReadClientMoved,
  /// ReadClientUpdated and ReadConnectStatus (remoteapps/MessageReader.h) type
  /// the payloads of "clientMoved", "clientPropertiesUpdated" and
  /// "connectStatusChanged".
  /// Throws EConnectionClosed when the client closed the connection, and
  /// ERemoteAppsError as Authenticate.
  std::optional<TRemoteAppsEvent> WaitForEvent(std::chrono::milliseconds Wait);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace quorvel
