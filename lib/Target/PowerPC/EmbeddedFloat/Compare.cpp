//===- Compare.cpp - IEEE comparisons -------------------------------------===//
//
// No special-operand layer here: the IEEE order, with +0 equal to -0. The
// shared comparison core flags in its own bit order; its invalid becomes ours.
//
//===----------------------------------------------------------------------===//
#include "RoundPack.h"

#include "Target/Common/SoftFloat/Compare.h"

namespace vorn::powerpc::e500 {

using namespace softfloat::core;

namespace {

// Runs one comparison of the shared core and passes its invalid on.
template <class Compare> bool compare(sf_ctxt_t *state, Compare run) {
  uint8_t coreFlags = 0;
  bool result = run(coreFlags);
  if (coreFlags & softfloat::FlagInvalid)
    softfloat_raiseFlags(state, FlagInvalid);
  return result;
}

} // namespace

bool f32_eq(sf_ctxt_t *state, float32_t a, float32_t b) {
  return compare(state, [&](uint8_t &flags) { return equal<F32>(a.v, b.v, false, flags); });
}

bool f32_le(sf_ctxt_t *state, float32_t a, float32_t b) {
  return compare(state, [&](uint8_t &flags) { return less<F32>(a.v, b.v, true, true, flags); });
}

bool f32_lt(sf_ctxt_t *state, float32_t a, float32_t b) {
  return compare(state, [&](uint8_t &flags) { return less<F32>(a.v, b.v, false, true, flags); });
}

bool f64_eq(sf_ctxt_t *state, float64_t a, float64_t b) {
  return compare(state, [&](uint8_t &flags) { return equal<F64>(a.v, b.v, false, flags); });
}

bool f64_le(sf_ctxt_t *state, float64_t a, float64_t b) {
  return compare(state, [&](uint8_t &flags) { return less<F64>(a.v, b.v, true, true, flags); });
}

bool f64_lt(sf_ctxt_t *state, float64_t a, float64_t b) {
  return compare(state, [&](uint8_t &flags) { return less<F64>(a.v, b.v, false, true, flags); });
}

} // namespace vorn::powerpc::e500
