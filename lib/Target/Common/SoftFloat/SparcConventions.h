//===- SparcConventions.h - SPARC default NaN and NaN propagation ---------===//
//
// The NaN policy the arithmetic core is instantiated with for SPARC: the
// default NaN has every fraction bit set, and a NaN operand propagates as its
// quiet form, a signaling NaN before a quiet one and the second operand (rs2)
// before the first.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_SPARCCONVENTIONS_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_SPARCCONVENTIONS_H

#include "Format.h"

namespace vorn::softfloat::core {

struct SparcConventions {
  template <class F> static typename F::Bits defaultNaN() {
    return ~F::SignMask;
  }

  // At least one of a and b is a NaN.
  template <class F>
  static typename F::Bits propagate(typename F::Bits a, typename F::Bits b,
                                    uint8_t &flags) {
    bool aSignaling = F::isSignalingNaN(a), bSignaling = F::isSignalingNaN(b);
    if (aSignaling || bSignaling)
      flags |= FlagInvalid;
    if (bSignaling)
      return b | F::QuietBit;
    if (aSignaling)
      return a | F::QuietBit;
    return F::isNaN(b) ? b : a;
  }

  template <class F>
  static typename F::Bits propagate(typename F::Bits a, uint8_t &flags) {
    if (F::isSignalingNaN(a))
      flags |= FlagInvalid;
    return a | F::QuietBit;
  }
};

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_SPARCCONVENTIONS_H
