//===- Ppc750Conventions.h - PowerPC 750 default NaN and NaN propagation --===//
//
// The NaN policy of the PowerPC 750: the default NaN is positive and quiet
// with a zero payload; any NaN operand (quiet ones too) flags invalid; the
// first operand's NaN wins over the second's, and in a multiply-add
// a * b + c the order is a, then c, then b, before any test of infinity
// times zero. The propagated NaN keeps its sign and payload, quieted.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_PPC750CONVENTIONS_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_PPC750CONVENTIONS_H

#include "Format.h"

namespace vorn::softfloat::core {

struct Ppc750Conventions {
  template <class F> static typename F::Bits defaultNaN() {
    return F::Infinity | F::QuietBit;
  }

  // At least one of a and b is a NaN.
  template <class F>
  static typename F::Bits propagate(typename F::Bits a, typename F::Bits b,
                                    uint8_t &flags) {
    flags |= FlagInvalid;
    return (F::isNaN(a) ? a : b) | F::QuietBit;
  }

  template <class F>
  static typename F::Bits propagate(typename F::Bits a, uint8_t &flags) {
    flags |= FlagInvalid;
    return a | F::QuietBit;
  }

  // At least one of a, b and c is a NaN.
  template <class F>
  static typename F::Bits propagateMulAdd(typename F::Bits a, typename F::Bits b,
                                          typename F::Bits c, uint8_t &flags) {
    flags |= FlagInvalid;
    return (F::isNaN(a) ? a : F::isNaN(c) ? c : b) | F::QuietBit;
  }
};

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_PPC750CONVENTIONS_H
