//===- SparcFpu.h - The SPARC floating-point operations -------------------===//
//
// Every operation is computed in software with the rounding mode of FSR.RD
// (conversions to integer always toward zero) and leaves the exceptions it
// raised in CExc, whose bits are those of FSR.cexc: nx 0, dz 1, uf 2, of 3,
// nv 4. No state is shared between processors. After an operation the
// instruction calls __emu_fupdateExcept, which folds CExc into the FSR or
// takes the IEEE trap when one of the exceptions is enabled in TEM.
//
// The routines are exported with C linkage: translated code calls them by
// address (processor in rdi, operands in rsi and rdx, result in rax). Those
// that translated code follows with an FSR update from HostFSRSpill leave
// there the host (MXCSR) form of their flags, FSRHostMap[CExc]; add,
// subtract and the single multiply and divide leave it alone, since their
// host instruction's flags stand.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCFPU_H
#define VORN_TARGET_SPARC_SPARCFPU_H

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Compiler.h"

#include <array>
#include <cstdint>

namespace vorn {
namespace sparc {

/// Host flags (MXCSR bits 5..0: IE, DE, ZE, OE, UE, PE) to the FSR bits an
/// operation with those flags sets: each cexc bit with its aexc bit. DE has
/// no SPARC counterpart.
extern const std::array<uint32_t, 64> HostFSRMap;
/// Exception flags in cexc order (nx, dz, uf, of, nv) to host flags.
extern const std::array<uint32_t, 32> FSRHostMap;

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

extern "C" {

VORN_API uint32_t __emu_fadds(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API uint64_t __emu_faddd(cpu_t *cpu, uint64_t a, uint64_t b);
VORN_API uint32_t __emu_fsubs(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API uint64_t __emu_fsubd(cpu_t *cpu, uint64_t a, uint64_t b);
VORN_API uint32_t __emu_fmuls(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API uint64_t __emu_fmuld(cpu_t *cpu, uint64_t a, uint64_t b);
VORN_API uint32_t __emu_fdivs(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API uint64_t __emu_fdivd(cpu_t *cpu, uint64_t a, uint64_t b);
/// Both singles widened exactly (a NaN keeps its kind), then multiplied.
VORN_API uint64_t __emu_fsmuld(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API uint32_t __emu_fsqrts(cpu_t *cpu, uint32_t a);
VORN_API uint64_t __emu_fsqrtd(cpu_t *cpu, uint64_t a);
VORN_API uint32_t __emu_i32tofs(cpu_t *cpu, int32_t a);
VORN_API uint64_t __emu_i32tofd(cpu_t *cpu, int32_t a);
VORN_API int32_t __emu_fstoi32(cpu_t *cpu, uint32_t a);
VORN_API int32_t __emu_fdtoi32(cpu_t *cpu, uint64_t a);
VORN_API uint64_t __emu_fstofd(cpu_t *cpu, uint32_t a);
VORN_API uint32_t __emu_fdtofs(cpu_t *cpu, uint64_t a);

/// fcc := 0 equal, 1 a < b, 2 a > b, 3 unordered, the rest of the FSR
/// kept; the E forms flag invalid for any NaN, the plain forms only for a
/// signaling one. The flags go to CExc and HostFSRSpill.
VORN_API void __emu_fcmps(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API void __emu_fcmpd(cpu_t *cpu, uint64_t a, uint64_t b);
VORN_API void __emu_fcmpes(cpu_t *cpu, uint32_t a, uint32_t b);
VORN_API void __emu_fcmped(cpu_t *cpu, uint64_t a, uint64_t b);

/// Folds CExc into cexc and aexc, or, when TEM enables one of them, sets
/// ftt to IEEE_754_exception and cexc and takes fp_exception.
VORN_API void __emu_fupdateExcept(cpu_t *cpu);
/// cexc := 0, for operations that raise nothing.
VORN_API void __emu_fupdateNoExcept(cpu_t *cpu);
/// Does nothing: the mode travels with every operation.
VORN_API void emu__setFpuRoundingMode(uint32_t mode);

} // extern "C"

#endif
