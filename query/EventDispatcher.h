// The loop of a bot: waits for notifications and calls the callback registered
// for each typed event.
#ifndef QUORVEL_QUERY_EVENTDISPATCHER_H_
#define QUORVEL_QUERY_EVENTDISPATCHER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

  // Callback for every event of type Event (one of TEvent's types); replaces an
  // earlier one for the same type.
  template <class Event>
  void On(std::function<void(const Event&)> Callback) {
    handlers_[IndexOf<Event>()] = [Callback = std::move(Callback)](const TEvent& E) { Callback(std::get<Event>(E)); };
  }
  // Callback for every notification of a kind without a record of its own.
  void OnUnknown(std::function<void(const TUnknownEvent&)> Callback);
  // Callback for TReconnectedEvent without its fields: the client connected
  // again by itself and restored the session; events may have been missed, so a
  // bot reads the state it needs again.
  void OnReconnected(std::function<void()> Callback);

  // Waits for notifications (sending the client's keep-alive, reconnecting as
  // the client is set to) and calls the callbacks until TimeoutMs pass (0 or
  // less: no limit) or a callback calls Stop. A line's entries are read and
  // handed out one at a time; the time may run out between two of them, and a
  // callback that throws ends Run with its exception: the next Run then hands
  // out the rest of that line first. The enter, leave and
  // move lines that a server sends twice back to back (registered for "server"
  // and "channel") are handed out once: a line equal to the one received just
  // before it is dropped, also across calls, but not across a reconnect or
  // notifications dropped by the full queue. Raises what WaitForNotification
  // and TLineEvents::Next raise, EInvalidCommand when called from one of its
  // own callbacks, and what a callback raises.
  void Run(std::int32_t TimeoutMs);
  // Run with a std::chrono duration.
  void Run(std::chrono::milliseconds Timeout);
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
  // Takes Notification in hand unless it repeats the line before it.
  void Take(const TNotification& Notification);

  TQuorvelTS3& query_;
  std::function<void(const TEvent&)> handlers_[std::variant_size_v<TEvent>];
  std::optional<TLineEvents> inHand_;  // the line whose events are being handed out
  std::u16string lastLine_;            // the line received last, for dropping a repeat
  std::uint64_t droppedSeen_ = 0;      // the client's count of dropped notifications when last looked at
  bool running_ = false;
  bool stopped_ = false;
};

}  // namespace quorvel

#endif  // QUORVEL_QUERY_EVENTDISPATCHER_H_
