// The session a bot has built on its connection (its login, the server it
// selected, its nickname, its registrations for notifications), recorded as the
// commands succeed and replayed in a fixed order on a new connection. The
// command bodies record through the named methods; the reconnect code runs the
// steps. Secrets leave memory when they are replaced or forgotten.
#ifndef QUORVEL_QUERY_SESSION_H_
#define QUORVEL_QUERY_SESSION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "query/ClientDeclaration.h"

namespace quorvel {

// One step of the replay: the operation that repeats it.
struct TReplayStep {
  std::function<void(TQuorvelTS3&)> Run;
  // The nickname the step sets, which another client may hold (the old
  // session's ghost); empty for every other step.
  std::u16string Nickname;
};

class TSession {
 public:
  TSession() = default;
  ~TSession() { Forget(); }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  void Authenticated(const std::u16string& ApiKey);
  void LoggedIn(const std::u16string& LoginName, const std::u16string& Password);
  void LoggedOut();
  void SelectedServer(std::int64_t Sid, bool Virtual);
  void SelectedPort(std::uint16_t Port, bool Virtual);
  void SelectedSchandler(std::int64_t Schandlerid);
  void NicknameSet(const std::u16string& Nickname);
  void ServerEventsRegistered(const std::u16string& Event, std::int64_t Id);
  void ServerEventsUnregistered();
  void ClientEventsRegistered(std::int64_t Schandlerid, const std::u16string& Event);
  void ClientEventsUnregistered();

  // The steps that repeat the session, in the order they are replayed: Auth,
  // Login, Use or UseByPort, UseSchandler, the nickname, the registrations.
  std::vector<TReplayStep> Steps() const;

  // Forgets every step, the password and key wiped.
  void Forget();

 private:
  std::optional<std::u16string> apiKey_;
  std::optional<std::u16string> loginName_;
  std::u16string password_;
  std::optional<std::int64_t> sid_;
  std::optional<std::uint16_t> port_;
  bool virtual_ = false;
  std::optional<std::int64_t> schandlerid_;
  std::optional<std::u16string> nickname_;
  std::vector<std::pair<std::u16string, std::int64_t>> serverEvents_;
  std::vector<std::pair<std::int64_t, std::u16string>> clientEvents_;
};

}  // namespace quorvel

#endif  // QUORVEL_QUERY_SESSION_H_
