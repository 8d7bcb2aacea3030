//===- SoftFloat.h - Bit-exact IEEE 754 binary32 and binary64 arithmetic --===//
//
// Software floating point with the SPARC conventions: every operation takes
// its rounding mode and the exception-flag byte it ORs its flags into, so
// there is no shared floating-point state and results, rounding and flags are
// the same on every host. Values travel as their IEEE bit patterns.
//
// SPARC conventions: the default NaN is 0x7FFFFFFF (single) and
// 0x7FFFFFFFFFFFFFFF (double); a NaN operand propagates quieted, with a
// signaling NaN in the second operand taking precedence over one in the first,
// then a quiet NaN in the second over one in the first; tininess is detected
// before rounding, and underflow is flagged when a tiny result is inexact.
// Conversions to int32 of a NaN or a value out of range flag invalid and give
// 0x7FFFFFFF (NaN, positive) or 0x80000000 (negative).
//
//===----------------------------------------------------------------------===//
#ifndef VORN_TARGET_SOFTFLOAT_H
#define VORN_TARGET_SOFTFLOAT_H

#include <cstdint>

namespace vorn::softfloat {

using float32 = uint32_t;
using float64 = uint64_t;

// Exception flags; the bit order is that of the SPARC FSR cexc field and of
// the PowerPC floating-point library's flag byte.
enum ExceptionFlag : uint8_t {
  FlagInexact = 0x01,
  FlagDivByZero = 0x02,
  FlagUnderflow = 0x04,
  FlagOverflow = 0x08,
  FlagInvalid = 0x10,
};

// Rounding directions, encoded as SPARC FSR.RD and PowerPC FPSCR[RN].
enum RoundingMode : uint8_t {
  RoundNearestEven = 0,
  RoundTowardZero = 1,
  RoundUp = 2,   // toward +infinity
  RoundDown = 3, // toward -infinity
};

constexpr float32 DefaultNaN32 = 0x7FFFFFFFu;
constexpr float64 DefaultNaN64 = 0x7FFFFFFFFFFFFFFFull;

// Arithmetic. `flags` gains the exceptions of the operation (it is not
// cleared first); the first operand is SPARC's rs1, the second rs2.
float32 f32Add(float32 a, float32 b, RoundingMode rm, uint8_t *flags);
float32 f32Sub(float32 a, float32 b, RoundingMode rm, uint8_t *flags);
float32 f32Mul(float32 a, float32 b, RoundingMode rm, uint8_t *flags);
float32 f32Div(float32 a, float32 b, RoundingMode rm, uint8_t *flags);
float32 f32Sqrt(float32 a, RoundingMode rm, uint8_t *flags);
float64 f64Add(float64 a, float64 b, RoundingMode rm, uint8_t *flags);
float64 f64Sub(float64 a, float64 b, RoundingMode rm, uint8_t *flags);
float64 f64Mul(float64 a, float64 b, RoundingMode rm, uint8_t *flags);
float64 f64Div(float64 a, float64 b, RoundingMode rm, uint8_t *flags);
float64 f64Sqrt(float64 a, RoundingMode rm, uint8_t *flags);

// Conversions between the formats and from int32.
float64 f32ToF64(float32 a, uint8_t *flags); // exact; a signaling NaN flags invalid
float32 f64ToF32(float64 a, RoundingMode rm, uint8_t *flags);
// Widening that raises nothing and keeps a NaN's quiet or signaling state
// (the operands of FsMULd).
float64 f32WidenKeepNaN(float32 a);
float32 i32ToF32(int32_t a, RoundingMode rm, uint8_t *flags);
float64 i32ToF64(int32_t a); // exact, raises nothing

// Conversions to int32: rounded by `rm`, or toward zero whatever the mode.
int32_t f32ToI32(float32 a, RoundingMode rm, uint8_t *flags);
int32_t f64ToI32(float64 a, RoundingMode rm, uint8_t *flags);
int32_t f32ToI32RoundToZero(float32 a, uint8_t *flags);
int32_t f64ToI32RoundToZero(float64 a, uint8_t *flags);

// Comparisons. The quiet forms flag invalid only for a signaling NaN, the
// signaling forms for any NaN; an unordered pair compares false.
bool f32Eq(float32 a, float32 b, uint8_t *flags);
bool f32EqSignaling(float32 a, float32 b, uint8_t *flags);
bool f32Lt(float32 a, float32 b, uint8_t *flags); // signaling
bool f32Le(float32 a, float32 b, uint8_t *flags); // signaling
bool f32LtQuiet(float32 a, float32 b, uint8_t *flags);
bool f32LeQuiet(float32 a, float32 b, uint8_t *flags);
bool f64Eq(float64 a, float64 b, uint8_t *flags);
bool f64EqSignaling(float64 a, float64 b, uint8_t *flags);
bool f64Lt(float64 a, float64 b, uint8_t *flags);
bool f64Le(float64 a, float64 b, uint8_t *flags);
bool f64LtQuiet(float64 a, float64 b, uint8_t *flags);
bool f64LeQuiet(float64 a, float64 b, uint8_t *flags);

// How a compares with b, in one pass; the values are those of the SPARC
// fcc field. The invalid flag is raised as by the equality of the same kind.
enum Relation : uint8_t {
  RelationEqual = 0,
  RelationLess = 1,
  RelationGreater = 2,
  RelationUnordered = 3,
};
Relation f32Compare(float32 a, float32 b, bool signaling, uint8_t *flags);
Relation f64Compare(float64 a, float64 b, bool signaling, uint8_t *flags);

// Classification.
inline bool f32IsNaN(float32 a) { return (a & 0x7FFFFFFFu) > 0x7F800000u; }
inline bool f64IsNaN(float64 a) {
  return (a & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}
inline bool f32IsSignalingNaN(float32 a) {
  return f32IsNaN(a) && !(a & 0x00400000u);
}
inline bool f64IsSignalingNaN(float64 a) {
  return f64IsNaN(a) && !(a & 0x0008000000000000ull);
}


// The PowerPC 750's operations: the same arithmetic with the 750's NaN rules
// (default NaN 0x7FC00000 / 0x7FF8000000000000; every NaN operand flags
// invalid; the first NaN operand wins, a * b + c takes a, then c, then b),
// the state record of one operation instead of separate mode and flags, and
// the 750's integer-conversion results as 64-bit register images.
namespace ppc750 {

/// One operation's state: the flags it raised (ExceptionFlag bits, ORed
/// in) and its rounding mode in FPSCR[RN] numbering.
struct sf_ctxt_t {
  uint8_t exceptionFlags;
  uint8_t roundingMode;
};

float32 f32_add(sf_ctxt_t *s, float32 a, float32 b);
float32 f32_sub(sf_ctxt_t *s, float32 a, float32 b);
float32 f32_mul(sf_ctxt_t *s, float32 a, float32 b);
float32 f32_div(sf_ctxt_t *s, float32 a, float32 b);
float32 f32_sqrt(sf_ctxt_t *s, float32 a);
/// a * b + c and a * b - c, each with one rounding.
float32 f32_mulAdd(sf_ctxt_t *s, float32 a, float32 b, float32 c);
float32 f32_mulSub(sf_ctxt_t *s, float32 a, float32 b, float32 c);
float64 f64_add(sf_ctxt_t *s, float64 a, float64 b);
float64 f64_sub(sf_ctxt_t *s, float64 a, float64 b);
float64 f64_mul(sf_ctxt_t *s, float64 a, float64 b);
float64 f64_div(sf_ctxt_t *s, float64 a, float64 b);
float64 f64_sqrt(sf_ctxt_t *s, float64 a);
float64 f64_mulAdd(sf_ctxt_t *s, float64 a, float64 b, float64 c);
float64 f64_mulSub(sf_ctxt_t *s, float64 a, float64 b, float64 c);

float32 f64_to_f32(sf_ctxt_t *s, float64 a);
float64 f32_to_f64(sf_ctxt_t *s, float32 a);
/// The 32-bit integer sign-extended; a NaN gives 0x80000000, too large
/// 0x7FFFFFFF or (negative) 0xFFFFFFFF80000000, all flagging invalid.
/// `exact` set: an inexact conversion flags inexact.
uint64_t f64_to_i32(sf_ctxt_t *s, float64 a, uint8_t roundingMode, bool exact);
/// Toward zero; a NaN and every negative value too large give 0x80000000.
uint64_t f64_to_i32_r_minMag(sf_ctxt_t *s, float64 a, bool exact);

/// Signaling comparisons: false, flagging invalid, for any NaN operand.
bool f64_lt(sf_ctxt_t *s, float64 a, float64 b);
bool f64_le(sf_ctxt_t *s, float64 a, float64 b);
bool f32_lt(sf_ctxt_t *s, float32 a, float32 b);

} // namespace ppc750

} // namespace vorn::softfloat

#endif // VORN_TARGET_SOFTFLOAT_H
