#include "query/EventDispatcher.h"

#include <chrono>

#include "query/QuorvelTS3A.h"

namespace quorvel {

namespace {

// Registered for both "server" and "channel", a client sends these twice.
bool SentTwice(std::u16string_view Name) {
  return Name == u"notifycliententerview" || Name == u"notifyclientleftview" || Name == u"notifyclientmoved";
}

}  // namespace

TEventDispatcher::TEventDispatcher(TQuorvelTS3& Query) : query_(Query) {}

void TEventDispatcher::OnUnknown(std::function<void(const TUnknownEvent&)> Callback) {
  On<TUnknownEvent>(std::move(Callback));
}

void TEventDispatcher::OnReconnected(std::function<void()> Callback) { reconnected_ = std::move(Callback); }

void TEventDispatcher::Run(std::int32_t TimeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  stopped_ = false;
  while (!stopped_) {
    std::int32_t Wait = 0;
    if (TimeoutMs > 0) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      if (Left <= 0) return;
      Wait = static_cast<std::int32_t>(Left);
    }
    TNotification Notification;
    if (!query_.WaitForNotification(Wait, Notification)) return;
    Handle(Notification);
  }
}

void TEventDispatcher::Handle(const TNotification& Notification) {
  if (Notification.Name == u"quorvelreconnected") {
    // What came before belongs to the old connection.
    lastLine_.clear();
    if (reconnected_) reconnected_();
    return;
  }
  const bool Repeat = SentTwice(Notification.Name) && Notification.Line == lastLine_;
  lastLine_ = Notification.Line;
  if (Repeat) return;
  for (const TEvent& Event : ReadEvents(query_, Notification))
    if (const auto& Handler = handlers_[Event.index()]) Handler(Event);
}

}  // namespace quorvel
