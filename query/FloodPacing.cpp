/*
 * Paces outgoing lines so that no more than limit_ go out within one window_. SetLimit sets the
 * rule, Delay says how long to wait before the next line, and Sent records each line's time in
 * sent_.
 */
#include "query/FloodPacing.h"

namespace quorvel {

void TFloodPacer::SetLimit(std::int32_t Lines, std::int32_t Milliseconds) {
  // A zero or negative count or span turns pacing off, and Delay then always returns zero.
  const bool Off = Lines <= 0 || Milliseconds <= 0;
  limit_ = Off ? 0 : static_cast<std::size_t>(Lines);
  window_ = Off ? Clock::duration::zero() : std::chrono::milliseconds(Milliseconds);
  while (sent_.size() > limit_) sent_.pop_front();
}

TFloodPacer::Clock::duration TFloodPacer::Delay(Clock::time_point Now) const {
  if (limit_ == 0 || sent_.size() < limit_) return Clock::duration::zero();
  // The line limit_ lines back must have left the window.
  const Clock::time_point Free = sent_.front() + window_;
  // With a limit of 3, a 1000 ms window, the oldest of the last three lines sent at 200 and Now at
  // 900, the wait is 300 ms.
  return Free > Now ? Free - Now : Clock::duration::zero();
}

void TFloodPacer::Sent(Clock::time_point Now) {
  if (limit_ == 0) return;
  sent_.push_back(Now);
  while (sent_.size() > limit_) sent_.pop_front();
}

}  // namespace quorvel
