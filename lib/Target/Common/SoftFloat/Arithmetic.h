//===- Arithmetic.h - Add, subtract, multiply, divide and square root -----===//
//
// Exact integer algorithms on unpacked significands (Format.h): every result
// is computed with at least two bits beyond the kept precision plus a sticky
// bit, then rounded once by roundPack. `N` is the NaN policy.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_ARITHMETIC_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_ARITHMETIC_H

#include "Format.h"

namespace vorn::softfloat::core {

// a + b, with b's sign already flipped for a subtraction.
template <class F, class N>
inline typename F::Bits addSigned(typename F::Bits a, typename F::Bits b, RoundingMode rm,
                                  uint8_t &flags) {
  using Bits = typename F::Bits;
  int ea = F::expField(a), eb = F::expField(b);
  if (ea == F::MaxExp || eb == F::MaxExp) {
    if (F::isNaN(a) || F::isNaN(b))
      return N::template propagate<F>(a, b, flags);
    if (F::isInf(a) && F::isInf(b) && F::sign(a) != F::sign(b)) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    return F::isInf(a) ? a : b;
  }
  if (F::isZero(b)) {
    if (!F::isZero(a))
      return a;
    if (F::sign(a) == F::sign(b))
      return a;
    return F::signBit(rm == RoundDown);
  }
  if (F::isZero(a))
    return b;

  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) {
    Unpacked t = x;
    x = y;
    y = t;
  }
  uint64_t ySig = shiftRightJam(y.sig, x.exp - y.exp);
  if (x.sign == y.sign) {
    uint64_t sum = x.sig + ySig; // below 2^64: both are below 2^63
    if (sum >> 63)
      return roundPack<F>(x.sign, x.exp + 1, shiftRightJam(sum, 1), rm, flags);
    return roundPack<F>(x.sign, x.exp, sum, rm, flags);
  }
  uint64_t diff = x.sig - ySig;
  if (diff == 0)
    return Bits(F::signBit(rm == RoundDown));
  return normRoundPack<F>(x.sign, x.exp, diff, rm, flags);
}

template <class F, class N>
inline typename F::Bits add(typename F::Bits a, typename F::Bits b, RoundingMode rm,
                            uint8_t &flags) {
  return addSigned<F, N>(a, b, rm, flags);
}

template <class F, class N>
inline typename F::Bits sub(typename F::Bits a, typename F::Bits b, RoundingMode rm,
                            uint8_t &flags) {
  // The sign flip must not touch a NaN operand's propagated form.
  if (F::isNaN(b))
    return N::template propagate<F>(a, b, flags);
  return addSigned<F, N>(a, b ^ F::SignMask, rm, flags);
}

template <class F, class N>
inline typename F::Bits mul(typename F::Bits a, typename F::Bits b, RoundingMode rm,
                            uint8_t &flags) {
  bool sign = F::sign(a) != F::sign(b);
  int ea = F::expField(a), eb = F::expField(b);
  if (ea == F::MaxExp || eb == F::MaxExp) {
    if (F::isNaN(a) || F::isNaN(b))
      return N::template propagate<F>(a, b, flags);
    if (F::isZero(a) || F::isZero(b)) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    return F::signBit(sign) | F::Infinity;
  }
  if (F::isZero(a) || F::isZero(b))
    return F::signBit(sign);
  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  // Both significands lie in [2^62, 2^63): the product in [2^124, 2^126).
  u128 product = u128(x.sig) * y.sig;
  uint64_t sig = shiftRightJam128(product, 62);
  int exp = x.exp + y.exp - F::Bias;
  if (sig >> 63)
    return roundPack<F>(sign, exp + 1, shiftRightJam(sig, 1), rm, flags);
  return roundPack<F>(sign, exp, sig, rm, flags);
}

template <class F, class N>
inline typename F::Bits div(typename F::Bits a, typename F::Bits b, RoundingMode rm,
                            uint8_t &flags) {
  bool sign = F::sign(a) != F::sign(b);
  if (F::isNaN(a) || F::isNaN(b))
    return N::template propagate<F>(a, b, flags);
  if (F::isInf(a)) {
    if (F::isInf(b)) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    return F::signBit(sign) | F::Infinity;
  }
  if (F::isInf(b))
    return F::signBit(sign);
  if (F::isZero(b)) {
    if (F::isZero(a)) {
      flags |= FlagInvalid;
      return N::template defaultNaN<F>();
    }
    flags |= FlagDivByZero;
    return F::signBit(sign) | F::Infinity;
  }
  if (F::isZero(a))
    return F::signBit(sign);
  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  // sig = x.sig * 2^63 / y.sig, in (2^62, 2^64), with a sticky remainder.
  uint64_t sig;
  if constexpr (F::Precision <= 24) {
    // Only the top 24 bits of each significand are set: x.sig / (y.sig /
    // 2^39) is the same quotient over 2^24, with 39 or 40 bits.
    uint64_t divisor = y.sig >> 39;
    uint64_t dividend = x.sig;
    uint64_t quotient = dividend / divisor;
    sig = (quotient << 24) | (dividend - quotient * divisor != 0);
  } else {
    // The dividend's high half is below the divisor: the quotient fits.
    u128 dividend = u128(x.sig) << 63;
    uint64_t quotient = uint64_t(dividend / y.sig);
    sig = quotient | (uint64_t(dividend - u128(quotient) * y.sig) != 0);
  }
  int exp = x.exp - y.exp + F::Bias - 1;
  if (sig >> 63)
    return roundPack<F>(sign, exp + 1, shiftRightJam(sig, 1), rm, flags);
  return roundPack<F>(sign, exp, sig, rm, flags);
}

// n / d for a quotient known to fit 64 bits.
inline uint64_t divide128By64(u128 n, uint64_t d) {
#if defined(__x86_64__)
  uint64_t quotient, remainder;
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(uint64_t(n)), "d"(uint64_t(n >> 64)), "rm"(d));
  return quotient;
#else
  return uint64_t(n / d);
#endif
}

// floor(sqrt(n)) for n in [2^124, 2^126). The host's square root of the top
// 64 bits and one Newton step only seed the search; the integer corrections
// make the result exact whatever the host computes.
inline uint64_t isqrt128(u128 n) {
  uint64_t r = uint64_t(__builtin_sqrt(double(uint64_t(n >> 62))) * 0x1p31);
  if (r < (uint64_t(1) << 62)) // keeps the quotient below 2^64
    r = uint64_t(1) << 62;
  r = uint64_t((u128(r) + divide128By64(n, r)) >> 1);
  while (u128(r) * r > n)
    --r;
  while (u128(r + 1) * (r + 1) <= n)
    ++r;
  return r;
}

template <class F, class N>
inline typename F::Bits sqrt(typename F::Bits a, RoundingMode rm, uint8_t &flags) {
  if (F::isNaN(a))
    return N::template propagate<F>(a, flags);
  if (F::isZero(a))
    return a;
  if (F::sign(a)) {
    flags |= FlagInvalid;
    return N::template defaultNaN<F>();
  }
  if (F::isInf(a))
    return a;
  Unpacked x = unpack<F>(a);
  // value = sig * 2^k; take the root of sig * 2^m with k - m even so that
  // the root lies in [2^62, 2^63).
  int k = x.exp - F::Bias - 62;
  int m = (k & 1) ? 63 : 62;
  u128 n = u128(x.sig) << m;
  uint64_t root = isqrt128(n);
  bool rest = u128(root) * root != n;
  int exp = (k - m) / 2 + F::Bias + 62;
  return roundPack<F>(false, exp, root | rest, rm, flags);
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_ARITHMETIC_H
