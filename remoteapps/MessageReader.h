// The Remote Apps messages as text: the "auth" message the app sends, and the
// readers that turn a received message (one JSON object, UTF-8) into records.
// Pure functions of text: no connection is involved, so they are checked and
// fuzzed on their own. Only the fields the records name are kept; the rest of a
// message (private tokens of other users among it) is dropped with the parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/PlatformError.h"
#include "remoteapps/RemoteAppsRecords.h"

QUORVEL_NAMES_BEGIN

// A message that is no JSON object of the expected form, or a peer that speaks
// no Remote Apps WebSocket.
QUORVEL_EXCEPTION_CLASS(ERemoteAppsError, Exception);
// The client refused the app: it answered "auth" with an error status, or
// closed the connection before answering.
QUORVEL_EXCEPTION_CLASS(ERemoteAppsRefused, Exception);

QUORVEL_NAMES_END

namespace quorvel::remoteapps {

// Who the app is, as the client shows it in its approval prompt.
struct TIdentity {
  std::string identifier;
  std::string name;
  std::string description;
  std::string version;
};

// A received message: its type, the status a reply carries, and the records
// its type gives. snapshot is set for an "auth" reply with status code 0; for
// every other type payload holds the payload as JSON text.
struct TMessage {
  std::string type;
  std::optional<std::int64_t> statusCode;
  std::u16string statusMessage;
  std::string payload;
  std::optional<TRemoteAppsSnapshot> snapshot;
};

// The "auth" message: the identity and the key (empty when there is none).
QUORVEL_API std::string AuthMessage(const TIdentity& Identity, std::u16string_view ApiKey);

// Reads one received message. Throws ERemoteAppsError when it is no JSON
// object with a text "type", or an "auth" reply with status 0 whose snapshot
// has fields of the wrong kind.
QUORVEL_API TMessage ReadMessage(std::string_view Text);

// The typed payloads of three pushed messages, from the payload JSON text.
// Throw ERemoteAppsError as above.
QUORVEL_API TRemoteAppsClientMoved ReadClientMoved(std::string_view Payload);
QUORVEL_API TRemoteAppsClientUpdated ReadClientUpdated(std::string_view Payload);
QUORVEL_API TRemoteAppsConnectStatus ReadConnectStatus(std::string_view Payload);

}  // namespace quorvel::remoteapps

namespace quorvel {
using quorvel_api::ERemoteAppsError;
using quorvel_api::ERemoteAppsRefused;
}  // namespace quorvel
