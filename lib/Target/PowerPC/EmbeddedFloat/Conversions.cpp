//===- Conversions.cpp - Between the formats and to and from integers -----===//
//
// Conversions keep IEEE operand rules: infinities and NaNs keep their kind
// between the formats (a NaN quieted, keeping its sign and leading payload
// bits; invalid only for a signaling one), denormals convert by value.
// Narrowing rounds through the single-precision rounding step, so its
// overflow and tiny results are the e500's.
//
// Conversions to integers work on the magnitude with 12 fraction bits below
// the integer part. NaNs are invalid: the signed conversions give 0x80000000,
// the unsigned ones treat a NaN as negative and give 0; other invalid results
// saturate by sign.
//
//===----------------------------------------------------------------------===//
#include "RoundPack.h"

#include "Target/Common/SoftFloat/Primitives.h"

namespace vorn::powerpc::e500 {

using namespace softfloat::core;

namespace {

constexpr uint32_t Hidden32 = 0x00800000u;
constexpr uint64_t Hidden64 = 0x0010000000000000ull;
constexpr uint64_t IntegerLimit = uint64_t(1) << 44; // 2^32 with 12 fraction bits

// A NaN between the formats: its sign and its fraction left-aligned in 64
// bits; the NaN made from it is quiet.
struct CommonNaN {
  bool sign;
  uint64_t payload;
};

CommonNaN softfloat_f32UIToCommonNaN(sf_ctxt_t *state, uint32_t a) {
  if (F32::isSignalingNaN(a))
    softfloat_raiseFlags(state, FlagInvalid);
  return {F32::sign(a), uint64_t(a) << 41};
}

CommonNaN softfloat_f64UIToCommonNaN(sf_ctxt_t *state, uint64_t a) {
  if (F64::isSignalingNaN(a))
    softfloat_raiseFlags(state, FlagInvalid);
  return {F64::sign(a), a << 12};
}

uint32_t softfloat_commonNaNToF32UI(CommonNaN nan) {
  return F32::signBit(nan.sign) | 0x7FC00000u | uint32_t(nan.payload >> 41);
}

uint64_t softfloat_commonNaNToF64UI(CommonNaN nan) {
  return F64::signBit(nan.sign) | 0x7FF8000000000000ull | nan.payload >> 12;
}

int32_t softfloat_roundToI32(sf_ctxt_t *state, bool sign, uint64_t sig, uint8_t mode, bool exact) {
  uint64_t increment = 0;
  if (mode == RoundNearEven || mode == RoundNearMaxMagnitude)
    increment = 0x800;
  else if (sign ? (mode == RoundTowardMinusInfinity || mode == RoundOdd)
                : mode == RoundTowardPlusInfinity)
    increment = 0xFFF;
  uint64_t roundBits = sig & 0xFFF;
  sig += increment;
  if (sig >= IntegerLimit) {
    softfloat_raiseFlags(state, FlagInvalid);
    return sign ? INT32_MIN : INT32_MAX;
  }
  uint32_t magnitude = uint32_t(sig >> 12);
  if (roundBits == 0x800 && mode == RoundNearEven)
    magnitude &= ~1u;
  uint32_t z = sign ? 0u - magnitude : magnitude;
  if (z && (int32_t(z) < 0) != sign) {
    softfloat_raiseFlags(state, FlagInvalid);
    return sign ? INT32_MIN : INT32_MAX;
  }
  if (roundBits) {
    if (mode == RoundOdd)
      z |= 1;
    if (exact)
      softfloat_raiseFlags(state, FlagInexact);
  }
  return int32_t(z);
}

uint32_t softfloat_roundToUI32(sf_ctxt_t *state, bool sign, uint64_t sig, uint8_t mode,
                               bool exact) {
  uint64_t increment = 0x800;
  if (mode != RoundNearEven && mode != RoundNearMaxMagnitude) {
    increment = 0;
    if (sign) {
      if (!sig)
        return 0;
      if (mode == RoundTowardMinusInfinity || mode == RoundOdd) {
        softfloat_raiseFlags(state, FlagInvalid);
        return 0;
      }
    } else if (mode == RoundTowardPlusInfinity) {
      increment = 0xFFF;
    }
  }
  uint64_t roundBits = sig & 0xFFF;
  sig += increment;
  uint32_t z = uint32_t(sig >> 12);
  if (roundBits == 0x800 && mode == RoundNearEven)
    z &= ~1u;
  if (sig >= IntegerLimit || (sign && z)) {
    softfloat_raiseFlags(state, FlagInvalid);
    return sign ? 0 : UINT32_MAX;
  }
  if (roundBits) {
    if (mode == RoundOdd)
      z |= 1;
    if (exact)
      softfloat_raiseFlags(state, FlagInexact);
  }
  return z;
}

// The magnitude of a single with 12 fraction bits (jammed), for rounding.
uint64_t fixedPointSig32(uint32_t a) {
  int exp = F32::expField(a);
  uint32_t frac = F32::frac(a);
  if (exp)
    frac |= Hidden32;
  uint64_t sig = uint64_t(frac) << 32;
  int shift = 0xAA - exp;
  return shift > 0 ? shiftRightJam64(sig, unsigned(shift)) : sig;
}

uint64_t fixedPointSig64(uint64_t a) {
  int exp = F64::expField(a);
  uint64_t sig = F64::frac(a);
  if (exp)
    sig |= Hidden64;
  int shift = 0x427 - exp;
  return shift > 0 ? shiftRightJam64(sig, unsigned(shift)) : sig;
}

} // namespace

float32_t i32_to_f32(sf_ctxt_t *state, int32_t a) {
  bool sign = a < 0;
  if (!(uint32_t(a) & 0x7FFFFFFFu))
    return {sign ? 0xCF000000u : 0u};
  uint32_t magnitude = sign ? 0u - uint32_t(a) : uint32_t(a);
  return softfloat_normRoundPackToF32(state, sign, 0x9C, magnitude);
}

float32_t ui32_to_f32(sf_ctxt_t *state, uint32_t a) {
  if (!a)
    return {0};
  if (a & 0x80000000u)
    return softfloat_roundPackToF32(state, false, 0x9D, (a >> 1) | (a & 1));
  return softfloat_normRoundPackToF32(state, false, 0x9C, a);
}

float64_t i32_to_f64(sf_ctxt_t *, int32_t a) {
  if (!a)
    return {0};
  bool sign = a < 0;
  uint64_t magnitude = sign ? 0u - uint32_t(a) : uint32_t(a);
  int shift = countLeadingZeros64(magnitude) - 11;
  return {packF64(sign, 0x432 - shift, magnitude << shift)};
}

float64_t ui32_to_f64(sf_ctxt_t *, uint32_t a) {
  if (!a)
    return {0};
  int shift = countLeadingZeros64(a) - 11;
  return {packF64(false, 0x432 - shift, uint64_t(a) << shift)};
}

float64_t f32_to_f64(sf_ctxt_t *state, float32_t a) {
  bool sign = F32::sign(a.v);
  int exp = F32::expField(a.v);
  uint32_t frac = F32::frac(a.v);
  if (exp == 0xFF) {
    if (!frac)
      return {packF64(sign, 0x7FF, 0)};
    return {softfloat_commonNaNToF64UI(softfloat_f32UIToCommonNaN(state, a.v))};
  }
  if (exp == 0) {
    if (!frac)
      return {packF64(sign, 0, 0)};
    NormalisedSig32 n = normaliseSubnormalF32Sig(frac);
    exp = n.exp;
    frac = n.sig & 0x007FFFFFu;
  }
  return {packF64(sign, exp + 0x380, uint64_t(frac) << 29)};
}

float32_t f64_to_f32(sf_ctxt_t *state, float64_t a) {
  bool sign = F64::sign(a.v);
  int exp = F64::expField(a.v);
  uint64_t frac = F64::frac(a.v);
  if (exp == 0x7FF) {
    if (!frac)
      return {packF32(sign, 0xFF, 0)};
    return {softfloat_commonNaNToF32UI(softfloat_f64UIToCommonNaN(state, a.v))};
  }
  uint32_t sig = uint32_t(shiftRightJam64(frac, 22));
  if (!(exp | sig))
    return {packF32(sign, 0, 0)};
  return softfloat_roundPackToF32(state, sign, exp - 0x381, sig | 0x40000000u);
}

int32_t f32_to_i32(sf_ctxt_t *state, float32_t a, uint8_t roundingMode, bool exact) {
  if (F32::isNaN(a.v)) {
    softfloat_raiseFlags(state, FlagInvalid);
    return INT32_MIN;
  }
  return softfloat_roundToI32(state, F32::sign(a.v), fixedPointSig32(a.v), roundingMode, exact);
}

uint32_t f32_to_ui32(sf_ctxt_t *state, float32_t a, uint8_t roundingMode, bool exact) {
  bool sign = F32::sign(a.v) || F32::isNaN(a.v);
  return softfloat_roundToUI32(state, sign, fixedPointSig32(a.v), roundingMode, exact);
}

int32_t f64_to_i32(sf_ctxt_t *state, float64_t a, uint8_t roundingMode, bool exact) {
  if (F64::isNaN(a.v)) {
    softfloat_raiseFlags(state, FlagInvalid);
    return INT32_MIN;
  }
  return softfloat_roundToI32(state, F64::sign(a.v), fixedPointSig64(a.v), roundingMode, exact);
}

uint32_t f64_to_ui32(sf_ctxt_t *state, float64_t a, uint8_t roundingMode, bool exact) {
  bool sign = F64::sign(a.v) || F64::isNaN(a.v);
  return softfloat_roundToUI32(state, sign, fixedPointSig64(a.v), roundingMode, exact);
}

int32_t f32_to_i32_r_minMag(sf_ctxt_t *state, float32_t a, bool exact) {
  int exp = F32::expField(a.v);
  uint32_t frac = F32::frac(a.v);
  int shift = 0x9E - exp;
  if (shift >= 32) { // magnitude below 1
    if (exact && (exp || frac))
      softfloat_raiseFlags(state, FlagInexact);
    return 0;
  }
  bool sign = F32::sign(a.v);
  if (shift <= 0) {
    if (a.v == 0xCF000000u)
      return INT32_MIN;
    softfloat_raiseFlags(state, FlagInvalid);
    return (sign || F32::isNaN(a.v)) ? INT32_MIN : INT32_MAX;
  }
  uint32_t sig = (frac | Hidden32) << 8;
  uint32_t magnitude = sig >> shift;
  if (exact && (magnitude << shift) != sig)
    softfloat_raiseFlags(state, FlagInexact);
  return int32_t(sign ? 0u - magnitude : magnitude);
}

uint32_t f32_to_ui32_r_minMag(sf_ctxt_t *state, float32_t a, bool exact) {
  int exp = F32::expField(a.v);
  uint32_t frac = F32::frac(a.v);
  int shift = 0x9E - exp;
  if (shift >= 32) {
    if (exact && (exp || frac))
      softfloat_raiseFlags(state, FlagInexact);
    return 0;
  }
  bool sign = F32::sign(a.v);
  if (sign || shift < 0) {
    softfloat_raiseFlags(state, FlagInvalid);
    return (sign || F32::isNaN(a.v)) ? 0 : UINT32_MAX;
  }
  uint32_t sig = (frac | Hidden32) << 8;
  uint32_t z = sig >> shift;
  if (exact && (z << shift) != sig)
    softfloat_raiseFlags(state, FlagInexact);
  return z;
}

int32_t f64_to_i32_r_minMag(sf_ctxt_t *state, float64_t a, bool exact) {
  int exp = F64::expField(a.v);
  uint64_t frac = F64::frac(a.v);
  int shift = 0x433 - exp;
  if (shift >= 53) {
    if (exact && (exp || frac))
      softfloat_raiseFlags(state, FlagInexact);
    return 0;
  }
  bool sign = F64::sign(a.v);
  if (shift < 22) { // 2^31 or more
    if (sign && exp == 0x41E && frac < 0x200000u) {
      if (exact && frac)
        softfloat_raiseFlags(state, FlagInexact);
      return INT32_MIN;
    }
    softfloat_raiseFlags(state, FlagInvalid);
    return (sign || F64::isNaN(a.v)) ? INT32_MIN : INT32_MAX;
  }
  uint64_t sig = frac | Hidden64;
  uint32_t magnitude = uint32_t(sig >> shift);
  if (exact && (uint64_t(magnitude) << shift) != sig)
    softfloat_raiseFlags(state, FlagInexact);
  return int32_t(sign ? 0u - magnitude : magnitude);
}

uint32_t f64_to_ui32_r_minMag(sf_ctxt_t *state, float64_t a, bool exact) {
  int exp = F64::expField(a.v);
  uint64_t frac = F64::frac(a.v);
  int shift = 0x433 - exp;
  if (shift >= 53) {
    if (exact && (exp || frac))
      softfloat_raiseFlags(state, FlagInexact);
    return 0;
  }
  bool sign = F64::sign(a.v);
  if (sign || shift < 21) { // 2^32 or more
    softfloat_raiseFlags(state, FlagInvalid);
    return (sign || F64::isNaN(a.v)) ? 0 : UINT32_MAX;
  }
  uint64_t sig = frac | Hidden64;
  uint32_t z = uint32_t(sig >> shift);
  if (exact && (uint64_t(z) << shift) != sig)
    softfloat_raiseFlags(state, FlagInexact);
  return z;
}

} // namespace vorn::powerpc::e500
