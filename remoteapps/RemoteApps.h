// The Remote Apps client: a connection to the local WebSocket through which the
// TeamSpeak 5 and 6 clients let apps on the same machine read what they see.
//
// It connects to ws://127.0.0.1:<port>/, announces itself with "auth" and a
// key, and reads the client's messages: the reply to "auth" with the snapshot
// of the server tabs, then whatever the client pushes. Every step is bounded in
// time; a message may be at most 16 MiB. Pings and close frames of the client
// are answered while a read waits. The app's identity is the caller's: the
// library announces no name of its own.
#ifndef QUORVEL_REMOTEAPPS_REMOTEAPPS_H_
#define QUORVEL_REMOTEAPPS_REMOTEAPPS_H_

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

namespace quorvel {

// The port the client listens on unless its user changed it.
inline constexpr std::uint16_t kRemoteAppsDefaultPort = 5899;

class QUORVEL_API TRemoteApps {
 public:
  /// Connects to ws://127.0.0.1:Port/ and completes the WebSocket upgrade,
  /// each within Timeout, which also bounds every later read and write.
  /// Identity is what "auth" announces, now and after a Reconnect. With
  /// UseLog, the type and size of every message (never its content) go to
  /// "QuorvelRemoteApps.log" beside the program. With CheckOwner, nothing
  /// connects to a listener on Port that another account of this machine owns
  /// (platform/PortOwner.h), now or on a reconnect: the key is meant for the
  /// user's own client.
  /// Throws EForeignListener for such a listener, EConnectError when nothing
  /// accepts the connection, ERemoteAppsError when the peer answers the upgrade
  /// with anything but a WebSocket, or not within Timeout, and ELogFileError
  /// when the log cannot be created.
  explicit TRemoteApps(TRemoteAppsIdentity Identity, std::uint16_t Port = kRemoteAppsDefaultPort,
                       std::chrono::milliseconds Timeout = std::chrono::seconds(5), bool UseLog = false,
                       bool CheckOwner = true);
  /// Closes the connection; the client is told with a close frame.
  ~TRemoteApps();
  TRemoteApps(const TRemoteApps&) = delete;
  TRemoteApps& operator=(const TRemoteApps&) = delete;

  /// Sends "auth" with the app's identity and ApiKey, empty when the app has
  /// none, and reads messages until the reply, skipping every other type.
  /// Answering may wait for the client's user to allow the app: Pending is
  /// called once when no reply has come after PendingAfter, and the whole wait,
  /// reading the reply included, is at most Wait.
  /// Returns the snapshot, whose apiKey is the key to send next time.
  /// Throws ERemoteAppsRefused when the client answers with a non-zero status
  /// or closes the connection first, ERemoteAppsTimeout after Wait,
  /// ERemoteAppsError on a message that cannot be read (over 16 MiB, not JSON).
  TRemoteAppsSnapshot Authenticate(const std::u16string& ApiKey, std::chrono::milliseconds Wait,
                                   const std::function<void()>& Pending = {},
                                   std::chrono::milliseconds PendingAfter = std::chrono::milliseconds(1500));

  /// The next message the client pushes, as its typed event (a type without a
  /// record of its own as TRemoteAppsUnknownEvent), waiting at most Wait; none
  /// when none came in that time (the connection stays usable; a message
  /// that arrived but could not be parsed in time is read at the next call).
  /// Events that came while ButtonPress waited for its reply come first.
  /// Throws EConnectionClosed when the client closed the connection, and
  /// ERemoteAppsError as Authenticate.
  std::optional<TRemoteAppsEvent> WaitForEvent(std::chrono::milliseconds Wait);

  /// Sends "buttonPress" for Button (Pressed true the press, false the
  /// release) and waits, at most the timeout, for the reply; events that come
  /// meanwhile are kept for WaitForEvent. The client's user binds the name to
  /// an action of the client (Key Bindings); an app cannot mute or set away
  /// by itself.
  /// Throws ERemoteAppsRefused on a non-zero status, ERemoteAppsTimeout when no
  /// reply came, EConnectionClosed when the client closed the connection.
  void ButtonPress(const std::u16string& Button, bool Pressed);

  /// Connects again, after the client closed the connection (it restarted, or
  /// its user turned Remote Apps off and on), and authenticates with the key
  /// of the last reply (else the one sent last), waiting at most Wait. Events
  /// of the old connection not yet handed out are dropped. Returns the new
  /// snapshot; throws as the constructor and Authenticate.
  TRemoteAppsSnapshot Reconnect(std::chrono::milliseconds Wait);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_REMOTEAPPS_H_
