//===- Float.h - Floating-point operate instructions ------------*- C++ -*-===//
//
// FPop1 and FPop2 in single and double precision; quad precision is not
// implemented. Every form checks, in this order: PSR.EF (fp_disabled), a
// quad form (unimplemented_FPop), an odd register used as a double
// (invalid_fp_register); then it computes with the operations of
// SparcFpu.h, rounding by FSR.RD. An exception that TEM enables takes
// fp_exception with ftt IEEE_754_exception and cexc set, leaving the
// destination, fcc and aexc as they were; otherwise the result is written,
// cexc := the flags and aexc gains them, and ftt stays as it was (LDFSR
// sets it back).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_FLOAT_H
#define VORN_TARGET_SPARC_SEMANTICS_FLOAT_H

#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcFpu.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

// The semantics below are members of Sem<>, so the names of this namespace
// and of vorn::sparc need no qualification there.

// FSR.ftt values.
constexpr uint32_t FttIeeeException = 1;
constexpr uint32_t FttUnimplementedFpop = 3;
constexpr uint32_t FttSequenceError = 4;
constexpr uint32_t FttInvalidFpRegister = 6;

/// Whether FBfcc condition \p cond (instruction bits 28..25) holds for fcc
/// (0 equal, 1 less, 2 greater, 3 unordered).
inline bool fccCondition(unsigned cond, unsigned fcc) {
  // Per condition, the set of fcc values it accepts (bit n: fcc n).
  constexpr uint64_t Accepted = 0x0ull            // fbn
                                | 0xEull << 4     // fbne: L G U
                                | 0x6ull << 8     // fblg: L G
                                | 0xAull << 12    // fbul: U L
                                | 0x2ull << 16    // fbl
                                | 0xCull << 20    // fbug: U G
                                | 0x4ull << 24    // fbg
                                | 0x8ull << 28    // fbu
                                | 0xFull << 32    // fba
                                | 0x1ull << 36    // fbe
                                | 0x9ull << 40    // fbue: U E
                                | 0x5ull << 44    // fbge: G E
                                | 0xDull << 48    // fbuge: U G E
                                | 0x3ull << 52    // fble: L E
                                | 0xBull << 56    // fbule: U L E
                                | 0x7ull << 60;   // fbo: E L G
  return (Accepted >> ((cond & 15) * 4 + (fcc & 3))) & 1;
}

inline bool fpuEnabled(const cpu_t *cpu) { return (cpu->psr & PsrEf) != 0; }

/// ftt := \p ftt; the trap to raise is fp_exception.
inline uint32_t fpException(cpu_t *cpu, uint32_t ftt) {
  setFsrField(cpu, FsrFtt, ftt);
  return TrapFpException;
}

// The operands a form reads or writes as doubles.
enum DoubleOperands : unsigned {
  NoDoubles = 0,
  DoubleRd = 1,
  DoubleRs1 = 2,
  DoubleRs2 = 4,
};

/// Whether an operand used as a double names an odd register.
inline bool oddDoubleRegister(uint32_t w, unsigned doubles) {
  unsigned odd = (rdField(w) & 1) * DoubleRd | (rs1Field(w) & 1) * DoubleRs1 |
                 (rs2Field(w) & 1) * DoubleRs2;
  return (odd & doubles) != 0;
}

inline void writeFpr(cpu_t *cpu, unsigned f, uint32_t v) { __emu_setfpr(cpu, f, v); }
inline void writeFpr(cpu_t *cpu, unsigned f, uint64_t v) { __emu_setfpr64(cpu, f, v); }
inline void writeFpr(cpu_t *cpu, unsigned f, int32_t v) {
  __emu_setfpr(cpu, f, uint32_t(v));
}

inline uint32_t fs1(cpu_t *cpu, uint32_t w) { return __emu_getfpr(cpu, rs1Field(w)); }
inline uint32_t fs2(cpu_t *cpu, uint32_t w) { return __emu_getfpr(cpu, rs2Field(w)); }
inline uint64_t fd1(cpu_t *cpu, uint32_t w) { return __emu_getfpr64(cpu, rs1Field(w)); }
inline uint64_t fd2(cpu_t *cpu, uint32_t w) { return __emu_getfpr64(cpu, rs2Field(w)); }

/// An FPop with the exception test: the checks, \p op (which leaves its
/// flags in CExc), the test, then \p commit of the result.
template <unsigned Doubles, class Ctx, class Op, class Commit>
inline uint32_t tested(Ctx &c, uint32_t w, Op op, Commit commit) {
  cpu_t *cpu = c.cpu;
  if (!fpuEnabled(cpu))
    return TrapFpDisabled;
  if (oddDoubleRegister(w, Doubles))
    return fpException(cpu, FttInvalidFpRegister);
  auto result = op(cpu);
  if (uint32_t tt = foldFpExceptions(cpu))
    return tt;
  commit(cpu, result);
  return 0;
}

/// The result goes to rd.
template <unsigned Doubles, class Ctx, class Op>
inline uint32_t arithmetic(Ctx &c, uint32_t w, Op op) {
  return tested<Doubles>(c, w, op, [w](cpu_t *cpu, auto r) { writeFpr(cpu, rdField(w), r); });
}

/// FCMPs/d and FCMPEs/d: the result is fcc.
template <unsigned Doubles, class Ctx, class Op>
inline uint32_t comparison(Ctx &c, uint32_t w, Op op) {
  return tested<Doubles>(c, w, op,
                         [](cpu_t *cpu, uint32_t fcc) { setFsrField(cpu, FsrFcc, fcc); });
}

/// FMOVs, FNEGs, FABSs: f[rd] := (f[rs2] AND keep) XOR flip; FSR unchanged.
template <class Ctx>
inline uint32_t signMove(Ctx &c, uint32_t w, uint32_t keep, uint32_t flip) {
  cpu_t *cpu = c.cpu;
  if (!fpuEnabled(cpu))
    return TrapFpDisabled;
  __emu_setfpr(cpu, rdField(w), (fs2(cpu, w) & keep) ^ flip);
  return 0;
}

/// Quad precision is not implemented.
template <class Ctx> inline uint32_t quad(Ctx &c) {
  if (!fpuEnabled(c.cpu))
    return TrapFpDisabled;
  return fpException(c.cpu, FttUnimplementedFpop);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

// --- Moves

SPARC_SEM(fmovs) { return signMove(c, w, 0xFFFFFFFFu, 0); }
SPARC_SEM(fnegs) { return signMove(c, w, 0xFFFFFFFFu, 0x80000000u); }
SPARC_SEM(fabss) { return signMove(c, w, 0x7FFFFFFFu, 0); }

// --- Single precision

SPARC_SEM(fadds) {
  return arithmetic<NoDoubles>(
      c, w, [w](cpu_t *cpu) { return __emu_fadds(cpu, fs1(cpu, w), fs2(cpu, w)); });
}
SPARC_SEM(fsubs) {
  return arithmetic<NoDoubles>(
      c, w, [w](cpu_t *cpu) { return __emu_fsubs(cpu, fs1(cpu, w), fs2(cpu, w)); });
}
SPARC_SEM(fmuls) {
  return arithmetic<NoDoubles>(
      c, w, [w](cpu_t *cpu) { return __emu_fmuls(cpu, fs1(cpu, w), fs2(cpu, w)); });
}
SPARC_SEM(fdivs) {
  return arithmetic<NoDoubles>(
      c, w, [w](cpu_t *cpu) { return __emu_fdivs(cpu, fs1(cpu, w), fs2(cpu, w)); });
}
SPARC_SEM(fsqrts) {
  return arithmetic<NoDoubles>(c, w,
                               [w](cpu_t *cpu) { return __emu_fsqrts(cpu, fs2(cpu, w)); });
}
SPARC_SEM(fcmps) {
  return comparison<NoDoubles>(c, w, [w](cpu_t *cpu) {
    return compareSingle(cpu, fs1(cpu, w), fs2(cpu, w), false);
  });
}
SPARC_SEM(fcmpes) {
  return comparison<NoDoubles>(c, w, [w](cpu_t *cpu) {
    return compareSingle(cpu, fs1(cpu, w), fs2(cpu, w), true);
  });
}

// --- Double precision

SPARC_SEM(faddd) {
  return arithmetic<DoubleRd | DoubleRs1 | DoubleRs2>(
      c, w, [w](cpu_t *cpu) { return __emu_faddd(cpu, fd1(cpu, w), fd2(cpu, w)); });
}
SPARC_SEM(fsubd) {
  return arithmetic<DoubleRd | DoubleRs1 | DoubleRs2>(
      c, w, [w](cpu_t *cpu) { return __emu_fsubd(cpu, fd1(cpu, w), fd2(cpu, w)); });
}
SPARC_SEM(fmuld) {
  return arithmetic<DoubleRd | DoubleRs1 | DoubleRs2>(
      c, w, [w](cpu_t *cpu) { return __emu_fmuld(cpu, fd1(cpu, w), fd2(cpu, w)); });
}
SPARC_SEM(fdivd) {
  return arithmetic<DoubleRd | DoubleRs1 | DoubleRs2>(
      c, w, [w](cpu_t *cpu) { return __emu_fdivd(cpu, fd1(cpu, w), fd2(cpu, w)); });
}
SPARC_SEM(fsqrtd) {
  return arithmetic<DoubleRd | DoubleRs2>(
      c, w, [w](cpu_t *cpu) { return __emu_fsqrtd(cpu, fd2(cpu, w)); });
}
SPARC_SEM(fcmpd) {
  return comparison<DoubleRs1 | DoubleRs2>(c, w, [w](cpu_t *cpu) {
    return compareDouble(cpu, fd1(cpu, w), fd2(cpu, w), false);
  });
}
SPARC_SEM(fcmped) {
  return comparison<DoubleRs1 | DoubleRs2>(c, w, [w](cpu_t *cpu) {
    return compareDouble(cpu, fd1(cpu, w), fd2(cpu, w), true);
  });
}

// --- Mixed precision and conversions

SPARC_SEM(fsmuld) {
  return arithmetic<DoubleRd>(
      c, w, [w](cpu_t *cpu) { return __emu_fsmuld(cpu, fs1(cpu, w), fs2(cpu, w)); });
}
SPARC_SEM(FiTOs) {
  return arithmetic<NoDoubles>(
      c, w, [w](cpu_t *cpu) { return __emu_i32tofs(cpu, int32_t(fs2(cpu, w))); });
}
SPARC_SEM(fstoi) {
  return arithmetic<NoDoubles>(c, w,
                               [w](cpu_t *cpu) { return __emu_fstoi32(cpu, fs2(cpu, w)); });
}
SPARC_SEM(fdtoi) {
  return arithmetic<DoubleRs2>(c, w,
                               [w](cpu_t *cpu) { return __emu_fdtoi32(cpu, fd2(cpu, w)); });
}
SPARC_SEM(fstod) {
  return arithmetic<DoubleRd>(c, w,
                              [w](cpu_t *cpu) { return __emu_fstofd(cpu, fs2(cpu, w)); });
}
SPARC_SEM(fdtos) {
  return arithmetic<DoubleRs2>(c, w,
                               [w](cpu_t *cpu) { return __emu_fdtofs(cpu, fd2(cpu, w)); });
}
/// Exact: no exception test; cexc is cleared.
SPARC_SEM(FiTOd) {
  cpu_t *cpu = c.cpu;
  if (!fpuEnabled(cpu))
    return TrapFpDisabled;
  if (oddDoubleRegister(w, DoubleRd))
    return fpException(cpu, FttInvalidFpRegister);
  __emu_setfpr64(cpu, rdField(w), __emu_i32tofd(cpu, int32_t(fs2(cpu, w))));
  __emu_fupdateNoExcept(cpu);
  return 0;
}

// --- Quad precision

SPARC_SEM(faddq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fsubq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fmulq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fdivq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fsqrtq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fdmulq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(FiTOq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fstoq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fdtoq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fqtos) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fqtod) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fqtoi) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fcmpq) {
  (void)w;
  return quad(c);
}
SPARC_SEM(fcmpeq) {
  (void)w;
  return quad(c);
}

#endif
