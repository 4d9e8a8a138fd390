// The loop of a bot: waits for notifications and calls the callback registered
// for each typed event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "platform/Export.h"
#include "query/ClientDeclaration.h"
#include "query/Events.h"

namespace quorvel {

// Wait and dispatch for one client. Callbacks run on the caller of Run, one
// event at a time in arrival order; they may send commands through the client.
class QUORVEL_API TEventDispatcher {
 public:
  explicit TEventDispatcher(TQuorvelTS3& Query);

  // Callback for every event of type Event (one of TEvent's types but
  // TUnknownEvent); replaces an earlier one for the same type.
  template <class Event>
  void On(std::function<void(const Event&)> Callback) {
    handlers_[IndexOf<Event>()] = [Callback = std::move(Callback)](const TEvent& E) { Callback(std::get<Event>(E)); };
  }
  // Callback for every notification of a kind without a record of its own.
  void OnUnknown(std::function<void(const TUnknownEvent&)> Callback);
  // Callback for a new connection made by the client's automatic reconnect:
  // events may have been missed, so a bot reads the state it needs again.
  void OnReconnected(std::function<void()> Callback);

  // Waits for notifications (sending the client's keep-alive) and calls the
  // callbacks until TimeoutMs pass (0 or less: no limit) or a callback calls Stop;
  // the events of the line in hand are all handed out first. The enter, leave and
  // move events that a server sends twice (registered for "server" and
  // "channel") are handed out once: a line equal to the one handled last is
  // dropped, also across calls. Raises what WaitForNotification and ReadEvents
  // raise, and what a callback raises.
  void Run(std::int32_t TimeoutMs);
  // Ends Run after the line in hand.
  void Stop() { stopped_ = true; }

 private:
  template <class Event, std::size_t I = 0>
  static constexpr std::size_t IndexOf() {
    static_assert(I < std::variant_size_v<TEvent>, "not an event of TEvent");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, TEvent>, Event>)
      return I;
    else
      return IndexOf<Event, I + 1>();
  }
  void Handle(const TNotification& Notification);

  TQuorvelTS3& query_;
  std::function<void(const TEvent&)> handlers_[std::variant_size_v<TEvent>];
  std::function<void()> reconnected_;
  std::u16string lastLine_;  // the line handled last, for dropping a repeat
  bool stopped_ = false;
};

}  // namespace quorvel
