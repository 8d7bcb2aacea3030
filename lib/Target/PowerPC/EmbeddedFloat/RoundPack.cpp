//===- RoundPack.cpp - Rounding and packing of the e500 arithmetic --------===//
//
// Besides IEEE rounding: overflow is always the largest finite value; single
// precision raises overflow also for an inexact result whose exponent was
// already the top one, and rounding carry when the increment carried the
// significand into the next binade. Underflow is raised alone (without
// inexact) together with the signed zero it returns.
//
//===----------------------------------------------------------------------===//
#include "RoundPack.h"

#include "E500Conventions.h"

#include "Target/Common/SoftFloat/Primitives.h"

namespace vorn::powerpc::e500 {

using namespace softfloat::core;

// Turns a sign, an exponent and a wide significand into a packed float or double, rounding by the
// mode in the context and adding to its exception flags. The norm variants move the leading one to
// its fixed place, pack at once when no rounding bits can remain, and otherwise hand over to the
// round variants. Those settle exponents at the edges of the format first, because underflow and
// overflow return early, then add an increment, shift the rounding bits out and pack.
uint8_t softfloat_detectTininess = 0;
uint8_t extF80_roundingPrecision = 80;

const uint8_t softfloat_countLeadingZeros8[256] = {
    8, 7, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

bool roundsToNearest(uint8_t mode) {
  return mode == RoundNearEven || mode == RoundNearMaxMagnitude;
}

// Whether the mode rounds the magnitude up (away from zero) for this sign.
bool roundsMagnitudeUp(uint8_t mode, bool sign) {
  return sign ? mode == RoundTowardMinusInfinity : mode == RoundTowardPlusInfinity;
}

} // namespace

float32_t softfloat_roundPackToF32(sf_ctxt_t *state, bool sign, int exp, uint32_t sig) {
  uint8_t mode = state->roundingMode;
  // Each increment is below one kept unit (0x80), so an exact significand keeps its value in every
  // mode. Truncating modes and RoundOdd add 0.
  uint32_t increment = roundsToNearest(mode) ? 0x40 : roundsMagnitudeUp(mode, sign) ? 0x7F : 0;
  uint32_t roundBits = sig & 0x7F;
  // As unsigned, a negative exponent is huge, so this one test sends both ends of the range to the
  // slow path.
  if (unsigned(exp) >= 0xFD) {
    if (exp < 0) {
      // With detection after rounding, exp -1 and sig 0x7FFFFFC0 to nearest sum to 0x80000000 and
      // are not tiny. The shift then gives 0x3FFFFFE0, which rounds to 0x800000, the smallest
      // normal number.
      bool tiny = softfloat_detectTininess == 0 || exp < -1 || sig + increment < 0x80000000u;
      // Bits shifted out are kept as a sticky low bit, so the rounding bits, read again below,
      // still show an inexact value.
      sig = shiftRightJam32(sig, unsigned(-exp));
      roundBits = sig & 0x7F;
      if (tiny && roundBits) {
        softfloat_raiseFlags(state, FlagUnderflow);
        return {conventions::tinyResult<F32>(sign)};
      }
      exp = 0;
    } else if (exp > 0xFD || sig + increment >= 0x80000000u) {
      softfloat_raiseFlags(state, FlagOverflow | FlagInexact);
      return {conventions::overflowResult<F32>(sign)};
    }
  }
  uint32_t incremented = sig + increment;
  uint32_t z = incremented >> 7;
  if (roundBits) {
    softfloat_raiseFlags(state, exp == 0xFD ? FlagInexact | FlagOverflow : FlagInexact);
    if (mode == RoundOdd)
      return {packF32(sign, exp, z | 1)};
  }
  // A tie was rounded up, so clearing the low bit makes it even: a kept 4 became 5 and returns to
  // 4, a kept 5 became 6 and stays.
  if (mode == RoundNearEven && roundBits == 0x40)
    z &= ~1u;
  // Without this a zero significand would be packed with a non-zero exponent field.
  if (z == 0)
    exp = 0;
  if (incremented & 0x80000000u)
    softfloat_raiseFlags(state, FlagRoundCarry);
  return {packF32(sign, exp, z)};
}

// Unlike single precision, the tiny test ignores the rounding bits, so an exact denormal also
// becomes the signed zero with underflow.
float64_t softfloat_roundPackToF64(sf_ctxt_t *state, bool sign, int exp, uint64_t sig) {
  uint8_t mode = state->roundingMode;
  uint64_t increment = roundsToNearest(mode) ? 0x200 : roundsMagnitudeUp(mode, sign) ? 0x3FF : 0;
  constexpr uint64_t TopBit = uint64_t(1) << 63;
  if (unsigned(exp) >= 0x7FD) {
    if (exp < 0) {
      bool tiny = softfloat_detectTininess == 0 || exp < -1 || sig + increment < TopBit;
      sig = shiftRightJam64(sig, unsigned(-exp));
      if (tiny) {
        softfloat_raiseFlags(state, FlagUnderflow);
        return {conventions::tinyResult<F64>(sign)};
      }
      exp = 0;
    } else if (exp > 0x7FD || sig + increment >= TopBit) {
      softfloat_raiseFlags(state, FlagOverflow | FlagInexact);
      return {conventions::overflowResult<F64>(sign)};
    }
  }
  uint64_t roundBits = sig & 0x3FF;
  uint64_t z = (sig + increment) >> 10;
  if (roundBits) {
    softfloat_raiseFlags(state, FlagInexact);
    if (mode == RoundOdd)
      return {packF64(sign, exp, z | 1)};
  }
  if (mode == RoundNearEven && roundBits == 0x200)
    z &= ~uint64_t(1);
  if (z == 0)
    exp = 0;
  return {packF64(sign, exp, z)};
}

float32_t softfloat_normRoundPackToF32(sf_ctxt_t *state, bool sign, int exp, uint32_t sig) {
  // Brings the leading one to bit 30, so bit 31 must be clear on entry.
  int shift = countLeadingZeros32(sig) - 1;
  exp -= shift;
  // A shift of 7 or more leaves the rounding bits zero. For sig 1 and exp 156 the shift is 30, exp
  // becomes 126, and 1 << 23 adds the last one to the exponent: 1.0.
  if (shift >= 7 && unsigned(exp) < 0xFD)
    return {packF32(sign, sig ? exp : 0, sig << (shift - 7))};
  return softfloat_roundPackToF32(state, sign, exp, sig << shift);
}

float64_t softfloat_normRoundPackToF64(sf_ctxt_t *state, bool sign, int exp, uint64_t sig) {
  int shift = countLeadingZeros64(sig) - 1;
  exp -= shift;
  if (shift >= 10 && unsigned(exp) < 0x7FD)
    return {packF64(sign, sig ? exp : 0, sig << (shift - 10))};
  return softfloat_roundPackToF64(state, sign, exp, sig << shift);
}

} // namespace vorn::powerpc::e500
