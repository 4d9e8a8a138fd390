// The exchange of one command line over WebQuery: the line becomes a request on
// the kept connection, the JSON reply becomes the reply the line protocol gives.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/Messages.h"
#include "query/Machinery.h"
#include "query/Messages.h"
#include "query/QuorvelTS3A.h"
#include "webquery/Messages.h"
#include "webquery/Translate.h"

namespace {

namespace msg = quorvel::platform::messages;

// What a reply that is not WebQuery's JSON shows of itself in the log.
constexpr std::size_t kLoggedForeignBytes = 1024;
constexpr std::string_view kSelected = "error id=0 msg=ok";

}  // namespace

void TQuorvelTS3::ExchangeOverHttp(const std::u16string& Command, bool WaitForReply) {
  quorvel::webquery::TSession& Web = *FMachinery->Web;
  // The empty line keeps a line connection alive; HTTP opens a new one when needed.
  if (Command.empty()) return;
  std::string Reply;
  if (std::optional<std::string> Path = quorvel::webquery::SelectedPath(Command)) {
    Web.Prefix = std::move(*Path);
    Reply.assign(kSelected).append(quorvel::codec::kLineEnd);
  } else {
    const quorvel::webquery::TRequest Request = quorvel::webquery::Request(Command, Web.Prefix);
    if (auto Delay = FMachinery->Pacer.Delay(std::chrono::steady_clock::now()); Delay > Delay.zero())
      std::this_thread::sleep_for(Delay);
    if (FMachinery->Log) FMachinery->Log->Sent("POST " + Request.Path + " " + Request.LogBody + "\n");
    FMachinery->LastSent = std::chrono::steady_clock::now();
    FMachinery->Pacer.Sent(FMachinery->LastSent);
    // The request's time is the read timeout, or the reply deadline when that is shorter.
    const int Timeout = FClient->ReadTimeout();
    const bool DeadlineFirst = FReplyDeadline > 0 && (Timeout <= 0 || FReplyDeadline < Timeout);
    const int Bound = DeadlineFirst ? FReplyDeadline : Timeout;
    quorvel::platform::THttpReply Answer;
    try {
      // FClient is the HTTP client whenever the session is WebQuery's.
      Answer = static_cast<quorvel::platform::THttpClient&>(*FClient).Post(Request.Path, Request.Body, Web.ApiKey,
                                                                           FMaxReplyBytes, Bound);
    } catch (const EReadTimeout&) {
      CloseConnection();
      throw TTimeoutError(
          msg::Format(DeadlineFirst ? quorvel::messages::kReplyTooSlow : quorvel::webquery::messages::kReplyTimeout,
                      {FLastCommand, quorvel::codec::Decimal(Bound)}));
    } catch (const EConnectionClosed& Closed) {
      CloseConnection();
      const auto Since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               FMachinery->LastSent);
      throw TTimeoutError(msg::Format(quorvel::webquery::messages::kClosedByServer,
                                      {FLastCommand, quorvel::codec::Decimal(std::int64_t{Since.count()}),
                                       quorvel::codec::Decimal(Bound), Closed.Message()}));
    } catch (const Exception&) {
      // A write that failed, a new connection that could not be made.
      CloseConnection();
      throw;
    }
    if (Answer.TooLarge) {
      CloseConnection();
      throw TTimeoutError(msg::Format(quorvel::messages::kReplyTooLarge,
                                      {FLastCommand, quorvel::codec::Decimal(std::uint64_t{FMaxReplyBytes})}));
    }
    if (Answer.LineTooLong) {
      CloseConnection();
      throw TTimeoutError(
          msg::Format(quorvel::webquery::messages::kLineTooLong,
                      {FLastCommand, quorvel::codec::Decimal(std::uint64_t{quorvel::platform::kLongestHttpLine})}));
    }
    std::optional<std::string> Lines = quorvel::webquery::ReplyLines(Answer.Body);
    if (FMachinery->Log) {
      FMachinery->Log->Received("HTTP " + std::to_string(Answer.Status) + "\n");
      FMachinery->Log->Received(Lines ? std::string_view(*Lines)
                                      : std::string_view(Answer.Body).substr(0, kLoggedForeignBytes));
      FMachinery->Log->Flush();
    }
    if (!Lines)
      throw TTimeoutError(msg::Format(quorvel::webquery::messages::kNotAReply,
                                      {FLastCommand, quorvel::codec::Decimal(std::uint64_t{Answer.Status})}));
    Reply = std::move(*Lines);
  }
  if (!WaitForReply) return;
  RecycleLines();
  FBuffer = std::move(Reply);
  quorvel::codec::ReplyLines(DecodeUtf8(FBuffer), FLines);
}
