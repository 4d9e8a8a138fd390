// The records of the Remote Apps interface of the TeamSpeak 5 and 6 clients:
// who the app is, what the client sees (its server tabs with their clients and
// channels) as the reply to "auth" gives it, and the messages it pushes later,
// as typed events.
//
// Ids arrive as JSON numbers or as strings of digits, flags as booleans or as
// 0 and 1; both forms are read. Texts are UTF-16, as everywhere in the library.
#ifndef QUORVEL_REMOTEAPPS_REMOTEAPPSRECORDS_H_
#define QUORVEL_REMOTEAPPS_REMOTEAPPSRECORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// Who the app is, as the client shows it in its approval prompt (UTF-8). The
// client's own notes ask for lowercase letters and dots in Identifier; send
// the same identity every time, or the stored key may be refused.
struct TRemoteAppsIdentity {
  std::string Identifier{};
  std::string Version{};
  std::string Name{};
  std::string Description{};

  friend bool operator==(const TRemoteAppsIdentity&, const TRemoteAppsIdentity&) = default;
};

// The status of a server tab ("connections[].status", "connectStatusChanged").
enum class TRemoteAppsStatus : std::int64_t {
  Disconnected = 0,
  Connecting = 1,
  Connected = 2,
  Establishing = 3,
  Established = 4,
};

// Whether a client talks ("talkStatusChanged").
enum class TRemoteAppsTalkStatus : std::int64_t {
  Silent = 0,
  Talking = 1,
};

// A client on a server tab ("clientInfos[]").
struct TRemoteAppsClient {
  std::int64_t id = 0;
  std::int64_t channelId = 0;
  std::u16string nickname;
  std::u16string uniqueIdentifier;
  std::int64_t type = 0;  // 0 a voice client, 1 a query client
  bool away = false;
  bool inputMuted = false;   // the microphone
  bool outputMuted = false;  // the speakers
  bool talking = false;      // known from talk events only: false in a snapshot

  friend bool operator==(const TRemoteAppsClient&, const TRemoteAppsClient&) = default;
};

// A channel on a server tab, from the root channels and the sub channels alike,
// in tree order: each channel is followed by its sub channels, siblings in the
// order the client lists them.
struct TRemoteAppsChannel {
  std::int64_t id = 0;
  std::int64_t parentId = 0;  // 0 for a root channel
  std::u16string name;

  friend bool operator==(const TRemoteAppsChannel&, const TRemoteAppsChannel&) = default;
};

// A server tab of the client ("connections[]").
struct TRemoteAppsConnection {
  std::int64_t id = 0;        // per client session, not stable across restarts
  std::int64_t clientId = 0;  // the user's own client on that server
  TRemoteAppsStatus status = TRemoteAppsStatus::Disconnected;
  std::u16string serverName;  // "properties.name"
  std::vector<TRemoteAppsClient> clients;
  std::vector<TRemoteAppsChannel> channels;

  friend bool operator==(const TRemoteAppsConnection&, const TRemoteAppsConnection&) = default;
};

// The reply to "auth": the key to send next time and what the client sees.
struct TRemoteAppsSnapshot {
  std::u16string apiKey;
  std::int64_t currentConnectionId = 0;  // the tab in front; may match no connection
  std::vector<TRemoteAppsConnection> connections;

  friend bool operator==(const TRemoteAppsSnapshot&, const TRemoteAppsSnapshot&) = default;
};

// The properties of a client that an event carries; each is empty when the
// message did not carry it in a readable form.
struct TRemoteAppsClientProperties {
  std::optional<std::u16string> nickname;
  std::optional<std::u16string> uniqueIdentifier;
  std::optional<std::int64_t> type;
  std::optional<bool> away;
  std::optional<bool> inputMuted;
  std::optional<bool> outputMuted;

  friend bool operator==(const TRemoteAppsClientProperties&, const TRemoteAppsClientProperties&) = default;
};

// "clientMoved": a client changed channels, came into view (oldChannelId 0,
// properties usually set) or left it (newChannelId 0).
struct TRemoteAppsClientMovedEvent {
  std::int64_t connectionId = 0;
  std::int64_t clientId = 0;
  std::int64_t oldChannelId = 0;
  std::int64_t newChannelId = 0;
  TRemoteAppsClientProperties properties;

  friend bool operator==(const TRemoteAppsClientMovedEvent&, const TRemoteAppsClientMovedEvent&) = default;
};

// "clientPropertiesUpdated": a client's properties.
struct TRemoteAppsClientPropertiesUpdatedEvent {
  std::int64_t connectionId = 0;
  std::int64_t clientId = 0;
  TRemoteAppsClientProperties properties;

  friend bool operator==(const TRemoteAppsClientPropertiesUpdatedEvent&,
                         const TRemoteAppsClientPropertiesUpdatedEvent&) = default;
};

// "clientSelfPropertyUpdated": one flag of the user's own client on a tab
// ("inputMuted", "outputMuted", "away", "flagTalking", "isStreaming", ...);
// a value that is no flag is empty.
struct TRemoteAppsClientSelfPropertyUpdatedEvent {
  std::int64_t connectionId = 0;
  std::string flag;
  std::optional<bool> newValue;
  std::optional<bool> oldValue;

  friend bool operator==(const TRemoteAppsClientSelfPropertyUpdatedEvent&,
                         const TRemoteAppsClientSelfPropertyUpdatedEvent&) = default;
};

// "talkStatusChanged": a client started or stopped talking.
struct TRemoteAppsTalkStatusChangedEvent {
  std::int64_t connectionId = 0;
  std::int64_t clientId = 0;
  TRemoteAppsTalkStatus status = TRemoteAppsTalkStatus::Silent;
  bool isWhisper = false;

  friend bool operator==(const TRemoteAppsTalkStatusChangedEvent&, const TRemoteAppsTalkStatusChangedEvent&) = default;
};

// "connectStatusChanged": a server tab's new status; clientId is the user's
// own client when the message says it ("info.clientId").
struct TRemoteAppsConnectStatusChangedEvent {
  std::int64_t connectionId = 0;
  TRemoteAppsStatus status = TRemoteAppsStatus::Disconnected;
  std::int64_t error = 0;
  std::optional<std::int64_t> clientId;

  friend bool operator==(const TRemoteAppsConnectStatusChangedEvent&,
                         const TRemoteAppsConnectStatusChangedEvent&) = default;
};

// "textMessage": a chat message; targetMode 1 private, 2 channel, 3 server.
struct TRemoteAppsTextMessageEvent {
  std::int64_t connectionId = 0;
  std::int64_t invokerId = 0;
  std::u16string invokerNickname;
  std::u16string invokerUniqueIdentifier;
  std::u16string message;
  std::int64_t targetId = 0;
  std::int64_t targetMode = 0;

  friend bool operator==(const TRemoteAppsTextMessageEvent&, const TRemoteAppsTextMessageEvent&) = default;
};

// "channels": the channels of a tab that just connected, in tree order.
struct TRemoteAppsChannelsEvent {
  std::int64_t connectionId = 0;
  std::vector<TRemoteAppsChannel> channels;

  friend bool operator==(const TRemoteAppsChannelsEvent&, const TRemoteAppsChannelsEvent&) = default;
};

// Any other pushed message ("log", "channelCreated", ...), and one of the
// types above whose ids cannot be read: its type and its payload as JSON text
// (UTF-8; "null" when it had none).
struct TRemoteAppsUnknownEvent {
  std::string type;
  std::string payload;

  friend bool operator==(const TRemoteAppsUnknownEvent&, const TRemoteAppsUnknownEvent&) = default;
};

// A message the client pushed, read once into its record.
using TRemoteAppsEvent = std::variant<TRemoteAppsClientMovedEvent, TRemoteAppsClientPropertiesUpdatedEvent,
                                      TRemoteAppsClientSelfPropertyUpdatedEvent, TRemoteAppsTalkStatusChangedEvent,
                                      TRemoteAppsConnectStatusChangedEvent, TRemoteAppsTextMessageEvent,
                                      TRemoteAppsChannelsEvent, TRemoteAppsUnknownEvent>;

}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_REMOTEAPPSRECORDS_H_
