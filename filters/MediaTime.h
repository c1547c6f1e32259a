// Arithmetic on 100-ns times that saturates instead of overflowing: file
// headers can hold any values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mediatime {

constexpr std::int64_t MaxTime = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinTime = std::numeric_limits<std::int64_t>::min();

// Rounds to the nearest integer, ties to even; NaN gives 0 and values
// beyond the 64-bit range the nearest end of it.
inline std::int64_t Round(long double value) {
  if (std::isnan(value))
    return 0;
  if (value >= 9223372036854775807.0L)
    return MaxTime;
  if (value <= -9223372036854775808.0L)
    return MinTime;
  return static_cast<std::int64_t>(std::nearbyintl(value));
}

inline std::int64_t Add(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? MaxTime : MinTime;
  return sum;
}

inline std::int64_t Multiply(std::int64_t a, std::int64_t b) {
  std::int64_t product;
  if (__builtin_mul_overflow(a, b, &product))
    return (a < 0) != (b < 0) ? MinTime : MaxTime;
  return product;
}

} // namespace mediatime
