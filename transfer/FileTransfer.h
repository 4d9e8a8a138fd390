// File transfers: the bytes of a channel's files, moved over the server's file
// transfer service.
//
// The query connection asks for each transfer ("ftinitupload",
// "ftinitdownload"); the bytes then go over a TCP connection of their own to
// the transfer port the server names, opened with the transfer's key. That
// connection is plain TCP also when the query runs over SSH. A download reaches
// its target file only complete: it is written where no other account can
// reach it (platform/FileWriter.h) and put in the target's place after exactly
// the announced number of bytes arrived.
#ifndef QUORVEL_TRANSFER_FILETRANSFER_H_
#define QUORVEL_TRANSFER_FILETRANSFER_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/PlatformError.h"
#include "query/QuorvelTS3A.h"

QUORVEL_NAMES_BEGIN

/// A transfer that failed on its data connection.
QUORVEL_EXCEPTION_CLASS(ETransferError, Exception);
/// The server closed the data connection before all bytes arrived.
QUORVEL_EXCEPTION_CLASS(ETransferIncomplete, ETransferError);
/// The server sent more bytes than it announced, or any byte after the last of
/// an upload.
QUORVEL_EXCEPTION_CLASS(ETransferOverrun, ETransferError);
/// The progress callback returned false.
QUORVEL_EXCEPTION_CLASS(ETransferCancelled, ETransferError);
/// A read or write waited longer than the idle timeout.
QUORVEL_EXCEPTION_CLASS(ETransferTimeout, ETransferError);
/// The data connection could not be made, or it broke.
QUORVEL_EXCEPTION_CLASS(ETransferConnectionError, ETransferError);

QUORVEL_NAMES_END

namespace quorvel {

using quorvel_api::ETransferCancelled;
using quorvel_api::ETransferConnectionError;
using quorvel_api::ETransferError;
using quorvel_api::ETransferIncomplete;
using quorvel_api::ETransferOverrun;
using quorvel_api::ETransferTimeout;

// Called after each piece with the bytes of the file the receiving side holds
// (a resumed transfer starts at what it held before) and the file's whole size,
// and once before the first piece. Returning false cancels the transfer.
using TTransferProgress = std::function<bool(std::int64_t Done, std::int64_t Total)>;

// How long one read or write of a transfer may wait for the other side by
// default. No limit applies to the whole transfer.
inline constexpr std::chrono::milliseconds kTransferIdleTimeout{30000};

struct TUploadOptions {
  // Replace a file of the same name on the server (else the server refuses).
  bool Overwrite = false;
  // Continue an upload that stopped: the server says how many bytes it holds
  // and only the rest is sent. Not together with Overwrite.
  bool Resume = false;
  // Called as the connection takes the bytes.
  TTransferProgress Progress{};
  // How long the connection may take no byte. After the last byte the server
  // has at most this long, and 2 s, to close the connection.
  std::chrono::milliseconds IdleTimeout = kTransferIdleTimeout;
};

struct TDownloadOptions {
  // Replace an existing local file, or a link (the link itself, never its
  // target); else either is an error before anything is sent. A folder, device
  // or FIFO is never replaced.
  bool Overwrite = false;
  // Collect the bytes in "<file>.part", keep it when the download fails, and
  // continue from its length the next time. It must be a regular file of this
  // account with no other link (a link is not followed); it is narrowed to
  // owner-only and locked while the download runs.
  bool Resume = false;
  TTransferProgress Progress{};
  // How long a read may wait for the next bytes.
  std::chrono::milliseconds IdleTimeout = kTransferIdleTimeout;
};

class QUORVEL_API TFileTransfer {
 public:
  /// Transfers through Client's query connection; the data connections go to
  /// Client.QueryHost() unless the server names another address.
  explicit TFileTransfer(TQuorvelTS3& Client);

  /// "ftinitupload": uploads the file Local as RemoteName (a path such as
  /// "/icon_123") into channel Cid (0 for the server's icons and avatars) with
  /// channel password Cpw. Throws EFileError when Local cannot be read,
  /// EInvalidCommand for Resume with Overwrite (nothing sent), TTS3Error and
  /// TTS3FtInitError when the server refuses, an ETransferError when the data
  /// connection fails.
  void Upload(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
              const std::filesystem::path& Local, const TUploadOptions& Options = {});
  /// The same for Size bytes read from Source. When resuming, the bytes the
  /// server holds are skipped in Source. Throws EFileError when Source ends early.
  void Upload(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName, std::istream& Source,
              std::int64_t Size, const TUploadOptions& Options = {});

  /// "ftinitdownload": downloads RemoteName of channel Cid into the file Local,
  /// which is replaced only once the whole file arrived; on any failure Local
  /// stays as it was and the bytes received are removed (with Resume they are
  /// kept in "Local.part" for the next call). Throws EFileError, before
  /// anything is sent, when Local exists without Overwrite or is no regular
  /// file or link, or when "Local.part" is refused or in use by another
  /// download; and when Local cannot be written. TTS3Error and
  /// TTS3FtInitError when the server refuses, an ETransferError when the data
  /// connection fails.
  void Download(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
                const std::filesystem::path& Local, const TDownloadOptions& Options = {});
  /// The same into Target, from the file's first byte (Overwrite and Resume
  /// concern files only). After a failure Target holds what arrived.
  void Download(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName, std::ostream& Target,
                const TDownloadOptions& Options = {});

  /// A transfer id ("clientftfid") no other transfer of this process uses at the
  /// same time: they count up from a random start.
  static std::uint16_t NextTransferId();

 private:
  TQuorvelTS3& client_;
};

/// The host of a transfer's data connection: the first entry of the reply's
/// comma list Ip, bracketed when it is an IPv6 literal; QueryHost when Ip is
/// empty or its first entry is "0.0.0.0" or "::" (the service listens wherever
/// the query does).
QUORVEL_API std::u16string TransferHost(std::u16string_view Ip, std::u16string_view QueryHost);

}  // namespace quorvel

#endif  // QUORVEL_TRANSFER_FILETRANSFER_H_
