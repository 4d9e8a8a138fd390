// The query client object: construction, and the exchange of one command line
// for one complete reply.
#include "query/QuorvelTS3A.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/LargeBuffers.h"
#include "platform/LogFile.h"
#include "platform/Messages.h"
#include "platform/PlatformError.h"
#include "platform/Screen.h"
#include "platform/SshClient.h"
#include "platform/TcpClient.h"
#include "platform/TextEncoding.h"
#include "platform/Wipe.h"
#include "query/Machinery.h"
#include "query/Messages.h"
#include "query/TextScan.h"
#include "query/TrafficLog.h"
#include "webquery/Messages.h"
#include "webquery/Translate.h"

using quorvel::platform::ByteStream;
using quorvel::platform::TTcpClient;

namespace {

using Clock = std::chrono::steady_clock;
namespace msg = quorvel::platform::messages;

// The SSH options kept to connect again: the password leaves memory with them,
// when the object goes or its way to connect is replaced.
struct TKeptSshOptions {
  quorvel::TSshOptions Options;
  explicit TKeptSshOptions(const quorvel::TSshOptions& Given) : Options(Given) {}
  ~TKeptSshOptions() { quorvel::platform::Wipe(Options.Password); }
  TKeptSshOptions(const TKeptSshOptions&) = delete;
  TKeptSshOptions& operator=(const TKeptSshOptions&) = delete;
};

// The endpoint of a WebQuery client; a key that would break the header block is
// refused before any connection is made.
quorvel::platform::THttpEndpoint WebEndpoint(const quorvel::TWebQueryOptions& Options) {
  if (!quorvel::webquery::UsableApiKey(Options.ApiKey))
    throw EInvalidCommand(std::u16string(quorvel::webquery::messages::kBadApiKey));
  return {Options.Host, Options.Port, Options.Https, Options.CaFile, Options.Fingerprint, Options.ConnectTimeout};
}

// Inside a catch block while the session is replayed, the replay being the
// library's own: the failure says what happened at which step, and when.
TTimeoutError LostInReplay(const std::u16string& Command, int ReadTimeout, Clock::time_point Sent) {
  try {
    throw;
  } catch (const EReadTimeout&) {
    return TTimeoutError(
        msg::Format(quorvel::messages::kReplayTimeout, {Command, quorvel::codec::Decimal(std::int64_t{ReadTimeout})}));
  } catch (...) {
    const auto Since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Sent);
    return TTimeoutError(
        msg::Format(quorvel::messages::kReplayClosed, {Command, quorvel::codec::Decimal(std::int64_t{Since.count()})}));
  }
}

}  // namespace

TQuorvelTS3::TQuorvelTS3(const std::u16string& Host, std::uint16_t Port, bool UseLog)
    : TQuorvelTS3([Host, Port]() -> std::unique_ptr<ByteStream> { return TTcpClient::Open(Host, Port); }, UseLog) {
  FMachinery->QueryHost = Host;
}

TQuorvelTS3::TQuorvelTS3(const quorvel::TSshOptions& Options, bool UseLog)
    : TQuorvelTS3(
          [Kept = std::make_shared<TKeptSshOptions>(Options)] { return quorvel::platform::OpenSsh(Kept->Options); },
          UseLog) {
  FMachinery->QueryHost = Options.Host;
}

TQuorvelTS3::TQuorvelTS3(const quorvel::TWebQueryOptions& Options, bool UseLog)
    : TQuorvelTS3(
          [Endpoint = WebEndpoint(Options)]() -> std::unique_ptr<ByteStream> {
            return quorvel::platform::THttpClient::Open(Endpoint);
          },
          UseLog) {
  FMachinery->QueryHost = Options.Host;
  FMachinery->Web = std::make_unique<quorvel::webquery::TSession>(Options.ApiKey);
}

TQuorvelTS3::TQuorvelTS3(quorvel::platform::ByteStreamOpener Open, bool UseLog)
    : FMachinery(std::make_unique<TMachinery>([this](const std::string& Raw) { return DecodeUtf8(Raw); })) {
  if (UseLog)
    FMachinery->Log = std::make_unique<quorvel::TTrafficLog>(quorvel::platform::ProgramDirectory() / "QuorvelTS3.log");
  FClient = Open();
  FMachinery->OpenClient = std::move(Open);
  FBusy = false;
  SetTimeout(kStandardTimeoutMs);
}

TQuorvelTS3::TQuorvelTS3(std::unique_ptr<ByteStream> Client)
    : FClient(std::move(Client)),
      FMachinery(std::make_unique<TMachinery>([this](const std::string& Raw) { return DecodeUtf8(Raw); })) {
  SetTimeout(kStandardTimeoutMs);
}

// The machinery goes with the object, the session's secrets wiped.
TQuorvelTS3::~TQuorvelTS3() = default;

void TQuorvelTS3::Release() { delete this; }

std::u16string TQuorvelTS3::QueryHost() { return FMachinery->QueryHost; }

bool TQuorvelTS3::Connected() const { return FClient && FClient->Connected(); }

void TQuorvelTS3::LogTo(const std::filesystem::path& File) {
  auto Log = std::make_unique<quorvel::TTrafficLog>(File);
  if (FMachinery->Log) FMachinery->Log->Flush();
  FMachinery->Log = std::move(Log);
}

void TQuorvelTS3::SendCommand(const std::u16string& Command, bool WaitForReply, bool AppendLineEnd) {
  // A line break would make a second command of the rest of the text.
  if (Command.find_first_of(u"\r\n") != std::u16string::npos)
    throw EInvalidCommand(std::u16string(quorvel::messages::kLineBreakInCommand));
  if (FMachinery->Web)
    if (std::optional<std::u16string> Refused = quorvel::webquery::Refusal(Command)) throw EInvalidCommand(*Refused);
  if (ReconnectsByItself() && (FMachinery->Reconnecting || !FClient->Connected()))
    ReconnectByItself(Clock::time_point::max());
  if (!FClient->Connected()) {
    // Waiting would only find the previous reply; a command that sends no reply
    // has nothing to report.
    if (WaitForReply)
      throw TTimeoutError(msg::Format(quorvel::messages::kConnectionGone, {Command.substr(0, Command.find(u' '))}));
    return;
  }
  while (FBusy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  DropUnaskedReplies();
  FBusy = true;
  FBuffer.clear();
  FLastCommand = Command.substr(0, Command.find(u' '));

  std::string Wire = quorvel::platform::Utf8FromUtf16(Command);
  if (AppendLineEnd) Wire += quorvel::codec::kLineEnd;
  // The wait cursor goes up before the line leaves, so it shows for the whole wait.
  const bool ShowCursor = WaitForReply && FWaitCursor != 0;
  if (ShowCursor) quorvel::platform::Screen::SetCursor(FWaitCursor);
  const auto Exchange = [&] {
    if (FMachinery->Web) return ExchangeOverHttp(Command, WaitForReply);
    WriteLine(Wire);
    if (WaitForReply) ReadResponse();
  };
  try {
    Exchange();
    if (!WaitForReply && AppendLineEnd && !Command.empty() && !FMachinery->Web) ++FMachinery->RepliesToDrop;
    if (WaitForReply) {
      if (int Seconds = FloodWaitSeconds()) {
        std::this_thread::sleep_for(std::chrono::seconds(Seconds));
        Exchange();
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
  if (auto Delay = FMachinery->Pacer.Delay(std::chrono::steady_clock::now()); Delay > Delay.zero())
    std::this_thread::sleep_for(Delay);
  if (FMachinery->Log) FMachinery->Log->Sent(Wire);
  FClient->Write(Wire);
  FMachinery->LastSent = std::chrono::steady_clock::now();
  FMachinery->Pacer.Sent(FMachinery->LastSent);
}

int TQuorvelTS3::FloodWaitSeconds() {
  constexpr std::int64_t kFlooding = 524;
  constexpr std::uint64_t kLongestWait = 60;  // a peer cannot hold the client for longer
  if (!FMachinery->Pacer.On() || FLines.empty() || !FLines.back().starts_with(u"error ")) return 0;
  const std::u16string& ErrorLine = FLines.back();
  if (ReadInt64(u"id", ErrorLine) != kFlooding) return 0;
  // "please wait 2 seconds": the first number in the text.
  const std::u16string Extra = ReadString(u"extra_msg", ErrorLine);
  const std::size_t Digits = Extra.find_first_of(u"0123456789");
  if (Digits == std::u16string::npos) return 1;
  const std::size_t End = Extra.find_first_not_of(u"0123456789", Digits);
  const std::u16string_view Number = std::u16string_view(Extra).substr(Digits, End - Digits).substr(0, 6);
  const std::uint64_t Seconds = ParseUInt64(Number, 1);
  return static_cast<int>(Seconds < 1 ? 1 : Seconds > kLongestWait ? kLongestWait : Seconds);
}

void TQuorvelTS3::SetFloodLimit(std::int32_t Commands, std::int32_t Milliseconds) {
  FMachinery->Pacer.SetLimit(Commands, Milliseconds);
}

void TQuorvelTS3::ReceivePiece() {
  // Take the buffered bytes up to the next line end at a time: a reply can only
  // end there, and what follows the reply stays in the connection.
  std::string_view Available = FClient->WaitForBytes();
  const std::size_t End = quorvel::scan::FindEither(Available.data(), 0, Available.size(), '\n', '\r');
  const bool Pair = End + 1 < Available.size() && Available[End + 1] != Available[End] &&
                    (Available[End + 1] == '\n' || Available[End + 1] == '\r');
  std::string_view Piece = Available.substr(0, End == Available.size() ? End : End + (Pair ? 2 : 1));
  // The owner may have changed the queue's bounds since the last piece.
  SyncNotificationQueue();
  if (FMaxReplyBytes > 0 && FMachinery->Reader.PartialBytes() + Piece.size() > FMaxReplyBytes)
    throw TTimeoutError(msg::Format(quorvel::messages::kReplyTooLarge,
                                    {FLastCommand, quorvel::codec::Decimal(std::uint64_t{FMaxReplyBytes})}));
  FMachinery->Reader.SetGrowthBound(FMaxReplyBytes);
  FMachinery->Reader.Feed(Piece, End);
  if (FMachinery->Log) FMachinery->Log->Received(Piece);
  FMachinery->MoreBuffered = Piece.size() < Available.size();
  FClient->Consume(Piece.size());
  if (!FMachinery->MoreBuffered && FMachinery->Reader.AwaitsLineEndPartner()) AwaitLineEndPartner();
  SyncNotificationQueue();
  DropUnwantedReplies();
}

void TQuorvelTS3::AwaitLineEndPartner() {
  // A peer that ends its lines with LF CR sends the pair together; one that sends
  // a lone LF (or CR) sends nothing more, and from then on is not waited for.
  constexpr int kPartnerWaitMs = 50;
  const int Saved = FClient->ReadTimeout();
  FClient->SetReadTimeout(Saved > 0 && Saved < kPartnerWaitMs ? Saved : kPartnerWaitMs);
  try {
    FClient->WaitForBytes();
    FMachinery->MoreBuffered = true;
  } catch (const EReadTimeout&) {
    FMachinery->Reader.Settle();
  } catch (const EConnectionClosed&) {
    // What came before the close is complete as it is; the next read notices.
    FMachinery->Reader.Settle();
  }
  FClient->SetReadTimeout(Saved);
}

void TQuorvelTS3::DropUnaskedReplies() {
  // What is already buffered behind the last reply goes to the reader first, so
  // that a reply the peer sent too many is seen now and not taken as the next
  // command's.
  while (FMachinery->MoreBuffered && FClient->Connected()) {
    try {
      ReceivePiece();
    } catch (const Exception&) {
      // The command finds the connection's state as it is when it reads.
      FMachinery->MoreBuffered = false;
    }
  }
  DropUnwantedReplies();
  std::string Raw;
  std::vector<std::u16string> Lines;
  while (FMachinery->Reader.Next(Raw, Lines))
    if (FMachinery->Log) FMachinery->Log->Dropped(Raw.size());
}

std::int32_t TQuorvelTS3::ClampMs(std::chrono::milliseconds Duration) {
  constexpr auto kMost = std::chrono::milliseconds(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::clamp(Duration, -kMost, kMost).count());
}

void TQuorvelTS3::CloseConnection() {
  FClient->Close();
  FMachinery->Reader.Clear();
  FMachinery->RepliesToDrop = 0;
  FMachinery->MoreBuffered = false;
  // A log that cannot take the rest changes nothing about the failure.
  try {
    if (FMachinery->Log) FMachinery->Log->Flush();
  } catch (const Exception&) {
  }
}

void TQuorvelTS3::ReadResponse() {
  FBusy = true;
  const int ReadTimeout = FClient->ReadTimeout();
  try {
    while (!FMachinery->Reader.HasReply()) ReceiveBeforeDeadline(ReadTimeout);
    FClient->SetReadTimeout(ReadTimeout);
    // The lines are replaced now: the longest of them (the previous data line)
    // lends its storage to the decoded text.
    RecycleLines();
    FMachinery->Reader.Next(FBuffer, FLines);
    FMachinery->GreetingLines = FMachinery->Reader.GreetingLines();
    if (FMachinery->Log) FMachinery->Log->Flush();
    FBusy = false;
  } catch (const TTimeoutError&) {
    // A limit was broken: its message says which.
    FClient->SetReadTimeout(ReadTimeout);
    FBusy = false;
    CloseConnection();
    throw;
  } catch (...) {
    FClient->SetReadTimeout(ReadTimeout);
    FBusy = false;
    // Whatever went wrong, the caller learns of it as the reply that did not come.
    // The rest of that reply may still be on its way and would be read as the
    // next one: the connection's state is unknown, so it is closed.
    CloseConnection();
    if (FMachinery->Replaying) throw LostInReplay(FLastCommand, ReadTimeout, FMachinery->LastSent);
    throw TTimeoutError();
  }
}

void TQuorvelTS3::ReceiveBeforeDeadline(int ReadTimeout) {
  // A byte must come within the read timeout, the whole reply within the
  // deadline. After kReleaseAfter of silence an empty line goes out, at most once
  // per kReleaseAfter: a TeamSpeak 6 server holds a reply's error line back now
  // and then until the client writes again (TeamSpeak 3 ignores the line).
  constexpr auto kReleaseAfter = std::chrono::seconds(2);
  const Clock::time_point Start = Clock::now();
  const Clock::time_point ByteDue = ReadTimeout > 0 ? Start + std::chrono::milliseconds(ReadTimeout)
                                                    : Clock::time_point::max();
  const Clock::time_point Deadline = FReplyDeadline > 0
                                         ? FMachinery->LastSent + std::chrono::milliseconds(FReplyDeadline)
                                         : Clock::time_point::max();
  const auto TooSlow = [&] {
    return TTimeoutError(
        msg::Format(quorvel::messages::kReplyTooSlow, {FLastCommand, quorvel::codec::Decimal(FReplyDeadline)}));
  };
  for (;;) {
    const Clock::time_point ReleaseDue = std::max(Start, FMachinery->LastRelease) + kReleaseAfter;
    const Clock::time_point Until = std::min({ByteDue, Deadline, ReleaseDue});
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Until - Clock::now()).count();
    if (Left <= 0 && Until == Deadline) throw TooSlow();
    FClient->SetReadTimeout(static_cast<int>(std::max<std::int64_t>(Left, 1)));
    try {
      return ReceivePiece();
    } catch (const EReadTimeout&) {
      // The wait ended at the earliest bound: that one has passed.
      if (Until == Deadline) throw TooSlow();
      if (Until == ByteDue) throw;
    }
    FMachinery->LastRelease = Clock::now();
    if (FMachinery->Log) FMachinery->Log->Sent(quorvel::codec::kLineEnd);
    FClient->Write(quorvel::codec::kLineEnd);
  }
}

void TQuorvelTS3::ExecuteCreate(const std::u16string& Line) {
  Execute(Line);
  if (FLines.size() - FMachinery->FirstOwnLine(FLines) > 1) return;
  // TeamSpeak 6 sometimes sends a create's row after its error line: a line that
  // comes within a second belongs to this reply.
  constexpr auto kRowWait = std::chrono::seconds(1);
  std::string Row;
  if (!FMachinery->Web) {
    const int Timeout = FClient->ReadTimeout();
    const Clock::time_point Until = Clock::now() + kRowWait;
    try {
      while (!FMachinery->Reader.TakeLines(Row)) {
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Until - Clock::now()).count();
        if (Left <= 0) break;
        FClient->SetReadTimeout(static_cast<int>(Left));
        try {
          ReceivePiece();
        } catch (const EReadTimeout&) {
          break;
        }
      }
    } catch (...) {
      FClient->SetReadTimeout(Timeout);
      CloseConnection();
      throw TTimeoutError();
    }
    FClient->SetReadTimeout(Timeout);
  }
  if (Row.empty()) {
    // Over a line connection the row may still come, and would be read as part
    // of the next reply.
    if (!FMachinery->Web) CloseConnection();
    throw TTimeoutError(msg::Format(quorvel::messages::kCreatedWithoutId, {FLastCommand}));
  }
  if (FMachinery->Log) FMachinery->Log->Flush();
  std::vector<std::u16string> RowLines;
  quorvel::codec::ReplyLines(DecodeUtf8(Row), RowLines);
  // The rows go ahead of the error line, behind a greeting.
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(FMachinery->FirstOwnLine(FLines)),
                std::make_move_iterator(RowLines.begin()), std::make_move_iterator(RowLines.end()));
  FBuffer.insert(0, Row);
}

void TQuorvelTS3::RecycleLines() {
  auto Largest = std::max_element(FLines.begin(), FLines.end(),
                                  [](const auto& A, const auto& B) { return A.capacity() < B.capacity(); });
  if (Largest != FLines.end() && Largest->capacity() > FMachinery->Spare.capacity())
    FMachinery->Spare = std::move(*Largest);
  FLines.clear();
  FMachinery->GreetingLines = 0;
}

void TQuorvelTS3::SetTimeout(std::int32_t Timeout) { FClient->SetReadTimeout(Timeout); }

void TQuorvelTS3::KeepAlive() { SendCommand(std::u16string(), false, true); }

const std::u16string& TQuorvelTS3::GetDataLine() {
  static const std::u16string kNoDataLine;
  return FLines.size() - FMachinery->FirstOwnLine(FLines) < 2 ? kNoDataLine : FLines[FLines.size() - 2];
}

void TQuorvelTS3::Execute(const std::u16string& Line) {
  SendCommand(Line, true, true);
  TError Error;
  CheckError(Error);
}

std::vector<std::vector<std::pair<std::u16string, std::u16string>>> TQuorvelTS3::RawCommand(
    const quorvel::TCommandLine& Line) {
  Execute(Line);
  std::vector<std::vector<std::pair<std::u16string, std::u16string>>> Entries;
  for (std::u16string_view Entry : DataEntries()) {
    std::vector<std::pair<std::u16string, std::u16string>>& Items = Entries.emplace_back();
    quorvel::codec::ForEachItem(Entry, [&](std::u16string_view Key, std::u16string_view Value, bool) {
      Items.emplace_back(Key, Unescape(Value));
    });
  }
  return Entries;
}

const std::vector<std::u16string_view>& TQuorvelTS3::DataEntries() {
  const std::u16string& Line = GetDataLine();
  // An entry that holds nothing carries no record and is left out: a peer's
  // millions of bare "|" cost no memory beyond the line itself.
  FMachinery->Entries.clear();
  quorvel::platform::ReserveLarge(FMachinery->Entries, quorvel::codec::CountEntries(Line), false);
  quorvel::codec::SplitEntries(Line, FMachinery->Entries);
  return FMachinery->Entries;
}

// ---- Codec and readers: the virtual operations over the pure functions ----

std::u16string TQuorvelTS3::Unescape(std::u16string_view Text) { return quorvel::codec::Unescape(Text); }
std::u16string TQuorvelTS3::Escape(std::u16string_view Text) { return quorvel::codec::Escape(Text); }
std::u16string TQuorvelTS3::DecodeUtf8(const std::string& Raw) {
  std::u16string Text = std::move(FMachinery->Spare);
  FMachinery->Spare = std::u16string();
  if (Text.capacity() < Raw.size()) {
    // What the old storage held is written over anyway: not worth copying.
    Text = std::u16string();
    quorvel::platform::ReserveLarge(Text, Raw.size(), false);
  }
  quorvel::codec::DecodeUtf8(Raw, Text);
  return Text;
}

std::u16string TQuorvelTS3::FormatParam(std::u16string_view Key, std::u16string_view Value) {
  std::u16string Escaped = Escape(Value);
  std::u16string Param;
  Param.reserve(Key.size() + Escaped.size() + 2);
  return Param.append(u" ").append(Key).append(u"=").append(Escaped);
}

std::u16string TQuorvelTS3::ReadString(std::u16string_view Key, std::u16string_view Line) {
  auto Value = quorvel::codec::FindValue(Key, Line);
  return Value ? Unescape(*Value) : std::u16string();
}

std::int64_t TQuorvelTS3::ReadInt64(std::u16string_view Key, std::u16string_view Line) {
  return quorvel::codec::ReadInt64(Key, Line);
}

std::uint64_t TQuorvelTS3::ReadUInt64(std::u16string_view Key, std::u16string_view Line) {
  return quorvel::codec::ReadUInt64(Key, Line);
}

double TQuorvelTS3::ReadFloat(std::u16string_view Key, std::u16string_view Line) {
  return quorvel::codec::ReadFloat(Key, Line);
}

std::u16string TQuorvelTS3::ReadDataString(std::u16string_view Key) { return ReadString(Key, GetDataLine()); }
std::int64_t TQuorvelTS3::ReadDataInt64(std::u16string_view Key) { return ReadInt64(Key, GetDataLine()); }
std::uint64_t TQuorvelTS3::ReadDataUInt64(std::u16string_view Key) { return ReadUInt64(Key, GetDataLine()); }
double TQuorvelTS3::ReadDataFloat(std::u16string_view Key) { return ReadFloat(Key, GetDataLine()); }
