//===- MulDiv.cpp - Multiplication and division ---------------------------===//
//
// After the special-operand layer both operands are normal. Products keep
// the high half of the significand product with the low half jammed into
// bit 0. Single division is one 64-by-32-bit integer division; double
// division needs no 128-bit divide: a 32-bit reciprocal of the divisor's top
// half estimates two 32-bit quotient digits, and each is corrected against
// its exact remainder, so the quotient and its sticky bit are exact.
//
// One e500 rule: a single-precision quotient that is exactly a power of two
// no larger than 2^-126 is a signed zero with no flag.
//
//===----------------------------------------------------------------------===//
#include "E500Conventions.h"
#include "RoundPack.h"

#include "Target/Common/SoftFloat/Primitives.h"

namespace vorn::powerpc::e500 {

using namespace softfloat::core;

namespace {

constexpr uint32_t Hidden32 = 0x00800000u;
constexpr uint64_t Hidden64 = 0x0010000000000000ull;

// floor(a * 2^63 / b) with a non-zero remainder ORed into bit 0, for b in
// [2^63, 2^64) and b/2 <= a < b (the quotient lies in [2^62, 2^63)).
uint64_t divideSignificands(uint64_t a, uint64_t b) {
  // Never above 2^95 / b and less than four units below it, so that each
  // digit estimate below is at most a few units short and never over.
  uint64_t reciprocal = 0x7FFFFFFFFFFFFFFFull / (b >> 32) - 2;
  // High digit: floor(a * 2^31 / b), below 2^31.
  uint64_t high = uint64_t((u128(a) * reciprocal) >> 64);
  u128 remainder = (u128(a) << 31) - u128(high) * b;
  while (remainder >= b) {
    ++high;
    remainder -= b;
  }
  // Low digit: floor(remainder * 2^32 / b), below 2^32.
  uint64_t rest = uint64_t(remainder);
  uint64_t low = uint64_t((u128(rest) * reciprocal) >> 63);
  remainder = (u128(rest) << 32) - u128(low) * b;
  while (remainder >= b) {
    ++low;
    remainder -= b;
  }
  return ((high << 32) + low) | (remainder != 0);
}

} // namespace

float32_t f32_mul(sf_ctxt_t *state, float32_t a, float32_t b) {
  auto special = conventions::mulSpecial<F32>(a.v, b.v);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool sign = F32::sign(a.v) != F32::sign(b.v);
  int exp = F32::expField(a.v) + F32::expField(b.v) - 0x7F;
  uint64_t sigA = uint64_t(F32::frac(a.v) | Hidden32) << 7;
  uint64_t sigB = uint64_t(F32::frac(b.v) | Hidden32) << 8;
  uint32_t sig = uint32_t(shiftRightJam64(sigA * sigB, 32));
  if (sig < 0x40000000u) {
    --exp;
    sig <<= 1;
  }
  return softfloat_roundPackToF32(state, sign, exp, sig);
}

float64_t f64_mul(sf_ctxt_t *state, float64_t a, float64_t b) {
  auto special = conventions::mulSpecial<F64>(a.v, b.v);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool sign = F64::sign(a.v) != F64::sign(b.v);
  int exp = F64::expField(a.v) + F64::expField(b.v) - 0x3FF;
  Product128 product =
      multiply64To128((F64::frac(a.v) | Hidden64) << 10, (F64::frac(b.v) | Hidden64) << 11);
  uint64_t sig = product.high | (product.low != 0);
  if (sig < (uint64_t(1) << 62)) {
    --exp;
    sig <<= 1;
  }
  return softfloat_roundPackToF64(state, sign, exp, sig);
}

float32_t f32_div(sf_ctxt_t *state, float32_t a, float32_t b) {
  auto special = conventions::divSpecial<F32>(a.v, b.v);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool sign = F32::sign(a.v) != F32::sign(b.v);
  int exp = F32::expField(a.v) - F32::expField(b.v) + 0x7E;
  uint32_t sigA = F32::frac(a.v) | Hidden32, sigB = F32::frac(b.v) | Hidden32;
  uint64_t dividend;
  if (sigA < sigB) {
    --exp;
    dividend = uint64_t(sigA) << 31;
  } else {
    dividend = uint64_t(sigA) << 30;
  }
  uint32_t sig = uint32_t(dividend / sigB);
  if (!(sig & 0x3F))
    sig |= uint64_t(sig) * sigB != dividend;
  if (sig == 0x40000000u && exp <= 0)
    sig = 0;
  return softfloat_roundPackToF32(state, sign, exp, sig);
}

float64_t f64_div(sf_ctxt_t *state, float64_t a, float64_t b) {
  auto special = conventions::divSpecial<F64>(a.v, b.v);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool sign = F64::sign(a.v) != F64::sign(b.v);
  int exp = F64::expField(a.v) - F64::expField(b.v) + 0x3FE;
  uint64_t sigA = F64::frac(a.v) | Hidden64, sigB = F64::frac(b.v) | Hidden64;
  if (sigA < sigB) {
    --exp;
    sigA <<= 11;
  } else {
    sigA <<= 10;
  }
  return softfloat_roundPackToF64(state, sign, exp, divideSignificands(sigA, sigB << 11));
}

} // namespace vorn::powerpc::e500
