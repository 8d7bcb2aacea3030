//===- Primitives.h - Fixed-width pieces of packed-significand arithmetic -===//
//
// The integer building blocks of arithmetic that keeps its significands in
// machine words at fixed positions (single precision in 32 bits, double in
// 64): leading-zero counts, jamming right shifts, the full 64x64-bit product,
// normalisation of a subnormal fraction and packing of sign, exponent and
// significand. Packing adds rather than ORs, so a significand that still holds
// its hidden bit carries into the exponent field; that is how a rounded
// significand that reached the next binade lands there.
//
// Shared by every processor family's floating-point core; no policy lives
// here (no rounding, no flags).
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_COMMON_SOFTFLOAT_PRIMITIVES_H
#define VORN_LIB_TARGET_COMMON_SOFTFLOAT_PRIMITIVES_H

#include "Format.h"

#include <cstdint>

namespace vorn::softfloat::core {

inline int countLeadingZeros32(uint32_t x) { return x ? __builtin_clz(x) : 32; }
inline int countLeadingZeros64(uint64_t x) { return x ? __builtin_clzll(x) : 64; }

// Right shift by any count; every bit shifted out is ORed into bit 0.
inline uint32_t shiftRightJam32(uint32_t x, unsigned count) {
  if (count == 0)
    return x;
  if (count >= 32)
    return x != 0;
  return (x >> count) | ((x << (32 - count)) != 0);
}

inline uint64_t shiftRightJam64(uint64_t x, unsigned count) {
  return shiftRightJam(x, int(count > 64 ? 64 : count));
}

struct Product128 {
  uint64_t high, low;
};

inline Product128 multiply64To128(uint64_t a, uint64_t b) {
  u128 p = u128(a) * b;
  return {uint64_t(p >> 64), uint64_t(p)};
}

inline uint32_t packF32(bool sign, int exp, uint32_t sig) {
  return (uint32_t(sign) << 31) + (uint32_t(exp) << 23) + sig;
}

inline uint64_t packF64(bool sign, int exp, uint64_t sig) {
  return (uint64_t(sign) << 63) + (uint64_t(exp) << 52) + sig;
}

// A subnormal's fraction (non-zero) moved up to the hidden-bit position, and
// the biased exponent that keeps its value (1 or less).
struct NormalisedSig32 {
  int exp;
  uint32_t sig;
};
struct NormalisedSig64 {
  int exp;
  uint64_t sig;
};

inline NormalisedSig32 normaliseSubnormalF32Sig(uint32_t fraction) {
  int shift = countLeadingZeros32(fraction) - 8;
  return {1 - shift, fraction << shift};
}

inline NormalisedSig64 normaliseSubnormalF64Sig(uint64_t fraction) {
  int shift = countLeadingZeros64(fraction) - 11;
  return {1 - shift, fraction << shift};
}

} // namespace vorn::softfloat::core

#endif // VORN_LIB_TARGET_COMMON_SOFTFLOAT_PRIMITIVES_H
