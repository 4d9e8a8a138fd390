#include "query/EventDispatcher.h"

#include <algorithm>
#include <limits>

#include "query/Messages.h"
#include "query/QuorvelTS3A.h"

namespace quorvel {

namespace {

// Registered for both "server" and "channel", a client sends these twice.
bool SentTwice(std::u16string_view Name) {
  return Name == u"notifycliententerview" || Name == u"notifyclientleftview" || Name == u"notifyclientmoved";
}

}  // namespace

TEventDispatcher::TEventDispatcher(TQuorvelTS3& Query) : query_(Query), droppedSeen_(Query.FDroppedNotifications) {}

void TEventDispatcher::OnUnknown(std::function<void(const TUnknownEvent&)> Callback) {
  On<TUnknownEvent>(std::move(Callback));
}

void TEventDispatcher::OnReconnected(std::function<void()> Callback) {
  On<TReconnectedEvent>([Callback = std::move(Callback)](const TReconnectedEvent&) { Callback(); });
}

void TEventDispatcher::Run(std::chrono::milliseconds Timeout) {
  constexpr auto kMost = std::chrono::milliseconds(std::numeric_limits<std::int32_t>::max());
  Run(static_cast<std::int32_t>(std::clamp(Timeout, -kMost, kMost).count()));
}

void TEventDispatcher::Run(std::int32_t TimeoutMs) {
  // A nested Run would hand out later events before the rest of the line in hand.
  if (running_) throw EInvalidCommand(std::u16string(messages::kRunInsideCallback));
  struct TRunning {
    bool& Flag;
    explicit TRunning(bool& F) : Flag(F) { Flag = true; }
    ~TRunning() { Flag = false; }
  } Running(running_);
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  stopped_ = false;
  for (;;) {
    if (inHand_) {
      // The timeout holds between the entries of a line too: the next Run hands
      // out the rest.
      if (TimeoutMs > 0 && Clock::now() >= Deadline) return;
      TEvent Event;
      if (!inHand_->Next(query_, Event)) {
        inHand_.reset();
        continue;
      }
      if (const auto& Handler = handlers_[Event.index()]) Handler(Event);
      continue;
    }
    if (stopped_) return;
    std::int32_t Wait = 0;
    if (TimeoutMs > 0) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      if (Left <= 0) return;
      Wait = static_cast<std::int32_t>(Left);
    }
    TNotification Notification;
    if (!query_.WaitForNotification(Wait, Notification)) return;
    Take(Notification);
  }
}

void TEventDispatcher::Take(const TNotification& Notification) {
  // Lines dropped in between, or a new connection, make two equal lines no
  // repeat of each other.
  if (query_.FDroppedNotifications != droppedSeen_ || Notification.Reconnected) lastLine_.clear();
  droppedSeen_ = query_.FDroppedNotifications;
  const bool Repeat = SentTwice(Notification.Name) && Notification.Line == lastLine_;
  if (Notification.Reconnected)
    lastLine_.clear();
  else
    lastLine_ = Notification.Line;
  if (!Repeat) inHand_.emplace(Notification);
}

}  // namespace quorvel
