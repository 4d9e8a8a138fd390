#include "transfer/FileTransfer.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <random>

#include "platform/FileWriter.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TcpClient.h"
#include "platform/TextEncoding.h"
#include "query/Messages.h"
#include "transfer/Messages.h"

namespace quorvel {

namespace {

namespace fs = std::filesystem;
namespace msg = messages;
using platform::DecimalText;
using platform::TFileWriter;
using platform::TTcpClient;

// Large pieces keep the number of system calls per byte low; memory stays one
// piece whatever the file's size.
constexpr std::size_t kPiece = 1 << 20;
// After the last byte of either direction the server closes the connection; a
// byte more is an error. Silence for this long ends the transfer as well.
constexpr std::chrono::milliseconds kCloseWait{2000};

int Milliseconds(std::chrono::milliseconds Time) {
  return static_cast<int>(std::clamp<std::int64_t>(Time.count(), 1, std::numeric_limits<int>::max()));
}

// How far a transfer is, reported to the caller's callback.
class TProgress {
 public:
  TProgress(std::int64_t Done, std::int64_t Total, const TTransferProgress& Report)
      : done_(Done), total_(Total), report_(Report) {
    Advance(0);
  }
  void Advance(std::size_t Bytes) {
    done_ += static_cast<std::int64_t>(Bytes);
    if (report_ && !report_(done_, total_))
      throw ETransferCancelled(
          platform::messages::Format(msg::kTransferCancelled, {DecimalText(done_), DecimalText(total_)}));
  }
  std::int64_t Done() const { return done_; }
  std::int64_t Total() const { return total_; }

 private:
  std::int64_t done_;
  std::int64_t total_;
  const TTransferProgress& report_;
};

// Runs a step of the data connection, its failures told as the transfer's.
template <class Step>
auto OnConnection(const TProgress& At, std::chrono::milliseconds Idle, Step&& Run) {
  auto Broken = [&](const Exception& Error) {
    return ETransferConnectionError(platform::messages::Format(
        msg::kTransferBroken, {DecimalText(At.Done()), DecimalText(At.Total()), Error.Message()}));
  };
  auto Silent = [&] {
    return ETransferTimeout(platform::messages::Format(
        msg::kTransferIdle, {DecimalText(At.Done()), DecimalText(At.Total()), DecimalText(Idle.count())}));
  };
  try {
    return Run();
  } catch (const EWriteTimeout&) {
    throw Silent();
  } catch (const EReadTimeout&) {
    throw Silent();
  } catch (const EWriteError& Error) {
    throw Broken(Error);
  } catch (const EConnectionClosed& Error) {
    throw Broken(Error);
  }
}

// Opens the data connection and hands over the key, which the server expects
// as its first bytes, unescaped, with nothing around them.
std::unique_ptr<TTcpClient> OpenData(TQuorvelTS3& Client, const std::u16string& Ip, std::uint16_t Port,
                                     const std::u16string& Key, std::chrono::milliseconds Idle, const TProgress& At) {
  const std::u16string Host = TransferHost(Ip, Client.QueryHost());
  if (Host.empty()) throw ETransferConnectionError(std::u16string(msg::kTransferNoHost));
  std::unique_ptr<TTcpClient> Data;
  try {
    Data = TTcpClient::Open(Host, Port);
  } catch (const EConnectError& Error) {
    throw ETransferConnectionError(platform::messages::Format(msg::kTransferConnectFailed, {Error.Message()}));
  }
  Data->SetReadTimeout(Milliseconds(Idle));
  Data->SetWriteTimeout(Milliseconds(Idle));
  OnConnection(At, Idle, [&] { Data->Write(platform::Utf8FromUtf16(Key)); });
  return Data;
}

// Receives exactly the bytes At still lacks and hands each piece to Store.
template <class Store>
void ReceiveRest(TTcpClient& Data, TProgress& At, std::chrono::milliseconds Idle, Store&& Keep) {
  std::unique_ptr<char[]> Piece(new char[kPiece]);
  auto TooMany = [&] {
    return ETransferOverrun(platform::messages::Format(msg::kTransferTooMany, {DecimalText(At.Total())}));
  };
  while (At.Done() < At.Total()) {
    const std::size_t Got = OnConnection(At, Idle, [&] { return Data.ReceiveSome(Piece.get(), kPiece); });
    if (Got == 0)
      throw ETransferIncomplete(
          platform::messages::Format(msg::kTransferShort, {DecimalText(At.Done()), DecimalText(At.Total())}));
    if (static_cast<std::int64_t>(Got) > At.Total() - At.Done()) throw TooMany();
    Keep(std::string_view(Piece.get(), Got));
    At.Advance(Got);
  }
  Data.SetReadTimeout(Milliseconds(std::min(Idle, kCloseWait)));
  try {
    if (Data.ReceiveSome(Piece.get(), kPiece) > 0) throw TooMany();
  } catch (const EReadTimeout&) {
  } catch (const EConnectionClosed&) {
    // Every byte is here; how the server ends the connection changes nothing.
  }
}

}  // namespace

std::u16string TransferHost(std::u16string_view Ip, std::u16string_view QueryHost) {
  std::u16string_view First = Ip.substr(0, Ip.find(u','));
  while (!First.empty() && First.front() == u' ') First.remove_prefix(1);
  while (!First.empty() && First.back() == u' ') First.remove_suffix(1);
  if (First.empty() || First == u"0.0.0.0" || First == u"::" || First == u"[::]") return std::u16string(QueryHost);
  if (First.find(u':') != std::u16string_view::npos && First.front() != u'[')
    return std::u16string(u"[").append(First).append(u"]");
  return std::u16string(First);
}

TFileTransfer::TFileTransfer(TQuorvelTS3& Client) : client_(Client) {}

std::uint16_t TFileTransfer::NextTransferId() {
  static std::atomic<std::uint16_t> Next{static_cast<std::uint16_t>(
      std::random_device{}() ^
      static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))};
  return Next.fetch_add(1, std::memory_order_relaxed);
}

void TFileTransfer::Upload(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
                           const fs::path& Local, const TUploadOptions& Options) {
  std::error_code Error;
  const auto Size = fs::file_size(Local, Error);
  std::ifstream Source(Local, std::ios::binary);
  if (Error || !Source)
    throw EFileError(platform::messages::Format(msg::kTransferSourceUnreadable, {platform::FilePathText(Local)}));
  Upload(Cid, Cpw, RemoteName, Source, static_cast<std::int64_t>(Size), Options);
}

void TFileTransfer::Upload(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
                           std::istream& Source, std::int64_t Size, const TUploadOptions& Options) {
  if (Options.Resume && Options.Overwrite) throw EInvalidCommand(std::u16string(msg::kTransferResumeOverwrite));
  if (Size < 0) throw EInvalidCommand(platform::messages::Format(msg::kTransferNegativeSize, {DecimalText(Size)}));
  TFtInitUploadResponse Init;
  client_.FtInitUpload(NextTransferId(), RemoteName, Cid, Cpw, Size, Options.Overwrite, Options.Resume, Init);
  const std::int64_t Start = Options.Resume ? Init.seekpos : 0;
  if (Start < 0 || Start > Size)
    throw ETransferOverrun(
        platform::messages::Format(msg::kTransferBadPosition, {DecimalText(Start), DecimalText(Size)}));

  std::unique_ptr<char[]> Piece(new char[kPiece]);
  auto SourceShort = [&](std::int64_t Read) {
    return EFileError(platform::messages::Format(msg::kTransferSourceShort, {DecimalText(Read), DecimalText(Size)}));
  };
  // The bytes the server holds are skipped: by seeking where the source can.
  if (Start > 0 && !Source.seekg(Start, std::ios::cur)) {
    Source.clear();
    for (std::int64_t Skipped = 0; Skipped < Start;) {
      Source.read(Piece.get(), static_cast<std::streamsize>(std::min<std::int64_t>(Start - Skipped, kPiece)));
      if (Source.gcount() == 0) throw SourceShort(Skipped);
      Skipped += Source.gcount();
    }
  }

  TProgress At(Start, Size, Options.Progress);
  auto Data = OpenData(client_, Init.ip, Init.port, Init.ftkey, Options.IdleTimeout, At);
  while (At.Done() < Size) {
    Source.read(Piece.get(), static_cast<std::streamsize>(std::min<std::int64_t>(Size - At.Done(), kPiece)));
    std::string_view Rest(Piece.get(), static_cast<std::size_t>(Source.gcount()));
    if (Rest.empty()) throw SourceShort(At.Done());
    // Progress counts what the connection took: a slow server still moves it,
    // and the callback can cancel while it does.
    while (!Rest.empty()) {
      const std::size_t Sent = OnConnection(At, Options.IdleTimeout, [&] { return Data->SendSome(Rest); });
      Rest.remove_prefix(Sent);
      At.Advance(Sent);
    }
  }
  // The server closes once it holds every byte. It has nothing to send: a byte
  // now is an error; silence for the close wait ends the upload as well.
  Data->ShutdownSend();
  Data->SetReadTimeout(Milliseconds(std::min(Options.IdleTimeout, kCloseWait)));
  OnConnection(At, Options.IdleTimeout, [&] {
    try {
      if (Data->ReceiveSome(Piece.get(), kPiece) > 0) throw ETransferOverrun(std::u16string(msg::kTransferAnswered));
    } catch (const EReadTimeout&) {
    }
  });
}

void TFileTransfer::Download(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
                             const fs::path& Local, const TDownloadOptions& Options) {
  // Every local check comes before anything is sent. With Resume the bytes
  // collect in a file of a fixed name, kept on failure.
  fs::path Part = Local;
  Part += ".part";
  std::unique_ptr<TFileWriter> Writer = Options.Resume ? TFileWriter::Continuing(Part, Local, Options.Overwrite)
                                                       : TFileWriter::Replacing(Local, Options.Overwrite);
  const std::int64_t Held = Writer->HeldBefore();

  TFtInitDownloadResponse Init;
  client_.FtInitDownload(NextTransferId(), RemoteName, Cid, Cpw, Held, Init);
  if (Held > Init.size)
    throw ETransferOverrun(
        platform::messages::Format(msg::kTransferBadPosition, {DecimalText(Held), DecimalText(Init.size)}));
  TProgress At(Held, Init.size, Options.Progress);
  auto Data = OpenData(client_, Init.ip, Init.port, Init.ftkey, Options.IdleTimeout, At);
  ReceiveRest(*Data, At, Options.IdleTimeout, [&](std::string_view Bytes) { Writer->Write(Bytes); });
  Writer->Commit();
}

void TFileTransfer::Download(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& RemoteName,
                             std::ostream& Target, const TDownloadOptions& Options) {
  TFtInitDownloadResponse Init;
  client_.FtInitDownload(NextTransferId(), RemoteName, Cid, Cpw, 0, Init);
  if (Init.size < 0)
    throw ETransferOverrun(platform::messages::Format(msg::kTransferBadPosition, {u"0", DecimalText(Init.size)}));
  TProgress At(0, Init.size, Options.Progress);
  auto Data = OpenData(client_, Init.ip, Init.port, Init.ftkey, Options.IdleTimeout, At);
  ReceiveRest(*Data, At, Options.IdleTimeout, [&](std::string_view Bytes) {
    if (!Target.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size())))
      throw EFileError(std::u16string(msg::kTransferTargetFailed));
  });
  if (!Target.flush()) throw EFileError(std::u16string(msg::kTransferTargetFailed));
}

}  // namespace quorvel
