// TQuorvelTS3: a blocking client for the TeamSpeak 3 query protocol, the line
// protocol of a server's ServerQuery port and of a client's ClientQuery port.
//
// One object holds one connection (TCP or SSH) and one command in flight at a time. Each
// command operation builds its line, sends it, waits for the complete reply,
// raises TTS3Error when the reply's error line reports a failure, and reads the
// reply's data into a typed record that the caller passes in. Every operation is
// virtual, down to escaping and error checking, so a derived class can replace
// any single step; convenience forms call their full form through the virtual
// table. One object serves one thread at a time.
//
// This header is the one a program includes: the class, its exception classes,
// every record, the command line builder, the named switches of the list
// commands and the UTF-8 conversions. Everything is in namespace quorvel; the
// names of the class, the records and the exceptions are also reachable without
// it unless QUORVEL_NO_GLOBAL_NAMES is defined before the include.
#ifndef QUORVEL_QUERY_QUORVELTS3A_H_
#define QUORVEL_QUERY_QUORVELTS3A_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/Export.h"
#include "platform/SshOptions.h"
#include "platform/WebQueryOptions.h"
#include "query/ClientListRecords.h"
#include "query/ClientRecords.h"
#include "query/Codec.h"
#include "query/CommandLine.h"
#include "query/CoreRecords.h"
#include "query/Errors.h"
#include "query/FixedText.h"
#include "query/GroupRecords.h"
#include "query/ServerRecords.h"
#include "query/ServiceRecords.h"
#include "query/Utf8.h"

namespace quorvel {
class TSession;
}  // namespace quorvel

QUORVEL_NAMES_BEGIN

class QUORVEL_API TQuorvelTS3 {
 public:
  /// Connects to the query interface at Host:Port; a Host that begins with "["
  /// is an IPv6 literal. With UseLog, the raw traffic goes to "QuorvelTS3.log"
  /// beside the program, secrets masked.
  /// Throws ELogFileError when the log cannot be created (or another client
  /// holds it) and EConnectError when the connection cannot be made.
  TQuorvelTS3(const std::u16string& Host, std::uint16_t Port, bool UseLog);
  /// Connects to a server's query interface over SSH (ServerQuery, port 10022 by
  /// default). The server's host key must pass Options.HostKeyPolicy before the
  /// password is sent; the login name and password log in as the SSH
  /// authentication, so no "login" command follows. The log as above.
  /// Throws ELogFileError as above and EConnectError naming the step that failed:
  /// the connection, the SSH handshake, the host key (with the fingerprint the
  /// server offered), the login, or the query session; always on a build without SSH.
  TQuorvelTS3(const quorvel::TSshOptions& Options, bool UseLog);
  /// Sends the query commands over HTTP or HTTPS (WebQuery): each command line
  /// becomes a request on one connection kept alive, its JSON reply the entries
  /// the line protocol gives, so the typed operations and RawCommand work as
  /// over TCP. Use and UseByPort send nothing: they choose the server the
  /// requests name. What HTTP does not serve (Login, Logout, notifications,
  /// file transfers, ClientQuery commands, Use with Virtual) raises
  /// EInvalidCommand before anything is sent; Quit closes the connection. Over
  /// HTTPS the certificate is checked (Options.CaFile or the system's trust
  /// store, with the host name; or Options.Fingerprint alone) before the key
  /// is sent. The log as above, the key never in it.
  /// Throws ELogFileError as above and EConnectError when the connection or the
  /// certificate check fails; always for HTTPS on a build without TLS.
  TQuorvelTS3(const quorvel::TWebQueryOptions& Options, bool UseLog);
  /// Closes the connection and the log; sends nothing.
  virtual ~TQuorvelTS3();
  TQuorvelTS3(const TQuorvelTS3&) = delete;
  TQuorvelTS3& operator=(const TQuorvelTS3&) = delete;

  // Settings the owner of the object sets directly.
  std::int32_t FSnapshotTimeout = 0;  // ms for the snapshot commands when asked; 0 or less: no limit
  bool FResolvePermNames = true;      // name a missing permission through "permget"
  bool FIgnoreEmptyResult = false;    // treat error 1281 (empty result) as success
  std::int16_t FWaitCursor = 0;       // screen cursor while a reply is awaited; 0 leaves it alone
  // ms without a line sent after which WaitForNotification sends KeepAlive; 0 or less: never
  std::int32_t FKeepAliveInterval = 240000;
  std::size_t FNotificationLimit = 10000;  // notifications queued at most; a new one beyond drops the oldest
  std::size_t FNotificationBytes = std::size_t{16} << 20;  // bytes of queued notifications at most, the same way
  // notifications dropped since construction: by the full queue, and every line
  // longer than 1 MiB
  std::uint64_t FDroppedNotifications = 0;
  // Remember the session steps (login, server selection, nickname, registrations)
  // and replay them when the connection is opened again. Off: no password is kept.
  bool FRestoreSession = true;
  // Raw bytes one reply may take at most; past it the command raises TTimeoutError
  // and the connection is closed. 0: no limit.
  std::size_t FMaxReplyBytes = std::size_t{256} << 20;
  // ms from sending a command until its whole reply must be in, however the
  // bytes trickle and whatever notifications arrive meanwhile; past it the
  // command raises TTimeoutError and the connection is closed. 0 or less: none.
  std::int32_t FReplyDeadline = 120000;

  // The read timeout a connection starts with, and the one the snapshot commands
  // leave behind, in ms.
  static constexpr std::int32_t kStandardTimeoutMs = 5000;

  // ---- Core operations ----

  /// Destroys an object made with new; ordinary code uses the destructor.
  virtual void Release();
  /// The data line of the last reply: the line before its error line, or empty
  /// text when the reply has fewer than two lines of its own (a greeting ahead of
  /// them is not the reply's). Valid until the next command is sent.
  virtual const std::u16string& GetDataLine();
  /// Sends Command (with the line end LF CR when AppendLineEnd) and, when
  /// WaitForReply, waits until the complete reply is in FLines.
  /// Throws EInvalidCommand for a command that holds LF or CR, TTimeoutError when
  /// the reply does not come, the connection is gone or the reply breaks
  /// FMaxReplyBytes or FReplyDeadline (the message names which), EWriteError when the
  /// write fails. Without WaitForReply, a closed connection is silently skipped
  /// and the reply of a non-empty line is dropped unread when it comes.
  /// With SetAutoReconnect, a closed connection is opened again first.
  virtual void SendCommand(const std::u16string& Command, bool WaitForReply, bool AppendLineEnd);
  virtual std::u16string Unescape(std::u16string_view Text);
  /// Raw reply bytes (one char per byte) to UTF-16. Writes into the storage the
  /// previous reply's longest line left behind, when there is such storage.
  virtual std::u16string DecodeUtf8(const std::string& Raw);
  /// A blank, Key, "=", the escaped Value.
  virtual std::u16string FormatParam(std::u16string_view Key, std::u16string_view Value);
  /// Readers: the value of Key where it begins an item of Line; a missing key
  /// gives empty text, -1, 0 or -1.0. The Data forms read the data line. Line
  /// is read where it lies (an entry of the data line, say), never copied; a
  /// reader must not send a command, which would replace the reply it reads.
  virtual std::u16string ReadString(std::u16string_view Key, std::u16string_view Line);
  virtual std::u16string ReadDataString(std::u16string_view Key);
  /// A value that is not a number gives 0, or -3 when it ends the line.
  virtual std::int64_t ReadInt64(std::u16string_view Key, std::u16string_view Line);
  virtual std::int64_t ReadDataInt64(std::u16string_view Key);
  virtual std::uint64_t ReadUInt64(std::u16string_view Key, std::u16string_view Line);
  virtual std::uint64_t ReadDataUInt64(std::u16string_view Key);
  virtual double ReadFloat(std::u16string_view Key, std::u16string_view Line);
  virtual double ReadDataFloat(std::u16string_view Key);
  /// Reads the last reply's error line into Error; throws TTS3Error when its id
  /// is above 0 (unless it is 1281 and FIgnoreEmptyResult is set), naming a
  /// missing permission through "permget" when FResolvePermNames is set, and
  /// when the id cannot be read (missing, not a number, negative, too large).
  virtual void CheckError(TError& Error);
  /// Reads a file transfer status from the data line into Error; throws
  /// TTS3FtInitError when it carries a status of 0 or more.
  virtual void CheckFtError(TFtInitError& Error);
  /// Read timeout in ms for each byte of a reply; 0 or less: no limit.
  virtual void SetTimeout(std::int32_t Timeout);
  /// SetTimeout in a std::chrono duration.
  void SetTimeout(std::chrono::milliseconds Timeout) { SetTimeout(ClampMs(Timeout)); }
  /// Reads a permission list reply into Response: permsid when BySid, else permid.
  virtual void ReadPermList(bool BySid, TGenericPermListResponse& Response);
  /// Command followed by one key=value item; checks the reply.
  virtual void EditProperty(const std::u16string& Command, const std::u16string& Key, const std::u16string& Value);
  /// Command followed by Keys[i]=Values[i] for every key; checks the reply.
  /// Throws EInvalidCommand for fewer values than keys or a key that holds a
  /// blank, "|", "=", LF or CR.
  virtual void EditProperties(const std::u16string& Command, const std::vector<std::u16string>& Keys,
                              const std::vector<std::u16string>& Values);
  /// Puts an empty line (LF CR) on the wire without reading anything. Servers do
  /// not count it as activity: WaitForNotification sends "whoami" instead.
  virtual void KeepAlive();
  virtual std::u16string Escape(std::u16string_view Text);

  // ---- Command operations ----

  // Login, server selection and the server instance.

  /// "quit": asks the query interface to end the session, then closes the
  /// connection (any answer is dropped): later commands raise TTimeoutError at
  /// once, also with SetAutoReconnect, until Reconnect. Does nothing when the
  /// connection is already closed. Never throws.
  virtual void Quit();
  /// "login client_login_name=... client_login_password=...": authenticates the
  /// connection. Throws TTS3Error on an error reply.
  virtual void Login(const std::u16string& LoginName, const std::u16string& Password);
  /// "logout". Throws TTS3Error on an error reply.
  virtual void Logout();
  /// "version": fills Response from the data line, then checks the reply, so on
  /// an error reply Response holds what the missing data gave (empty text, -1)
  /// when TTS3Error is thrown.
  virtual void Version(TVersionResponse& Response);
  /// "hostinfo": uptime, totals over all virtual servers and traffic of the host.
  /// Throws TTS3Error on an error reply (Response untouched).
  virtual void HostInfo(THostInfoResponse& Response);
  /// "instanceinfo": the instance settings. Throws TTS3Error on an error reply
  /// (Response untouched).
  virtual void InstanceInfo(TInstanceInfoResponse& Response);
  /// "instanceedit Key=Value" through EditProperty. Throws TTS3Error on an error reply.
  virtual void InstanceEdit(const std::u16string& Key, const std::u16string& Value);
  /// "instanceedit" with Keys[i]=Values[i] through EditProperties. Throws
  /// EInvalidCommand for fewer values than keys or a bad key (nothing sent),
  /// TTS3Error on an error reply.
  virtual void InstanceEditProperties(const std::vector<std::u16string>& Keys,
                                      const std::vector<std::u16string>& Values);
  /// "bindinglist": the addresses the instance listens on, one ip per entry.
  /// Throws TTS3Error on an error reply (Response untouched).
  virtual void BindingList(TBindingListResponse& Response);
  /// "use sid=..." (" -virtual" when Virtual): selects a virtual server by id.
  /// Throws TTS3Error on an error reply.
  virtual void Use(std::int64_t Sid, bool Virtual);
  /// "use port=..." (" -virtual" when Virtual): selects a virtual server by port.
  /// Throws TTS3Error on an error reply.
  virtual void UseByPort(std::uint16_t Port, bool Virtual);

  // Virtual servers and their info.

  /// "serverlist" with " -uid", " -all", " -short", " -onlyoffline" as asked.
  /// Fills id, port and status always; the next seven arrays unless Short;
  /// virtualserver_unique_identifier when UID and not Short. Other arrays stay
  /// as passed. Throws TTS3Error on an error reply (Response untouched).
  virtual void ServerList(bool UID, bool All, bool Short, bool OnlyOffline, TServerListResponse& Response);
  /// "serveridgetbyport virtualserver_port=...": the ids (as text) of the
  /// servers on Port. Throws TTS3Error on an error reply (Response untouched).
  virtual void ServerIDGetByPort(std::int32_t Port, TServerIDGetByPortResponse& Response);
  /// "serverdelete sid=...". Throws TTS3Error on an error reply.
  virtual void ServerDelete(std::int32_t Sid);
  /// "servercreate" with Keys[i]=Values[i]: creates a virtual server; Response
  /// gets its id, port and privilege key. Throws EInvalidCommand for fewer
  /// values than keys or a bad key (nothing sent; surplus values are ignored),
  /// TTS3Error on an error reply (Response untouched).
  virtual void ServerCreate(const std::vector<std::u16string>& Keys, const std::vector<std::u16string>& Values,
                            TServerCreateResponse& Response);
  /// "serverstart sid=...". Throws TTS3Error on an error reply.
  virtual void ServerStart(std::int32_t Sid);
  /// "serverstop sid=...". Throws TTS3Error on an error reply.
  virtual void ServerStop(std::int32_t Sid);
  /// "serverprocessstop": stops the whole server process. Throws TTS3Error on
  /// an error reply.
  virtual void ServerProcessStop();
  /// "serverinfo": every property of the selected virtual server, with all
  /// anti-flood settings. A key the server does not send gives its reader's
  /// missing value. Throws TTS3Error on an error reply (Response untouched).
  virtual void ServerInfo(TServerInfoResponse& Response);
  /// "serverinfo" read with the kick and ban anti-flood settings.
  virtual void ServerInfoKickBan(TServerInfoKickBanResponse& Response);
  /// "serverinfo" read with the command-stop and ip-ban anti-flood settings.
  virtual void ServerInfoCommandStop(TServerInfoCommandStopResponse& Response);
  /// "serverinfo" read with the command-block and ip-block anti-flood settings.
  virtual void ServerInfoCommandBlock(TServerInfoCommandBlockResponse& Response);
  /// "serverrequestconnectioninfo": traffic figures of the selected virtual
  /// server. Throws TTS3Error on an error reply (Response untouched).
  virtual void ServerRequestConnectionInfo(TServerRequestConnectionInfoResponse& Response);
  /// "servertemppasswordadd pw=... desc=... duration=... tcid=..." and
  /// " tcpw=..." when Tcpw is not empty. Throws TTS3Error on an error reply.
  virtual void ServerTempPasswordAdd(const std::u16string& Pw, const std::u16string& Desc, std::int64_t Duration,
                                     std::int64_t Tcid, const std::u16string& Tcpw);
  /// "servertemppassworddel pw=...". Throws TTS3Error on an error reply.
  virtual void ServerTempPasswordDel(const std::u16string& Pw);
  /// "servertemppasswordlist": the temporary passwords of the selected server.
  /// Throws TTS3Error on an error reply (Response untouched).
  virtual void ServerTempPasswordList(TServerTempPasswordListResponse& Response);
  /// "serveredit Key=Value" through EditProperty. Throws TTS3Error on an error reply.
  virtual void ServerEdit(const std::u16string& Key, const std::u16string& Value);
  /// "serveredit" with Keys[i]=Values[i] through EditProperties. Throws
  /// EInvalidCommand for fewer values than keys or a bad key (nothing sent),
  /// TTS3Error on an error reply.
  virtual void ServerEditProperties(const std::vector<std::u16string>& Keys, const std::vector<std::u16string>& Values);

  // Server groups and their permissions.
  /// "servergrouplist": every server group. Throws TTS3Error on an error reply.
  virtual void ServerGroupList(TServerGroupListResponse& Response);
  /// "servergroupadd name=.. type=..": creates a group; SGID receives its id.
  /// Throws TTS3Error on an error reply (SGID then keeps its value).
  virtual void ServerGroupAdd(const std::u16string& Name, std::uint8_t GroupType, std::int64_t& SGID);
  /// "servergroupdel sgid=.. force=0|1". Throws TTS3Error on an error reply.
  virtual void ServerGroupDel(std::int64_t SGID, bool Force);
  /// "servergroupcopy ssgid=.. tsgid=.. name=.. type=..": copies group SSGID onto
  /// TSGID; SGID receives the id the reply names. Throws TTS3Error on an error reply.
  virtual void ServerGroupCopy(std::int64_t SSGID, std::int64_t TSGID, const std::u16string& Name,
                               std::uint8_t GroupType, std::int64_t& SGID);
  /// "servergrouprename sgid=.. name=..". Throws TTS3Error on an error reply.
  virtual void ServerGroupRename(std::int64_t SGID, const std::u16string& Name);
  /// "servergrouppermlist sgid=.. [-permsid]": the permissions of a server group;
  /// permsid filled when UsePermSid, else permid. Throws TTS3Error on an error reply.
  virtual void ServerGroupPermList(std::int64_t SGID, bool UsePermSid, TGenericPermListResponse& Response);
  /// "servergroupaddperm sgid=.. permid=.. permvalue=.. permnegated=.. permskip=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ServerGroupAddPerms(std::int64_t SGID, const std::vector<std::int64_t>& PermIDs,
                                   const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermNegated,
                                   const std::vector<bool>& PermSkip);
  /// As ServerGroupAddPerms, with permission names ("permsid=...").
  virtual void ServerGroupAddPermsBySid(std::int64_t SGID, const std::vector<std::u16string>& PermSids,
                                        const std::vector<std::int64_t>& PermValues,
                                        const std::vector<bool>& PermNegated, const std::vector<bool>& PermSkip);
  /// ServerGroupAddPerms with one permission.
  virtual void ServerGroupAddPerm(std::int64_t SGID, std::int64_t PermID, std::int64_t PermValue, bool PermNegated,
                                  bool PermSkip);
  /// ServerGroupAddPermsBySid with one permission.
  virtual void ServerGroupAddPermBySid(std::int64_t SGID, const std::u16string& PermSid, std::int64_t PermValue,
                                       bool PermNegated, bool PermSkip);
  /// "servergroupdelperm sgid=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ServerGroupDelPerms(std::int64_t SGID, const std::vector<std::int64_t>& PermIDs);
  /// As ServerGroupDelPerms, with permission names ("permsid=...").
  virtual void ServerGroupDelPermsBySid(std::int64_t SGID, const std::vector<std::u16string>& PermSids);
  /// ServerGroupDelPerms with one permission.
  virtual void ServerGroupDelPerm(std::int64_t SGID, std::int64_t PermID);
  /// ServerGroupDelPermsBySid with one permission.
  virtual void ServerGroupDelPermBySid(std::int64_t SGID, const std::u16string& PermSid);
  /// "servergroupaddclient sgid=.. cldbid=..". Throws TTS3Error on an error reply.
  virtual void ServerGroupAddClient(std::int64_t SGID, std::int64_t ClDBID);
  /// "servergroupdelclient sgid=.. cldbid=..". Throws TTS3Error on an error reply.
  virtual void ServerGroupDelClient(std::int64_t SGID, std::int64_t ClDBID);
  /// "servergroupclientlist sgid=.. [-names]": the members of a group; the
  /// nickname and unique identifier arrays are filled only with Names (else left
  /// as passed). Throws TTS3Error on an error reply.
  virtual void ServerGroupClientList(std::int64_t SGID, bool Names, TServerGroupClientListResponse& Response);
  /// "servergroupsbyclientid cldbid=..": the groups a client belongs to.
  /// Throws TTS3Error on an error reply.
  virtual void ServerGroupsByClientID(std::int64_t ClDBID, TServerGroupsByClientIDResponse& Response);
  /// "servergroupautoaddperm sgtype=.. permid=.. permvalue=.. permnegated=.. permskip=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ServerGroupAutoAddPerms(std::uint8_t SGType, const std::vector<std::int64_t>& PermIDs,
                                       const std::vector<std::int64_t>& PermValues,
                                       const std::vector<bool>& PermNegated, const std::vector<bool>& PermSkip);
  /// As ServerGroupAutoAddPerms, with permission names ("permsid=...").
  virtual void ServerGroupAutoAddPermsBySid(std::uint8_t SGType, const std::vector<std::u16string>& PermSids,
                                            const std::vector<std::int64_t>& PermValues,
                                            const std::vector<bool>& PermNegated, const std::vector<bool>& PermSkip);
  /// ServerGroupAutoAddPerms with one permission.
  virtual void ServerGroupAutoAddPerm(std::uint8_t SGType, std::int64_t PermID, std::int64_t PermValue,
                                      bool PermNegated, bool PermSkip);
  /// ServerGroupAutoAddPermsBySid with one permission.
  virtual void ServerGroupAutoAddPermBySid(std::uint8_t SGType, const std::u16string& PermSid, std::int64_t PermValue,
                                           bool PermNegated, bool PermSkip);
  /// "servergroupautodelperm sgtype=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ServerGroupAutoDelPerms(std::uint8_t SGType, const std::vector<std::int64_t>& PermIDs);
  /// As ServerGroupAutoDelPerms, with permission names ("permsid=...").
  virtual void ServerGroupAutoDelPermsBySid(std::uint8_t SGType, const std::vector<std::u16string>& PermSids);
  /// ServerGroupAutoDelPerms with one permission.
  virtual void ServerGroupAutoDelPerm(std::uint8_t SGType, std::int64_t PermID);
  /// ServerGroupAutoDelPermsBySid with one permission.
  virtual void ServerGroupAutoDelPermBySid(std::uint8_t SGType, const std::u16string& PermSid);

  // Snapshots.

  /// "serversnapshotcreate": the selected server's snapshot, the data line as
  /// received (still escaped), ready for ServerSnapshotDeploy. With
  /// UseSnapshotTimeout the reply is awaited with FSnapshotTimeout. The read
  /// timeout is 5000 ms afterwards, failed or not. Throws TTS3Error on an error
  /// reply.
  virtual std::u16string ServerSnapshotCreate(bool UseSnapshotTimeout);
  /// "serversnapshotdeploy " followed by Snapshot as it stands (not escaped).
  /// With UseSnapshotTimeout the reply is awaited with FSnapshotTimeout. The
  /// read timeout is 5000 ms afterwards, failed or not. Throws EInvalidCommand
  /// for a Snapshot holding LF or CR (nothing sent), TTS3Error on an error reply.
  virtual void ServerSnapshotDeploy(const std::u16string& Snapshot, bool UseSnapshotTimeout);

  // Text messages and logs.
  /// "sendtextmessage targetmode=... target=... msg=...": a text message to a
  /// client, a channel or the server. Throws TTS3Error on an error reply.
  virtual void SendTextMessage(std::uint8_t TargetMode, std::int64_t Target, const std::u16string& Msg);
  /// "logview limitcount=...": the last LimitCount log entries, through
  /// LogViewFiltered with no timestamp filter. Throws TTS3Error.
  virtual void LogView(std::uint16_t LimitCount, TLogViewResponse& Response);
  /// "logview limitcount=... comparator=... timestamp=...": log entries whose time
  /// compares with Timestamp; a negative Timestamp sends limitcount alone.
  /// Throws TTS3Error.
  virtual void LogViewFiltered(std::uint16_t LimitCount, char16_t Comparator, std::int64_t Timestamp,
                               TLogViewResponse& Response);
  /// "logview lines=... reverse=... instance=... begin_pos=...": raw log lines of
  /// the virtual server (or the instance) from BeginPos, with the position of the
  /// next page and the log's size. Throws TTS3Error.
  virtual void LogView301(std::uint8_t Lines, bool Reverse, bool Instance, std::int64_t BeginPos,
                          TLogView301Response& Response);
  /// "logadd loglevel=... logmsg=...": writes one entry to the server log. Throws TTS3Error.
  virtual void LogAdd(std::uint8_t LogLevel, const std::u16string& LogMsg);
  /// "gm msg=...": a message to every client on every virtual server. Throws TTS3Error.
  virtual void GM(const std::u16string& Msg);

  // Channels.
  /// "channellist" with " -topic", " -flags", " -voice", " -limits", " -icon",
  /// " -secondsempty" for the true options. Fills cid, pid, channel_order,
  /// channel_name, total_clients and channel_needed_subscribe_power, and the
  /// arrays of the options asked for; the other arrays stay as passed.
  /// Throws TTS3Error on an error reply (Response untouched).
  virtual void ChannelList(bool Topic, bool Flags, bool Voice, bool Limits, bool Icon, bool SecondsEmpty,
                           TChannelListResponse& Response);
  /// "channelinfo cid=...": every property of one channel. Throws TTS3Error.
  virtual void ChannelInfo(std::int64_t Cid, TChannelInfoResponse& Response);
  /// "channelfind pattern=...": the channels whose name holds Pattern. Throws TTS3Error.
  virtual void ChannelFind(const std::u16string& Pattern, TChannelFindResponse& Response);
  /// "channelmove cid=... cpid=..." with "order=..." only when Order is above 0.
  /// Throws TTS3Error.
  virtual void ChannelMove(std::int64_t Cid, std::int64_t Cpid, std::int64_t Order);
  /// ChannelCreateProperties with no properties; the new id is dropped.
  virtual void ChannelCreate(const std::u16string& Name);
  /// ChannelCreateProperties with one property; the new id is dropped.
  virtual void ChannelCreateProperty(const std::u16string& Name, const std::u16string& Key,
                                     const std::u16string& Value);
  /// "channelcreate channel_name=..." followed by Keys[i]=Values[i]; Cid gets the
  /// new channel's id. Throws EInvalidCommand (nothing sent) for fewer values than
  /// keys or a key holding a blank, "|", "=", LF or CR; TTS3Error on an error reply
  /// (Cid untouched).
  virtual void ChannelCreateProperties(const std::u16string& Name, const std::vector<std::u16string>& Keys,
                                       const std::vector<std::u16string>& Values, std::int64_t& Cid);
  /// "channeldelete cid=... force=0|1". Throws TTS3Error.
  virtual void ChannelDelete(std::int64_t Cid, bool Force);
  /// "channeledit cid=..." with one property (EditProperty). Throws TTS3Error.
  virtual void ChannelEdit(std::int64_t Cid, const std::u16string& Key, const std::u16string& Value);
  /// "channeledit cid=..." with Keys[i]=Values[i] (EditProperties). Throws
  /// EInvalidCommand for bad keys or too few values, TTS3Error on an error reply.
  virtual void ChannelEditProperties(std::int64_t Cid, const std::vector<std::u16string>& Keys,
                                     const std::vector<std::u16string>& Values);

  // Channel groups and their permissions.
  /// "channelgrouplist": every channel group. Throws TTS3Error on an error reply.
  virtual void ChannelGroupList(TChannelGroupListResponse& Response);
  /// "channelgroupadd name=.. type=..": creates a group; CGID receives its id.
  /// Throws TTS3Error on an error reply (CGID then keeps its value).
  virtual void ChannelGroupAdd(const std::u16string& Name, std::uint8_t GroupType, std::int64_t& CGID);
  /// "channelgroupdel cgid=.. force=0|1". Throws TTS3Error on an error reply.
  virtual void ChannelGroupDel(std::int64_t CGID, bool Force);
  /// "channelgroupcopy scgid=.. tcgid=.. name=.. type=..": copies group SCGID onto
  /// TCGID; CGID receives the id the reply names. Throws TTS3Error on an error reply.
  virtual void ChannelGroupCopy(std::int64_t SCGID, std::int64_t TCGID, const std::u16string& Name,
                                std::uint8_t GroupType, std::int64_t& CGID);
  /// "channelgrouprename cgid=.. name=..". Throws TTS3Error on an error reply.
  virtual void ChannelGroupRename(std::int64_t CGID, const std::u16string& Name);
  /// "channelgroupaddperm cgid=.. permid=.. permvalue=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ChannelGroupAddPerms(std::int64_t CGID, const std::vector<std::int64_t>& PermIDs,
                                    const std::vector<std::int64_t>& PermValues);
  /// As ChannelGroupAddPerms, with permission names ("permsid=...").
  virtual void ChannelGroupAddPermsBySid(std::int64_t CGID, const std::vector<std::u16string>& PermSids,
                                         const std::vector<std::int64_t>& PermValues);
  /// ChannelGroupAddPerms with one permission.
  virtual void ChannelGroupAddPerm(std::int64_t CGID, std::int64_t PermID, std::int64_t PermValue);
  /// ChannelGroupAddPermsBySid with one permission.
  virtual void ChannelGroupAddPermBySid(std::int64_t CGID, const std::u16string& PermSid, std::int64_t PermValue);
  /// "channelgrouppermlist cgid=.. [-permsid]": the permissions of a channel group;
  /// permsid filled when UsePermSid, else permid. Throws TTS3Error on an error reply.
  virtual void ChannelGroupPermList(std::int64_t CGID, bool UsePermSid, TGenericPermListResponse& Response);
  /// "channelgroupdelperm cgid=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ChannelGroupDelPerms(std::int64_t CGID, const std::vector<std::int64_t>& PermIDs);
  /// As ChannelGroupDelPerms, with permission names ("permsid=...").
  virtual void ChannelGroupDelPermsBySid(std::int64_t CGID, const std::vector<std::u16string>& PermSids);
  /// ChannelGroupDelPerms with one permission.
  virtual void ChannelGroupDelPerm(std::int64_t CGID, std::int64_t PermID);
  /// ChannelGroupDelPermsBySid with one permission.
  virtual void ChannelGroupDelPermBySid(std::int64_t CGID, const std::u16string& PermSid);
  /// ChannelGroupClientList without filters.
  virtual void ChannelGroupClientListAll(TChannelGroupClientListResponse& Response);
  /// ChannelGroupClientList filtered by channel and group.
  virtual void ChannelGroupClientListByChannelAndGroup(std::int64_t Cid, std::int64_t CGID,
                                                       TChannelGroupClientListResponse& Response);
  /// ChannelGroupClientList filtered by client.
  virtual void ChannelGroupClientListByClient(std::int64_t ClDBID, TChannelGroupClientListResponse& Response);
  /// "channelgroupclientlist [cid=..] [cldbid=..] [cgid=..]": which client holds
  /// which channel group in which channel. A filter is sent when it is 0 or
  /// greater; a negative value leaves it out. Throws TTS3Error on an error reply.
  virtual void ChannelGroupClientList(std::int64_t Cid, std::int64_t ClDBID, std::int64_t CGID,
                                      TChannelGroupClientListResponse& Response);
  /// "setclientchannelgroup cgid=.. cid=.. cldbid=..": gives a client a channel
  /// group in a channel. Throws TTS3Error on an error reply.
  virtual void SetClientChannelGroup(std::int64_t CGID, std::int64_t Cid, std::int64_t ClDBID);

  // Channel permissions.
  /// "channelpermlist cid=.. [-permsid]": the permissions of a channel;
  /// permsid filled when UsePermSid, else permid. Throws TTS3Error on an error reply.
  virtual void ChannelPermList(std::int64_t Cid, bool UsePermSid, TGenericPermListResponse& Response);
  /// "channeladdperm cid=.. permid=.. permvalue=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ChannelAddPerms(std::int64_t Cid, const std::vector<std::int64_t>& PermIDs,
                               const std::vector<std::int64_t>& PermValues);
  /// As ChannelAddPerms, with permission names ("permsid=...").
  virtual void ChannelAddPermsBySid(std::int64_t Cid, const std::vector<std::u16string>& PermSids,
                                    const std::vector<std::int64_t>& PermValues);
  /// ChannelAddPerms with one permission.
  virtual void ChannelAddPerm(std::int64_t Cid, std::int64_t PermID, std::int64_t PermValue);
  /// ChannelAddPermsBySid with one permission.
  virtual void ChannelAddPermBySid(std::int64_t Cid, const std::u16string& PermSid, std::int64_t PermValue);
  /// "channeldelperm cid=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ChannelDelPerms(std::int64_t Cid, const std::vector<std::int64_t>& PermIDs);
  /// As ChannelDelPerms, with permission names ("permsid=...").
  virtual void ChannelDelPermsBySid(std::int64_t Cid, const std::vector<std::u16string>& PermSids);
  /// ChannelDelPerms with one permission.
  virtual void ChannelDelPerm(std::int64_t Cid, std::int64_t PermID);
  /// ChannelDelPermsBySid with one permission.
  virtual void ChannelDelPermBySid(std::int64_t Cid, const std::u16string& PermSid);

  // The client list.
  /// "clientlist" followed by " -uid", " -away", " -voice", " -times", " -groups",
  /// " -info", " -icon", " -country", " -ip", " -badges" for each switch that is
  /// true, in this order. Fills clid, cid, client_database_id, client_nickname and
  /// client_type of Response for every client listed, and the arrays of each true
  /// switch; all other arrays are left as passed.
  /// Throws TTS3Error on an error reply (Response untouched) and EConvertError
  /// for a server group id that is not a 32-bit integer.
  virtual void ClientList(bool UID, bool Away, bool Voice, bool Times, bool Groups, bool Info, bool Icon, bool Country,
                          bool IP, bool Badges, TClientListResponse& Response);

  // Online clients and the client database.
  /// "clientinfo clid=...": everything about one online client. Throws TTS3Error
  /// on an error reply (Response untouched), EConvertError for a server group id
  /// that is not a 32-bit number.
  virtual void ClientInfo(std::int64_t Clid, TClientInfoResponse& Response);
  /// "clientfind pattern=...": the id and nickname of the first client that
  /// matches. Throws TTS3Error.
  virtual void ClientFind(const std::u16string& Pattern, TClientFindResponse& Response);
  /// "clientedit clid=..." with one property (EditProperty). Throws TTS3Error.
  virtual void ClientEdit(std::int64_t Clid, const std::u16string& Key, const std::u16string& Value);
  /// "clientedit clid=..." with Keys[i]=Values[i] (EditProperties). Throws
  /// EInvalidCommand for bad keys or too few values, TTS3Error on an error reply.
  virtual void ClientEditProperties(std::int64_t Clid, const std::vector<std::u16string>& Keys,
                                    const std::vector<std::u16string>& Values);
  /// "clientdblist start=... duration=..." (" -count" when WithCount): one page of
  /// the client database; count is read whatever WithCount says. Throws TTS3Error.
  virtual void ClientDBList(std::int64_t Start, std::int64_t Duration, bool WithCount, TClientDBListResponse& Response);
  /// "clientdbinfo cldbid=...": one stored client. Throws TTS3Error.
  virtual void ClientDBInfo(std::int64_t ClientDBID, TClientDBInfoResponse& Response);
  /// "clientdbfind pattern=..." (" -uid" when ByUid: Pattern is a unique
  /// identifier): the matching database ids. Throws TTS3Error.
  virtual void ClientDBFind(const std::u16string& Pattern, bool ByUid, TClientDBFindResponse& Response);
  /// ClientDBEditProperties with one property.
  virtual void ClientDBEdit(std::int64_t ClientDBID, const std::u16string& Key, const std::u16string& Value);
  /// "clientdbedit cldbid=..." with Keys[i]=Values[i] (EditProperties). Throws
  /// EInvalidCommand for bad keys or too few values, TTS3Error on an error reply.
  virtual void ClientDBEditProperties(std::int64_t ClientDBID, const std::vector<std::u16string>& Keys,
                                      const std::vector<std::u16string>& Values);
  /// "clientdbdelete cldbid=...". Throws TTS3Error.
  virtual void ClientDBDelete(std::int64_t ClientDBID);
  /// "clientgetids cluid=...": the online clients with that identity. Throws TTS3Error.
  virtual void ClientGetIDs(const std::u16string& ClientUid, TClientGetIDsResponse& Response);
  /// "clientgetdbidfromuid cluid=...". Throws TTS3Error.
  virtual void ClientGetDBIDFromUID(const std::u16string& ClientUid, TClientGetDBIDFromUIDResponse& Response);
  /// "clientgetnamefromuid cluid=...": every field as the server reports it.
  /// Throws TTS3Error.
  virtual void ClientGetNameFromUID(const std::u16string& ClientUid, TClientGetNameResponse& Response);
  /// "clientgetnamefromdbid cldbid=...": every field as the server reports it.
  /// Throws TTS3Error.
  virtual void ClientGetNameFromDBID(std::int64_t ClientDBID, TClientGetNameResponse& Response);
  /// "clientsetserverquerylogin client_login_name=...": returns the password the
  /// server made for the login (empty when the reply has none); the traffic log
  /// shows it masked. Throws TTS3Error.
  virtual std::u16string ClientSetServerQueryLogin(const std::u16string& LoginName);
  /// "clientupdate" with one property of this connection (EditProperty). Throws TTS3Error.
  virtual void ClientUpdate(const std::u16string& Key, const std::u16string& Value);
  /// "clientupdate" with Keys[i]=Values[i] (EditProperties). Throws
  /// EInvalidCommand for bad keys or too few values, TTS3Error on an error reply.
  virtual void ClientUpdateProperties(const std::vector<std::u16string>& Keys,
                                      const std::vector<std::u16string>& Values);
  /// "clientmove cid=..." ("cpw=..." only when Password is not empty), then a
  /// blank and clid=...|clid=... for Clids. Throws TTS3Error.
  virtual void ClientMove(const std::vector<std::int64_t>& Clids, std::int64_t Cid, const std::u16string& Password);
  /// ClientMove of the one client Clid.
  virtual void ClientMove(std::int64_t Clid, std::int64_t Cid, const std::u16string& Password);
  /// "clientkick reasonid=..." ("reasonmsg=..." only when ReasonMsg is not empty),
  /// then a blank and clid=...|clid=... for Clids. Throws TTS3Error.
  virtual void ClientKick(const std::vector<std::int64_t>& Clids, std::uint8_t ReasonID,
                          const std::u16string& ReasonMsg);
  /// ClientKick of the one client Clid.
  virtual void ClientKick(std::int64_t Clid, std::uint8_t ReasonID, const std::u16string& ReasonMsg);
  /// "clientpoke msg=... clid=...". Throws TTS3Error.
  virtual void ClientPoke(std::int64_t Clid, const std::u16string& Msg);

  // Client permissions.
  /// "clientpermlist cldbid=.. [-permsid]": the permissions of a client;
  /// permsid filled when UsePermSid, else permid. Throws TTS3Error on an error reply.
  virtual void ClientPermList(std::int64_t ClDBID, bool UsePermSid, TGenericPermListResponse& Response);
  /// "clientaddperm cldbid=.. permid=.. permvalue=.. permskip=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ClientAddPerms(std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                              const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermSkip);
  /// As ClientAddPerms, with permission names ("permsid=...").
  virtual void ClientAddPermsBySid(std::int64_t ClDBID, const std::vector<std::u16string>& PermSids,
                                   const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermSkip);
  /// ClientAddPerms with one permission.
  virtual void ClientAddPerm(std::int64_t ClDBID, std::int64_t PermID, std::int64_t PermValue, bool PermSkip);
  /// ClientAddPermsBySid with one permission.
  virtual void ClientAddPermBySid(std::int64_t ClDBID, const std::u16string& PermSid, std::int64_t PermValue,
                                  bool PermSkip);
  /// "clientdelperm cldbid=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ClientDelPerms(std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs);
  /// As ClientDelPerms, with permission names ("permsid=...").
  virtual void ClientDelPermsBySid(std::int64_t ClDBID, const std::vector<std::u16string>& PermSids);
  /// ClientDelPerms with one permission.
  virtual void ClientDelPerm(std::int64_t ClDBID, std::int64_t PermID);
  /// ClientDelPermsBySid with one permission.
  virtual void ClientDelPermBySid(std::int64_t ClDBID, const std::u16string& PermSid);
  /// "channelclientpermlist cid=.. cldbid=.. [-permsid]": the permissions of a client in a channel;
  /// permsid filled when UsePermSid, else permid. Throws TTS3Error on an error reply.
  virtual void ChannelClientPermList(std::int64_t Cid, std::int64_t ClDBID, bool UsePermSid,
                                     TGenericPermListResponse& Response);
  /// "channelclientaddperm cid=.. cldbid=.. permid=.. permvalue=..|...":
  /// grants the permissions; entry i is made of element i of each sequence.
  /// Throws EInvalidCommand before sending when a companion sequence is
  /// shorter than PermIDs; TTS3Error on an error reply.
  virtual void ChannelClientAddPerms(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                                     const std::vector<std::int64_t>& PermValues);
  /// As ChannelClientAddPerms, with permission names ("permsid=...").
  virtual void ChannelClientAddPermsBySid(std::int64_t Cid, std::int64_t ClDBID,
                                          const std::vector<std::u16string>& PermSids,
                                          const std::vector<std::int64_t>& PermValues);
  /// ChannelClientAddPerms with one permission.
  virtual void ChannelClientAddPerm(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID, std::int64_t PermValue);
  /// ChannelClientAddPermsBySid with one permission.
  virtual void ChannelClientAddPermBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid,
                                         std::int64_t PermValue);
  /// "channelclientdelperm cid=.. cldbid=.. permid=...|...": revokes the permissions.
  /// Throws TTS3Error on an error reply.
  virtual void ChannelClientDelPerms(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs);
  /// As ChannelClientDelPerms, with permission names ("permsid=...").
  virtual void ChannelClientDelPermsBySid(std::int64_t Cid, std::int64_t ClDBID,
                                          const std::vector<std::u16string>& PermSids);
  /// ChannelClientDelPerms with one permission.
  virtual void ChannelClientDelPerm(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID);
  /// ChannelClientDelPermsBySid with one permission.
  virtual void ChannelClientDelPermBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid);

  // The permission catalogue.
  /// "permissionlist [-new]": the permission catalogue; leading "group_id_end"
  /// entries go to group_id_end, the rest are permissions. Throws TTS3Error on an
  /// error reply.
  virtual void PermissionList(bool New, TPermissionListResponse& Response);
  /// "permidgetbyname permsid=..|...": the ids of permission names.
  /// Throws TTS3Error on an error reply.
  virtual void PermIDGetByName(const std::vector<std::u16string>& PermSids, TPermIDGetByNameResponse& Response);
  /// PermIDGetByName of one name.
  virtual void PermIDGetByName(const std::u16string& PermSid, TPermIDGetByNameResponse& Response);
  /// "permoverview cid=.. cldbid=.. permid=..|...": the settings of these
  /// permissions that apply to a client in a channel. Throws TTS3Error on an
  /// error reply.
  virtual void PermOverview(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                            TPermOverviewResponse& Response);
  /// As PermOverview, with permission names ("permsid=...").
  virtual void PermOverviewBySid(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::u16string>& PermSids,
                                 TPermOverviewResponse& Response);
  /// PermOverview of one permission.
  virtual void PermOverview(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID,
                            TPermOverviewResponse& Response);
  /// PermOverviewBySid of one permission.
  virtual void PermOverviewBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid,
                                 TPermOverviewResponse& Response);
  /// PermOverview with the one permission id 0.
  virtual void PermOverview(std::int64_t Cid, std::int64_t ClDBID, TPermOverviewResponse& Response);

  /// "permget permid=...": one permission by id. Throws TTS3Error on an error reply.
  virtual void PermGet(std::int64_t PermID, TPermGetResponse& Response);
  /// "permget permsid=...": one permission by name.
  virtual void PermGetBySid(const std::u16string& PermSid, TPermGetResponse& Response);

  // Finding permissions.
  /// "permfind permid=..|...": who holds these permissions.
  /// Throws TTS3Error on an error reply.
  virtual void PermFind(const std::vector<std::int64_t>& PermIDs, TPermFindResponse& Response);
  /// As PermFind, with permission names ("permsid=...").
  virtual void PermFindBySid(const std::vector<std::u16string>& PermSids, TPermFindResponse& Response);
  /// PermFind of one permission.
  virtual void PermFind(std::int64_t PermID, TPermFindResponse& Response);
  /// PermFindBySid of one permission.
  virtual void PermFindBySid(const std::u16string& PermSid, TPermFindResponse& Response);
  /// "permreset": resets the permissions; returns the reply's "token", or empty
  /// text when it carries none. Throws TTS3Error on an error reply.
  virtual std::u16string PermReset();

  // Privilege keys, offline messages, complaints and bans.
  /// "privilegekeylist": every privilege key of the virtual server. Throws TTS3Error.
  virtual void PrivilegeKeyList(TPrivelegeKeyListResponse& Response);
  /// "privilegekeyadd tokentype=... tokenid1=... tokenid2=...": a new key for a
  /// server group (TokenType false; tokenid2 then goes as 0) or for channel group
  /// TokenId1 in channel TokenId2 (TokenType true). An empty Description or
  /// CustomSet is left out. Throws TTS3Error.
  virtual void PrivilegeKeyAdd(bool TokenType, std::int64_t TokenId1, std::int64_t TokenId2,
                               const std::u16string& Description, const std::u16string& CustomSet,
                               TPrivilegeKeyAddResponse& Response);
  /// A server group key: PrivilegeKeyAdd with TokenType false.
  virtual void PrivilegeKeyAddTypeZero(std::int64_t TokenId1, const std::u16string& Description,
                                       const std::u16string& CustomSet, TPrivilegeKeyAddResponse& Response);
  /// "privilegekeydelete token=...". Throws TTS3Error.
  virtual void PrivilegeKeyDelete(const std::u16string& Token);
  /// "privilegekeyuse token=...": hands in a key. Throws TTS3Error.
  virtual void PrivilegeKeyUse(const std::u16string& Token);
  /// "messagelist": the offline messages of this identity. Throws TTS3Error.
  virtual void MessageList(TMessageListResponse& Response);
  /// "messageadd cluid=... subject=... message=...": an offline message for an
  /// identity. Throws TTS3Error.
  virtual void MessageAdd(const std::u16string& ClientUid, const std::u16string& Subject,
                          const std::u16string& Message);
  /// "messagedel msgid=...". Throws TTS3Error.
  virtual void MessageDel(std::int64_t MsgID);
  /// "messageget msgid=...": one offline message with its text. Throws TTS3Error.
  virtual void MessageGet(std::int64_t MsgID, TMessageGetResponse& Response);
  /// "messageupdateflag msgid=... flag=...": marks a message read or unread. Throws TTS3Error.
  virtual void MessageUpdateFlag(std::int64_t MsgID, bool Flag);
  /// Every complaint: ComplainList with no target.
  virtual void ComplainListAll(TComplainListResponse& Response);
  /// "complainlist tcldbid=...": the complaints against one client database id;
  /// a negative id sends the bare "complainlist". Throws TTS3Error.
  virtual void ComplainList(std::int64_t TargetClientDBID, TComplainListResponse& Response);
  /// "complainadd tcldbid=... message=...". Throws TTS3Error.
  virtual void ComplainAdd(std::int64_t TargetClientDBID, const std::u16string& Message);
  /// "complaindelall tcldbid=...": every complaint against the client. Throws TTS3Error.
  virtual void ComplainDelAll(std::int64_t TargetClientDBID);
  /// "complaindel tcldbid=... fcldbid=...": one complaint. Throws TTS3Error.
  virtual void ComplainDel(std::int64_t TargetClientDBID, std::int64_t FromClientDBID);
  /// "banclient clid=... time=... banreason=...": bans an online client for Time
  /// seconds (0: for ever); the reply's two lines give the two new ban ids.
  /// Throws TTS3Error.
  virtual void BanClient(std::int64_t Clid, std::int64_t Time, const std::u16string& BanReason,
                         TBanClientResponse& Response);
  /// "banlist": every ban rule. Throws TTS3Error.
  virtual void BanList(TBanListResponse& Response);
  /// "banadd ip=... name=... uid=... time=... banreason=...": a ban rule; an empty
  /// Ip, Name or Uid is left out. BanID receives the new rule's id. Throws TTS3Error.
  virtual void BanAdd(const std::u16string& Ip, const std::u16string& Name, const std::u16string& Uid,
                      std::int64_t Time, const std::u16string& BanReason, std::int64_t& BanID);
  /// "bandel banid=...". Throws TTS3Error.
  virtual void BanDel(std::int64_t BanID);
  /// "bandelall": every ban rule. Throws TTS3Error.
  virtual void BanDelAll();

  // File transfers.
  /// "ftinitupload clientftfid=... name=... cid=... cpw=... size=... overwrite=...
  /// resume=...": prepares an upload of Size bytes to Name in channel Cid.
  /// Throws TTS3Error on an error reply, TTS3FtInitError when the server refuses
  /// the transfer.
  virtual void FtInitUpload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                            const std::u16string& Cpw, std::int64_t Size, bool Overwrite, bool Resume,
                            TFtInitUploadResponse& Response);
  /// FtInitUpload with an empty channel password.
  virtual void FtInitUploadNoPassword(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                                      std::int64_t Size, bool Overwrite, bool Resume, TFtInitUploadResponse& Response);
  /// "ftinitdownload clientftfid=... name=... cid=... cpw=... seekpos=...":
  /// prepares a download of Name from SeekPos on. Throws TTS3Error, TTS3FtInitError.
  virtual void FtInitDownload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                              const std::u16string& Cpw, std::int64_t SeekPos, TFtInitDownloadResponse& Response);
  /// FtInitDownload with an empty channel password.
  virtual void FtInitDownloadNoPassword(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                                        std::int64_t SeekPos, TFtInitDownloadResponse& Response);
  /// "ftlist": the running transfers. Throws TTS3Error.
  virtual void FtList(TFtListResponse& Response);
  /// "ftgetfilelist cid=... cpw=... path=...": the entries of a directory of a
  /// channel. Throws TTS3Error.
  virtual void FtGetFileList(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Path,
                             TFtGetFileListResponse& Response);
  /// FtGetFileList with an empty channel password.
  virtual void FtGetFileListNoPassword(std::int64_t Cid, const std::u16string& Path, TFtGetFileListResponse& Response);
  /// "ftgetfileinfo cid=... cpw=... name=...|cid=...": one file per element of
  /// Cids, with the password and name of the same index. Throws EInvalidCommand,
  /// before anything is sent, for fewer passwords or names than ids; TTS3Error.
  virtual void FtGetFileInfoMulti(const std::vector<std::int64_t>& Cids, const std::vector<std::u16string>& Cpws,
                                  const std::vector<std::u16string>& Names, TFtGetFileInfoResponse& Response);
  /// FtGetFileInfoMulti with an empty password for every id.
  virtual void FtGetFileInfoMultiNoPassword(const std::vector<std::int64_t>& Cids,
                                            const std::vector<std::u16string>& Names, TFtGetFileInfoResponse& Response);
  /// "ftgetfileinfo cid=... cpw=... name=...|cid=... cpw=... name=...": several
  /// files of one channel, each an item with the channel and its password.
  /// Throws TTS3Error.
  virtual void FtGetFileInfoNames(std::int64_t Cid, const std::u16string& Cpw, const std::vector<std::u16string>& Names,
                                  TFtGetFileInfoResponse& Response);
  /// FtGetFileInfoNames with an empty channel password.
  virtual void FtGetFileInfoNamesNoPassword(std::int64_t Cid, const std::vector<std::u16string>& Names,
                                            TFtGetFileInfoResponse& Response);
  /// One file: FtGetFileInfoMulti with one item.
  virtual void FtGetFileInfo(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Name,
                             TFtGetFileInfoResponse& Response);
  /// One file: FtGetFileInfoMulti with one item and an empty password.
  virtual void FtGetFileInfoNoPassword(std::int64_t Cid, const std::u16string& Name, TFtGetFileInfoResponse& Response);
  /// "ftstop serverftfid=... delete=...": stops a running transfer, with Delete
  /// also its incomplete file. Throws TTS3Error.
  virtual void FtStop(std::int64_t ServerFtfId, bool Delete);
  /// "ftdeletefile cid=... cpw=... name=...|name=...": deletes files of one
  /// channel. Throws TTS3Error.
  virtual void FtDeleteFileNames(std::int64_t Cid, const std::u16string& Cpw, const std::vector<std::u16string>& Names);
  /// One file: FtDeleteFileNames with one name.
  virtual void FtDeleteFile(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Name);
  /// FtDeleteFileNames with an empty channel password.
  virtual void FtDeleteFileNamesNoPassword(std::int64_t Cid, const std::vector<std::u16string>& Names);
  /// One file: FtDeleteFileNames with one name and an empty channel password.
  virtual void FtDeleteFileNoPassword(std::int64_t Cid, const std::u16string& Name);
  /// "ftcreatedir cid=... cpw=... dirname=...". Throws TTS3Error.
  virtual void FtCreateDir(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& DirName);
  /// "ftrenamefile cid=... cpw=... oldname=... newname=...": renames or moves a
  /// file within a channel. Throws TTS3Error.
  virtual void FtRenameFile(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& OldName,
                            const std::u16string& NewName);
  /// "ftrenamefile cid=... cpw=... tcid=... tcpw=... oldname=... newname=...":
  /// moves a file to channel TCid. Throws TTS3Error.
  virtual void FtRenameFileToChannel(std::int64_t Cid, const std::u16string& Cpw, std::int64_t TCid,
                                     const std::u16string& TCpw, const std::u16string& OldName,
                                     const std::u16string& NewName);
  /// FtRenameFile with an empty channel password.
  virtual void FtRenameFileNoPassword(std::int64_t Cid, const std::u16string& OldName, const std::u16string& NewName);
  /// FtRenameFileToChannel with empty passwords for both channels.
  virtual void FtRenameFileToChannelNoPassword(std::int64_t Cid, std::int64_t TCid, const std::u16string& OldName,
                                               const std::u16string& NewName);

  // Custom properties.
  /// "customsearch ident=... pattern=...": the database clients whose custom
  /// property Ident matches. Throws TTS3Error.
  virtual void CustomSearch(const std::u16string& Ident, const std::u16string& Pattern,
                            TCustomSearchResponse& Response);
  /// "custominfo cldbid=...": the custom properties of one database client.
  /// Throws TTS3Error.
  virtual void CustomInfo(std::int64_t ClientDBID, TCustomInfoResponse& Response);

  // Who am I.

  /// "whoami": the selected server and this connection's client. Throws
  /// TTS3Error on an error reply (Response untouched).
  virtual void WhoAmI(TWhoAmIResponse& Response);

  // Privilege keys, alternative forms.
  /// The same as PrivilegeKeyList, in a slot of its own.
  virtual void PrivilegeKeyListAlt(TPrivelegeKeyListResponse& Response);
  /// The same as PrivilegeKeyAdd, in a slot of its own.
  virtual void PrivilegeKeyAddAlt(bool TokenType, std::int64_t TokenId1, std::int64_t TokenId2,
                                  const std::u16string& Description, const std::u16string& CustomSet,
                                  TPrivilegeKeyAddResponse& Response);
  /// A server group key through PrivilegeKeyAdd (not PrivilegeKeyAddAlt).
  virtual void PrivilegeKeyAddTypeZeroAlt(std::int64_t TokenId1, const std::u16string& Description,
                                          const std::u16string& CustomSet, TPrivilegeKeyAddResponse& Response);
  /// The same as PrivilegeKeyDelete, in a slot of its own.
  virtual void PrivilegeKeyDeleteAlt(const std::u16string& Token);
  /// The same as PrivilegeKeyUse, in a slot of its own.
  virtual void PrivilegeKeyUseAlt(const std::u16string& Token);

  // Plugin commands and commands without arguments.
  /// "plugincmd name=... data=... targetmode=...": data for the plugins of other
  /// clients. Throws TTS3Error.
  virtual void PluginCmd(const std::u16string& Name, const std::u16string& Data, std::uint8_t TargetMode);
  /// "plugincmd name=... data=... targetmode=... target=...": the same for one
  /// target (the line sends targetmode before target). Throws TTS3Error.
  virtual void PluginCmdToTarget(const std::u16string& Name, const std::u16string& Data, std::int64_t Target,
                                 std::uint8_t TargetMode);
  /// Commands that take no argument and answer
  /// with nothing but their error line. Each throws TTS3Error on an error reply.
  /// "dummy_connectfailed".
  virtual void DummyConnectFailed();
  /// "dummy_connectionlost".
  virtual void DummyConnectionLost();
  /// "dummy_newip".
  virtual void DummyNewIp();
  /// "connectioninfoautoupdate".
  virtual void ConnectionInfoAutoUpdate();
  /// "setconnectioninfo".
  virtual void SetConnectionInfo();
  /// "clientsitereport".
  virtual void ClientSiteReport();
  /// "verifyserverpassword".
  virtual void VerifyServerPassword();
  /// "verifychannelpassword".
  virtual void VerifyChannelPassword();

  // ---- Long-running clients: reconnecting, notifications, flood pacing ----

  /// Opens a new connection to the same host and port, for a client whose
  /// connection was closed after a timeout, by the peer or by Quit. Clears
  /// FLines, FBuffer, the bytes received and not yet read, and the notification
  /// queue; keeps the log open and every setting (read timeout and flood limit
  /// included). With FRestoreSession, the session steps that succeeded on the old
  /// connection are replayed in this order through their operations: Auth,
  /// Login, Use or UseByPort, UseSchandler, the nickname set with ClientUpdate,
  /// the notification registrations. A step refused for flooding (524) is sent
  /// again after the wait the server names; with SetAutoReconnect, a step the
  /// server refuses for now (1033: server not running yet) and a nickname
  /// still in use (513) are tried again as that describes. Throws EConnectError,
  /// like the constructor, when the connection cannot be made; a step refused
  /// for good raises as its operation does, the connection is closed and the
  /// remembered session forgotten.
  virtual void Reconnect();
  /// "servernotifyregister event=<Event>", with " id=<Id>" when Event is
  /// "channel" (Id is then the channel, 0 for every channel): the server sends
  /// this connection notifications of that kind from now on. Events: "server",
  /// "channel", "textserver", "textchannel", "textprivate", "tokenused". Needs a
  /// selected virtual server. Throws TTS3Error.
  virtual void ServerNotifyRegister(const std::u16string& Event, std::int64_t Id);
  /// "servernotifyunregister": ends every registration of this connection.
  /// Throws TTS3Error.
  virtual void ServerNotifyUnregister();
  /// "clientnotifyregister schandlerid=<Schandlerid> event=<Event>" (ClientQuery):
  /// notifications of one server tab, or of every tab when Schandlerid is 0;
  /// Event "any" asks for all. Throws TTS3Error.
  virtual void ClientNotifyRegister(std::int64_t Schandlerid, const std::u16string& Event);
  /// "clientnotifyunregister" (ClientQuery). Throws TTS3Error.
  virtual void ClientNotifyUnregister();
  /// Hands out the oldest queued notification at once. Otherwise reads the
  /// connection until one arrives (true) or Timeout ms pass (false, Notification
  /// untouched; a Timeout of 0 or less waits without limit). Notifications are
  /// queued whenever bytes are read, also while a command awaits its reply; other
  /// bytes read while waiting stay for the next command. While it waits, it sends
  /// "whoami" whenever no line was sent for FKeepAliveInterval ms and drops its
  /// reply unread. Throws TTimeoutError, with the connection closed, when the
  /// connection closes or fails; with SetAutoReconnect, it connects again instead,
  /// within the same Timeout (a schedule cut short goes on at the next call), and
  /// once the session is restored hands out a notification with Reconnected set.
  virtual bool WaitForNotification(std::int32_t Timeout, TNotification& Notification);
  /// How many notifications are queued (read, not yet handed out). Reads nothing.
  virtual std::size_t PendingNotifications();
  /// Flood pacing: at most Commands lines go out in any window of Milliseconds;
  /// a line that would be one too many waits until the oldest leaves the window.
  /// Commands (or Milliseconds) of 0 or less turns pacing off, as it is after
  /// construction. With pacing on, a reply with error 524 (flooding) is waited
  /// out (the seconds its extra_msg names, 1 when it names none, at most 60) and
  /// the line is sent once more; a second 524 raises TTS3Error as usual.
  virtual void SetFloodLimit(std::int32_t Commands, std::int32_t Milliseconds);
  /// "instanceinfo": sets the flood limit from the instance's
  /// serverinstance_serverquery_flood_commands and _flood_time (seconds). An
  /// error reply (no permission) leaves pacing as it was and raises nothing.
  virtual void UseServerFloodLimit();

  // ---- Sessions that survive a reconnect ----

  /// "auth apikey=..." (ClientQuery): authenticates with the key from the
  /// client's settings; remembered for Reconnect. Throws TTS3Error.
  virtual void Auth(const std::u16string& ApiKey);
  /// "use schandlerid=..." (ClientQuery): selects a server tab of the client;
  /// remembered for Reconnect. Throws TTS3Error.
  virtual void UseSchandler(std::int64_t Schandlerid);
  /// Connects again by itself: a wait for notifications or a command that finds
  /// the connection closed opens it again and replays the session as Reconnect
  /// does. The tries back off: the first waits FirstDelayMs, each later one
  /// twice the delay before (at most MaxDelayMs), and the delay starts over only
  /// once a session has survived (its replay done and 30 s passed), so a server
  /// that takes the connection and drops it at once is not hammered. During the
  /// replay a nickname still in use (513, the old session's ghost) is tried again
  /// for up to 60 s and then taken with a number appended. Once every step has
  /// succeeded, the notification with Reconnected set is queued (events may
  /// have been missed). After Attempts tries without a surviving session (a
  /// connection that failed, or a step refused for now) the last failure is
  /// raised: EConnectError, TTimeoutError, or the refusal's TTS3Error; a step
  /// refused for good raises its TTS3Error at once. Either way the connection
  /// is closed. Attempts of 0 or less turns it off, as it is after construction.
  /// A command whose connection broke while it was in flight still raises TTimeoutError and is never sent again.
  virtual void SetAutoReconnect(std::int32_t Attempts, std::int32_t FirstDelayMs, std::int32_t MaxDelayMs);
  /// SetAutoReconnect with std::chrono durations.
  void SetAutoReconnect(std::int32_t Attempts, std::chrono::milliseconds FirstDelay,
                        std::chrono::milliseconds MaxDelay) {
    SetAutoReconnect(Attempts, ClampMs(FirstDelay), ClampMs(MaxDelay));
  }

  // The name of one of the first thirteen permissions as " (name?)", or empty text.
  static std::u16string BuiltinPermName(std::int64_t PermID);

  // ---- The connection's peer ----

  /// The host the query connection was made to, as given to the constructor (for
  /// SSH, TSshOptions::Host): a name, an IPv4 literal or "[...]" for IPv6. Empty
  /// for a client made on a stream of its own. File transfers reach the
  /// server's transfer service there unless the server names another address.
  virtual std::u16string QueryHost();

  // ---- Beyond the typed operations ----

  /// Whether the connection is open: false after a failed or timed-out reply,
  /// after the peer closed it and after Quit, true again after Reconnect. Reads
  /// nothing, so a connection the peer closed a moment ago may still count as
  /// open until the next read notices.
  bool Connected() const;
  /// Writes the traffic log to File from now on, in place of "QuorvelTS3.log"
  /// beside the program (or of none): what is sent and received after the
  /// call, secrets masked as there. Throws ELogFileError when File cannot be
  /// created or another client writes it.
  void LogTo(const std::filesystem::path& File);
  /// Sends Line, a command of any kind (a newer server's, say), waits for the
  /// reply and checks its error line as every command does (TTS3Error, a
  /// missing permission named). Gives the entries of the reply's data line in
  /// order, each as its items: key and unescaped value (empty for a bare word).
  /// An empty reply gives no entries.
  std::vector<std::vector<std::pair<std::u16string, std::u16string>>> RawCommand(const quorvel::TCommandLine& Line);

 protected:
  // Opens the connection with Open, and keeps Open to connect the same way again.
  TQuorvelTS3(quorvel::platform::ByteStreamOpener Open, bool UseLog);
  // Talks through Client as given, which counts as connected (the fuzz targets
  // pass an in-memory stream); no log, read timeout 5000 ms, no way to connect again.
  explicit TQuorvelTS3(std::unique_ptr<quorvel::platform::ByteStream> Client);

  // Sends Line, waits for the reply and checks its error line.
  void Execute(const std::u16string& Line);
  // Execute for a command that creates something and answers with its id: a
  // row that comes up to a second after the error line belongs to the reply.
  // Throws TTimeoutError, the connection closed, when no row comes.
  void ExecuteCreate(const std::u16string& Line);
  // The entries of the last reply's data line, as views into that line: valid
  // until the next command is sent (or DataEntries is called again).
  const std::vector<std::u16string_view>& DataEntries();

  std::unique_ptr<quorvel::platform::ByteStream> FClient;
  std::string FBuffer;                 // raw bytes of the last reply, one char per byte
  std::vector<std::u16string> FLines;  // the last reply's lines, decoded (the first led by the greeting's)
  std::u16string FLastCommand;         // first word of the last command sent
  bool FBusy = false;

 private:
  // The machinery of the exchange (the reply reader and its notification queue,
  // flood pacing, reused storage, the way to connect again, the log, the
  // session kept for reconnecting), out of this header so that it can change
  // without changing the class's layout.
  struct TMachinery;
  std::unique_ptr<TMachinery> FMachinery;

  // Feeds the reader from the connection until it holds a complete reply, and
  // takes that reply into FBuffer and FLines.
  void ReadResponse();
  // Waits (bounded by the read timeout) for bytes, and feeds those up to the next
  // CR to the reader and the log; queues the notifications they complete.
  void ReceivePiece();
  // Hands the queue bounds to the reader and counts what it dropped.
  void SyncNotificationQueue();
  // Takes the replies of lines sent without waiting out of the reader, unread.
  void DropUnwantedReplies();
  // Drops the complete replies already received when a command is about to go
  // out: the command did not ask for them.
  void DropUnaskedReplies();
  // Opens a new connection, keeping the queued notifications.
  void OpenAgain();
  // Goes on with the reconnect schedule after the connection was lost, until the
  // session is restored (true) or Deadline passes (false, the schedule kept).
  bool ReconnectByItself(std::chrono::steady_clock::time_point Deadline);
  // Whether a lost connection is to be opened again by itself.
  bool ReconnectsByItself() const;
  // Replays the session's steps from the next one on the open connection: true
  // when all have succeeded, false when Deadline came first or the connection
  // was lost (then closed). Raises a step's refusal for good.
  bool ReplaySteps(std::chrono::steady_clock::time_point Deadline, bool ByItself);
  // The session to record a succeeded step in, or none while nothing is recorded
  // (FRestoreSession off, which forgets it, or during the replay).
  quorvel::TSession* SessionToRecord();
  // A duration as whole milliseconds for the millisecond forms.
  static std::int32_t ClampMs(std::chrono::milliseconds Duration);
  // ReceivePiece bounded by FReplyDeadline too; ReadTimeout is the read timeout
  // the connection had before the reply was awaited.
  void ReceiveBeforeDeadline(int ReadTimeout);
  // Writes a wire line, paced, logged, its time noted.
  void WriteLine(const std::string& Wire);
  // Over WebQuery: sends Command as a request (a "use" line only selects the
  // path) and, when WaitForReply, takes its reply into FBuffer and FLines.
  void ExchangeOverHttp(const std::u16string& Command, bool WaitForReply);
  // Seconds to wait when the last reply is a flood refusal (error 524), else 0.
  int FloodWaitSeconds();
  // Waits for bytes up to a short while when the reader holds a line end
  // character that may be the first half of a pair.
  void AwaitLineEndPartner();
  // Closes the connection as Quit does: no reconnecting by itself until Reconnect.
  void CloseForGood();
  // Closes the connection (after a failure, or to open it anew) and drops the
  // bytes of any reply not yet taken: later commands raise at once.
  void CloseConnection();
  // Keeps the largest line's storage for the next reply and empties FLines.
  void RecycleLines();
};

QUORVEL_NAMES_END

namespace quorvel {

using quorvel_api::TQuorvelTS3;

// The switches of ClientList, ChannelList and ServerList by name, each off
// unless set:
//
//   quorvel::ClientList(Query, {.UID = true, .Away = true}, Clients);
//
// The functions call the virtual operation, so a derived class's override runs.
struct TClientListSwitches {
  bool UID = false;
  bool Away = false;
  bool Voice = false;
  bool Times = false;
  bool Groups = false;
  bool Info = false;
  bool Icon = false;
  bool Country = false;
  bool IP = false;
  bool Badges = false;
};

struct TChannelListSwitches {
  bool Topic = false;
  bool Flags = false;
  bool Voice = false;
  bool Limits = false;
  bool Icon = false;
  bool SecondsEmpty = false;
};

struct TServerListSwitches {
  bool UID = false;
  bool All = false;
  bool Short = false;
  bool OnlyOffline = false;
};

inline void ClientList(TQuorvelTS3& Query, const TClientListSwitches& S, TClientListResponse& Response) {
  Query.ClientList(S.UID, S.Away, S.Voice, S.Times, S.Groups, S.Info, S.Icon, S.Country, S.IP, S.Badges, Response);
}

inline void ChannelList(TQuorvelTS3& Query, const TChannelListSwitches& S, TChannelListResponse& Response) {
  Query.ChannelList(S.Topic, S.Flags, S.Voice, S.Limits, S.Icon, S.SecondsEmpty, Response);
}

inline void ServerList(TQuorvelTS3& Query, const TServerListSwitches& S, TServerListResponse& Response) {
  Query.ServerList(S.UID, S.All, S.Short, S.OnlyOffline, Response);
}

// The kinds of notifications a connection registers for with
// "servernotifyregister"; Bans is TeamSpeak 6's (TeamSpeak 3 refuses it with
// error 1539).
enum class TNotifyCategory { Server, Channel, TextServer, TextChannel, TextPrivate, TokenUsed, Bans };

// Registers Query for the notifications of Category through ServerNotifyRegister;
// Cid is the channel for Channel (0: every channel) and unused otherwise:
//
//   quorvel::Register(Query, quorvel::TNotifyCategory::TextPrivate);
//
// Throws TTS3Error.
inline void Register(TQuorvelTS3& Query, TNotifyCategory Category, std::int64_t Cid = 0) {
  constexpr const char16_t* kNames[] = {u"server",      u"channel",   u"textserver", u"textchannel",
                                        u"textprivate", u"tokenused", u"bans"};
  Query.ServerNotifyRegister(kNames[static_cast<std::size_t>(Category)], Cid);
}

}  // namespace quorvel

#endif  // QUORVEL_QUERY_QUORVELTS3A_H_
