// Server notifications: taken out of the reply stream by the reply reader, kept
// in a bounded queue in arrival order, and handed out while waiting on the
// connection.
#include <chrono>

#include "query/QuorvelTS3A.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds from Now until Then, at least 1.
int MillisecondsUntil(Clock::time_point Now, Clock::time_point Then) {
  auto Left = std::chrono::ceil<std::chrono::milliseconds>(Then - Now).count();
  return Left < 1 ? 1 : static_cast<int>(Left);
}

}  // namespace

void TQuorvelTS3::QueueNotifications() {
  for (std::u16string Line; FReader.NextNotification(Line);) {
    if (FNotificationLimit == 0) {
      ++FDroppedNotifications;
      continue;
    }
    while (FNotifications.size() >= FNotificationLimit) {
      FNotifications.pop_front();
      ++FDroppedNotifications;
    }
    std::u16string Name = Line.substr(0, Line.find(u' '));
    FNotifications.push_back({std::move(Name), std::move(Line)});
  }
}

bool TQuorvelTS3::WaitForNotification(std::int32_t Timeout, TNotification& Notification) {
  const auto Start = Clock::now();
  const auto Deadline = Start + std::chrono::milliseconds(Timeout);
  for (;;) {
    if (!FNotifications.empty()) {
      Notification = std::move(FNotifications.front());
      FNotifications.pop_front();
      return true;
    }
    const auto Now = Clock::now();
    if (Timeout > 0 && Now >= Deadline) return false;
    if (!FClient->Connected()) {
      CloseConnection();
      throw TTimeoutError();
    }
    // Servers drop query clients that stay silent too long.
    auto Until = Timeout > 0 ? Deadline : Clock::time_point::max();
    if (FKeepAliveInterval > 0) {
      const auto KeepAliveDue = FLastSent + std::chrono::milliseconds(FKeepAliveInterval);
      if (Now >= KeepAliveDue) {
        try {
          KeepAlive();
        } catch (const EWriteError&) {
          CloseConnection();
          throw TTimeoutError();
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
      throw TTimeoutError();
    }
    FClient->SetReadTimeout(Saved);
  }
}

std::size_t TQuorvelTS3::PendingNotifications() { return FNotifications.size(); }
