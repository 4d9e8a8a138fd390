// A live view of what the local TeamSpeak 5/6 client sees: built from the
// snapshot of the "auth" reply and kept current by applying every event the
// client pushes. Per server tab: its status, the user's own client id, its
// channels in tree order and its clients with their channel, nickname, unique
// id, away, mute and talk flags.
#ifndef QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_
#define QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_

#include <cstdint>
#include <vector>

#include "platform/Export.h"
#include "remoteapps/RemoteAppsRecords.h"

namespace quorvel {

class QUORVEL_API TRemoteAppsView {
 public:
  TRemoteAppsView() = default;
  /// The tabs as the snapshot lists them (its key is not kept).
  explicit TRemoteAppsView(const TRemoteAppsSnapshot& Snapshot);

  /// Applies a pushed event: a client coming into view, moving, leaving,
  /// changing its properties or talking; the user's own flags; a tab's status
  /// (a tab that disconnects loses its clients and channels) and channels.
  /// Events about tabs or clients the view does not know change nothing, but
  /// a status or the channels of an unknown tab add the tab.
  void Apply(const TRemoteAppsEvent& Event);

  /// The tab the client showed when the snapshot was taken; may match no tab.
  std::int64_t CurrentConnectionId() const { return currentConnectionId_; }
  const std::vector<TRemoteAppsConnection>& Connections() const { return connections_; }
  /// The tab, the client on a tab, the channel on a tab; null when unknown.
  const TRemoteAppsConnection* Connection(std::int64_t ConnectionId) const;
  const TRemoteAppsClient* Client(std::int64_t ConnectionId, std::int64_t ClientId) const;
  const TRemoteAppsChannel* Channel(std::int64_t ConnectionId, std::int64_t ChannelId) const;

  friend bool operator==(const TRemoteAppsView&, const TRemoteAppsView&) = default;

 private:
  TRemoteAppsConnection* Find(std::int64_t ConnectionId);
  TRemoteAppsConnection& FindOrAdd(std::int64_t ConnectionId);
  TRemoteAppsClient* FindClient(std::int64_t ConnectionId, std::int64_t ClientId);

  std::int64_t currentConnectionId_ = 0;
  std::vector<TRemoteAppsConnection> connections_;
};

}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_
