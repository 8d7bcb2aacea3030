//===- FpscrHelpers.h - The PowerPC floating-point status register -*- C++ -*-===//
//
// Every change of FPSCR by the instruction semantics goes through these
// operations: they keep the summary bits FX, FEX and VX consistent, merge
// the exception-flag byte of the floating-point library and set the result
// class FPRF from a result's bits. Bits are in host numbering (bit 0 least
// significant); field f (0-7 from the top) is bits 31-4f down to 28-4f.
// The 750 and the e500 share them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_FPSCRHELPERS_H
#define VORN_TARGET_POWERPC_COMMON_FPSCRHELPERS_H

#include "Target/PowerPC/Common/PowerPCCpu.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace fpscr {

constexpr uint32_t FX = 0x80000000, FEX = 0x40000000, VX = 0x20000000,
                   OX = 0x10000000, UX = 0x08000000, ZX = 0x04000000,
                   XX = 0x02000000, VXSNAN = 0x01000000, VXISI = 0x00800000,
                   VXIDI = 0x00400000, VXZDZ = 0x00200000,
                   VXIMZ = 0x00100000, VXVC = 0x00080000, FR = 0x00040000,
                   FI = 0x00020000, C = 0x00010000, FL = 0x00008000,
                   FG = 0x00004000, FE = 0x00002000, FU = 0x00001000,
                   VXSOFT = 0x00000400, VXSQRT = 0x00000200,
                   VXCVI = 0x00000100, VE = 0x00000080, OE = 0x00000040,
                   UE = 0x00000020, ZE = 0x00000010, XE = 0x00000008,
                   RN = 0x00000003;
/// Every invalid-operation cause.
constexpr uint32_t VXAny = VXSNAN | VXISI | VXIDI | VXZDZ | VXIMZ | VXVC |
                           VXSOFT | VXSQRT | VXCVI;

constexpr uint32_t MsrFE0 = 0x800, MsrFE1 = 0x100;

} // namespace fpscr
} // namespace powerpc
} // namespace vorn

uint32_t emu__ppc_getFpscrReg(cpu_t *cpu);
void emu__ppc_setFpscrReg(cpu_t *cpu, uint32_t v);
uint32_t emu__ppc_getFpscr_rn(cpu_t *cpu);
uint32_t emu__ppc_getFpscrBit(cpu_t *cpu, unsigned n);
void emu__ppc_setFpscrBit(cpu_t *cpu, unsigned n, uint32_t v);
void ppc_setFpscrFieldNibble(cpu_t *cpu, unsigned f, uint32_t b0, uint32_t b1,
                             uint32_t b2, uint32_t b3, bool ignoreFx);
void ppc_setFpscrFieldNibbleHW(cpu_t *cpu, unsigned f, uint32_t v,
                               bool ignoreFx);
uint32_t ppc_getFpscrFieldNibble(cpu_t *cpu, unsigned f);
void ppc_clearFpscrExceptionBitsInField(cpu_t *cpu, unsigned f);
/// Recomputes VX and FEX; sets FX when VX turns on, unless ignoreFx.
void ppc_evalFpscrSummaryFields(cpu_t *cpu, bool ignoreFx);
uint32_t emu__ppc_isFpuExceptionTriggered(cpu_t *cpu);
/// Merges the library's flags: inexact, divide by zero, underflow and
/// overflow into XX, ZX, UX and OX, inexact into FI. Invalid is left to
/// the semantics.
void emu__setFpscrFromSoftFloatException(cpu_t *cpu, uint8_t cexc);
void emu__setFpscrCBit(cpu_t *cpu, uint32_t v);
void emu__setFpscrFLBit(cpu_t *cpu, uint32_t v);
void emu__setFpscrFGBit(cpu_t *cpu, uint32_t v);
void emu__setFpscrFEBit(cpu_t *cpu, uint32_t v);
void emu__setFpscrFUBit(cpu_t *cpu, uint32_t v);
void emu__setFpscrResultFlag32(cpu_t *cpu, uint32_t bits);
void emu__setFpscrResultFlag64(cpu_t *cpu, uint64_t bits);

// Classification of a bit pattern, 0 or 1.
inline uint32_t f32_isNan(uint32_t b) { return (b & 0x7FFFFFFFu) > 0x7F800000u; }
inline uint32_t f32_isqNan(uint32_t b) {
  return f32_isNan(b) && ((b >> 22) & 1);
}
inline uint32_t f32_isInf(uint32_t b) { return uint32_t(b << 1) == 0xFF000000u; }
inline uint32_t f32_isZero(uint32_t b) { return uint32_t(b << 1) == 0; }
inline uint32_t f32_isDenorm(uint32_t b) {
  return ((b - 1) & 0x7FFFFFFFu) < 0x7FFFFFu;
}
inline uint32_t f32_sign(uint32_t b) { return b >> 31; }
inline uint32_t f64_isNan(uint64_t b) {
  return (b & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}
inline uint32_t f64_isqNan(uint64_t b) {
  return f64_isNan(b) && ((b >> 51) & 1);
}
inline uint32_t f64_isInf(uint64_t b) {
  return uint64_t(b << 1) == 0xFFE0000000000000ull;
}
inline uint32_t f64_isZero(uint64_t b) { return uint64_t(b << 1) == 0; }
inline uint32_t f64_isDenorm(uint64_t b) {
  return ((b - 1) & 0x7FFFFFFFFFFFFFFFull) < 0xFFFFFFFFFFFFFull;
}
inline uint32_t f64_sign(uint64_t b) { return uint32_t(b >> 63); }

#endif
