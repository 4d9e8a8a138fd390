// Sessions that survive a reconnect: the session steps that succeeded are
// remembered and replayed, in a fixed order, on a new connection.
#include "platform/Messages.h"
#include "platform/Wipe.h"
#include "query/CommandLine.h"
#include "query/Machinery.h"
#include "query/QuorvelTS3A.h"

void TQuorvelTS3::Auth(const std::u16string& ApiKey) {
  Execute(quorvel::TCommandLine(*this, u"auth").Param(u"apikey", ApiKey));
  if (!Remembering()) return;
  if (FMachinery->Session.ApiKey) quorvel::platform::Wipe(*FMachinery->Session.ApiKey);
  FMachinery->Session.ApiKey = ApiKey;
}

void TQuorvelTS3::UseSchandler(std::int64_t Schandlerid) {
  Execute(quorvel::TCommandLine(*this, u"use").Param(u"schandlerid", Schandlerid));
  if (Remembering()) FMachinery->Session.Schandlerid = Schandlerid;
}

bool TQuorvelTS3::Remembering() {
  if (!FRestoreSession) ForgetSession();
  return FRestoreSession && !FMachinery->Replaying;
}

void TQuorvelTS3::ForgetSession() {
  if (FMachinery->Session.ApiKey) quorvel::platform::Wipe(*FMachinery->Session.ApiKey);
  quorvel::platform::Wipe(FMachinery->Session.Password);
  FMachinery->Session = quorvel::TSession();
}

void TQuorvelTS3::OpenAgain() {
  const int Timeout = FClient->ReadTimeout();
  CloseConnection();
  FLines.clear();
  FBuffer.clear();
  FBusy = false;
  if (!FMachinery->OpenClient) throw EConnectError(std::u16string(quorvel::platform::messages::kNotConnected));
  FClient = FMachinery->OpenClient();
  FClient->SetReadTimeout(Timeout);
  FMachinery->Quit = false;
}

void TQuorvelTS3::Reconnect() {
  FMachinery->Reader.ClearNotifications();
  OpenAgain();
  RestoreSession();
}

void TQuorvelTS3::RestoreSession() {
  if (!Remembering()) return;
  // Whatever a step raises, the steps that follow are not remembered anew.
  struct TReplaying {
    bool& Flag;
    explicit TReplaying(bool& F) : Flag(F) { Flag = true; }
    ~TReplaying() { Flag = false; }
  } Replaying(FMachinery->Replaying);
  try {
    const quorvel::TSession& S = FMachinery->Session;
    if (S.ApiKey) Auth(*S.ApiKey);
    if (S.LoginName) Login(*S.LoginName, S.Password);
    if (S.Sid) Use(*S.Sid, S.Virtual);
    if (S.Port) UseByPort(*S.Port, S.Virtual);
    if (S.Schandlerid) UseSchandler(*S.Schandlerid);
    if (S.Nickname) ClientUpdate(u"client_nickname", *S.Nickname);
    for (const auto& [Event, Id] : S.ServerEvents) ServerNotifyRegister(Event, Id);
    for (const auto& [Schandlerid, Event] : S.ClientEvents) ClientNotifyRegister(Schandlerid, Event);
  } catch (const TTS3Error&) {
    // A step refused once (a changed password, a server gone) would be refused on
    // every later connection too. A connection lost during the replay keeps the
    // session for the next one.
    ForgetSession();
    throw;
  }
}
