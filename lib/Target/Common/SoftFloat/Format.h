//===- Format.h - Binary formats, unpacking and rounding ------------------===//
//
// The arithmetic works on unpacked finite values: a sign, a biased exponent
// and a 64-bit significand whose leading one sits at bit 62, so that
//   value = (-1)^sign * sig * 2^(exp - Bias - 62).
// Bits below the kept precision are round bits; bit 0 is sticky (any bit
// shifted out below it is ORed into it). `roundPack` turns such a value into
// the format, detecting tininess before rounding.
//
// A NaN policy (see SparcConventions.h) supplies the default NaN and the
// propagation rule, so another processor family can reuse the same core.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_FORMAT_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_FORMAT_H

#include "vorn/Target/SoftFloat.h"

#include <cstdint>

namespace vorn::softfloat::core {

using u128 = unsigned __int128;

template <typename BitsT, int ExpBitsV, int FracBitsV> struct Format {
  using Bits = BitsT;
  static constexpr int ExpBits = ExpBitsV;
  static constexpr int FracBits = FracBitsV;
  static constexpr int Width = ExpBits + FracBits + 1;
  static constexpr int Precision = FracBits + 1;
  static constexpr int Bias = (1 << (ExpBits - 1)) - 1;
  static constexpr int MaxExp = (1 << ExpBits) - 1; // exponent field of Inf/NaN
  static constexpr int RoundBits = 63 - Precision;
  static constexpr Bits SignMask = Bits(1) << (Width - 1);
  static constexpr Bits FracMask = (Bits(1) << FracBits) - 1;
  static constexpr Bits QuietBit = Bits(1) << (FracBits - 1);
  static constexpr Bits Infinity = Bits(MaxExp) << FracBits;
  static constexpr Bits MaxFinite = Infinity - 1;

  static bool sign(Bits a) { return a >> (Width - 1); }
  static int expField(Bits a) { return int((a >> FracBits) & MaxExp); }
  static Bits frac(Bits a) { return a & FracMask; }
  static bool isNaN(Bits a) { return (a & ~SignMask) > Infinity; }
  static bool isSignalingNaN(Bits a) { return isNaN(a) && !(a & QuietBit); }
  static bool isInf(Bits a) { return (a & ~SignMask) == Infinity; }
  static bool isZero(Bits a) { return (a & ~SignMask) == 0; }
  static bool isNormal(Bits a) { return unsigned(expField(a)) - 1 < unsigned(MaxExp - 1); }
  static Bits signBit(bool s) { return s ? SignMask : Bits(0); }
};

using F32 = Format<uint32_t, 8, 23>;
using F64 = Format<uint64_t, 11, 52>;

inline int leadingZeros64(uint64_t x) { return __builtin_clzll(x); }

// Right shift that ORs every bit shifted out into bit 0.
inline uint64_t shiftRightJam(uint64_t x, int count) {
  if (count <= 0)
    return x;
  if (count >= 64)
    return x != 0;
  return (x >> count) | ((x << (64 - count)) != 0);
}

inline uint64_t shiftRightJam128(u128 x, int count) {
  u128 kept = x >> count;
  bool lost = (kept << count) != x;
  return uint64_t(kept) | lost;
}

struct Unpacked {
  bool sign;
  int exp;
  uint64_t sig;
};

// A normal value, its hidden bit moved to bit 62.
template <class F> inline Unpacked unpackNormal(typename F::Bits a) {
  uint64_t sig = uint64_t(F::frac(a)) | (uint64_t(1) << F::FracBits);
  return {F::sign(a), F::expField(a), sig << (62 - F::FracBits)};
}

// A finite nonzero value, normalised to the leading one at bit 62.
template <class F> inline Unpacked unpack(typename F::Bits a) {
  if (F::expField(a) != 0)
    return unpackNormal<F>(a);
  uint64_t sig = uint64_t(F::frac(a));
  int shift = leadingZeros64(sig) - 1;
  return {F::sign(a), 1 - (shift - (62 - F::FracBits)), sig << shift};
}

// The largest finite value or infinity, as an overflow rounds in `rm`.
template <class F> inline typename F::Bits overflowResult(bool sign, RoundingMode rm) {
  bool toInfinity = rm == RoundNearestEven || (rm == RoundUp && !sign) ||
                    (rm == RoundDown && sign);
  return F::signBit(sign) | (toInfinity ? F::Infinity : F::MaxFinite);
}

// Rounds sign * sig * 2^(exp - Bias - 62) to the format; sig must have its
// leading one at bit 62 (the exponent may lie outside the format's range).
template <class F>
inline typename F::Bits roundPack(bool sign, int exp, uint64_t sig, RoundingMode rm,
                                  uint8_t &flags) {
  using Bits = typename F::Bits;
  constexpr int R = F::RoundBits;
  constexpr uint64_t RoundMask = (uint64_t(1) << R) - 1;
  constexpr uint64_t Half = uint64_t(1) << (R - 1);
  bool tiny = false;
  if (exp < 1) {
    tiny = true;
    sig = shiftRightJam(sig, 1 - exp);
    exp = 1;
  } else if (exp >= F::MaxExp) {
    flags |= FlagOverflow | FlagInexact;
    return overflowResult<F>(sign, rm);
  }
  uint64_t roundBits = sig & RoundMask;
  uint64_t increment;
  switch (rm) {
  case RoundNearestEven: increment = Half; break;
  case RoundTowardZero: increment = 0; break;
  case RoundUp: increment = sign ? 0 : RoundMask; break;
  default: increment = sign ? RoundMask : 0; break;
  }
  uint64_t kept = (sig + increment) >> R;
  if (rm == RoundNearestEven && roundBits == Half)
    kept &= ~uint64_t(1);
  // kept carries the implicit bit, which adds one to the exponent field;
  // a carry out of the significand adds one more.
  if (exp - 1 + int(kept >> F::FracBits) >= F::MaxExp) {
    flags |= FlagOverflow | FlagInexact;
    return overflowResult<F>(sign, rm);
  }
  if (roundBits) {
    flags |= FlagInexact;
    if (tiny)
      flags |= FlagUnderflow;
  }
  return F::signBit(sign) + (Bits(exp - 1) << F::FracBits) + Bits(kept);
}

// Normalises a nonzero significand to bit 62 before rounding.
template <class F>
inline typename F::Bits normRoundPack(bool sign, int exp, uint64_t sig, RoundingMode rm,
                                      uint8_t &flags) {
  int shift = leadingZeros64(sig) - 1;
  if (shift >= 0)
    return roundPack<F>(sign, exp - shift, sig << shift, rm, flags);
  return roundPack<F>(sign, exp + 1, shiftRightJam(sig, 1), rm, flags);
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_FORMAT_H
