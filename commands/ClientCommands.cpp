// Online clients: info, finding, editing, the query login, moving, kicking, poking.
#include "commands/TrafficFields.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"
#include "query/Session.h"

namespace {

using R = TClientInfoResponse;
// Join puts three lists end to end: the client's own fields, then the traffic totals from
// Totals<R>(), then connection time and address. client_badges is not read as plain text. A codec
// function pulls one flag out of the badges value into a std::uint8_t member.
const quorvel::traffic::TFields<R> kClientInfoFields = quorvel::traffic::Join<R>({
    {
        {u"cid", &R::cid},
        {u"client_idle_time", &R::client_idle_time},
        {u"client_unique_identifier", &R::client_unique_identifier},
        {u"client_nickname", &R::client_nickname},
        {u"client_version", &R::client_version},
        {u"client_platform", &R::client_platform},
        {u"client_input_muted", &R::client_input_muted},
        {u"client_output_muted", &R::client_output_muted},
        {u"client_outputonly_muted", &R::client_outputonly_muted},
        {u"client_input_hardware", &R::client_input_hardware},
        {u"client_output_hardware", &R::client_output_hardware},
        {u"client_default_channel", &R::client_default_channel},
        {u"client_meta_data", &R::client_meta_data},
        {u"client_is_recording", &R::client_is_recording},
        {u"client_version_sign", &R::client_version_sign},
        {u"client_security_hash", &R::client_security_hash},
        {u"client_login_name", &R::client_login_name},
        {u"client_database_id", &R::client_database_id},
        {u"client_channel_group_id", &R::client_channel_group_id},
        {u"client_servergroups", &R::client_servergroups},
        {u"client_created", &R::client_created},
        {u"client_lastconnected", &R::client_lastconnected},
        {u"client_totalconnections", &R::client_totalconnections},
        {u"client_away", &R::client_away},
        {u"client_away_message", &R::client_away_message},
        {u"client_type", &R::client_type},
        {u"client_flag_avatar", &R::client_flag_avatar},
        {u"client_talk_power", &R::client_talk_power},
        {u"client_talk_request", &R::client_talk_request},
        {u"client_talk_request_msg", &R::client_talk_request_msg},
        {u"client_description", &R::client_description},
        {u"client_is_talker", &R::client_is_talker},
        {u"client_month_bytes_uploaded", &R::client_month_bytes_uploaded},
        {u"client_month_bytes_downloaded", &R::client_month_bytes_downloaded},
        {u"client_total_bytes_uploaded", &R::client_total_bytes_uploaded},
        {u"client_total_bytes_downloaded", &R::client_total_bytes_downloaded},
        {u"client_is_priority_speaker", &R::client_is_priority_speaker},
        {u"client_unread_messages", &R::client_unread_messages},
        {u"client_nickname_phonetic", &R::client_nickname_phonetic},
        {u"client_needed_serverquery_view_power", &R::client_needed_serverquery_view_power},
        {u"client_default_token", &R::client_default_token},
        {u"client_icon_id", &R::client_icon_id},
        {u"client_is_channel_commander", &R::client_is_channel_commander},
        {u"client_country", &R::client_country},
        {u"client_channel_group_inherited_channel_id", &R::client_channel_group_inherited_channel_id},
        {u"client_badges", quorvel::TFlagInText<std::uint8_t R::*>{&R::client_badges, quorvel::codec::OverwolfFlag}},
        {u"client_base64HashClientUID", &R::client_base64HashClientUID},
        {u"connection_filetransfer_bandwidth_sent", &R::connection_filetransfer_bandwidth_sent},
        {u"connection_filetransfer_bandwidth_received", &R::connection_filetransfer_bandwidth_received},
    },
    quorvel::traffic::Totals<R>(),
    {
        {u"connection_connected_time", &R::connection_connected_time},
        {u"connection_client_ip", &R::connection_client_ip},
    },
});

// "clientedit clid=...", the start of both edit forms.
std::u16string ClientEditCommand(TQuorvelTS3& Client, std::int64_t Clid) {
  // Only the text is kept, since EditProperty and EditProperties take the start of the line as a
  // string.
  return quorvel::TCommandLine(Client, u"clientedit").Param(u"clid", Clid).Text();
}

// A blank, then clid=<id> for each client, joined by "|".
std::u16string ClientIdList(TQuorvelTS3& Client, const std::vector<std::int64_t>& Clids) {
  // The list starts with the blank that parts it from the keys before it. A size above 1 therefore
  // means an id was already written.
  std::u16string List(u" ");
  for (std::int64_t Clid : Clids) {
    // Only ids after the first get a '|'. Clids {3, 8} give " clid=3|clid=8", and an empty vector
    // leaves just the blank.
    if (List.size() > 1) List += u'|';
    // Each id goes out as decimal text and is escaped like every other value.
    List.append(u"clid=").append(Client.Escape(quorvel::codec::Decimal(Clid)));
  }
  return List;
}

}  // namespace

void TQuorvelTS3::ClientInfo(std::int64_t Clid, TClientInfoResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientinfo").Param(u"clid", Clid));
  // Reads from the single reply record held after Execute.
  quorvel::ReadFields(*this, Response, kClientInfoFields);
}

void TQuorvelTS3::ClientFind(const std::u16string& Pattern, TClientFindResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientfind").Param(u"pattern", Pattern));
  // Several matches come as several entries: the first one counts.
  const std::vector<std::u16string_view>& Entries = DataEntries();
  // With no entries, an empty view is read instead of calling front() on an empty vector. Both
  // fields then get what the readers return for an absent key.
  const std::u16string_view First = Entries.empty() ? std::u16string_view() : Entries.front();
  Response.clid = ReadInt64(u"clid", First);
  Response.client_nickname = ReadString(u"client_nickname", First);
}

void TQuorvelTS3::ClientEdit(std::int64_t Clid, const std::u16string& Key, const std::u16string& Value) {
  EditProperty(ClientEditCommand(*this, Clid), Key, Value);
}

void TQuorvelTS3::ClientEditProperties(std::int64_t Clid, const std::vector<std::u16string>& Keys,
                                       const std::vector<std::u16string>& Values) {
  EditProperties(ClientEditCommand(*this, Clid), Keys, Values);
}

std::u16string TQuorvelTS3::ClientSetServerQueryLogin(const std::u16string& LoginName) {
  Execute(quorvel::TCommandLine(*this, u"clientsetserverquerylogin").Param(u"client_login_name", LoginName));
  // The password only comes back as the return value, read from client_login_password in the
  // reply.
  return ReadDataString(u"client_login_password");
}

void TQuorvelTS3::ClientUpdate(const std::u16string& Key, const std::u16string& Value) {
  EditProperty(u"clientupdate", Key, Value);
  // This runs after EditProperty returns. The session records the nickname only when
  // SessionToRecord gives a session and the key is client_nickname.
  if (quorvel::TSession* Session = SessionToRecord(); Session && Key == u"client_nickname") Session->NicknameSet(Value);
}

void TQuorvelTS3::ClientUpdateProperties(const std::vector<std::u16string>& Keys,
                                         const std::vector<std::u16string>& Values) {
  EditProperties(u"clientupdate", Keys, Values);
  quorvel::TSession* Session = SessionToRecord();
  // With no session the loop does not run. Values must hold an entry for every key, since
  // Values[I] follows the index of Keys. If client_nickname appears twice, each value is passed on
  // in order, so the later one is set last.
  for (std::size_t I = 0; Session && I < Keys.size(); ++I)
    if (Keys[I] == u"client_nickname") Session->NicknameSet(Values[I]);
}

void TQuorvelTS3::ClientMove(const std::vector<std::int64_t>& Clids, std::int64_t Cid, const std::u16string& Password) {
  // cid is always sent and cpw only when a password is given. The id list follows with its own
  // leading blank.
  Execute(quorvel::TCommandLine(*this, u"clientmove")
              .Param(u"cid", Cid)
              .ParamIf(!Password.empty(), u"cpw", Password)
              .Append(ClientIdList(*this, Clids)));
}

void TQuorvelTS3::ClientMove(std::int64_t Clid, std::int64_t Cid, const std::u16string& Password) {
  // One id becomes a one-item list, so both forms build the same line.
  ClientMove(std::vector<std::int64_t>{Clid}, Cid, Password);
}

void TQuorvelTS3::ClientKick(const std::vector<std::int64_t>& Clids, std::uint8_t ReasonID,
                             const std::u16string& ReasonMsg) {
  // reasonid is always sent; reasonmsg only when it is not empty.
  Execute(quorvel::TCommandLine(*this, u"clientkick")
              .Param(u"reasonid", ReasonID)
              .ParamIf(!ReasonMsg.empty(), u"reasonmsg", ReasonMsg)
              .Append(ClientIdList(*this, Clids)));
}

void TQuorvelTS3::ClientKick(std::int64_t Clid, std::uint8_t ReasonID, const std::u16string& ReasonMsg) {
  // One id becomes a one-item list, as in the single ClientMove.
  ClientKick(std::vector<std::int64_t>{Clid}, ReasonID, ReasonMsg);
}

void TQuorvelTS3::ClientPoke(std::int64_t Clid, const std::u16string& Msg) {
  // msg and clid are both always sent, msg first.
  Execute(quorvel::TCommandLine(*this, u"clientpoke").Param(u"msg", Msg).Param(u"clid", Clid));
}
