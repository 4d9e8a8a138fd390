// Server notifications: taken out of the reply stream by the reply reader, kept
// in its bounded queue in arrival order, and handed out while waiting on the
// connection; the keep-alive sent while waiting; connecting again by itself.
#include <algorithm>
#include <chrono>
#include <thread>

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
  const auto Start = Clock::now();
  const auto Deadline = Start + std::chrono::milliseconds(Timeout);
  for (;;) {
    if (std::u16string Line; FMachinery->Reader.NextNotification(Line)) {
      Notification.Name = Line.substr(0, Line.find(u' '));
      Notification.Line = std::move(Line);
      return true;
    }
    const auto Now = Clock::now();
    if (Timeout > 0 && Now >= Deadline) return false;
    if (!FClient->Connected()) {
      CloseConnection();
      if (!ReconnectsByItself()) throw TTimeoutError();
      ReconnectByItself();
      continue;
    }
    // Servers drop query clients that send no command for too long.
    auto Until = Timeout > 0 ? Deadline : Clock::time_point::max();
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

void TQuorvelTS3::SetAutoReconnect(std::int32_t Attempts, std::int32_t FirstDelayMs, std::int32_t MaxDelayMs) {
  FMachinery->ReconnectAttempts = std::max(Attempts, 0);
  FMachinery->ReconnectFirstDelayMs = std::max(FirstDelayMs, 0);
  FMachinery->ReconnectMaxDelayMs = std::max(MaxDelayMs, FMachinery->ReconnectFirstDelayMs);
}

bool TQuorvelTS3::ReconnectsByItself() const {
  return FMachinery->ReconnectAttempts > 0 && !FMachinery->Quit && !FMachinery->Replaying && FMachinery->OpenClient;
}

void TQuorvelTS3::ReconnectByItself() {
  std::int32_t Delay = FMachinery->ReconnectFirstDelayMs;
  for (std::int32_t Attempt = 1;; ++Attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    try {
      OpenAgain();
      break;
    } catch (const EConnectError&) {
      if (Attempt >= FMachinery->ReconnectAttempts) throw;
    }
    Delay = Delay > FMachinery->ReconnectMaxDelayMs / 2 ? FMachinery->ReconnectMaxDelayMs : Delay * 2;
  }
  // Before what the new connection brings, so that a bot sees the two apart.
  SyncNotificationQueue();
  FMachinery->Reader.QueueNotification(u"quorvelreconnected");
  SyncNotificationQueue();
  RestoreSession();
}
