// The query client object: construction, and the exchange of one command line
// for one complete reply.
#include "query/QuorvelTS3A.h"

#include <chrono>
#include <thread>

#include "platform/LogFile.h"
#include "platform/Screen.h"
#include "platform/SshClient.h"
#include "platform/TcpClient.h"
#include "platform/TextEncoding.h"
#include "query/Messages.h"
#include "query/TrafficLog.h"

using quorvel::platform::ByteStream;
using quorvel::platform::TcpClient;

namespace {

constexpr std::string_view kLineEnd = "\n\r";   // LF CR, as the query protocol ends its lines
constexpr std::string_view kErrorLine = "\n\rerror";

// A reply is complete when it ends with LF CR and it either begins with "error "
// or holds an error line (LF CR followed by "error") somewhere. The tracker sees
// the reply grow and keeps what it found, so each byte is looked at a bounded
// number of times however long the reply gets.
class TCompletionTest {
 public:
  bool IsComplete(const std::string& Buffer) {
    if (!errorLineSeen_) {
      if (Buffer.size() >= 6 && Buffer.compare(0, 6, "error ") == 0) errorLineSeen_ = true;
      std::size_t From = searchedUpTo_ >= kErrorLine.size() ? searchedUpTo_ - kErrorLine.size() + 1 : 0;
      if (Buffer.find(kErrorLine, From) != std::string::npos) errorLineSeen_ = true;
      searchedUpTo_ = Buffer.size();
    }
    return errorLineSeen_ && Buffer.ends_with(kLineEnd);
  }

 private:
  bool errorLineSeen_ = false;
  std::size_t searchedUpTo_ = 0;
};

}  // namespace

TQuorvelTS3::TQuorvelTS3(const std::u16string& Host, std::uint16_t Port, bool UseLog)
    : TQuorvelTS3([Host, Port]() -> std::unique_ptr<ByteStream> { return TcpClient::Open(Host, Port); }, UseLog) {}

TQuorvelTS3::TQuorvelTS3(const quorvel::TSshOptions& Options, bool UseLog)
    : TQuorvelTS3([Options] { return quorvel::platform::OpenSsh(Options); }, UseLog) {}

TQuorvelTS3::TQuorvelTS3(quorvel::platform::ByteStreamOpener Open, bool UseLog) {
  if (UseLog) FLog = std::make_unique<quorvel::TTrafficLog>(quorvel::platform::ProgramDirectory() / "QuorvelTS3.log");
  FClient = Open();
  FOpenClient = std::move(Open);
  FBusy = false;
  SetTimeout(kStandardTimeoutMs);
}

TQuorvelTS3::TQuorvelTS3(std::unique_ptr<ByteStream> Client) : FClient(std::move(Client)) {
  SetTimeout(kStandardTimeoutMs);
}

TQuorvelTS3::~TQuorvelTS3() = default;

void TQuorvelTS3::Release() { delete this; }

void TQuorvelTS3::SendCommand(const std::u16string& Command, bool WaitForReply, bool AppendLineEnd) {
  // A line break would make a second command of the rest of the text.
  if (Command.find_first_of(u"\r\n") != std::u16string::npos)
    throw EInvalidCommand(std::u16string(quorvel::messages::kLineBreakInCommand));
  if (!FClient->Connected()) {
    // Waiting would only find the previous reply; a command that sends no reply
    // has nothing to report.
    if (WaitForReply) throw TTimeoutError();
    return;
  }
  while (FBusy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FBusy = true;
  FBuffer.clear();
  FLastCommand = Command.substr(0, Command.find(u' '));

  std::string Wire = quorvel::platform::Utf8FromUtf16(Command);
  if (AppendLineEnd) Wire += kLineEnd;
  // The wait cursor goes up before the line leaves, so it shows for the whole wait.
  const bool ShowCursor = WaitForReply && FWaitCursor != 0;
  if (ShowCursor) quorvel::platform::Screen::SetCursor(FWaitCursor);
  try {
    if (FLog) FLog->Sent(Wire);
    FClient->Write(Wire);
    if (WaitForReply) ReadResponse();
  } catch (...) {
    FBusy = false;
    if (ShowCursor) quorvel::platform::Screen::SetCursor(0);
    throw;
  }
  FBusy = false;
  if (ShowCursor) quorvel::platform::Screen::SetCursor(0);
}

void TQuorvelTS3::ReadResponse() {
  FBusy = true;
  TCompletionTest Completion;
  try {
    while (FBusy) {
      // Take the buffered bytes up to the next CR at a time: a reply can only
      // become complete at a CR, and what follows the reply stays buffered.
      std::string_view Available = FClient->WaitForBytes();
      std::size_t Cr = Available.find('\r');
      std::string_view Piece = Available.substr(0, Cr == std::string_view::npos ? Available.size() : Cr + 1);
      FBuffer += Piece;
      if (FLog) FLog->Received(Piece);
      FClient->Consume(Piece.size());
      if (Piece.back() != '\r' || !Completion.IsComplete(FBuffer)) continue;

      FLines = quorvel::codec::ReplyLines(DecodeUtf8(FBuffer));
      if (FLog) FLog->Flush();
      FBusy = false;
    }
  } catch (...) {
    FBusy = false;
    // Whatever went wrong, the caller learns of it as the reply that did not come;
    // a log that cannot take the rest changes nothing about that.
    try {
      if (FLog) FLog->Flush();
    } catch (const Exception&) {
    }
    throw TTimeoutError();
  }
}

void TQuorvelTS3::SetTimeout(std::int32_t Timeout) { FClient->SetReadTimeout(Timeout); }

void TQuorvelTS3::KeepAlive() { SendCommand(std::u16string(), false, true); }

std::u16string TQuorvelTS3::GetDataLine() { return FLines.size() < 2 ? std::u16string() : FLines[FLines.size() - 2]; }

void TQuorvelTS3::Execute(const std::u16string& Line) {
  SendCommand(Line, true, true);
  TError Error;
  CheckError(Error);
}

std::vector<std::u16string> TQuorvelTS3::DataEntries() { return quorvel::codec::SplitEntries(GetDataLine()); }

// ---- Codec and readers: the virtual operations over the pure functions ----

std::u16string TQuorvelTS3::Unescape(const std::u16string& Text) { return quorvel::codec::Unescape(Text); }
std::u16string TQuorvelTS3::Escape(const std::u16string& Text) { return quorvel::codec::Escape(Text); }
std::u16string TQuorvelTS3::DecodeUtf8(const std::string& Raw) { return quorvel::codec::DecodeUtf8(Raw); }

std::u16string TQuorvelTS3::FormatParam(const std::u16string& Key, const std::u16string& Value) {
  return u" " + Key + u"=" + Escape(Value);
}

std::u16string TQuorvelTS3::ReadString(const std::u16string& Key, const std::u16string& Line) {
  auto Value = quorvel::codec::FindValue(Key, Line);
  return Value ? Unescape(std::u16string(*Value)) : std::u16string();
}

std::int64_t TQuorvelTS3::ReadInt64(const std::u16string& Key, const std::u16string& Line) {
  return quorvel::codec::ReadInt64(Key, Line);
}

std::uint64_t TQuorvelTS3::ReadUInt64(const std::u16string& Key, const std::u16string& Line) {
  return quorvel::codec::ReadUInt64(Key, Line);
}

double TQuorvelTS3::ReadFloat(const std::u16string& Key, const std::u16string& Line) {
  return quorvel::codec::ReadFloat(Key, Line);
}

std::u16string TQuorvelTS3::ReadDataString(const std::u16string& Key) { return ReadString(Key, GetDataLine()); }
std::int64_t TQuorvelTS3::ReadDataInt64(const std::u16string& Key) { return ReadInt64(Key, GetDataLine()); }
std::uint64_t TQuorvelTS3::ReadDataUInt64(const std::u16string& Key) { return ReadUInt64(Key, GetDataLine()); }
double TQuorvelTS3::ReadDataFloat(const std::u16string& Key) { return ReadFloat(Key, GetDataLine()); }
