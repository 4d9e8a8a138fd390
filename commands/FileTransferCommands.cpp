// File transfer commands: preparing uploads and downloads, running transfers,
// and the files of a channel. The file data itself moves over the server's
// separate file transfer connection, which the caller opens.
#include "platform/Messages.h"
#include "query/CommandLine.h"
#include "query/Messages.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::TColumn;
using quorvel::TCommandLine;
using quorvel::TField;

// A form without a password sends the key with an empty value.
const std::u16string kNoPassword;

// The fields that both initialisations read; the last one differs.
template <class Record>
struct TFtInitFields {
  // Each table holds six fields, and ReadFtInit picks the table by record type. A new record type
  // therefore needs its own specialisation with exactly six fields.
  static const TField<Record> Table[6];
};

// The first five keys match the download table; upload ends with seekpos, download with size.
template <>
const TField<TFtInitUploadResponse> TFtInitFields<TFtInitUploadResponse>::Table[6] = {
    {u"clientftfid", &TFtInitUploadResponse::clientftfid},
    {u"serverftfid", &TFtInitUploadResponse::serverftfid},
    {u"ftkey", &TFtInitUploadResponse::ftkey},
    {u"port", &TFtInitUploadResponse::port},
    {u"ip", &TFtInitUploadResponse::ip},
    {u"seekpos", &TFtInitUploadResponse::seekpos},
};

template <>
const TField<TFtInitDownloadResponse> TFtInitFields<TFtInitDownloadResponse>::Table[6] = {
    {u"clientftfid", &TFtInitDownloadResponse::clientftfid},
    {u"serverftfid", &TFtInitDownloadResponse::serverftfid},
    {u"ftkey", &TFtInitDownloadResponse::ftkey},
    {u"port", &TFtInitDownloadResponse::port},
    {u"ip", &TFtInitDownloadResponse::ip},
    {u"size", &TFtInitDownloadResponse::size},
};

// One row per entry of the ftlist reply.
const TColumn<TFtListResponse> kFtListColumns[] = {
    {u"clid", &TFtListResponse::clid},
    {u"cldbid", &TFtListResponse::cldbid},
    {u"path", &TFtListResponse::path},
    {u"name", &TFtListResponse::name},
    {u"size", &TFtListResponse::size},
    {u"sizedone", &TFtListResponse::sizedone},
    {u"clientftfid", &TFtListResponse::clientftfid},
    {u"serverftfid", &TFtListResponse::serverftfid},
    {u"sender", &TFtListResponse::sender},
    {u"status", &TFtListResponse::status},
    {u"current_speed", &TFtListResponse::current_speed},
    {u"average_speed", &TFtListResponse::average_speed},
    {u"runtime", &TFtListResponse::runtime},
};

// cid and path come once in the reply and are read as fields before the per-file columns.
const TField<TFtGetFileListResponse> kFileListFields[] = {
    {u"cid", &TFtGetFileListResponse::cid},
    {u"path", &TFtGetFileListResponse::path},
};

// Read per entry, one row per file or directory the reply lists.
const TColumn<TFtGetFileListResponse> kFileListColumns[] = {
    {u"name", &TFtGetFileListResponse::name},
    {u"size", &TFtGetFileListResponse::size},
    {u"datetime", &TFtGetFileListResponse::datetime},
    {u"type", &TFtGetFileListResponse::type},
    {u"incompletesize", &TFtGetFileListResponse::incompletesize},
};

// Read per entry, one row for each item sent in ftgetfileinfo.
const TColumn<TFtGetFileInfoResponse> kFileInfoColumns[] = {
    {u"cid", &TFtGetFileInfoResponse::cid},
    {u"name", &TFtGetFileInfoResponse::name},
    {u"size", &TFtGetFileInfoResponse::size},
    {u"datetime", &TFtGetFileInfoResponse::datetime},
};

// The start of an initialisation line, up to the channel password.
TCommandLine FtInitLine(TQuorvelTS3& Client, std::u16string_view Word, std::uint16_t ClientFtfId,
                        const std::u16string& Name, std::int64_t Cid, const std::u16string& Cpw) {
  // cpw is sent even when empty, so the key is always on the line. std::move makes the chain's
  // result an rvalue, so the returned line is moved out rather than copied.
  return std::move(TCommandLine(Client, Word)
                       .Param(u"clientftfid", ClientFtfId)
                       .Param(u"name", Name)
                       .Param(u"cid", Cid)
                       .Param(u"cpw", Cpw));
}

// After the error line, the transfer status: a refused transfer raises before
// the record is written.
template <class Record>
void ReadFtInit(TQuorvelTS3& Client, Record& Response) {
  TFtInitError Status;
  Client.CheckFtError(Status);
  // The table is chosen by Record, so uploads read seekpos and downloads read size.
  quorvel::ReadFields(Client, Response, TFtInitFields<Record>::Table);
}

// The start of a line about the files of one channel.
TCommandLine ChannelFileLine(TQuorvelTS3& Client, std::u16string_view Word, std::int64_t Cid,
                             const std::u16string& Cpw) {
  // cid and cpw lead every per-channel line, and cpw is sent even when empty.
  return std::move(TCommandLine(Client, Word).Param(u"cid", Cid).Param(u"cpw", Cpw));
}

// The names, each escaped behind "name=", one item each. A single blank parts
// them from the channel's items even when there are none.
std::u16string NameList(TQuorvelTS3& Client, const std::vector<std::u16string>& Names) {
  std::u16string Text = u" ";
  for (std::size_t I = 0; I < Names.size(); ++I) {
    // Names {a, b} give " name=a|name=b"; with no names only the blank is left.
    if (I > 0) Text += u'|';
    Text += u"name=" + Client.Escape(Names[I]);
  }
  return Text;
}

// Count items "cid=... cpw=... name=...", item I with the channel Cid(I), its
// password Cpw(I) and Names[I], joined by "|".
template <class CidOf, class CpwOf>
std::u16string FileItems(TQuorvelTS3& Client, std::size_t Count, CidOf Cid, CpwOf Cpw,
                         const std::vector<std::u16string>& Names) {
  // There is no leading blank, because the callers' command word "ftgetfileinfo " already ends
  // with one.
  std::u16string Items;
  for (std::size_t I = 0; I < Count; ++I) {
    if (I > 0) Items += u'|';
    // Cid and Cpw are callables taking the index, so one loop serves both per-item lists and a
    // single repeated channel. Two items for channel 4 with no password and the names a and b give
    // "cid=4 cpw= name=a|cid=4 cpw= name=b".
    Items += u"cid=" + Client.Escape(quorvel::codec::Decimal(Cid(I))) + u" cpw=" + Client.Escape(Cpw(I)) + u" name=" +
             Client.Escape(Names[I]);
  }
  return Items;
}

}  // namespace

void TQuorvelTS3::FtInitUpload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                               const std::u16string& Cpw, std::int64_t Size, bool Overwrite, bool Resume,
                               TFtInitUploadResponse& Response) {
  // size, overwrite and resume follow the shared start, and the two bools are always sent.
  Execute(FtInitLine(*this, u"ftinitupload", ClientFtfId, Name, Cid, Cpw)
              .Param(u"size", Size)
              .Param(u"overwrite", Overwrite)
              .Param(u"resume", Resume));
  // Reads the transfer status first, then the upload table.
  ReadFtInit(*this, Response);
}

void TQuorvelTS3::FtInitUploadNoPassword(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                                         std::int64_t Size, bool Overwrite, bool Resume,
                                         TFtInitUploadResponse& Response) {
  // Sends cpw with the empty kNoPassword.
  FtInitUpload(ClientFtfId, Name, Cid, kNoPassword, Size, Overwrite, Resume, Response);
}

void TQuorvelTS3::FtInitDownload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                                 const std::u16string& Cpw, std::int64_t SeekPos, TFtInitDownloadResponse& Response) {
  // seekpos is the only key added after the shared start.
  Execute(FtInitLine(*this, u"ftinitdownload", ClientFtfId, Name, Cid, Cpw).Param(u"seekpos", SeekPos));
  ReadFtInit(*this, Response);
}

void TQuorvelTS3::FtInitDownloadNoPassword(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                                           std::int64_t SeekPos, TFtInitDownloadResponse& Response) {
  FtInitDownload(ClientFtfId, Name, Cid, kNoPassword, SeekPos, Response);
}

void TQuorvelTS3::FtList(TFtListResponse& Response) {
  // ftlist takes no keys.
  Execute(u"ftlist");
  quorvel::ReadColumns(*this, DataEntries(), Response, kFtListColumns);
}

void TQuorvelTS3::FtGetFileList(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Path,
                                TFtGetFileListResponse& Response) {
  // path follows cid and cpw.
  Execute(ChannelFileLine(*this, u"ftgetfilelist", Cid, Cpw).Param(u"path", Path));
  // Reads the fields first, then one row per entry, both from the same reply.
  quorvel::ReadFields(*this, Response, kFileListFields);
  quorvel::ReadColumns(*this, DataEntries(), Response, kFileListColumns);
}

void TQuorvelTS3::FtGetFileListNoPassword(std::int64_t Cid, const std::u16string& Path,
                                          TFtGetFileListResponse& Response) {
  FtGetFileList(Cid, kNoPassword, Path, Response);
}

void TQuorvelTS3::FtGetFileInfoMulti(const std::vector<std::int64_t>& Cids, const std::vector<std::u16string>& Cpws,
                                     const std::vector<std::u16string>& Names, TFtGetFileInfoResponse& Response) {
  // Item i needs the password and the name of index i.
  if (Cpws.size() < Cids.size() || Names.size() < Cids.size()) {
    // Sizes are widened to std::uint64_t for Decimal before going into the message.
    auto Count = [](std::size_t N) { return quorvel::codec::Decimal(std::uint64_t{N}); };
    // Thrown before any command is sent. Cids of size 3 with Cpws of size 2 fails here. Longer
    // Cpws or Names pass the check, and their entries past Cids.size() are ignored.
    throw EInvalidCommand(quorvel::platform::messages::Format(
        quorvel::messages::kTooFewFileItems, {Count(Cids.size()), Count(Cpws.size()), Count(Names.size())}));
  }
  // An empty Cids passes the check and sends the command word with no items.
  Execute(TCommandLine(*this, u"ftgetfileinfo ")
              .Append(FileItems(
                  *this, Cids.size(), [&](std::size_t I) { return Cids[I]; },
                  [&](std::size_t I) -> const std::u16string& { return Cpws[I]; }, Names)));
  quorvel::ReadColumns(*this, DataEntries(), Response, kFileInfoColumns);
}

void TQuorvelTS3::FtGetFileInfoMultiNoPassword(const std::vector<std::int64_t>& Cids,
                                               const std::vector<std::u16string>& Names,
                                               TFtGetFileInfoResponse& Response) {
  // One empty password per channel, which meets the size check.
  FtGetFileInfoMulti(Cids, std::vector<std::u16string>(Cids.size()), Names, Response);
}

// The item count follows Names, and every item repeats Cid and Cpw, so there are no sizes to
// check.
void TQuorvelTS3::FtGetFileInfoNames(std::int64_t Cid, const std::u16string& Cpw,
                                     const std::vector<std::u16string>& Names, TFtGetFileInfoResponse& Response) {
  // Each file an item of its own with its channel, as for files of several channels.
  Execute(TCommandLine(*this, u"ftgetfileinfo ")
              .Append(FileItems(
                  *this, Names.size(), [&](std::size_t) { return Cid; },
                  [&](std::size_t) -> const std::u16string& { return Cpw; }, Names)));
  quorvel::ReadColumns(*this, DataEntries(), Response, kFileInfoColumns);
}

void TQuorvelTS3::FtGetFileInfoNamesNoPassword(std::int64_t Cid, const std::vector<std::u16string>& Names,
                                               TFtGetFileInfoResponse& Response) {
  FtGetFileInfoNames(Cid, kNoPassword, Names, Response);
}

void TQuorvelTS3::FtGetFileInfo(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Name,
                                TFtGetFileInfoResponse& Response) {
  // The channel, password and name go in as one-item lists, so the size check always passes.
  FtGetFileInfoMulti({Cid}, {Cpw}, {Name}, Response);
}

void TQuorvelTS3::FtGetFileInfoNoPassword(std::int64_t Cid, const std::u16string& Name,
                                          TFtGetFileInfoResponse& Response) {
  // Like FtGetFileInfo, with the empty kNoPassword as the password.
  FtGetFileInfoMulti({Cid}, {kNoPassword}, {Name}, Response);
}

void TQuorvelTS3::FtStop(std::int64_t ServerFtfId, bool Delete) {
  // delete is sent for both values of Delete.
  Execute(TCommandLine(*this, u"ftstop").Param(u"serverftfid", ServerFtfId).Param(u"delete", Delete));
}

void TQuorvelTS3::FtDeleteFileNames(std::int64_t Cid, const std::u16string& Cpw,
                                    const std::vector<std::u16string>& Names) {
  // NameList brings its own leading blank after cpw.
  Execute(ChannelFileLine(*this, u"ftdeletefile", Cid, Cpw).Append(NameList(*this, Names)));
}

void TQuorvelTS3::FtDeleteFile(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Name) {
  // The single name becomes a one-item list.
  FtDeleteFileNames(Cid, Cpw, {Name});
}

void TQuorvelTS3::FtDeleteFileNamesNoPassword(std::int64_t Cid, const std::vector<std::u16string>& Names) {
  FtDeleteFileNames(Cid, kNoPassword, Names);
}

void TQuorvelTS3::FtDeleteFileNoPassword(std::int64_t Cid, const std::u16string& Name) {
  FtDeleteFileNames(Cid, kNoPassword, {Name});
}

void TQuorvelTS3::FtCreateDir(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& DirName) {
  Execute(ChannelFileLine(*this, u"ftcreatedir", Cid, Cpw).Param(u"dirname", DirName));
}

void TQuorvelTS3::FtRenameFile(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& OldName,
                               const std::u16string& NewName) {
  // The file stays in channel Cid; only its name changes.
  Execute(ChannelFileLine(*this, u"ftrenamefile", Cid, Cpw).Param(u"oldname", OldName).Param(u"newname", NewName));
}

void TQuorvelTS3::FtRenameFileToChannel(std::int64_t Cid, const std::u16string& Cpw, std::int64_t TCid,
                                        const std::u16string& TCpw, const std::u16string& OldName,
                                        const std::u16string& NewName) {
  // tcid and tcpw name the target channel, and both come before the old and new names.
  Execute(ChannelFileLine(*this, u"ftrenamefile", Cid, Cpw)
              .Param(u"tcid", TCid)
              .Param(u"tcpw", TCpw)
              .Param(u"oldname", OldName)
              .Param(u"newname", NewName));
}

void TQuorvelTS3::FtRenameFileNoPassword(std::int64_t Cid, const std::u16string& OldName,
                                         const std::u16string& NewName) {
  FtRenameFile(Cid, kNoPassword, OldName, NewName);
}

void TQuorvelTS3::FtRenameFileToChannelNoPassword(std::int64_t Cid, std::int64_t TCid, const std::u16string& OldName,
                                                  const std::u16string& NewName) {
  // Both the source and target passwords go out empty.
  FtRenameFileToChannel(Cid, kNoPassword, TCid, kNoPassword, OldName, NewName);
}
