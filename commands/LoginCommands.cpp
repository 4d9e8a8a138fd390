// Login, logout, server selection, version and who-am-I.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
#include "query/Session.h"

namespace {

// The three keys of the version reply, read as one record by Version.
const quorvel::TField<TVersionResponse> kVersionFields[] = {
    {u"version", &TVersionResponse::version},
    {u"build", &TVersionResponse::build},
    {u"platform", &TVersionResponse::platform},
};

// The whoami reply is a single record. Each key maps to the TWhoAmIResponse member that receives
// its value.
const quorvel::TField<TWhoAmIResponse> kWhoAmIFields[] = {
    {u"virtualserver_status", &TWhoAmIResponse::virtualserver_status},
    {u"virtualserver_unique_identifier", &TWhoAmIResponse::virtualserver_unique_identifier},
    {u"virtualserver_port", &TWhoAmIResponse::virtualserver_port},
    {u"virtualserver_id", &TWhoAmIResponse::virtualserver_id},
    {u"client_id", &TWhoAmIResponse::client_id},
    {u"client_channel_id", &TWhoAmIResponse::client_channel_id},
    {u"client_nickname", &TWhoAmIResponse::client_nickname},
    {u"client_database_id", &TWhoAmIResponse::client_database_id},
    {u"client_login_name", &TWhoAmIResponse::client_login_name},
    {u"client_unique_identifier", &TWhoAmIResponse::client_unique_identifier},
    {u"client_origin_server_id", &TWhoAmIResponse::client_origin_server_id},
};

}  // namespace

void TQuorvelTS3::Quit() {
  // The session is over either way: nothing is awaited and nothing is reported.
  // The answer would otherwise be read as the next command's reply.
  try {
    if (!FClient->Connected()) return;
    SendCommand(u"quit", false, true);
  } catch (...) {
  }
  // Reached after the quit line is sent, or after an exception thrown by the connection check or
  // the send has been swallowed.
  CloseForGood();
}

void TQuorvelTS3::Login(const std::u16string& LoginName, const std::u16string& Password) {
  Execute(quorvel::TCommandLine(*this, u"login")
              .Param(u"client_login_name", LoginName)
              .Param(u"client_login_password", Password));
  // The session records the name and password only after Execute has returned. When
  // SessionToRecord yields null, nothing is recorded.
  if (quorvel::TSession* Session = SessionToRecord()) Session->LoggedIn(LoginName, Password);
}

void TQuorvelTS3::Logout() {
  Execute(u"logout");
  // The session is told of the logout only after the logout command has been executed.
  if (quorvel::TSession* Session = SessionToRecord()) Session->LoggedOut();
}

void TQuorvelTS3::Version(TVersionResponse& Response) {
  // The fields are read before the reply is checked.
  SendCommand(u"version", true, true);
  quorvel::ReadFields(*this, Response, kVersionFields);
  // Error is a local that is dropped once CheckError returns. What a caller sees on a failed reply
  // depends on CheckError alone.
  TError Error;
  CheckError(Error);
}

// Append adds " -virtual" according to Virtual. The session then keeps the sid and the flag as
// sent.
void TQuorvelTS3::Use(std::int64_t Sid, bool Virtual) {
  Execute(quorvel::TCommandLine(*this, u"use").Param(u"sid", Sid).Append(u" -virtual", Virtual));
  if (quorvel::TSession* Session = SessionToRecord()) Session->SelectedServer(Sid, Virtual);
}

// The same as Use, except that the server is chosen by port. The session keeps the port rather
// than a sid.
void TQuorvelTS3::UseByPort(std::uint16_t Port, bool Virtual) {
  Execute(quorvel::TCommandLine(*this, u"use").Param(u"port", Port).Append(u" -virtual", Virtual));
  if (quorvel::TSession* Session = SessionToRecord()) Session->SelectedPort(Port, Virtual);
}

void TQuorvelTS3::WhoAmI(TWhoAmIResponse& Response) {
  Execute(u"whoami");
  quorvel::ReadFields(*this, Response, kWhoAmIFields);
}
