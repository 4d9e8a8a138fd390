// The session recorded for reconnecting, and the order of its replay.
#include "query/Session.h"

#include "platform/Wipe.h"
#include "query/QuorvelTS3A.h"

namespace quorvel {

// The old key is wiped before the new one is assigned over it, so a replaced key does not stay
// behind in memory.
void TSession::Authenticated(const std::u16string& ApiKey) {
  if (apiKey_) platform::Wipe(*apiKey_);
  apiKey_ = ApiKey;
}

// The old password is wiped before the new one overwrites it, as the key is in Authenticated.
void TSession::LoggedIn(const std::u16string& LoginName, const std::u16string& Password) {
  platform::Wipe(password_);
  loginName_ = LoginName;
  password_ = Password;
}

// Resetting the name alone removes the Login step from Steps; the password is wiped, and the next
// LoggedIn wipes it again before replacing it.
void TSession::LoggedOut() {
  loginName_.reset();
  platform::Wipe(password_);
}

// Selecting by id clears any port, and SelectedPort clears any id, so Steps replays only the later
// of Use and UseByPort.
void TSession::SelectedServer(std::int64_t Sid, bool Virtual) {
  sid_ = Sid;
  port_.reset();
  virtual_ = Virtual;
}

void TSession::SelectedPort(std::uint16_t Port, bool Virtual) {
  port_ = Port;
  sid_.reset();
  virtual_ = Virtual;
}

void TSession::SelectedSchandler(std::int64_t Schandlerid) { schandlerid_ = Schandlerid; }

void TSession::NicknameSet(const std::u16string& Nickname) { nickname_ = Nickname; }

// Registrations pile up in call order, duplicates included, and each one is replayed; only the
// matching Unregistered call empties the list.
void TSession::ServerEventsRegistered(const std::u16string& Event, std::int64_t Id) {
  serverEvents_.emplace_back(Event, Id);
}

void TSession::ServerEventsUnregistered() { serverEvents_.clear(); }

void TSession::ClientEventsRegistered(std::int64_t Schandlerid, const std::u16string& Event) {
  clientEvents_.emplace_back(Schandlerid, Event);
}

void TSession::ClientEventsUnregistered() { clientEvents_.clear(); }

std::vector<TReplayStep> TSession::Steps() const {
  // The steps refer to this session's values, which stay while the replay runs:
  // nothing is recorded during it.
  std::vector<TReplayStep> Steps;
  if (apiKey_) Steps.push_back({[this](TQuorvelTS3& Q) { Q.Auth(*apiKey_); }, {}});
  if (loginName_) Steps.push_back({[this](TQuorvelTS3& Q) { Q.Login(*loginName_, password_); }, {}});
  if (sid_) Steps.push_back({[this](TQuorvelTS3& Q) { Q.Use(*sid_, virtual_); }, {}});
  if (port_) Steps.push_back({[this](TQuorvelTS3& Q) { Q.UseByPort(*port_, virtual_); }, {}});
  if (schandlerid_) Steps.push_back({[this](TQuorvelTS3& Q) { Q.UseSchandler(*schandlerid_); }, {}});
  // Only this step fills Nickname, so the reconnect code can tell which step may meet a client
  // that already holds the name.
  if (nickname_)
    Steps.push_back({[this](TQuorvelTS3& Q) { Q.ClientUpdate(u"client_nickname", *nickname_); }, *nickname_});
  for (const auto& Registered : serverEvents_)
    Steps.push_back(
        {[&Registered](TQuorvelTS3& Q) { Q.ServerNotifyRegister(Registered.first, Registered.second); }, {}});
  for (const auto& Registered : clientEvents_)
    Steps.push_back(
        {[&Registered](TQuorvelTS3& Q) { Q.ClientNotifyRegister(Registered.first, Registered.second); }, {}});
  return Steps;
}

void TSession::Forget() {
  // The secrets are wiped while they are still held, before reset destroys the strings.
  if (apiKey_) platform::Wipe(*apiKey_);
  platform::Wipe(password_);
  apiKey_.reset();
  loginName_.reset();
  sid_.reset();
  port_.reset();
  virtual_ = false;
  schandlerid_.reset();
  nickname_.reset();
  serverEvents_.clear();
  clientEvents_.clear();
}

}  // namespace quorvel
