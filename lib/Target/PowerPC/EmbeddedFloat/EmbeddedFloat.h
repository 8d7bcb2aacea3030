//===- EmbeddedFloat.h - Arithmetic of the e500 embedded floating point ---===//
//
// IEEE 754 single and double precision as the e500's embedded floating-point
// unit computes it. There is no global state: every operation that rounds or
// raises flags takes the caller's `sf_ctxt_t` first, reads its rounding mode
// and ORs its flags into it (it never clears them). Values are raw bit
// patterns.
//
// Where the unit departs from IEEE 754 (E500Conventions.h holds the rules):
// addition, subtraction, multiplication and division never return an
// infinity or a NaN; infinities and NaNs as operands give the largest finite
// value or zero, denormal operands count as zero and raise invalid; overflow
// gives the largest finite value in every rounding mode; a tiny result that is
// not exact becomes a signed zero (double precision: every tiny result).
// Single precision flags overflow for an inexact result in the top binade, and
// a rounding carry when rounding moved the significand into the next binade.
// Conversions and comparisons keep the IEEE rules for their operands.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_EMBEDDEDFLOAT_H
#define VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_EMBEDDEDFLOAT_H

#include <cstdint>

namespace vorn::powerpc::e500 {

struct float32_t {
  uint32_t v;
};
struct float64_t {
  uint64_t v;
};

// Flags in the order of the SPEFSCR status bits: shifted left by 8 they are
// FOVF..FG, by 24 the high-element bits, by 17 the sticky bits.
enum ExceptionFlag : uint8_t {
  FlagOverflow = 0x01,
  FlagUnderflow = 0x02,
  FlagDivideByZero = 0x04,
  FlagInvalid = 0x08,
  FlagInexact = 0x10,
  FlagRoundCarry = 0x20,
};

// Values 0 to 3 are the SPEFSCR FRMC encoding.
enum RoundingMode : uint8_t {
  RoundNearEven = 0,
  RoundTowardZero = 1,
  RoundTowardPlusInfinity = 2,
  RoundTowardMinusInfinity = 3,
  RoundNearMaxMagnitude = 4, // ties away from zero
  RoundOdd = 6,              // the last kept bit forced to 1 when bits were lost
};

// The state of one use of the arithmetic: flags raised so far and the mode
// of every rounding step.
struct sf_ctxt_t {
  uint8_t exceptionFlags;
  uint8_t roundingMode;
};
static_assert(sizeof(sf_ctxt_t) == 2, "two bytes, flags first");

// Process-wide values. 0 detects tininess before rounding, any other value
// after rounding.
extern uint8_t softfloat_detectTininess;
extern uint8_t extF80_roundingPrecision; // not read by this arithmetic
extern const uint8_t softfloat_countLeadingZeros8[256];

float32_t f32_add(sf_ctxt_t *state, float32_t a, float32_t b);
float32_t f32_sub(sf_ctxt_t *state, float32_t a, float32_t b);
float32_t f32_mul(sf_ctxt_t *state, float32_t a, float32_t b);
float32_t f32_div(sf_ctxt_t *state, float32_t a, float32_t b);
float64_t f64_add(sf_ctxt_t *state, float64_t a, float64_t b);
float64_t f64_sub(sf_ctxt_t *state, float64_t a, float64_t b);
float64_t f64_mul(sf_ctxt_t *state, float64_t a, float64_t b);
float64_t f64_div(sf_ctxt_t *state, float64_t a, float64_t b);

// IEEE comparisons: a NaN makes the result false; _eq flags invalid only for
// a signaling NaN, _le and _lt for any NaN.
bool f32_eq(sf_ctxt_t *state, float32_t a, float32_t b);
bool f32_le(sf_ctxt_t *state, float32_t a, float32_t b);
bool f32_lt(sf_ctxt_t *state, float32_t a, float32_t b);
bool f64_eq(sf_ctxt_t *state, float64_t a, float64_t b);
bool f64_le(sf_ctxt_t *state, float64_t a, float64_t b);
bool f64_lt(sf_ctxt_t *state, float64_t a, float64_t b);

float32_t i32_to_f32(sf_ctxt_t *state, int32_t a);
float32_t ui32_to_f32(sf_ctxt_t *state, uint32_t a);
float64_t i32_to_f64(sf_ctxt_t *state, int32_t a);   // exact
float64_t ui32_to_f64(sf_ctxt_t *state, uint32_t a); // exact
float64_t f32_to_f64(sf_ctxt_t *state, float32_t a); // exact
float32_t f64_to_f32(sf_ctxt_t *state, float64_t a);

// To 32-bit integers in `roundingMode` (the state's mode is not read); with
// `exact` a conversion that loses bits raises inexact.
int32_t f32_to_i32(sf_ctxt_t *state, float32_t a, uint8_t roundingMode, bool exact);
uint32_t f32_to_ui32(sf_ctxt_t *state, float32_t a, uint8_t roundingMode, bool exact);
int32_t f64_to_i32(sf_ctxt_t *state, float64_t a, uint8_t roundingMode, bool exact);
uint32_t f64_to_ui32(sf_ctxt_t *state, float64_t a, uint8_t roundingMode, bool exact);
int32_t f32_to_i32_r_minMag(sf_ctxt_t *state, float32_t a, bool exact);
uint32_t f32_to_ui32_r_minMag(sf_ctxt_t *state, float32_t a, bool exact);
int32_t f64_to_i32_r_minMag(sf_ctxt_t *state, float64_t a, bool exact);
uint32_t f64_to_ui32_r_minMag(sf_ctxt_t *state, float64_t a, bool exact);

} // namespace vorn::powerpc::e500

#endif // VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_EMBEDDEDFLOAT_H
