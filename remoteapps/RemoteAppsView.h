// A live view of what the local TeamSpeak 5/6 client sees: built from the
// snapshot of the "auth" reply and kept current by applying every event the
// client pushes. Per server tab: its status, the user's own client id, its
// channels in tree order and its clients with their channel, nickname, unique
// id, away, mute and talk flags.
//
// Tabs, clients and channels are found by id through an index beside the
// vectors, so an event costs the same however many clients a tab holds (only a
// client leaving shifts the ones behind it, keeping the client's order). The
// view holds at most kMaxConnections tabs: a status or the channels of a tab it
// does not know add the tab only below that, so a flood of events about made-up
// tabs leaves it bounded.
#ifndef QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_
#define QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Export.h"
#include "remoteapps/RemoteAppsRecords.h"

namespace quorvel {

class QUORVEL_API TRemoteAppsView {
 public:
  /// The most tabs the view holds; a client shows a few.
  static constexpr std::size_t kMaxConnections = 256;

  TRemoteAppsView() = default;
  /// The tabs as the snapshot lists them (its key is not kept).
  explicit TRemoteAppsView(const TRemoteAppsSnapshot& Snapshot);

  /// Applies a pushed event: a client coming into view, moving, leaving,
  /// changing its properties or talking; the user's own flags; a tab's status
  /// (a tab that disconnects loses its clients and channels) and channels.
  /// Events about tabs or clients the view does not know change nothing, but
  /// a status or the channels of an unknown tab add the tab while the view
  /// holds fewer than kMaxConnections tabs.
  void Apply(const TRemoteAppsEvent& Event);

  /// The tab the client showed when the snapshot was taken; may match no tab.
  std::int64_t CurrentConnectionId() const { return currentConnectionId_; }
  const std::vector<TRemoteAppsConnection>& Connections() const { return connections_; }
  /// The tab, the client on a tab, the channel on a tab; null when unknown.
  const TRemoteAppsConnection* Connection(std::int64_t ConnectionId) const;
  const TRemoteAppsClient* Client(std::int64_t ConnectionId, std::int64_t ClientId) const;
  const TRemoteAppsChannel* Channel(std::int64_t ConnectionId, std::int64_t ChannelId) const;

  /// Equal when the current tab and the tabs with their contents are.
  friend bool operator==(const TRemoteAppsView& A, const TRemoteAppsView& B) {
    return A.currentConnectionId_ == B.currentConnectionId_ && A.connections_ == B.connections_;
  }

 private:
  // Where a tab's clients and channels sit in its vectors, by id (the first
  // of equal ids, as a search from the front finds it).
  struct TTabIndex {
    std::size_t Position = 0;
    std::unordered_map<std::int64_t, std::size_t> Clients;
    std::unordered_map<std::int64_t, std::size_t> Channels;
  };

  TRemoteAppsConnection* Find(std::int64_t ConnectionId);
  TRemoteAppsConnection* FindOrAdd(std::int64_t ConnectionId);
  TRemoteAppsClient* FindClient(std::int64_t ConnectionId, std::int64_t ClientId);
  void IndexClients(const TRemoteAppsConnection& Tab);
  void IndexChannels(const TRemoteAppsConnection& Tab);

  std::int64_t currentConnectionId_ = 0;
  std::vector<TRemoteAppsConnection> connections_;
  std::unordered_map<std::int64_t, TTabIndex> index_;
};

}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_REMOTEAPPSVIEW_H_
