// Virtual servers: listing, creating, starting, stopping, editing, temporary passwords and snapshots.
#include <type_traits>

#include "commands/TrafficFields.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

// Column groups of "serverlist": the long form, and its unique ids.
constexpr unsigned kLong = 1u << 0;
// Of the four switches below, only " -uid" carries a column group, so the unique identifier column
// is read only when UID is asked for.
constexpr unsigned kLongWithUid = 1u << 1;

// The switches in the order of ServerList's parameters, which is also their
// order on the line.
constexpr quorvel::TSwitch kServerListSwitches[] = {
    {u" -uid", kLongWithUid},
    {u" -all"},
    {u" -short"},
    {u" -onlyoffline"},
};

using TList = TServerListResponse;
// A column with no group is read in every case, and one tagged kLong or kLongWithUid only when
// that bit is in the mask. For example, UID=true and Short=false give the mask kLong|kLongWithUid
// = 3, so all eleven columns are read. Short=true gives 0, so only the id, port and status are
// read.
const quorvel::TColumn<TList> kServerListColumns[] = {
    {u"virtualserver_id", &TList::virtualserver_id},
    {u"virtualserver_port", &TList::virtualserver_port},
    {u"virtualserver_status", &TList::virtualserver_status},
    {u"virtualserver_clientsonline", &TList::virtualserver_clientsonline, kLong},
    {u"virtualserver_queryclientsonline", &TList::virtualserver_queryclientsonline, kLong},
    {u"virtualserver_maxclients", &TList::virtualserver_maxclients, kLong},
    {u"virtualserver_uptime", &TList::virtualserver_uptime, kLong},
    {u"virtualserver_name", &TList::virtualserver_name, kLong},
    {u"virtualserver_autostart", &TList::virtualserver_autostart, kLong},
    {u"virtualserver_machine_id", &TList::virtualserver_machine_id, kLong},
    {u"virtualserver_unique_identifier", &TList::virtualserver_unique_identifier, kLongWithUid},
};

// The reply of "serveridgetbyport" has a single column, server_id.
const quorvel::TColumn<TServerIDGetByPortResponse> kServerIDColumns[] = {
    {u"server_id", &TServerIDGetByPortResponse::server_id},
};

// The reply of "servercreate" is read into one record, in three fields: the new server's sid, its
// port and a token.
const quorvel::TField<TServerCreateResponse> kServerCreateFields[] = {
    {u"sid", &TServerCreateResponse::sid},
    {u"virtualserver_port", &TServerCreateResponse::virtualserver_port},
    {u"token", &TServerCreateResponse::token},
};

using TConnectionInfo = TServerRequestConnectionInfoResponse;
// Joined once, when the program starts, in this order: the 4 file-transfer fields, the 8 totals,
// then the 3 fields that only this reply has. That makes 15 in all.
const quorvel::traffic::TFields<TConnectionInfo> kConnectionInfoFields = quorvel::traffic::Join<TConnectionInfo>({
    quorvel::traffic::FileTransfer<TConnectionInfo>(),
    quorvel::traffic::Totals<TConnectionInfo>(),
    {
        {u"connection_connected_time", &TConnectionInfo::connection_connected_time},
        {u"connection_packetloss_total", &TConnectionInfo::connection_packetloss_total},
        {u"connection_ping", &TConnectionInfo::connection_ping},
    },
});

using TPasswords = TServerTempPasswordListResponse;
// Each temporary password takes one entry in each of these seven columns.
const quorvel::TColumn<TPasswords> kTempPasswordColumns[] = {
    {u"nickname", &TPasswords::nickname}, {u"uid", &TPasswords::uid},     {u"desc", &TPasswords::desc},
    {u"pw_clear", &TPasswords::pw_clear}, {u"start", &TPasswords::start}, {u"end", &TPasswords::end},
    {u"tcid", &TPasswords::tcid},
};

// Runs one snapshot exchange, with FSnapshotTimeout when asked, and leaves the
// read timeout at the standard value whether the exchange succeeds or throws.
template <class Exchange>
auto WithSnapshotTimeout(TQuorvelTS3& Client, bool UseSnapshotTimeout, Exchange Run) -> decltype(Run()) {
  // The timeout is set inside the try, so a throw that comes after it is set still reaches the
  // reset below.
  try {
    if (UseSnapshotTimeout) Client.SetTimeout(Client.FSnapshotTimeout);
    // A void exchange cannot be stored in Result, so it gets its own branch. In both branches the
    // timeout is reset before control returns.
    if constexpr (std::is_void_v<decltype(Run())>) {
      Run();
      Client.SetTimeout(TQuorvelTS3::kStandardTimeoutMs);
    } else {
      auto Result = Run();
      Client.SetTimeout(TQuorvelTS3::kStandardTimeoutMs);
      return Result;
    }
  } catch (...) {
    // Both kinds of exchange come here on a throw. The standard timeout is restored, even if it
    // was never changed, and then the same exception goes on to the caller.
    Client.SetTimeout(TQuorvelTS3::kStandardTimeoutMs);
    throw;
  }
}

}  // namespace

void TQuorvelTS3::ServerList(bool UID, bool All, bool Short, bool OnlyOffline, TServerListResponse& Response) {
  quorvel::TCommandLine Line(*this, u"serverlist");
  // The flags go on the line in kServerListSwitches order, and Wanted collects the column groups
  // of the flags that are set.
  const unsigned Wanted = quorvel::AppendSwitches(Line, kServerListSwitches, {UID, All, Short, OnlyOffline});
  // The reply must have arrived before DataEntries is read below.
  Execute(Line);
  // The short form has only the first columns, whatever else is asked.
  quorvel::ReadColumns(*this, DataEntries(), Response, kServerListColumns, Short ? 0 : kLong | Wanted);
}

void TQuorvelTS3::ServerIDGetByPort(std::int32_t Port, TServerIDGetByPortResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"serveridgetbyport").Param(u"virtualserver_port", Port));
  quorvel::ReadColumns(*this, DataEntries(), Response, kServerIDColumns);
}

void TQuorvelTS3::ServerDelete(std::int32_t Sid) {
  Execute(quorvel::TCommandLine(*this, u"serverdelete").Param(u"sid", Sid));
}

void TQuorvelTS3::ServerCreate(const std::vector<std::u16string>& Keys, const std::vector<std::u16string>& Values,
                               TServerCreateResponse& Response) {
  ExecuteCreate(quorvel::TCommandLine(*this, u"servercreate").Pairs(Keys, Values));
  // The reply's fields are read only after ExecuteCreate returns.
  quorvel::ReadFields(*this, Response, kServerCreateFields);
}

void TQuorvelTS3::ServerStart(std::int32_t Sid) {
  Execute(quorvel::TCommandLine(*this, u"serverstart").Param(u"sid", Sid));
}

void TQuorvelTS3::ServerStop(std::int32_t Sid) {
  Execute(quorvel::TCommandLine(*this, u"serverstop").Param(u"sid", Sid));
}

void TQuorvelTS3::ServerProcessStop() { Execute(u"serverprocessstop"); }

void TQuorvelTS3::ServerRequestConnectionInfo(TServerRequestConnectionInfoResponse& Response) {
  Execute(u"serverrequestconnectioninfo");
  quorvel::ReadFields(*this, Response, kConnectionInfoFields);
}

void TQuorvelTS3::ServerTempPasswordAdd(const std::u16string& Pw, const std::u16string& Desc, std::int64_t Duration,
                                        std::int64_t Tcid, const std::u16string& Tcpw) {
  // The parameters go on in this order: pw, desc, duration, tcid. An empty Tcpw leaves the "tcpw"
  // parameter off the line altogether.
  Execute(quorvel::TCommandLine(*this, u"servertemppasswordadd")
              .Param(u"pw", Pw)
              .Param(u"desc", Desc)
              .Param(u"duration", Duration)
              .Param(u"tcid", Tcid)
              .ParamIf(!Tcpw.empty(), u"tcpw", Tcpw));
}

void TQuorvelTS3::ServerTempPasswordDel(const std::u16string& Pw) {
  Execute(quorvel::TCommandLine(*this, u"servertemppassworddel").Param(u"pw", Pw));
}

void TQuorvelTS3::ServerTempPasswordList(TServerTempPasswordListResponse& Response) {
  Execute(u"servertemppasswordlist");
  quorvel::ReadColumns(*this, DataEntries(), Response, kTempPasswordColumns);
}

void TQuorvelTS3::ServerEdit(const std::u16string& Key, const std::u16string& Value) {
  // A single key and value are handed to the shared EditProperty helper under the command name
  // "serveredit".
  EditProperty(u"serveredit", Key, Value);
}

void TQuorvelTS3::ServerEditProperties(const std::vector<std::u16string>& Keys,
                                       const std::vector<std::u16string>& Values) {
  // Several keys and values are handed to the shared EditProperties helper under the same command
  // name.
  EditProperties(u"serveredit", Keys, Values);
}

// ---- Snapshots ----

std::u16string TQuorvelTS3::ServerSnapshotCreate(bool UseSnapshotTimeout) {
  // The lambda returns a string, so WithSnapshotTimeout takes its non-void branch. The timeout is
  // restored before the snapshot is handed back.
  return WithSnapshotTimeout(*this, UseSnapshotTimeout, [this] {
    Execute(u"serversnapshotcreate");
    // Kept in its escaped wire form: it goes back unchanged to "serversnapshotdeploy".
    return GetDataLine();
  });
}

// The command name ends in a space because Append adds the snapshot directly after it. The lambda
// returns nothing, so the void branch runs.
void TQuorvelTS3::ServerSnapshotDeploy(const std::u16string& Snapshot, bool UseSnapshotTimeout) {
  // The snapshot is appended as it stands; SendCommand refuses one that holds a
  // line break, which would start a second command.
  WithSnapshotTimeout(*this, UseSnapshotTimeout,
                      [&] { Execute(quorvel::TCommandLine(*this, u"serversnapshotdeploy ").Append(Snapshot)); });
}
