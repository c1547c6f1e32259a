// The time of a clock that runs at a rate over another clock (100-ns
// units). Portable.
#pragma once

#include <cstdint>
#include <limits>

// Until its rate first changes it is the other clock's time; at each
// change it goes on from where it was, and it never goes back.
class TRatedTime {
public:
  // The time when the other clock reads base.
  std::int64_t At(std::int64_t base);
  // What the other clock reads when the time reaches time at the present
  // rate.
  std::int64_t BaseAt(std::int64_t time) const;
  // From the other clock's base on, the time runs at rate; a rate that is
  // not above 0 is ignored.
  void SetRate(double rate, std::int64_t base);
  double Rate() const { return rate_; }

private:
  double rate_ = 1.0;
  std::int64_t baseMark_ = 0;
  std::int64_t timeMark_ = 0;
  std::int64_t last_ = std::numeric_limits<std::int64_t>::min();
};
