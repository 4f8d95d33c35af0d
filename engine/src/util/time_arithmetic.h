#pragma once
// Sums and differences of times that stay in range: stamps from a damaged
// file can be anywhere in the 64-bit range, and the no-time value (the
// smallest one) must never come out of arithmetic by accident.
#include <cmath>
#include <cstdint>
#include <limits>

#include "loader/ff_api.h"

namespace engine {

inline int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum) && sum != std::numeric_limits<int64_t>::min()) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
}

inline int64_t SaturatedSub(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference) && difference != std::numeric_limits<int64_t>::min())
    return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
}

// A time computed in floating point, rounded to the nearest whole tick and
// kept inside the range (the no-time value excluded).
inline int64_t RoundedTime(double value) {
  constexpr double Top = 9.2e18;  // below 2^63, exactly representable
  if (std::isnan(value)) return 0;
  if (value >= Top) return std::numeric_limits<int64_t>::max();
  if (value <= -Top) return std::numeric_limits<int64_t>::min() + 1;
  return std::llrint(value);
}

// A time in another time base; a result beyond the 64-bit range stops at
// its end (the library gives the no-time value there, losing the sign).
inline int64_t SaturatedRescale(int64_t ts, AVRational from, AVRational to) {
  constexpr int64_t NoValue = std::numeric_limits<int64_t>::min();
  if (ts == NoValue) return NoValue;
  const int64_t result = ff::av_rescale_q(ts, from, to);
  if (result != NoValue) return result;
  const bool negative = (ts < 0) != ((from.num < 0) != (to.num < 0));
  return negative ? NoValue + 1 : std::numeric_limits<int64_t>::max();
}

}  // namespace engine
