// The loop of a Remote Apps app (an overlay, a status light, a stream-deck
// button): waits for the client's events, keeps a live view current and calls
// the callback registered for each typed event; when the client closes the
// connection (it restarts, or its user turns Remote Apps off and on) it
// connects again by itself.
#ifndef QUORVEL_REMOTEAPPS_REMOTEAPPSDISPATCHER_H_
#define QUORVEL_REMOTEAPPS_REMOTEAPPSDISPATCHER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Export.h"
#include "remoteapps/RemoteApps.h"
#include "remoteapps/RemoteAppsRecords.h"
#include "remoteapps/RemoteAppsView.h"

namespace quorvel {

// Wait and dispatch for one authenticated connection. Callbacks run on the
// caller of Run, one event at a time in arrival order, before the view applies
// the event (so a client that leaves can still be looked up); they may press
// buttons through the connection.
class QUORVEL_API TRemoteAppsDispatcher {
 public:
  /// Connection has been authenticated; Snapshot is its reply, the view's
  /// start.
  TRemoteAppsDispatcher(TRemoteApps& Connection, const TRemoteAppsSnapshot& Snapshot);

  /// Callback for every event of type Event (one of TRemoteAppsEvent's types
  /// but TRemoteAppsUnknownEvent); replaces an earlier one for the same type.
  template <class Event>
  void On(std::function<void(const Event&)> Callback) {
    handlers_[IndexOf<Event>()] = [Callback = std::move(Callback)](const TRemoteAppsEvent& E) {
      Callback(std::get<Event>(E));
    };
  }
  /// Callback for every event of a type without a record of its own.
  void OnUnknown(std::function<void(const TRemoteAppsUnknownEvent&)> Callback);
  /// Callback after a reconnect, with the new snapshot, from which the view has
  /// been rebuilt: events may have been missed, and its apiKey is the key to
  /// keep (TeamSpeak 5 handed out a new one after each restart).
  void OnReconnected(std::function<void(const TRemoteAppsSnapshot&)> Callback);
  /// How reconnects are paced: the first try after FirstDelay, each further
  /// one after twice the delay before, at most LongestDelay, also across
  /// connections that end within 30 s (a client that takes the key and
  /// closes at once is not tried ever faster); the new "auth"
  /// waits at most ApprovalWait (the client may ask its user again). Defaults:
  /// 0.5 s, 30 s, 60 s.
  void SetReconnect(std::chrono::milliseconds FirstDelay, std::chrono::milliseconds LongestDelay,
                    std::chrono::milliseconds ApprovalWait);

  /// Waits for events and calls the callbacks until Timeout passes (zero or
  /// less: no limit) or a callback calls Stop. When the client closed the
  /// connection, it reconnects (tries go on while Timeout allows; nothing
  /// listening and a peer that is not yet ready count as failed tries),
  /// authenticates with the stored key, rebuilds the view and calls
  /// OnReconnected. Raises ERemoteAppsRefused when the client refuses the key
  /// on a reconnect, ERemoteAppsTimeout when it does not answer within the
  /// approval wait, ERemoteAppsError for a message that cannot be read, and
  /// what a callback raises.
  void Run(std::chrono::milliseconds Timeout);
  /// Ends Run after the event in hand.
  void Stop() { stopped_ = true; }

  /// The client's tabs as the events so far leave them.
  const TRemoteAppsView& View() const { return view_; }

 private:
  template <class Event, std::size_t I = 0>
  static constexpr std::size_t IndexOf() {
    static_assert(I < std::variant_size_v<TRemoteAppsEvent>, "not an event of TRemoteAppsEvent");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, TRemoteAppsEvent>, Event>)
      return I;
    else
      return IndexOf<Event, I + 1>();
  }
  bool Reconnect(std::chrono::steady_clock::time_point Deadline);

  TRemoteApps& connection_;
  TRemoteAppsView view_;
  std::function<void(const TRemoteAppsEvent&)> handlers_[std::variant_size_v<TRemoteAppsEvent>];
  std::function<void(const TRemoteAppsSnapshot&)> reconnected_;
  std::chrono::milliseconds firstDelay_ = std::chrono::milliseconds(500);
  std::chrono::milliseconds longestDelay_ = std::chrono::seconds(30);
  std::chrono::milliseconds approvalWait_ = std::chrono::seconds(60);
  // The delay before the next try: it grows from try to try, and starts over
  // only when the connection before had lived a while.
  std::chrono::milliseconds delay_ = std::chrono::milliseconds(500);
  std::chrono::steady_clock::time_point connected_ = std::chrono::steady_clock::now();
  bool stopped_ = false;
};

}  // namespace quorvel

#endif  // QUORVEL_REMOTEAPPS_REMOTEAPPSDISPATCHER_H_
