//===- Saturating.h - Conversions and sums that stop at the range ends ----===//
//
// Run lengths and times come from doubles a user gives and from sums of
// counters; converting or adding past the ends of the integer range is
// undefined in C++, so these stop at the ends instead. NaN converts to 0.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_SATURATING_H
#define VORN_SUPPORT_SATURATING_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {

/// trunc(value) in the unsigned 64-bit range; zero, negatives and NaN give 0.
inline uint64_t toUnsignedSaturated(double value) {
  if (!(value > 0.0))
    return 0;
  if (value >= 18446744073709551616.0) // 2^64
    return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

/// trunc(value) in the signed 64-bit range; NaN gives 0.
inline int64_t toSignedSaturated(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= 9223372036854775808.0) // 2^63
    return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

/// a + b in the signed 64-bit range.
inline int64_t addSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max()
                 : std::numeric_limits<int64_t>::min();
  return sum;
}

/// The time \p delta steps or cycles after \p now, stopping at the signed
/// 64-bit end (a delta beyond it too).
inline int64_t laterSaturated(int64_t now, uint64_t delta) {
  int64_t sum;
  if (delta > uint64_t(std::numeric_limits<int64_t>::max()) ||
      __builtin_add_overflow(now, int64_t(delta), &sum))
    return std::numeric_limits<int64_t>::max();
  return sum;
}

} // namespace vorn

#endif
