//===- Ppc750SoftFloat.cpp - The arithmetic with the 750's conventions ----===//
//
// The ppc750 operations of vorn/Target/SoftFloat.h: the core templates
// instantiated with the 750's NaN policy, over one state record each.
//
//===----------------------------------------------------------------------===//
#include "vorn/Target/SoftFloat.h"

#include "Arithmetic.h"
#include "Compare.h"
#include "Conversions.h"
#include "MulAdd.h"
#include "Ppc750Conventions.h"

namespace vorn::softfloat::ppc750 {

using namespace core;
using N = Ppc750Conventions;

namespace {
// Keeps the low two bits, so whatever the record's field holds, the result is one of four values;
// higher bits are ignored.
RoundingMode mode(const sf_ctxt_t *s) { return RoundingMode(s->roundingMode & 3); }

// Converts to a 32-bit integer and widens it to the 64-bit result. NaN is tested before the
// conversion because its answer, 0x80000000 with the upper half clear, depends neither on its sign
// nor on minMag.
uint64_t toInt(sf_ctxt_t *s, float64 a, RoundingMode rm, bool exact, bool minMag) {
  if (F64::isNaN(a)) {
    s->exceptionFlags |= FlagInvalid;
    return 0x80000000u;
  }
  // The conversion's flags are collected locally, not in the record, so that invalid can be passed
  // on in every case and the others only when exact is set.
  uint8_t flags = 0;
  int32_t v = toI32<F64>(a, rm, flags);
  if (flags & FlagInvalid) {
    s->exceptionFlags |= FlagInvalid;
    if (!F64::sign(a))
      return 0x7FFFFFFFu;
    // Both forms have the same low 32 bits; they differ in the upper half, zero for minMag and all
    // ones otherwise. A caller that uses the full 64 bits sees the difference.
    return minMag ? 0x80000000u : 0xFFFFFFFF80000000ull;
  }
  if (exact)
    s->exceptionFlags |= flags;
  // Going through int64_t sign-extends: -1 becomes 0xFFFFFFFFFFFFFFFF. An in-range -2^31 therefore
  // gives 0xFFFFFFFF80000000 even with minMag, unlike a negative overflow.
  return uint64_t(int64_t(v));
}
} // namespace

// The record supplies the rounding mode and receives the flags by reference; no wrapper here
// clears them first.
float32 f32_add(sf_ctxt_t *s, float32 a, float32 b) { return add<F32, N>(a, b, mode(s), s->exceptionFlags); }
float32 f32_sub(sf_ctxt_t *s, float32 a, float32 b) { return sub<F32, N>(a, b, mode(s), s->exceptionFlags); }
float32 f32_mul(sf_ctxt_t *s, float32 a, float32 b) { return mul<F32, N>(a, b, mode(s), s->exceptionFlags); }
float32 f32_div(sf_ctxt_t *s, float32 a, float32 b) { return div<F32, N>(a, b, mode(s), s->exceptionFlags); }
float32 f32_sqrt(sf_ctxt_t *s, float32 a) { return core::sqrt<F32, N>(a, mode(s), s->exceptionFlags); }
float32 f32_mulAdd(sf_ctxt_t *s, float32 a, float32 b, float32 c) { return mulAdd<F32, N>(a, b, c, false, mode(s), s->exceptionFlags); }
// The true negates c inside mulAdd, so product and addend are still rounded once. A NaN in c is
// propagated from the unnegated operand and keeps its own sign.
float32 f32_mulSub(sf_ctxt_t *s, float32 a, float32 b, float32 c) { return mulAdd<F32, N>(a, b, c, true, mode(s), s->exceptionFlags); }
float64 f64_add(sf_ctxt_t *s, float64 a, float64 b) { return add<F64, N>(a, b, mode(s), s->exceptionFlags); }
float64 f64_sub(sf_ctxt_t *s, float64 a, float64 b) { return sub<F64, N>(a, b, mode(s), s->exceptionFlags); }
float64 f64_mul(sf_ctxt_t *s, float64 a, float64 b) { return mul<F64, N>(a, b, mode(s), s->exceptionFlags); }
float64 f64_div(sf_ctxt_t *s, float64 a, float64 b) { return div<F64, N>(a, b, mode(s), s->exceptionFlags); }
float64 f64_sqrt(sf_ctxt_t *s, float64 a) { return core::sqrt<F64, N>(a, mode(s), s->exceptionFlags); }
float64 f64_mulAdd(sf_ctxt_t *s, float64 a, float64 b, float64 c) { return mulAdd<F64, N>(a, b, c, false, mode(s), s->exceptionFlags); }
float64 f64_mulSub(sf_ctxt_t *s, float64 a, float64 b, float64 c) { return mulAdd<F64, N>(a, b, c, true, mode(s), s->exceptionFlags); }

float32 f64_to_f32(sf_ctxt_t *s, float64 a) { return convert<F64, F32>(a, mode(s), s->exceptionFlags); }
// Every single-precision number is exact in double precision, so the mode is a constant and the
// record serves for flags only.
float64 f32_to_f64(sf_ctxt_t *s, float32 a) { return convert<F32, F64>(a, RoundNearestEven, s->exceptionFlags); }
// The mode comes from the argument; the one in the record is not consulted.
uint64_t f64_to_i32(sf_ctxt_t *s, float64 a, uint8_t roundingMode, bool exact) {
  return toInt(s, a, RoundingMode(roundingMode & 3), exact, false);
}
uint64_t f64_to_i32_r_minMag(sf_ctxt_t *s, float64 a, bool exact) {
  return toInt(s, a, RoundTowardZero, exact, true);
}

// The first constant is the only difference between lt and le: true lets equal operands satisfy
// the comparison.
bool f64_lt(sf_ctxt_t *s, float64 a, float64 b) { return less<F64>(a, b, false, true, s->exceptionFlags); }
bool f64_le(sf_ctxt_t *s, float64 a, float64 b) { return less<F64>(a, b, true, true, s->exceptionFlags); }
bool f32_lt(sf_ctxt_t *s, float32 a, float32 b) { return less<F32>(a, b, false, true, s->exceptionFlags); }

} // namespace vorn::softfloat::ppc750
