//===- Operations.h - The embedded-float operations as one callable -------===//
//
// Names every operation of the arithmetic so that tables of cases can list
// operation, rounding mode, operands and the expected bits and flags. Results
// travel as 64-bit values: integers as their 32-bit two's complement,
// comparisons as 1 or 0.
//
//===----------------------------------------------------------------------===//
#ifndef VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_OPERATIONS_H
#define VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_OPERATIONS_H

#include "Target/PowerPC/EmbeddedFloat/EmbeddedFloat.h"

#include <cstdint>
#include <ostream>

namespace vorn::powerpc::e500::testing {

// The numeric values matter: opName() uses them as table indices and the MPFR tests derive seeds
// from them. Inserting an operation in the middle shifts the names unless the table follows, and
// changes the samples of all later operations. apply() needs a case for each new enumerator,
// otherwise it returns zero bits and no flags.
enum class Op {
  Add32, Sub32, Mul32, Div32, Add64, Sub64, Mul64, Div64,
  I32ToF32, UI32ToF32, I32ToF64, UI32ToF64, F32ToF64, F64ToF32,
  F32ToI32, F32ToUI32, F64ToI32, F64ToUI32,
  F32ToI32MinMag, F32ToUI32MinMag, F64ToI32MinMag, F64ToUI32MinMag,
  Eq32, Le32, Lt32, Eq64, Le64, Lt64,
};

inline const char *opName(Op op) {
  // Same order as the enum: F64ToF32 has value 13 and finds "f64tof32" at index 13.
  static const char *const names[] = {
      "add32", "sub32", "mul32", "div32", "add64", "sub64", "mul64", "div64",
      "i32tof32", "ui32tof32", "i32tof64", "ui32tof64", "f32tof64", "f64tof32",
      "f32toi32", "f32toui32", "f64toi32", "f64toui32",
      "f32toi32minmag", "f32toui32minmag", "f64toi32minmag", "f64toui32minmag",
      "eq32", "le32", "lt32", "eq64", "le64", "lt64"};
  return names[int(op)];
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Op;
// parameters then print as names instead of numbers.
inline void PrintTo(Op op, std::ostream *os) { *os << opName(op); }

// The default value is +0 with no flags, which the reference returns for a converted integer zero.
struct Outcome {
  uint64_t bits = 0;
  uint8_t flags = 0;
  // Compares patterns, not numeric values, so 0x80000000 and 0 differ although both are zeros in
  // single precision.
  bool operator==(const Outcome &o) const { return bits == o.bits && flags == o.flags; }
};

inline std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  // The cast makes the flags print as a number, since a uint8_t streams as a character; std::dec
  // keeps hexadecimal from leaking into later output.
  return os << std::hex << "bits 0x" << o.bits << " flags 0x" << unsigned(o.flags) << std::dec;
}

// Runs `op` in rounding mode `mode` on a fresh state; the conversions to
// integers take the mode as their argument and ask for inexact.
inline Outcome apply(Op op, uint8_t mode, uint64_t a, uint64_t b = 0) {
  sf_ctxt_t state{0, mode};
  // Both widths are built up front and each case picks its own; the single view keeps just the low
  // 32 bits.
  float32_t a32{uint32_t(a)}, b32{uint32_t(b)};
  float64_t a64{a}, b64{b};
  uint64_t bits = 0;
  switch (op) {
  case Op::Add32: bits = f32_add(&state, a32, b32).v; break;
  case Op::Sub32: bits = f32_sub(&state, a32, b32).v; break;
  case Op::Mul32: bits = f32_mul(&state, a32, b32).v; break;
  case Op::Div32: bits = f32_div(&state, a32, b32).v; break;
  case Op::Add64: bits = f64_add(&state, a64, b64).v; break;
  case Op::Sub64: bits = f64_sub(&state, a64, b64).v; break;
  case Op::Mul64: bits = f64_mul(&state, a64, b64).v; break;
  case Op::Div64: bits = f64_div(&state, a64, b64).v; break;
  // Going through uint32_t drops the upper half before the sign is read: 0xFFFFFFFF converts as
  // -1.
  case Op::I32ToF32: bits = i32_to_f32(&state, int32_t(uint32_t(a))).v; break;
  case Op::UI32ToF32: bits = ui32_to_f32(&state, uint32_t(a)).v; break;
  case Op::I32ToF64: bits = i32_to_f64(&state, int32_t(uint32_t(a))).v; break;
  case Op::UI32ToF64: bits = ui32_to_f64(&state, uint32_t(a)).v; break;
  case Op::F32ToF64: bits = f32_to_f64(&state, a32).v; break;
  case Op::F64ToF32: bits = f64_to_f32(&state, a64).v; break;
  // Without the cast to uint32_t a negative result would be sign-extended: -1 has to travel as
  // 0xFFFFFFFF to match the reference.
  case Op::F32ToI32: bits = uint32_t(f32_to_i32(&state, a32, mode, true)); break;
  case Op::F32ToUI32: bits = f32_to_ui32(&state, a32, mode, true); break;
  case Op::F64ToI32: bits = uint32_t(f64_to_i32(&state, a64, mode, true)); break;
  case Op::F64ToUI32: bits = f64_to_ui32(&state, a64, mode, true); break;
  // The truncating forms take no mode argument, and the reference rounds them toward zero whatever
  // `mode` says.
  case Op::F32ToI32MinMag: bits = uint32_t(f32_to_i32_r_minMag(&state, a32, true)); break;
  case Op::F32ToUI32MinMag: bits = f32_to_ui32_r_minMag(&state, a32, true); break;
  case Op::F64ToI32MinMag: bits = uint32_t(f64_to_i32_r_minMag(&state, a64, true)); break;
  case Op::F64ToUI32MinMag: bits = f64_to_ui32_r_minMag(&state, a64, true); break;
  case Op::Eq32: bits = f32_eq(&state, a32, b32); break;
  case Op::Le32: bits = f32_le(&state, a32, b32); break;
  case Op::Lt32: bits = f32_lt(&state, a32, b32); break;
  case Op::Eq64: bits = f64_eq(&state, a64, b64); break;
  case Op::Le64: bits = f64_le(&state, a64, b64); break;
  case Op::Lt64: bits = f64_lt(&state, a64, b64); break;
  }
  // Read after the call, so the flags are those this one operation left in the state.
  return {bits, state.exceptionFlags};
}

} // namespace vorn::powerpc::e500::testing

#endif // VORN_TESTS_TARGET_POWERPC_EMBEDDEDFLOAT_OPERATIONS_H
