#include "remoteapps/RemoteAppsView.h"

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

void Update(TRemoteAppsClient& Client, const TRemoteAppsClientProperties& Properties) {
  if (Properties.nickname) Client.nickname = *Properties.nickname;
  if (Properties.uniqueIdentifier) Client.uniqueIdentifier = *Properties.uniqueIdentifier;
  if (Properties.type) Client.type = *Properties.type;
  if (Properties.away) Client.away = *Properties.away;
  if (Properties.inputMuted) Client.inputMuted = *Properties.inputMuted;
  if (Properties.outputMuted) Client.outputMuted = *Properties.outputMuted;
}

}  // namespace

TRemoteAppsView::TRemoteAppsView(const TRemoteAppsSnapshot& Snapshot)
    : currentConnectionId_(Snapshot.currentConnectionId), connections_(Snapshot.connections) {}

const TRemoteAppsConnection* TRemoteAppsView::Connection(std::int64_t ConnectionId) const {
  auto Found = std::find_if(connections_.begin(), connections_.end(),
                            [ConnectionId](const TRemoteAppsConnection& C) { return C.id == ConnectionId; });
  return Found == connections_.end() ? nullptr : &*Found;
}

const TRemoteAppsClient* TRemoteAppsView::Client(std::int64_t ConnectionId, std::int64_t ClientId) const {
  const TRemoteAppsConnection* Tab = Connection(ConnectionId);
  if (!Tab) return nullptr;
  auto Found = std::find_if(Tab->clients.begin(), Tab->clients.end(),
                            [ClientId](const TRemoteAppsClient& C) { return C.id == ClientId; });
  return Found == Tab->clients.end() ? nullptr : &*Found;
}

const TRemoteAppsChannel* TRemoteAppsView::Channel(std::int64_t ConnectionId, std::int64_t ChannelId) const {
  const TRemoteAppsConnection* Tab = Connection(ConnectionId);
  if (!Tab) return nullptr;
  auto Found = std::find_if(Tab->channels.begin(), Tab->channels.end(),
                            [ChannelId](const TRemoteAppsChannel& C) { return C.id == ChannelId; });
  return Found == Tab->channels.end() ? nullptr : &*Found;
}

TRemoteAppsConnection* TRemoteAppsView::Find(std::int64_t ConnectionId) {
  return const_cast<TRemoteAppsConnection*>(std::as_const(*this).Connection(ConnectionId));
}

TRemoteAppsConnection& TRemoteAppsView::FindOrAdd(std::int64_t ConnectionId) {
  if (TRemoteAppsConnection* Tab = Find(ConnectionId)) return *Tab;
  TRemoteAppsConnection& Added = connections_.emplace_back();
  Added.id = ConnectionId;
  return Added;
}

TRemoteAppsClient* TRemoteAppsView::FindClient(std::int64_t ConnectionId, std::int64_t ClientId) {
  return const_cast<TRemoteAppsClient*>(std::as_const(*this).Client(ConnectionId, ClientId));
}

void TRemoteAppsView::Apply(const TRemoteAppsEvent& Event) {
  if (const auto* Moved = std::get_if<TRemoteAppsClientMovedEvent>(&Event)) {
    TRemoteAppsConnection* Tab = Find(Moved->connectionId);
    if (!Tab) return;
    if (Moved->newChannelId == 0) {
      std::erase_if(Tab->clients, [Moved](const TRemoteAppsClient& C) { return C.id == Moved->clientId; });
      return;
    }
    TRemoteAppsClient* Client = FindClient(Moved->connectionId, Moved->clientId);
    if (!Client) {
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
    TRemoteAppsClient* Own = Tab ? FindClient(Tab->id, Tab->clientId) : nullptr;
    if (!Own || !Self->newValue) return;
    if (Self->flag == "inputMuted") Own->inputMuted = *Self->newValue;
    if (Self->flag == "outputMuted") Own->outputMuted = *Self->newValue;
    if (Self->flag == "away") Own->away = *Self->newValue;
    if (Self->flag == "flagTalking") Own->talking = *Self->newValue;
  } else if (const auto* Status = std::get_if<TRemoteAppsConnectStatusChangedEvent>(&Event)) {
    TRemoteAppsConnection& Tab = FindOrAdd(Status->connectionId);
    Tab.status = Status->status;
    if (Status->clientId) Tab.clientId = *Status->clientId;
    if (Status->status == TRemoteAppsStatus::Disconnected) {
      Tab.clients.clear();
      Tab.channels.clear();
    }
  } else if (const auto* Channels = std::get_if<TRemoteAppsChannelsEvent>(&Event)) {
    FindOrAdd(Channels->connectionId).channels = Channels->channels;
  }
}

}  // namespace quorvel
