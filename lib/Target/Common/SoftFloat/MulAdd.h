//===- MulAdd.h - Fused multiply-add with one rounding --------------------===//
//
// a * b + c (or a * b - c) computed exactly in 128 bits and rounded once by
// roundPack. The product of two significands with their leading one at bit
// 62 lies in [2^124, 2^126) and is brought to [2^124, 2^125); the addend is moved to the same scale, the
// smaller term is shifted right with a sticky bit, and the exact sum or
// difference is normalised back to a 64-bit significand with a sticky bit.
// `N` is the NaN policy; it must provide propagateMulAdd(a, b, c, flags).
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_MULADD_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_MULADD_H

#include "Format.h"

namespace vorn::softfloat::core {

inline int leadingZeros128(u128 x) {
  uint64_t high = uint64_t(x >> 64);
  return high ? __builtin_clzll(high) : 64 + __builtin_clzll(uint64_t(x));
}

inline u128 shiftRightJamWide(u128 x, int count) {
  if (count <= 0)
    return x;
  if (count >= 128)
    return x != 0;
  return (x >> count) | u128((x << (128 - count)) != 0);
}

template <class F, class N>
inline typename F::Bits mulAdd(typename F::Bits a, typename F::Bits b, typename F::Bits c,
                               bool subtractAddend, RoundingMode rm, uint8_t &flags) {
  using Bits = typename F::Bits;
  if (F::isNaN(a) || F::isNaN(b) || F::isNaN(c))
    return N::template propagateMulAdd<F>(a, b, c, flags);
  Bits addend = subtractAddend ? Bits(c ^ F::SignMask) : c;
  bool productSign = F::sign(a) != F::sign(b);
  bool addendSign = F::sign(addend);
  if (F::isInf(a) || F::isInf(b)) {
    if (F::isZero(a) || F::isZero(b)) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    if (F::isInf(addend) && addendSign != productSign) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    return F::signBit(productSign) | F::Infinity;
  }
  if (F::isInf(addend))
    return addend;
  bool productZero = F::isZero(a) || F::isZero(b);
  if (productZero) {
    if (!F::isZero(addend))
      return addend;
    if (productSign == addendSign)
      return addend;
    return F::signBit(rm == RoundDown);
  }

  // value = P * 2^(exp - Bias - 124).
  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  u128 p = u128(x.sig) * y.sig;
  int pExp = x.exp + y.exp - F::Bias;
  if (p >> 125) { // the product's low 20 bits are zero: the shift is exact
    p >>= 1;
    ++pExp;
  }
  u128 sum;
  int exp;
  bool sign;
  if (F::isZero(addend)) {
    sum = p;
    exp = pExp;
    sign = productSign;
  } else {
    Unpacked z = unpack<F>(addend);
    u128 q = u128(z.sig) << 62;
    int qExp = z.exp;
    // Both terms lead at bit 124: order them by exponent, then value.
    bool productLarger = pExp > qExp || (pExp == qExp && p >= q);
    u128 big = productLarger ? p : q, small = productLarger ? q : p;
    int bigExp = productLarger ? pExp : qExp;
    int smallExp = productLarger ? qExp : pExp;
    small = shiftRightJamWide(small, bigExp - smallExp);
    exp = bigExp;
    sign = productLarger ? productSign : addendSign;
    if (productSign == addendSign) {
      sum = big + small; // below 2^127
    } else {
      sum = big - small;
      if (sum == 0)
        return F::signBit(rm == RoundDown);
    }
  }
  int lead = 127 - leadingZeros128(sum);
  uint64_t sig;
  if (lead >= 62)
    sig = uint64_t(shiftRightJamWide(sum, lead - 62));
  else
    sig = uint64_t(sum) << (62 - lead);
  return roundPack<F>(sign, exp + lead - 124, sig, rm, flags);
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_MULADD_H
