#include "remoteapps/RemoteAppsDispatcher.h"

#include <algorithm>
#include <thread>

namespace quorvel {

namespace {

using Clock = std::chrono::steady_clock;

// Without a time limit, each wait for an event is this long.
constexpr std::chrono::milliseconds kLongWait = std::chrono::hours(1);
// A connection that has lived this long has survived: the back-off starts over.
constexpr auto kSurvival = std::chrono::seconds(30);

}  // namespace

TRemoteAppsDispatcher::TRemoteAppsDispatcher(TRemoteApps& Connection, const TRemoteAppsSnapshot& Snapshot)
    : connection_(Connection), view_(Snapshot) {}

void TRemoteAppsDispatcher::OnUnknown(std::function<void(const TRemoteAppsUnknownEvent&)> Callback) {
  On<TRemoteAppsUnknownEvent>(std::move(Callback));
}

void TRemoteAppsDispatcher::OnReconnected(std::function<void(const TRemoteAppsSnapshot&)> Callback) {
  reconnected_ = std::move(Callback);
}

void TRemoteAppsDispatcher::SetReconnect(std::chrono::milliseconds FirstDelay, std::chrono::milliseconds LongestDelay,
                                         std::chrono::milliseconds ApprovalWait) {
  firstDelay_ = FirstDelay;
  longestDelay_ = std::max(FirstDelay, LongestDelay);
  approvalWait_ = ApprovalWait;
  delay_ = FirstDelay;
}

void TRemoteAppsDispatcher::Run(std::chrono::milliseconds Timeout) {
  const bool Limited = Timeout > std::chrono::milliseconds::zero();
  const Clock::time_point Deadline = Limited ? Clock::now() + Timeout : Clock::time_point::max();
  stopped_ = false;
  while (!stopped_) {
    std::chrono::milliseconds Wait = kLongWait;
    if (Limited) {
      Wait = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now());
      if (Wait <= std::chrono::milliseconds::zero()) return;
    }
    std::optional<TRemoteAppsEvent> Event;
    try {
      Event = connection_.WaitForEvent(Wait);
    } catch (const EConnectionClosed&) {
      if (!Reconnect(Deadline)) return;
      continue;
    }
    if (!Event) continue;
    if (const auto& Handler = handlers_[Event->index()]) Handler(*Event);
    view_.Apply(*Event);
  }
}

// Tries until a connection is authenticated (true) or Deadline comes (false).
bool TRemoteAppsDispatcher::Reconnect(Clock::time_point Deadline) {
  if (Clock::now() - connected_ >= kSurvival) delay_ = firstDelay_;
  for (;;) {
    if (Clock::now() + delay_ >= Deadline) {
      std::this_thread::sleep_until(Deadline);
      return false;
    }
    std::this_thread::sleep_for(delay_);
    delay_ = std::min(delay_ * 2, longestDelay_);
    TRemoteAppsSnapshot Snapshot;
    try {
      Snapshot = connection_.Reconnect(approvalWait_);
    } catch (const EConnectError&) {
      continue;  // nothing listens yet: the client is still starting
    } catch (const ERemoteAppsError&) {
      continue;  // a listener that is not yet ready, or a connection broken again
    }
    connected_ = Clock::now();
    view_ = TRemoteAppsView(Snapshot);
    if (reconnected_) reconnected_(Snapshot);
    return true;
  }
}

}  // namespace quorvel
