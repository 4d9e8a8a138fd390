// Server notifications: taken out of the reply stream by the reply reader, kept
// in its bounded queue in arrival order, and handed out while waiting on the
// connection; the keep-alive sent while waiting.
#include <chrono>
#include <string>

#include "query/Machinery.h"
#include "query/QuorvelTS3A.h"
#include "webquery/Messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds from Now until Then, at least 1.
int MillisecondsUntil(Clock::time_point Now, Clock::time_point Then) {
  auto Left = std::chrono::ceil<std::chrono::milliseconds>(Then - Now).count();
  return Left < 1 ? 1 : static_cast<int>(Left);
}

// Both query interfaces answer it, and servers count it as activity.
constexpr std::string_view kKeepAliveLine = "whoami\n\r";

}  // namespace

void TQuorvelTS3::SyncNotificationQueue() {
  FMachinery->Reader.LimitNotifications(FNotificationLimit, FNotificationBytes);
  FDroppedNotifications += FMachinery->Reader.TakeDroppedNotifications();
}

void TQuorvelTS3::DropUnwantedReplies() {
  std::string Raw;
  std::vector<std::u16string> Lines;
  for (; FMachinery->RepliesToDrop > 0 && FMachinery->Reader.HasReply(); --FMachinery->RepliesToDrop)
    FMachinery->Reader.Next(Raw, Lines);
}

bool TQuorvelTS3::WaitForNotification(std::int32_t Timeout, TNotification& Notification) {
  if (FMachinery->Web) throw EInvalidCommand(std::u16string(quorvel::webquery::messages::kNoEventsOverHttp));
  const auto Deadline = Timeout > 0 ? Clock::now() + std::chrono::milliseconds(Timeout) : Clock::time_point::max();
  for (;;) {
    if (std::u16string Line; FMachinery->Reader.NextNotification(Line, Notification.Reconnected)) {
      Notification.Name = Notification.Reconnected ? std::u16string() : Line.substr(0, Line.find(u' '));
      Notification.Line = std::move(Line);
      return true;
    }
    const auto Now = Clock::now();
    if (Now >= Deadline) return false;
    if (FMachinery->Reconnecting || !FClient->Connected()) {
      if (!ReconnectsByItself()) {
        CloseConnection();
        throw TTimeoutError();
      }
      if (!ReconnectByItself(Deadline)) return false;
      continue;
    }
    // Servers drop query clients that send no command for too long.
    auto Until = Deadline;
    if (FKeepAliveInterval > 0) {
      const auto KeepAliveDue = FMachinery->LastSent + std::chrono::milliseconds(FKeepAliveInterval);
      if (Now >= KeepAliveDue) {
        try {
          WriteLine(std::string(kKeepAliveLine));
          ++FMachinery->RepliesToDrop;
        } catch (const EWriteError&) {
          CloseConnection();
          if (!ReconnectsByItself()) throw TTimeoutError();
        }
        continue;
      }
      if (KeepAliveDue < Until) Until = KeepAliveDue;
    }
    const int Saved = FClient->ReadTimeout();
    FClient->SetReadTimeout(Until == Clock::time_point::max() ? 0 : MillisecondsUntil(Now, Until));
    try {
      ReceivePiece();
    } catch (const EReadTimeout&) {
      // Nothing came in time: look at the deadline and the keep-alive again.
    } catch (...) {
      FClient->SetReadTimeout(Saved);
      CloseConnection();
      if (!ReconnectsByItself()) throw TTimeoutError();
      continue;
    }
    FClient->SetReadTimeout(Saved);
  }
}

std::size_t TQuorvelTS3::PendingNotifications() { return FMachinery->Reader.PendingNotifications(); }
