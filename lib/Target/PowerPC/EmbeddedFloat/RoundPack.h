//===- RoundPack.h - Rounding and packing of the e500 arithmetic ----------===//
//
// The helpers every operation ends in. A single-precision significand holds
// its hidden bit at bit 30 and seven rounding bits below the kept 24; a
// double-precision one the hidden bit at bit 62 and ten rounding bits. `exp`
// is the biased exponent minus one, so that packing the rounded significand
// with its hidden bit adds the one back; it may lie outside the format.
//
// Rounding gives the largest finite value on overflow in every mode, and a
// signed zero with underflow alone for a tiny result (single precision: a
// tiny result that is exact stays the exact denormal).
//
//===----------------------------------------------------------------------===//
#ifndef VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_ROUNDPACK_H
#define VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_ROUNDPACK_H

#include "EmbeddedFloat.h"

namespace vorn::powerpc::e500 {

inline void softfloat_raiseFlags(sf_ctxt_t *state, uint8_t flags) {
  state->exceptionFlags |= flags;
}

float32_t softfloat_roundPackToF32(sf_ctxt_t *state, bool sign, int exp, uint32_t sig);
float64_t softfloat_roundPackToF64(sf_ctxt_t *state, bool sign, int exp, uint64_t sig);
// The same for a significand not yet normalised (non-zero, or zero with
// any exponent): exact results in range are packed without rounding.
float32_t softfloat_normRoundPackToF32(sf_ctxt_t *state, bool sign, int exp, uint32_t sig);
float64_t softfloat_normRoundPackToF64(sf_ctxt_t *state, bool sign, int exp, uint64_t sig);

} // namespace vorn::powerpc::e500

#endif // VORN_LIB_TARGET_POWERPC_EMBEDDEDFLOAT_ROUNDPACK_H
