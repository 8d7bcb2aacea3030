//===- SparcSoftFloat.cpp - The arithmetic with the SPARC conventions -----===//
//
// The public operations of vorn/Target/SoftFloat.h: the core templates
// instantiated with the SPARC NaN policy.
//
//===----------------------------------------------------------------------===//
#include "vorn/Target/SoftFloat.h"

#include "Arithmetic.h"
#include "Compare.h"
#include "Conversions.h"
#include "SparcConventions.h"

namespace vorn::softfloat {

using namespace core;
using N = SparcConventions;

// Here the caller passes the rounding mode and a flags byte directly, with no state record. The
// pointer is dereferenced unconditionally, so it must not be null, and the wrappers do not clear
// the byte.
float32 f32Add(float32 a, float32 b, RoundingMode rm, uint8_t *flags) { return add<F32, N>(a, b, rm, *flags); }
// Operand order matters beyond the sign of the difference: N prefers b's NaN to a's when both are
// of the same kind.
float32 f32Sub(float32 a, float32 b, RoundingMode rm, uint8_t *flags) { return sub<F32, N>(a, b, rm, *flags); }
float32 f32Mul(float32 a, float32 b, RoundingMode rm, uint8_t *flags) { return mul<F32, N>(a, b, rm, *flags); }
float32 f32Div(float32 a, float32 b, RoundingMode rm, uint8_t *flags) { return div<F32, N>(a, b, rm, *flags); }
float32 f32Sqrt(float32 a, RoundingMode rm, uint8_t *flags) { return core::sqrt<F32, N>(a, rm, *flags); }
float64 f64Add(float64 a, float64 b, RoundingMode rm, uint8_t *flags) { return add<F64, N>(a, b, rm, *flags); }
float64 f64Sub(float64 a, float64 b, RoundingMode rm, uint8_t *flags) { return sub<F64, N>(a, b, rm, *flags); }
float64 f64Mul(float64 a, float64 b, RoundingMode rm, uint8_t *flags) { return mul<F64, N>(a, b, rm, *flags); }
float64 f64Div(float64 a, float64 b, RoundingMode rm, uint8_t *flags) { return div<F64, N>(a, b, rm, *flags); }
float64 f64Sqrt(float64 a, RoundingMode rm, uint8_t *flags) { return core::sqrt<F64, N>(a, rm, *flags); }

// No mode parameter is needed, since widening a number is exact. Unlike the arithmetic above,
// convert is not given N.
float64 f32ToF64(float32 a, uint8_t *flags) { return convert<F32, F64>(a, RoundNearestEven, *flags); }
// Narrowing cuts the fraction from 52 bits to 23, so here the mode does affect the result.
float32 f64ToF32(float64 a, RoundingMode rm, uint8_t *flags) { return convert<F64, F32>(a, rm, *flags); }
// Has no flags parameter, so unlike f32ToF64 it cannot report an exception to the caller.
float64 f32WidenKeepNaN(float32 a) { return widenKeepNaN<F32, F64>(a); }
// Needs a mode because single precision has 24 significant bits: 16777217 (2^24 + 1) lies halfway
// between two representable values and becomes 16777216 under nearest-even.
float32 i32ToF32(int32_t a, RoundingMode rm, uint8_t *flags) { return fromI32<F32>(a, rm, *flags); }
// The 53 significant bits of a double hold every int32_t, so there is neither a mode nor a flag to
// pass.
float64 i32ToF64(int32_t a) { return fromI32Exact<F64>(a); }

int32_t f32ToI32(float32 a, RoundingMode rm, uint8_t *flags) { return toI32<F32>(a, rm, *flags); }
int32_t f64ToI32(float64 a, RoundingMode rm, uint8_t *flags) { return toI32<F64>(a, rm, *flags); }
// Fixes the mode to truncation whatever the caller's current mode is: -1.9 gives -1.
int32_t f32ToI32RoundToZero(float32 a, uint8_t *flags) { return toI32<F32>(a, RoundTowardZero, *flags); }
int32_t f64ToI32RoundToZero(float64 a, uint8_t *flags) { return toI32<F64>(a, RoundTowardZero, *flags); }

bool f32Eq(float32 a, float32 b, uint8_t *flags) { return equal<F32>(a, b, false, *flags); }
bool f32EqSignaling(float32 a, float32 b, uint8_t *flags) { return equal<F32>(a, b, true, *flags); }
// The two constants passed to less are, in order, whether equality counts and whether the
// comparison is the signaling kind. With a NaN operand neither a < b nor b <= a holds, so one must
// not be replaced by the negation of the other.
bool f32Lt(float32 a, float32 b, uint8_t *flags) { return less<F32>(a, b, false, true, *flags); }
bool f32Le(float32 a, float32 b, uint8_t *flags) { return less<F32>(a, b, true, true, *flags); }
bool f32LtQuiet(float32 a, float32 b, uint8_t *flags) { return less<F32>(a, b, false, false, *flags); }
bool f32LeQuiet(float32 a, float32 b, uint8_t *flags) { return less<F32>(a, b, true, false, *flags); }
bool f64Eq(float64 a, float64 b, uint8_t *flags) { return equal<F64>(a, b, false, *flags); }
bool f64EqSignaling(float64 a, float64 b, uint8_t *flags) { return equal<F64>(a, b, true, *flags); }
bool f64Lt(float64 a, float64 b, uint8_t *flags) { return less<F64>(a, b, false, true, *flags); }
bool f64Le(float64 a, float64 b, uint8_t *flags) { return less<F64>(a, b, true, true, *flags); }
bool f64LtQuiet(float64 a, float64 b, uint8_t *flags) { return less<F64>(a, b, false, false, *flags); }
bool f64LeQuiet(float64 a, float64 b, uint8_t *flags) { return less<F64>(a, b, true, false, *flags); }

// Gives the whole relation in one call where the functions above answer a single yes or no, and
// takes the signaling choice at run time.
Relation f32Compare(float32 a, float32 b, bool signaling, uint8_t *flags) {
  return relation<F32>(a, b, signaling, *flags);
}
Relation f64Compare(float64 a, float64 b, bool signaling, uint8_t *flags) {
  return relation<F64>(a, b, signaling, *flags);
}

} // namespace vorn::softfloat
