//===- Compare.h - Ordered and unordered comparisons ----------------------===//
//
// Quiet comparisons flag invalid only for a signaling NaN operand, signaling
// ones for any NaN; an unordered pair compares false. +0 equals -0.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_COMPARE_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_COMPARE_H

#include "Format.h"

namespace vorn::softfloat::core {

// False, with invalid flagged as the comparison's kind asks, when a or b is a
// NaN; true otherwise.
template <class F>
inline bool ordered(typename F::Bits a, typename F::Bits b, bool signaling, uint8_t &flags) {
  if (!F::isNaN(a) && !F::isNaN(b))
    return true;
  if (signaling || F::isSignalingNaN(a) || F::isSignalingNaN(b))
    flags |= FlagInvalid;
  return false;
}

template <class F>
inline bool equal(typename F::Bits a, typename F::Bits b, bool signaling, uint8_t &flags) {
  if (!ordered<F>(a, b, signaling, flags))
    return false;
  return a == b || ((a | b) & ~F::SignMask) == 0;
}

// a < b, or a <= b with `orEqual`, on ordered operands.
template <class F> inline bool lessOrdered(typename F::Bits a, typename F::Bits b, bool orEqual) {
  bool signA = F::sign(a), signB = F::sign(b);
  if (((a | b) & ~F::SignMask) == 0)
    return orEqual;
  if (signA != signB)
    return signA;
  if (a == b)
    return orEqual;
  // Same sign: magnitudes order as their bit patterns.
  return (a < b) != signA;
}

template <class F>
inline bool less(typename F::Bits a, typename F::Bits b, bool orEqual, bool signaling,
                 uint8_t &flags) {
  return ordered<F>(a, b, signaling, flags) && lessOrdered<F>(a, b, orEqual);
}

template <class F>
inline Relation relation(typename F::Bits a, typename F::Bits b, bool signaling,
                         uint8_t &flags) {
  if (!ordered<F>(a, b, signaling, flags))
    return RelationUnordered;
  if (a == b || ((a | b) & ~F::SignMask) == 0)
    return RelationEqual;
  return lessOrdered<F>(a, b, false) ? RelationLess : RelationGreater;
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_COMPARE_H
