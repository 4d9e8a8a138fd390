// The Remote Apps messages as text: the "auth" and "buttonPress" messages the
// app sends, and the reader that turns a received message (one JSON object,
// UTF-8) into records. Pure functions of text: no connection is involved, so
// they are checked and fuzzed on their own.
//
// A message is parsed once, in time linear in its size, and no deeper than 64
// levels. Only the fields the records name are kept; the rest of a message
// (private tokens of other users among it) is dropped with the parse. A field
// the records do not name, or of an unexpected kind where a record can do
// without it, never fails a message; a channel, client or tab whose id cannot
// be read is left out, not the message.
#ifndef QUORVEL_REMOTEAPPS_MESSAGEREADER_H_
#define QUORVEL_REMOTEAPPS_MESSAGEREADER_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/PlatformError.h"
#include "remoteapps/RemoteAppsRecords.h"

QUORVEL_NAMES_BEGIN

/// A message that is no JSON object of the expected form, or a peer that speaks
/// no Remote Apps WebSocket.
QUORVEL_EXCEPTION_CLASS(ERemoteAppsError, Exception);
/// The client refused the app, or a request of it: it answered with an error
/// status, or closed the connection before answering "auth".
QUORVEL_EXCEPTION_CLASS(ERemoteAppsRefused, Exception);
/// The client did not answer, or a message could not be read, in time.
QUORVEL_EXCEPTION_CLASS(ERemoteAppsTimeout, Exception);

QUORVEL_NAMES_END

namespace quorvel::remoteapps {

// A received message: its type, the status a reply carries, and the record its
// type gives: snapshot for an "auth" reply with status code 0, event for a
// pushed message (one without a status); neither for other replies.
struct TMessage {
  std::string type;
  std::optional<std::int64_t> statusCode;
  std::u16string statusMessage;
  std::optional<TRemoteAppsSnapshot> snapshot;
  std::optional<TRemoteAppsEvent> event;
};

// The "auth" message: the identity and the key (empty when there is none).
QUORVEL_API std::string AuthMessage(const TRemoteAppsIdentity& Identity, std::u16string_view ApiKey);

// The "buttonPress" message: Pressed true is the press, false the release.
QUORVEL_API std::string ButtonPressMessage(std::u16string_view Button, bool Pressed);

// The text "type" at the top level of a message, read without building the
// message (in time linear in its size, in memory bounded by its nesting); none
// when Text is no JSON object with such a type within 64 levels.
QUORVEL_API std::optional<std::string> MessageType(std::string_view Text);

// Reads one received message. Throws ERemoteAppsError when it is no JSON
// object with a text "type", nests deeper than 64 levels, or carries a status
// whose code is no number; ERemoteAppsTimeout when Deadline passes while it is
// parsed.
QUORVEL_API TMessage ReadMessage(std::string_view Text, std::chrono::steady_clock::time_point Deadline =
                                                            std::chrono::steady_clock::time_point::max());

}  // namespace quorvel::remoteapps

namespace quorvel {
using quorvel_api::ERemoteAppsError;
using quorvel_api::ERemoteAppsRefused;
using quorvel_api::ERemoteAppsTimeout;
}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_MESSAGEREADER_H_
