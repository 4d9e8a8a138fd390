// TQuorvelTS3: a blocking client for the TeamSpeak 3 query protocol, the line
// protocol of a server's ServerQuery port and of a client's ClientQuery port.
//
// One object holds one TCP connection and one command in flight at a time. Each
// command operation builds its line, sends it, waits for the complete reply,
// raises TTS3Error when the reply's error line reports a failure, and reads the
// reply's data into a typed record that the caller passes in. Every operation is
// virtual, down to escaping and error checking, so a derived class can replace
// any single step; convenience forms call their full form through the virtual
// table.
//
// This header declares the class, its exception classes and every record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TcpClient.h"
#include "query/ClientListRecords.h"
#include "query/ClientRecords.h"
#include "query/Codec.h"
#include "query/CoreRecords.h"
#include "query/Errors.h"
#include "query/FixedText.h"
#include "query/GroupRecords.h"
#include "query/ServerRecords.h"
#include "query/ServiceRecords.h"

namespace quorvel {
class TTrafficLog;
}

class TQuorvelTS3 {
 public:
  /// Connects to the query interface at Host:Port; a Host that begins with "["
  /// is an IPv6 literal. With UseLog, the raw traffic goes to "QuorvelTS3.log"
  /// beside the program, secrets masked.
  /// Throws ELogFileError when the log cannot be created (or another client
  /// holds it) and EConnectError when the connection cannot be made.
  TQuorvelTS3(const std::u16string& Host, std::uint16_t Port, bool UseLog);
  /// Closes the connection and the log; sends nothing.
  virtual ~TQuorvelTS3();
  TQuorvelTS3(const TQuorvelTS3&) = delete;
  TQuorvelTS3& operator=(const TQuorvelTS3&) = delete;

  // Settings the owner of the object sets directly.
  std::int32_t FSnapshotTimeout = 0;  // ms for the snapshot commands when asked; 0 or less: no limit
  bool FResolvePermNames = true;      // name a missing permission through "permget"
  bool FIgnoreEmptyResult = false;    // treat error 1281 (empty result) as success
  std::int16_t FWaitCursor = 0;       // screen cursor while a reply is awaited; 0 leaves it alone

  // ---- Core operations ----

  /// Destroys an object made with new; ordinary code uses the destructor.
  virtual void Release();
  /// The data line of the last reply: the line before its error line, or empty
  /// text when the reply has fewer than two lines.
  virtual std::u16string GetDataLine();
  /// Sends Command (with the line end LF CR when AppendLineEnd) and, when
  /// WaitForReply, waits until the complete reply is in FLines.
  /// Throws EInvalidCommand for a command that holds LF or CR, TTimeoutError when
  /// the reply does not come or the connection is gone, EWriteError when the
  /// write fails. Without WaitForReply, a closed connection is silently skipped.
  virtual void SendCommand(const std::u16string& Command, bool WaitForReply, bool AppendLineEnd);
  virtual std::u16string Unescape(const std::u16string& Text);
  /// Raw reply bytes (one char per byte) to UTF-16.
  virtual std::u16string DecodeUtf8(const std::string& Raw);
  /// A blank, Key, "=", the escaped Value.
  virtual std::u16string FormatParam(const std::u16string& Key, const std::u16string& Value);
  /// Readers: the value of Key where it begins an item of Line; a missing key
  /// gives empty text, -1, 0 or -1.0. The Data forms read the data line.
  virtual std::u16string ReadString(const std::u16string& Key, const std::u16string& Line);
  virtual std::u16string ReadDataString(const std::u16string& Key);
  /// A value that is not a number gives 0, or -3 when it ends the line.
  virtual std::int64_t ReadInt64(const std::u16string& Key, const std::u16string& Line);
  virtual std::int64_t ReadDataInt64(const std::u16string& Key);
  virtual std::uint64_t ReadUInt64(const std::u16string& Key, const std::u16string& Line);
  virtual std::uint64_t ReadDataUInt64(const std::u16string& Key);
  virtual double ReadFloat(const std::u16string& Key, const std::u16string& Line);
  virtual double ReadDataFloat(const std::u16string& Key);
  /// Reads the last reply's error line into Error; throws TTS3Error when its id
  /// is above 0 (unless it is 1281 and FIgnoreEmptyResult is set), naming a
  /// missing permission through "permget" when FResolvePermNames is set.
  virtual void CheckError(TError& Error);
  /// Reads a file transfer status from the data line into Error; throws
  /// TTS3FtInitError when it carries a status of 0 or more.
  virtual void CheckFtError(TFtInitError& Error);
  /// Read timeout in ms for each byte of a reply; 0 or less: no limit.
  virtual void SetTimeout(std::int32_t Timeout);
  /// Reads a permission list reply into Response: permsid when BySid, else permid.
  virtual void ReadPermList(bool BySid, TGenericPermListResponse& Response);
  /// Command followed by one key=value item; checks the reply.
  virtual void EditProperty(const std::u16string& Command, const std::u16string& Key, const std::u16string& Value);
  /// Command followed by Keys[i]=Values[i] for every key; checks the reply.
  /// Throws EInvalidCommand for fewer values than keys or a key that holds a
  /// blank, "|", "=", LF or CR.
  virtual void EditProperties(const std::u16string& Command, const std::vector<std::u16string>& Keys,
                              const std::vector<std::u16string>& Values);
  /// Puts an empty line (LF CR) on the wire without reading anything.
  virtual void KeepAlive();
  virtual std::u16string Escape(const std::u16string& Text);

  // ---- Command operations ----

  // Login, server selection and the server instance.

  // Virtual servers and their info.

  // Server groups and their permissions.

  // Snapshots.

  // Text messages and logs.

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

  // Channel permissions.

  // The client list.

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
  virtual void ClientDBList(std::int64_t Start, std::int64_t Duration, bool WithCount,
                            TClientDBListResponse& Response);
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

  // The permission catalogue.

  /// "permget permid=...": one permission by id. Throws TTS3Error on an error reply.
  virtual void PermGet(std::int64_t PermID, TPermGetResponse& Response);
  /// "permget permsid=...": one permission by name.
  virtual void PermGetBySid(const std::u16string& PermSid, TPermGetResponse& Response);

  // Finding permissions.

  // Privilege keys, offline messages, complaints and bans.

  // File transfers.

  // Custom properties.
  /// "customsearch ident=... pattern=...": the database clients whose custom
  /// property Ident matches. Throws TTS3Error.
  virtual void CustomSearch(const std::u16string& Ident, const std::u16string& Pattern,
                            TCustomSearchResponse& Response);
  /// "custominfo cldbid=...": the custom properties of one database client.
  /// Throws TTS3Error.
  virtual void CustomInfo(std::int64_t ClientDBID, TCustomInfoResponse& Response);

  // Who am I.

  // Privilege keys, alternative forms.

  // Plugin commands and commands without arguments.

  // The name of one of the first thirteen permissions as " (name?)", or empty text.
  static std::u16string BuiltinPermName(std::int64_t PermID);

 protected:
  // Sends Line, waits for the reply and checks its error line.
  void Execute(const std::u16string& Line);
  // The entries of the last reply's data line.
  std::vector<std::u16string> DataEntries();

  std::unique_ptr<quorvel::platform::TcpClient> FClient;
  std::string FBuffer;                // raw bytes of the last reply, one char per byte
  std::vector<std::u16string> FLines;  // the last reply's lines, decoded
  std::u16string FLastCommand;         // first word of the last command sent
  bool FBusy = false;
  std::unique_ptr<quorvel::TTrafficLog> FLog;

 private:
  void ReadResponse();
};
