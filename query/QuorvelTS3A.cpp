// The query client object: construction, and the exchange of one command line
// for one complete reply.
#include "query/QuorvelTS3A.h"

#include <chrono>
#include <thread>

#include "platform/LogFile.h"
#include "platform/Screen.h"
#include "platform/TextEncoding.h"
#include "query/Messages.h"
#include "query/TrafficLog.h"

using quorvel::platform::TcpClient;

namespace {

constexpr std::string_view kLineEnd = "\n\r";   // LF CR, as the query protocol ends its lines

}  // namespace

TQuorvelTS3::TQuorvelTS3(const std::u16string& Host, std::uint16_t Port, bool UseLog) : FReader(ReplyDecoder()) {
  if (UseLog) FLog = std::make_unique<quorvel::TTrafficLog>(quorvel::platform::ProgramDirectory() / "QuorvelTS3.log");
  FClient = std::make_unique<TcpClient>();
  FClient->Host = Host;
  FClient->Port = Port;
  FClient->IPv6 = Host.starts_with(u"[");
  FClient->Connect();
  FBusy = false;
  SetTimeout(kStandardTimeoutMs);
}

TQuorvelTS3::TQuorvelTS3(std::unique_ptr<TcpClient> Client) : FClient(std::move(Client)), FReader(ReplyDecoder()) {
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
    WriteLine(Wire);
    if (WaitForReply) {
      ReadResponse();
      if (int Seconds = FloodWaitSeconds()) {
        std::this_thread::sleep_for(std::chrono::seconds(Seconds));
        WriteLine(Wire);
        ReadResponse();
      }
    }
  } catch (...) {
    FBusy = false;
    if (ShowCursor) quorvel::platform::Screen::SetCursor(0);
    throw;
  }
  FBusy = false;
  if (ShowCursor) quorvel::platform::Screen::SetCursor(0);
}

void TQuorvelTS3::WriteLine(const std::string& Wire) {
  if (auto Delay = FPacer.Delay(std::chrono::steady_clock::now()); Delay > Delay.zero())
    std::this_thread::sleep_for(Delay);
  if (FLog) FLog->Sent(Wire);
  FClient->Write(Wire);
  FLastSent = std::chrono::steady_clock::now();
  FPacer.Sent(FLastSent);
}

int TQuorvelTS3::FloodWaitSeconds() {
  constexpr std::int64_t kFlooding = 524;
  constexpr std::uint64_t kLongestWait = 60;  // a peer cannot hold the client for longer
  if (!FPacer.On() || FLines.empty() || !FLines.back().starts_with(u"error ")) return 0;
  const std::u16string& ErrorLine = FLines.back();
  if (quorvel::codec::ReadInt64(u"id", ErrorLine) != kFlooding) return 0;
  // "please wait 2 seconds": the first number in the text.
  const std::u16string Extra = quorvel::codec::ReadString(u"extra_msg", ErrorLine);
  const std::size_t Digits = Extra.find_first_of(u"0123456789");
  if (Digits == std::u16string::npos) return 1;
  const std::size_t End = Extra.find_first_not_of(u"0123456789", Digits);
  const std::u16string_view Number = std::u16string_view(Extra).substr(Digits, End - Digits).substr(0, 6);
  const std::uint64_t Seconds = ParseUInt64(Number, 1);
  return static_cast<int>(Seconds < 1 ? 1 : Seconds > kLongestWait ? kLongestWait : Seconds);
}

void TQuorvelTS3::SetFloodLimit(std::int32_t Commands, std::int32_t Milliseconds) {
  FPacer.SetLimit(Commands, Milliseconds);
}

void TQuorvelTS3::ReceivePiece() {
  // Take the buffered bytes up to the next CR at a time: a reply can only end at
  // a CR, and what follows the reply stays in the connection.
  std::string_view Available = FClient->WaitForBytes();
  std::size_t Cr = Available.find('\r');
  std::string_view Piece = Available.substr(0, Cr == std::string_view::npos ? Available.size() : Cr + 1);
  FReader.Feed(Piece);
  if (FLog) FLog->Received(Piece);
  FClient->Consume(Piece.size());
  QueueNotifications();
}

void TQuorvelTS3::CloseConnection() {
  FClient->Close();
  FReader.Clear();
  // A log that cannot take the rest changes nothing about the failure.
  try {
    if (FLog) FLog->Flush();
  } catch (const Exception&) {
  }
}

void TQuorvelTS3::Reconnect() {
  FReader.Clear();
  FLines.clear();
  FBuffer.clear();
  FNotifications.clear();
  FBusy = false;
  FClient->Connect();
}

quorvel::ReplyReader::Decoder TQuorvelTS3::ReplyDecoder() {
  return [this](const std::string& Raw) { return DecodeUtf8(Raw); };
}

void TQuorvelTS3::ReadResponse() {
  FBusy = true;
  try {
    while (!FReader.Next(FBuffer, FLines)) ReceivePiece();
    if (FLog) FLog->Flush();
    FBusy = false;
  } catch (...) {
    FBusy = false;
    // Whatever went wrong, the caller learns of it as the reply that did not come.
    // The rest of that reply may still be on its way and would be read as the
    // next one: the connection's state is unknown, so it is closed.
    CloseConnection();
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
