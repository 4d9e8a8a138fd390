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

  // Channel groups and their permissions.

  // Channel permissions.

  // The client list.
  /// "clientlist" followed by " -uid", " -away", " -voice", " -times", " -groups",
  /// " -info", " -icon", " -country", " -ip", " -badges" for each switch that is
  /// true, in this order. Fills clid, cid, client_database_id, client_nickname and
  /// client_type of Response for every client listed, and the arrays of each true
  /// switch; all other arrays are left as passed.
  /// Throws TTS3Error on an error reply (Response untouched) and EConvertError
  /// for a server group id that is not a 32-bit integer.
  virtual void ClientList(bool UID, bool Away, bool Voice, bool Times, bool Groups, bool Info, bool Icon,
                          bool Country, bool IP, bool Badges, TClientListResponse& Response);

  // Online clients and the client database.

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
