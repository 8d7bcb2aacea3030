//===- MulAdd.h - Fused multiply-add with one rounding --------------------===//
//
// a * b + c (or a * b - c) computed exactly in 128 bits and rounded once by
// roundPack. With both significands leading at bit 62 the product lies in
// [2^124, 2^126) and the addend, moved up by 62, in [2^124, 2^125): one
// scale for both. The term with the smaller exponent is shifted right with a
// sticky bit, the addend's two's complement taken for an effective
// subtraction, a negative difference negated, and the exact result
// normalised to a 64-bit significand with a sticky bit. The alignment has no
// data-dependent branch: which term is shifted, the add or subtract and the
// sign come from masks and conditional moves.
//
// Below its significand each term has zero bits (at least 20 for a
// product, 62 for an addend), so a shift that loses bits puts the smaller
// term many binades below the larger: the result still leads at bit 123 or
// above and the sticky bit lies far below the rounding position, even after
// a subtraction. Deep cancellation needs exponents within one of each other,
// where the shift is exact.
//
// Normal operands go straight to that core; zeros, subnormals, infinities
// and NaNs take the general path first. `N` is the NaN policy; it must
// provide propagateMulAdd(a, b, c, flags).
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

// Right shift by 0 to 127 that ORs every bit shifted out into bit 0.
inline u128 shiftRightJamUpTo127(u128 x, int count) {
  u128 lost = x & ((u128(1) << count) - 1);
  return (x >> count) | u128(lost != 0);
}

// x * y + z for finite values; z.sig may be 0 (a zero addend) when z.exp
// lies far below the product's.
template <class F>
inline typename F::Bits mulAddFinite(Unpacked x, Unpacked y, Unpacked z, RoundingMode rm,
                                     uint8_t &flags) {
  bool productSign = x.sign != y.sign;
  // value = term * 2^(exp - Bias - 124) for both terms.
  u128 p = u128(x.sig) * y.sig;
  int pExp = x.exp + y.exp - F::Bias;
  u128 q = u128(z.sig) << 62;
  int gap = pExp - z.exp;
  // A mask rather than a branch picks the term with the larger exponent.
  bool productFirst = gap >= 0;
  u128 pick = -u128(productFirst);
  u128 big = q ^ ((p ^ q) & pick), small = p ^ q ^ big;
  int exp = productFirst ? pExp : z.exp;
  bool bigSign = productFirst ? productSign : z.sign;
  int distance = gap < 0 ? -gap : gap;
  small = shiftRightJamUpTo127(small, distance > 127 ? 127 : distance);
  u128 subtract = -u128(productSign != z.sign);
  u128 sum = big + ((small ^ subtract) - subtract); // below 2^127 when positive
  u128 negative = -(sum >> 127);
  sum = (sum ^ negative) - negative;
  if (sum == 0)
    return F::signBit(rm == RoundDown);
  bool sign = bigSign != bool(negative & 1);
  int zeros = leadingZeros128(sum);
  sum <<= zeros;
  uint64_t high = uint64_t(sum >> 64);
  uint64_t sig = (high >> 1) | (high & 1) | uint64_t(uint64_t(sum) != 0);
  return roundPack<F>(sign, exp + 3 - zeros, sig, rm, flags);
}

template <class F, class N>
inline typename F::Bits mulAdd(typename F::Bits a, typename F::Bits b, typename F::Bits c,
                               bool subtractAddend, RoundingMode rm, uint8_t &flags) {
  using Bits = typename F::Bits;
  Bits addend = subtractAddend ? Bits(c ^ F::SignMask) : c;
  if (__builtin_expect(F::isNormal(a) & F::isNormal(b) & F::isNormal(c), 1))
    return mulAddFinite<F>(unpackNormal<F>(a), unpackNormal<F>(b), unpackNormal<F>(addend),
                           rm, flags);
  if (F::isNaN(a) || F::isNaN(b) || F::isNaN(c))
    return N::template propagateMulAdd<F>(a, b, c, flags);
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
  if (F::isZero(a) || F::isZero(b)) {
    if (!F::isZero(addend) || productSign == addendSign)
      return addend;
    return F::signBit(rm == RoundDown);
  }
  // A zero addend sits far below any product and adds nothing.
  Unpacked z = F::isZero(addend) ? Unpacked{productSign, -(1 << 20), 0} : unpack<F>(addend);
  return mulAddFinite<F>(unpack<F>(a), unpack<F>(b), z, rm, flags);
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_MULADD_H
