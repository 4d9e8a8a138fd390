// Flood pacing: a sliding window over the send times of the last lines, so that
// no more than a set number of lines go out in any window of a set length.
#ifndef QUORVEL_QUERY_FLOODPACING_H_
#define QUORVEL_QUERY_FLOODPACING_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace quorvel {

class TFloodPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // At most Lines lines in any window of Milliseconds; Lines or Milliseconds of 0
  // or less turn pacing off. The send times seen so far are kept.
  void SetLimit(std::int32_t Lines, std::int32_t Milliseconds);
  bool On() const { return limit_ > 0; }

  // How long a line must wait at Now before it may go.
  Clock::duration Delay(Clock::time_point Now) const;
  // A line went out at Now.
  void Sent(Clock::time_point Now);

 private:
  std::size_t limit_ = 0;
  Clock::duration window_{};
  std::deque<Clock::time_point> sent_;  // the last limit_ send times, oldest first
};

}  // namespace quorvel

#endif  // QUORVEL_QUERY_FLOODPACING_H_
