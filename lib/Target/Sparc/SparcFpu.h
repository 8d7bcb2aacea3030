//===- SparcFpu.h - The SPARC floating-point operations -------------------===//
//
// Every operation is computed in software with the rounding mode of FSR.RD
// (conversions to integer always toward zero) and leaves the exceptions it
// raised in CExc, whose bits are those of FSR.cexc: nx 0, dz 1, uf 2, of 3,
// nv 4. No state is shared between processors. After an operation the
// instruction calls __emu_fupdateExcept, which folds CExc into the FSR or
// takes the IEEE trap when one of the exceptions is enabled in TEM.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCFPU_H
#define VORN_TARGET_SPARC_SPARCFPU_H

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include <cstdint>

namespace vorn {
namespace sparc {

/// The host floating-point control word, the tables between guest and host
/// exception bits and the smallest normal numbers, as a new processor has
/// them.
void initFpuState(cpu_t *cpu);

/// The fcc a compare gives (0 equal, 1 a < b, 2 a > b, 3 unordered), its
/// flags in CExc; \p signaling flags invalid for any NaN, else only for a
/// signaling one. The FSR is not touched.
uint32_t compareSingle(cpu_t *cpu, uint32_t a, uint32_t b, bool signaling);
uint32_t compareDouble(cpu_t *cpu, uint64_t a, uint64_t b, bool signaling);

/// The exception test after an operation, without taking the trap: when
/// TEM enables none of CExc, cexc := CExc, aexc |= CExc and 0; else ftt :=
/// IEEE_754_exception, cexc := CExc, aexc kept, and fp_exception to raise.
inline uint32_t foldFpExceptions(cpu_t *cpu) {
  uint32_t cexc = uint8_t(cpu->CExc) & 31;
  if ((fsrField(cpu, FsrTEM) & cexc) == 0) {
    cpu->fsr = (cpu->fsr & ~FsrCexc.mask()) | cexc | (cexc << FsrAexc.Shift);
    return 0;
  }
  setFsrField(cpu, FsrFtt, 1);
  setFsrField(cpu, FsrCexc, cexc);
  return TrapFpException;
}

} // namespace sparc
} // namespace vorn

uint32_t __emu_fadds(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_faddd(cpu_t *cpu, uint64_t a, uint64_t b);
uint32_t __emu_fsubs(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_fsubd(cpu_t *cpu, uint64_t a, uint64_t b);
uint32_t __emu_fmuls(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_fmuld(cpu_t *cpu, uint64_t a, uint64_t b);
uint32_t __emu_fdivs(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_fdivd(cpu_t *cpu, uint64_t a, uint64_t b);
/// Both singles widened exactly (a NaN keeps its kind), then multiplied.
uint64_t __emu_fsmuld(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_fsqrts(cpu_t *cpu, uint32_t a);
uint64_t __emu_fsqrtd(cpu_t *cpu, uint64_t a);
uint32_t __emu_i32tofs(cpu_t *cpu, int32_t a);
uint64_t __emu_i32tofd(cpu_t *cpu, int32_t a);
int32_t __emu_fstoi32(cpu_t *cpu, uint32_t a);
int32_t __emu_fdtoi32(cpu_t *cpu, uint64_t a);
uint64_t __emu_fstofd(cpu_t *cpu, uint32_t a);
uint32_t __emu_fdtofs(cpu_t *cpu, uint64_t a);

/// fcc := 0 equal, 1 a < b, 2 a > b, 3 unordered; the E forms flag invalid
/// for any NaN, the plain forms only for a signaling one.
void __emu_fcmps(cpu_t *cpu, uint32_t a, uint32_t b);
void __emu_fcmpd(cpu_t *cpu, uint64_t a, uint64_t b);
void __emu_fcmpes(cpu_t *cpu, uint32_t a, uint32_t b);
void __emu_fcmped(cpu_t *cpu, uint64_t a, uint64_t b);

/// Folds CExc into cexc and aexc, or, when TEM enables one of them, sets
/// ftt to IEEE_754_exception and cexc and takes fp_exception.
void __emu_fupdateExcept(cpu_t *cpu);
/// cexc := 0, for operations that raise nothing.
void __emu_fupdateNoExcept(cpu_t *cpu);
/// Does nothing: the mode travels with every operation.
void emu__setFpuRoundingMode(uint32_t mode);

#endif
