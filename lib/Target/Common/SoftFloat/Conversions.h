//===- Conversions.h - Width and integer conversions ----------------------===//
//
// Between the binary formats and to and from 32-bit integers. A NaN changing
// width keeps its sign and the leading bits of its payload.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_CONVERSIONS_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_CONVERSIONS_H

#include "Format.h"

namespace vorn::softfloat::core {

// The NaN `a` in format To, with its quiet bit as it was.
template <class From, class To> inline typename To::Bits convertNaNBits(typename From::Bits a) {
  using Bits = typename To::Bits;
  Bits payload;
  if constexpr (To::FracBits >= From::FracBits)
    payload = Bits(From::frac(a)) << (To::FracBits - From::FracBits);
  else
    payload = Bits(From::frac(a) >> (From::FracBits - To::FracBits));
  return To::signBit(From::sign(a)) | To::Infinity | payload;
}

// Any width change; narrowing rounds by `rm`.
template <class From, class To>
inline typename To::Bits convert(typename From::Bits a, RoundingMode rm, uint8_t &flags) {
  if (From::isNaN(a)) {
    if (From::isSignalingNaN(a))
      flags |= FlagInvalid;
    return convertNaNBits<From, To>(a) | To::QuietBit;
  }
  bool sign = From::sign(a);
  if (From::isInf(a))
    return To::signBit(sign) | To::Infinity;
  if (From::isZero(a))
    return To::signBit(sign);
  Unpacked x = unpack<From>(a);
  return roundPack<To>(sign, x.exp - From::Bias + To::Bias, x.sig, rm, flags);
}

template <class From, class To> inline typename To::Bits widenKeepNaN(typename From::Bits a) {
  if (From::isNaN(a))
    return convertNaNBits<From, To>(a);
  uint8_t ignored = 0;
  return convert<From, To>(a, RoundNearestEven, ignored);
}

template <class F> inline typename F::Bits fromI32(int32_t a, RoundingMode rm, uint8_t &flags) {
  if (a == 0)
    return 0;
  bool sign = a < 0;
  uint64_t magnitude = sign ? uint64_t(-int64_t(a)) : uint64_t(a);
  int shift = leadingZeros64(magnitude) - 1;
  return roundPack<F>(sign, F::Bias + 62 - shift, magnitude << shift, rm, flags);
}

// A 32-bit integer in a format whose significand holds it whole: packed
// straight from its leading one, as nothing is rounded.
template <class F> inline typename F::Bits fromI32Exact(int32_t a) {
  static_assert(F::Precision >= 32, "every int32 must fit the significand");
  using Bits = typename F::Bits;
  if (a == 0)
    return 0;
  bool sign = a < 0;
  uint64_t magnitude = sign ? uint64_t(-int64_t(a)) : uint64_t(a);
  int top = 63 - leadingZeros64(magnitude);
  Bits fraction = Bits(magnitude << (F::FracBits - top)) & F::FracMask;
  return F::signBit(sign) | Bits(F::Bias + top) << F::FracBits | fraction;
}

// Rounds to an integer by `rm`; NaN and values outside int32 flag invalid
// alone and give 0x7FFFFFFF (NaN or positive) or 0x80000000 (negative).
template <class F> inline int32_t toI32(typename F::Bits a, RoundingMode rm, uint8_t &flags) {
  constexpr int32_t Max = 0x7FFFFFFF, Min = int32_t(0x80000000u);
  if (F::isNaN(a)) {
    flags |= FlagInvalid;
    return Max;
  }
  bool sign = F::sign(a);
  if (F::isZero(a))
    return 0;
  if (F::isInf(a)) {
    flags |= FlagInvalid;
    return sign ? Min : Max;
  }
  Unpacked x = unpack<F>(a);
  // value = sig * 2^(unbiased - 62); magnitudes of 2^32 and more never fit.
  int unbiased = x.exp - F::Bias;
  if (unbiased >= 32) {
    flags |= FlagInvalid;
    return sign ? Min : Max;
  }
  // Integer part and 62 fraction bits; for unbiased below -1 the value is
  // below 1/2 and only its stickiness matters.
  int shift = 62 - unbiased;
  uint64_t integer, fraction;
  if (shift >= 64) {
    integer = 0;
    fraction = 1; // nonzero, below one half
  } else {
    integer = x.sig >> shift;
    fraction = shift ? (x.sig << (64 - shift)) : 0; // fraction in the top bits
  }
  constexpr uint64_t HalfBit = uint64_t(1) << 63;
  bool up;
  switch (rm) {
  case RoundNearestEven:
    up = fraction > HalfBit || (fraction == HalfBit && (integer & 1));
    break;
  case RoundTowardZero: up = false; break;
  case RoundUp: up = !sign && fraction; break;
  default: up = sign && fraction; break;
  }
  integer += up;
  if (sign ? integer > uint64_t(1) << 31 : integer > uint64_t(Max)) {
    flags |= FlagInvalid;
    return sign ? Min : Max;
  }
  if (fraction)
    flags |= FlagInexact;
  return sign ? int32_t(-int64_t(integer)) : int32_t(integer);
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_CONVERSIONS_H
