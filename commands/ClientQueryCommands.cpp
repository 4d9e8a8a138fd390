// The commands of a client's ClientQuery interface: authenticating, selecting
// a server tab, registering for its notifications.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/Session.h"

void TQuorvelTS3::Auth(const std::u16string& ApiKey) {
  Execute(quorvel::TCommandLine(*this, u"auth").Param(u"apikey", ApiKey));
  // The session is told only after Execute returns, and only when SessionToRecord gives one; it
  // receives the key as sent.
  if (quorvel::TSession* Session = SessionToRecord()) Session->Authenticated(ApiKey);
}

void TQuorvelTS3::UseSchandler(std::int64_t Schandlerid) {
  Execute(quorvel::TCommandLine(*this, u"use").Param(u"schandlerid", Schandlerid));
  // Records the selected handler id the same way, after the command succeeds.
  if (quorvel::TSession* Session = SessionToRecord()) Session->SelectedSchandler(Schandlerid);
}

void TQuorvelTS3::ClientNotifyRegister(std::int64_t Schandlerid, const std::u16string& Event) {
  Execute(
      quorvel::TCommandLine(*this, u"clientnotifyregister").Param(u"schandlerid", Schandlerid).Param(u"event", Event));
  // Records both the handler id and the event name.
  if (quorvel::TSession* Session = SessionToRecord()) Session->ClientEventsRegistered(Schandlerid, Event);
}

void TQuorvelTS3::ClientNotifyUnregister() {
  Execute(u"clientnotifyunregister");
  // This command takes no keys; the session is told that all events were dropped.
  if (quorvel::TSession* Session = SessionToRecord()) Session->ClientEventsUnregistered();
}
