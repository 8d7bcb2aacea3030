//===- AddSub.cpp - Addition and subtraction ------------------------------===//
//
// After the special-operand layer both operands are normal. Equal effective
// signs add magnitudes, different ones subtract them, with a's sign as the
// base. Two results skip rounding: an even sum of equal exponents, and the
// exact difference of equal exponents, which is packed as it is even below
// the normal range (an exact denormal, no flag, in both precisions).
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

float32_t softfloat_addMagsF32(sf_ctxt_t *state, uint32_t a, uint32_t b, bool sign) {
  int expA = F32::expField(a), expB = F32::expField(b);
  uint32_t sigA = F32::frac(a), sigB = F32::frac(b);
  if (expA == expB) {
    uint32_t sum = 2 * Hidden32 + sigA + sigB;
    if (!(sum & 1) && expA < 0xFE)
      return {packF32(sign, expA, sum >> 1)};
    return softfloat_roundPackToF32(state, sign, expA, sum << 6);
  }
  // Hidden bits at bit 29: the sum fits below bit 31.
  sigA = (sigA | Hidden32) << 6;
  sigB = (sigB | Hidden32) << 6;
  int expZ;
  if (expA < expB) {
    sigA = shiftRightJam32(sigA, unsigned(expB - expA));
    expZ = expB;
  } else {
    sigB = shiftRightJam32(sigB, unsigned(expA - expB));
    expZ = expA;
  }
  uint32_t sum = sigA + sigB;
  if (sum < 0x40000000u) {
    --expZ;
    sum <<= 1;
  }
  return softfloat_roundPackToF32(state, sign, expZ, sum);
}

float32_t softfloat_subMagsF32(sf_ctxt_t *state, uint32_t a, uint32_t b) {
  int expA = F32::expField(a), expB = F32::expField(b);
  uint32_t sigA = F32::frac(a), sigB = F32::frac(b);
  bool signA = F32::sign(a), signB = F32::sign(b);
  if (expA == expB) {
    int32_t diff = int32_t(sigA) - int32_t(sigB);
    if (diff == 0)
      return {packF32(conventions::cancellationSign<F32>(signA, signB, state->roundingMode), 0, 0)};
    bool signZ = signA;
    if (diff < 0) {
      signZ = !signZ;
      diff = -diff;
    }
    int shift = countLeadingZeros32(uint32_t(diff)) - 8;
    int expZ = expA - 1 - shift;
    if (expZ < 0) {
      shift = expA - 1;
      expZ = 0;
    }
    return {packF32(signZ, expZ, uint32_t(diff) << shift)};
  }
  // Hidden bits at bit 30, as rounding expects them.
  sigA = (sigA | Hidden32) << 7;
  sigB = (sigB | Hidden32) << 7;
  if (expA < expB)
    return softfloat_normRoundPackToF32(state, !signA, expB - 1,
                                        sigB - shiftRightJam32(sigA, unsigned(expB - expA)));
  return softfloat_normRoundPackToF32(state, signA, expA - 1,
                                      sigA - shiftRightJam32(sigB, unsigned(expA - expB)));
}

float64_t softfloat_addMagsF64(sf_ctxt_t *state, uint64_t a, uint64_t b, bool sign) {
  int expA = F64::expField(a), expB = F64::expField(b);
  uint64_t sigA = F64::frac(a), sigB = F64::frac(b);
  if (expA == expB) {
    uint64_t sum = 2 * Hidden64 + sigA + sigB;
    if (!(sum & 1) && expA < 0x7FE)
      return {packF64(sign, expA, sum >> 1)};
    return softfloat_roundPackToF64(state, sign, expA, sum << 9);
  }
  sigA = (sigA | Hidden64) << 9;
  sigB = (sigB | Hidden64) << 9;
  int expZ;
  if (expA < expB) {
    sigA = shiftRightJam64(sigA, unsigned(expB - expA));
    expZ = expB;
  } else {
    sigB = shiftRightJam64(sigB, unsigned(expA - expB));
    expZ = expA;
  }
  uint64_t sum = sigA + sigB;
  if (sum < (uint64_t(1) << 62)) {
    --expZ;
    sum <<= 1;
  }
  return softfloat_roundPackToF64(state, sign, expZ, sum);
}

float64_t softfloat_subMagsF64(sf_ctxt_t *state, uint64_t a, uint64_t b) {
  int expA = F64::expField(a), expB = F64::expField(b);
  uint64_t sigA = F64::frac(a), sigB = F64::frac(b);
  bool signA = F64::sign(a), signB = F64::sign(b);
  if (expA == expB) {
    int64_t diff = int64_t(sigA) - int64_t(sigB);
    if (diff == 0)
      return {packF64(conventions::cancellationSign<F64>(signA, signB, state->roundingMode), 0, 0)};
    bool signZ = signA;
    if (diff < 0) {
      signZ = !signZ;
      diff = -diff;
    }
    int shift = countLeadingZeros64(uint64_t(diff)) - 11;
    int expZ = expA - 1 - shift;
    if (expZ < 0) {
      shift = expA - 1;
      expZ = 0;
    }
    return {packF64(signZ, expZ, uint64_t(diff) << shift)};
  }
  sigA = (sigA | Hidden64) << 10;
  sigB = (sigB | Hidden64) << 10;
  if (expA < expB)
    return softfloat_normRoundPackToF64(state, !signA, expB - 1,
                                        sigB - shiftRightJam64(sigA, unsigned(expB - expA)));
  return softfloat_normRoundPackToF64(state, signA, expA - 1,
                                      sigA - shiftRightJam64(sigB, unsigned(expA - expB)));
}

float32_t addSubF32(sf_ctxt_t *state, uint32_t a, uint32_t b, bool subtract) {
  auto special = conventions::addSubSpecial<F32>(a, b, subtract, state->roundingMode);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool signA = F32::sign(a);
  if ((signA == F32::sign(b)) != subtract)
    return softfloat_addMagsF32(state, a, b, signA);
  return softfloat_subMagsF32(state, a, b);
}

float64_t addSubF64(sf_ctxt_t *state, uint64_t a, uint64_t b, bool subtract) {
  auto special = conventions::addSubSpecial<F64>(a, b, subtract, state->roundingMode);
  if (special.decided) {
    softfloat_raiseFlags(state, special.flags);
    return {special.value};
  }
  bool signA = F64::sign(a);
  if ((signA == F64::sign(b)) != subtract)
    return softfloat_addMagsF64(state, a, b, signA);
  return softfloat_subMagsF64(state, a, b);
}

} // namespace

float32_t f32_add(sf_ctxt_t *state, float32_t a, float32_t b) {
  return addSubF32(state, a.v, b.v, false);
}
float32_t f32_sub(sf_ctxt_t *state, float32_t a, float32_t b) {
  return addSubF32(state, a.v, b.v, true);
}
float64_t f64_add(sf_ctxt_t *state, float64_t a, float64_t b) {
  return addSubF64(state, a.v, b.v, false);
}
float64_t f64_sub(sf_ctxt_t *state, float64_t a, float64_t b) {
  return addSubF64(state, a.v, b.v, true);
}

} // namespace vorn::powerpc::e500
