/*
 * Keeps an editable copy of a snapshot's server tabs and applies pushed events to it. Hash indexes
 * map each tab id to its position and, per tab, each client and channel id to its position. The
 * constructor indexes the snapshot; Apply edits the vectors and keeps the indexes in step,
 * rebuilding a tab's index whenever entries are erased or replaced, since later positions shift.
 * The pointers the lookups return point into these vectors, so one should not be kept past the
 * next Apply.
 */
#include "remoteapps/RemoteAppsView.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// Only the properties the event carried overwrite the client; an empty one leaves the stored value
// as it was.
void Update(TRemoteAppsClient& Client, const TRemoteAppsClientProperties& Properties) {
  if (Properties.nickname) Client.nickname = *Properties.nickname;
  if (Properties.uniqueIdentifier) Client.uniqueIdentifier = *Properties.uniqueIdentifier;
  if (Properties.type) Client.type = *Properties.type;
  if (Properties.away) Client.away = *Properties.away;
  if (Properties.inputMuted) Client.inputMuted = *Properties.inputMuted;
  if (Properties.outputMuted) Client.outputMuted = *Properties.outputMuted;
}

// Position of each id in Items, the first of equal ids kept.
template <class Item>
void IndexIds(const std::vector<Item>& Items, std::unordered_map<std::int64_t, std::size_t>& Index) {
  // emplace keeps the first position for a repeated id: for ids 7, 7 at positions 0 and 1, id 7
  // maps to 0.
  Index.clear();
  Index.reserve(Items.size());
  for (std::size_t I = 0; I < Items.size(); ++I) Index.emplace(Items[I].id, I);
}

template <class Item>
const Item* Lookup(const std::vector<Item>& Items, const std::unordered_map<std::int64_t, std::size_t>& Index,
                   std::int64_t Id) {
  auto Found = Index.find(Id);
  return Found == Index.end() ? nullptr : &Items[Found->second];
}

}  // namespace

TRemoteAppsView::TRemoteAppsView(const TRemoteAppsSnapshot& Snapshot)
    : currentConnectionId_(Snapshot.currentConnectionId), connections_(Snapshot.connections) {
  for (std::size_t I = 0; I < connections_.size(); ++I) {
    // A tab whose id repeats an earlier one gets no index of its own, so lookups by that id reach
    // only the first such tab.
    if (!index_.emplace(connections_[I].id, TTabIndex{I, {}, {}}).second) continue;
    IndexClients(connections_[I]);
    IndexChannels(connections_[I]);
  }
}

void TRemoteAppsView::IndexClients(const TRemoteAppsConnection& Tab) { IndexIds(Tab.clients, index_[Tab.id].Clients); }

void TRemoteAppsView::IndexChannels(const TRemoteAppsConnection& Tab) {
  IndexIds(Tab.channels, index_[Tab.id].Channels);
}

const TRemoteAppsConnection* TRemoteAppsView::Connection(std::int64_t ConnectionId) const {
  auto Found = index_.find(ConnectionId);
  return Found == index_.end() ? nullptr : &connections_[Found->second.Position];
}

const TRemoteAppsClient* TRemoteAppsView::Client(std::int64_t ConnectionId, std::int64_t ClientId) const {
  auto Found = index_.find(ConnectionId);
  if (Found == index_.end()) return nullptr;
  return Lookup(connections_[Found->second.Position].clients, Found->second.Clients, ClientId);
}

const TRemoteAppsChannel* TRemoteAppsView::Channel(std::int64_t ConnectionId, std::int64_t ChannelId) const {
  auto Found = index_.find(ConnectionId);
  if (Found == index_.end()) return nullptr;
  return Lookup(connections_[Found->second.Position].channels, Found->second.Channels, ChannelId);
}

TRemoteAppsConnection* TRemoteAppsView::Find(std::int64_t ConnectionId) {
  // The mutable lookup goes through the const one, so both follow one path; the const_cast only
  // undoes the std::as_const of a non-const object.
  return const_cast<TRemoteAppsConnection*>(std::as_const(*this).Connection(ConnectionId));
}

TRemoteAppsConnection* TRemoteAppsView::FindOrAdd(std::int64_t ConnectionId) {
  if (TRemoteAppsConnection* Tab = Find(ConnectionId)) return Tab;
  // At kMaxConnections tabs, an unknown id is not added and the caller drops its event.
  if (connections_.size() >= kMaxConnections) return nullptr;
  // The new tab's position is the size before emplace_back, which is the index the appended tab
  // takes.
  index_.emplace(ConnectionId, TTabIndex{connections_.size(), {}, {}});
  TRemoteAppsConnection& Added = connections_.emplace_back();
  Added.id = ConnectionId;
  return &Added;
}

TRemoteAppsClient* TRemoteAppsView::FindClient(std::int64_t ConnectionId, std::int64_t ClientId) {
  return const_cast<TRemoteAppsClient*>(std::as_const(*this).Client(ConnectionId, ClientId));
}

void TRemoteAppsView::Apply(const TRemoteAppsEvent& Event) {
  if (const auto* Moved = std::get_if<TRemoteAppsClientMovedEvent>(&Event)) {
    TRemoteAppsConnection* Tab = Find(Moved->connectionId);
    if (!Tab) return;
    if (Moved->newChannelId == 0) {
      // For an unknown client there is nothing to erase, and the index stays as it is.
      if (!FindClient(Tab->id, Moved->clientId)) return;
      // Every client with this id is removed, duplicates included, and the index is rebuilt
      // because the clients after it moved down.
      std::erase_if(Tab->clients, [Moved](const TRemoteAppsClient& C) { return C.id == Moved->clientId; });
      IndexClients(*Tab);
      return;
    }
    TRemoteAppsClient* Client = FindClient(Moved->connectionId, Moved->clientId);
    if (!Client) {
      // Appending leaves earlier positions unchanged, so one new index entry is enough, with no
      // rebuild.
      index_[Tab->id].Clients.emplace(Moved->clientId, Tab->clients.size());
      Client = &Tab->clients.emplace_back();
      Client->id = Moved->clientId;
    }
    Client->channelId = Moved->newChannelId;
    Update(*Client, Moved->properties);
  } else if (const auto* Updated = std::get_if<TRemoteAppsClientPropertiesUpdatedEvent>(&Event)) {
    if (TRemoteAppsClient* Client = FindClient(Updated->connectionId, Updated->clientId))
      Update(*Client, Updated->properties);
  } else if (const auto* Talk = std::get_if<TRemoteAppsTalkStatusChangedEvent>(&Event)) {
    if (TRemoteAppsClient* Client = FindClient(Talk->connectionId, Talk->clientId))
      Client->talking = Talk->status != TRemoteAppsTalkStatus::Silent;
  } else if (const auto* Self = std::get_if<TRemoteAppsClientSelfPropertyUpdatedEvent>(&Event)) {
    const TRemoteAppsConnection* Tab = Find(Self->connectionId);
    // The own client is found through the tab's clientId. A tab whose clientId names no listed
    // client, or a value that is no flag, leaves the view unchanged.
    TRemoteAppsClient* Own = Tab ? FindClient(Tab->id, Tab->clientId) : nullptr;
    if (!Own || !Self->newValue) return;
    // Flags other than these four, such as "isStreaming", change nothing.
    if (Self->flag == "inputMuted") Own->inputMuted = *Self->newValue;
    if (Self->flag == "outputMuted") Own->outputMuted = *Self->newValue;
    if (Self->flag == "away") Own->away = *Self->newValue;
    if (Self->flag == "flagTalking") Own->talking = *Self->newValue;
  } else if (const auto* Status = std::get_if<TRemoteAppsConnectStatusChangedEvent>(&Event)) {
    TRemoteAppsConnection* Tab = FindOrAdd(Status->connectionId);
    if (!Tab) return;
    Tab->status = Status->status;
    if (Status->clientId) Tab->clientId = *Status->clientId;
    // A disconnected tab keeps its entry and status but loses its clients and channels, and both
    // indexes are emptied with them.
    if (Status->status == TRemoteAppsStatus::Disconnected) {
      Tab->clients.clear();
      Tab->channels.clear();
      IndexClients(*Tab);
      IndexChannels(*Tab);
    }
  } else if (const auto* Channels = std::get_if<TRemoteAppsChannelsEvent>(&Event)) {
    TRemoteAppsConnection* Tab = FindOrAdd(Channels->connectionId);
    if (!Tab) return;
    // The channel list is replaced as a whole, so its index is rebuilt.
    Tab->channels = Channels->channels;
    IndexChannels(*Tab);
  }
}

}  // namespace quorvel
