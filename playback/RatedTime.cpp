/*
 * Maps another clock's time to rated time and back, along a straight line from the marks set at
 * the last rate change.
 */
#include "RatedTime.h"

#include <algorithm>
#include <cmath>

namespace {

std::int64_t Saturated(double time) {
  constexpr double highest = 9.2e18;
  return static_cast<std::int64_t>(std::llround(std::clamp(time, -highest, highest)));
}

} // namespace

std::int64_t TRatedTime::At(std::int64_t base) {
  last_ = std::max(last_, Saturated(timeMark_ + (static_cast<double>(base) - baseMark_) * rate_));
  return last_;
}

std::int64_t TRatedTime::BaseAt(std::int64_t time) const {
  return Saturated(baseMark_ + (static_cast<double>(time) - timeMark_) / rate_);
}

void TRatedTime::SetRate(double rate, std::int64_t base) {
  if (!(rate > 0)) return;
  // Taken at the old rate, before the marks and the rate change, so that the time does not jump.
  timeMark_ = At(base);
  baseMark_ = base;
  rate_ = rate;
}
