//===- FloatRegisters.h - The 750's FPRs as binary64 and binary32 -*- C++ -*-===//
//
// FPRs hold binary64 images. The single view reads one as binary32: toward
// zero, a finite value beyond the range as the largest finite value, a
// signalling NaN still signalling (or an infinity when its leading payload
// bits are zero). The single store widens a binary32 value exactly and
// keeps a signalling NaN signalling. Register numbers are not checked.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_FLOATREGISTERS_H
#define VORN_TARGET_POWERPC_PPC750_FLOATREGISTERS_H

#include "Target/PowerPC/Common/FpscrHelpers.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include "vorn/Target/SoftFloat.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace ppc750 {

inline uint32_t singleView(uint64_t d) {
  softfloat::ppc750::sf_ctxt_t boundary{0, softfloat::RoundTowardZero};
  uint32_t s = softfloat::ppc750::f64_to_f32(&boundary, d);
  if (f64_isNan(d) && !f64_isqNan(d))
    s &= 0xFFBFFFFFu;
  return s;
}

inline uint64_t singleStore(uint32_t s) {
  softfloat::ppc750::sf_ctxt_t boundary{0, softfloat::RoundTowardZero};
  uint64_t d = softfloat::ppc750::f32_to_f64(&boundary, s);
  if (f32_isNan(s) && !f32_isqNan(s))
    d &= 0xFFF7FFFFFFFFFFFFull;
  return d;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

uint64_t emu__get_fpr(cpu_t *cpu, unsigned n);
void emu__set_fpr(cpu_t *cpu, unsigned n, uint64_t v);
uint64_t emu__getFpr64(cpu_t *cpu, unsigned n);
void emu__setFpr64(cpu_t *cpu, unsigned n, uint64_t v);
/// The single view of FPR n.
uint32_t emu__getFpr32(cpu_t *cpu, unsigned n);
/// The single store of the low 32 bits of v into FPR n.
void emu__setFpr32(cpu_t *cpu, unsigned n, uint64_t v);

#endif
