// The records of the Remote Apps interface of the TeamSpeak 5 and 6 clients:
// what the client sees (its server tabs with their clients and channels) as the
// reply to "auth" gives it, and the messages it pushes later.
//
// Ids arrive as JSON numbers or as strings of digits; both are read into the
// integer fields. Texts are UTF-16, as everywhere in the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// The status of a server tab ("connections[].status").
enum class TRemoteAppsStatus : std::int64_t {
  Disconnected = 0,
  Connecting = 1,
  Connected = 2,
  Establishing = 3,
  Established = 4,
};

// A client on a server tab ("clientInfos[]").
struct TRemoteAppsClient {
  std::int64_t id = 0;
  std::int64_t channelId = 0;
  std::u16string nickname;
  std::u16string uniqueIdentifier;
  std::int64_t type = 0;  // 0 a voice client, 1 a query client

  friend bool operator==(const TRemoteAppsClient&, const TRemoteAppsClient&) = default;
};

// A channel on a server tab, from the root channels and the sub channels alike,
// in the order listed: the root channels, then the sub channels by parent.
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
  std::int64_t status = 0;    // a TRemoteAppsStatus value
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

// A message the client pushed: its type and its payload as JSON text (UTF-8).
struct TRemoteAppsEvent {
  std::string type;
  std::string payload;

  friend bool operator==(const TRemoteAppsEvent&, const TRemoteAppsEvent&) = default;
};

// "clientMoved": a client changed channels, came into view (oldChannelId 0) or
// left it (newChannelId 0).
struct TRemoteAppsClientMoved {
  std::int64_t connectionId = 0;
  std::int64_t clientId = 0;
  std::int64_t oldChannelId = 0;
  std::int64_t newChannelId = 0;

  friend bool operator==(const TRemoteAppsClientMoved&, const TRemoteAppsClientMoved&) = default;
};

// "clientPropertiesUpdated": the whole set of a client's properties, of which
// these are kept.
struct TRemoteAppsClientUpdated {
  std::int64_t connectionId = 0;
  std::int64_t clientId = 0;
  std::u16string nickname;
  std::u16string uniqueIdentifier;
  std::int64_t type = 0;

  friend bool operator==(const TRemoteAppsClientUpdated&, const TRemoteAppsClientUpdated&) = default;
};

// "connectStatusChanged": a server tab's new status.
struct TRemoteAppsConnectStatus {
  std::int64_t connectionId = 0;
  std::int64_t status = 0;  // a TRemoteAppsStatus value
  std::int64_t error = 0;

  friend bool operator==(const TRemoteAppsConnectStatus&, const TRemoteAppsConnectStatus&) = default;
};

}  // namespace quorvel
