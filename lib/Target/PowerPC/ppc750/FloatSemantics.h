//===- FloatSemantics.h - The 750's floating-point loads, stores, moves -*- C++ -*-===//
//
// The floating-point instructions of the 750 that need no arithmetic: the
// loads and stores, the register moves and mffs/mtfsf. The arithmetic,
// compare, conversion and estimate instructions make the FP-available
// check and are then illegal (not implemented yet). A single-precision
// value goes into a register through the single store and comes out
// through the single view, both exact bit operations here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_FLOATSEMANTICS_H
#define VORN_TARGET_POWERPC_PPC750_FLOATSEMANTICS_H

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/FpscrHelpers.h"
#include "Target/PowerPC/Common/Interpreter/Semantics.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"

namespace vorn {
namespace powerpc {
namespace interp {

/// binary32 pattern to the binary64 pattern of the same value; a NaN keeps
/// its sign and signalling state, its fraction moved to bits 50 to 29.
inline uint64_t singleStore(uint32_t s) {
  uint64_t sign = uint64_t(s >> 31) << 63;
  uint32_t e = (s >> 23) & 0xFF, f = s & 0x7FFFFF;
  if (e == 0xFF)
    return sign | (uint64_t(0x7FF) << 52) | (uint64_t(f) << 29);
  if (e == 0) {
    if (f == 0)
      return sign;
    int x = -126;
    while (!(f & 0x800000)) {
      f <<= 1;
      --x;
    }
    return sign | (uint64_t(x + 1023) << 52) | (uint64_t(f & 0x7FFFFF) << 29);
  }
  return sign | (uint64_t(e - 127 + 1023) << 52) | (uint64_t(f) << 29);
}

/// binary64 pattern to binary32, truncated toward zero; beyond the range
/// the largest finite value; a signalling NaN stays signalling (or becomes
/// an infinity when its kept fraction bits are zero).
inline uint32_t singleView(uint64_t d) {
  uint32_t sign = uint32_t(d >> 63) << 31;
  int e = int((d >> 52) & 0x7FF);
  uint64_t f = d & 0xFFFFFFFFFFFFFull;
  if (e == 0x7FF)
    return sign | 0x7F800000u | uint32_t(f >> 29);
  if (e == 0)
    return sign; // zeros and binary64 subnormals
  int x = e - 1023;
  if (x > 127)
    return sign | 0x7F7FFFFFu;
  if (x >= -126)
    return sign | (uint32_t(x + 127) << 23) | uint32_t(f >> 29);
  unsigned shift = 29 + unsigned(-126 - x);
  return shift >= 64 ? sign : sign | uint32_t(((1ull << 52) | f) >> shift);
}

/// Word accesses: one access when aligned, else bytes (reads ascending,
/// writes from the highest address down).
inline uint32_t fpLoad32(Ctx &c, uint32_t a) {
  if (!(a & 3))
    return load32(c, a);
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i)
    v = (v << 8) | load8(c, a + i);
  return v;
}
inline void fpStore32(Ctx &c, uint32_t a, uint32_t v) {
  if (!(a & 3)) {
    store32(c, a, v);
    return;
  }
  for (unsigned i = 4; i-- > 0; v >>= 8)
    store8(c, a + i, uint8_t(v));
}
/// Doubleword accesses: two words (high first on reads, low first on
/// writes) when a multiple of 8, else bytes.
inline uint64_t fpLoad64(Ctx &c, uint32_t a) {
  if (!(a & 7)) {
    uint64_t hi = load32(c, a);
    return (hi << 32) | load32(c, a + 4);
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i)
    v = (v << 8) | load8(c, a + i);
  return v;
}
inline void fpStore64(Ctx &c, uint32_t a, uint64_t v) {
  if (!(a & 7)) {
    store32(c, a + 4, uint32_t(v));
    store32(c, a, uint32_t(v >> 32));
    return;
  }
  for (unsigned i = 8; i-- > 0; v >>= 8)
    store8(c, a + i, uint8_t(v));
}

/// The update forms with rA = 0 are invalid: illegal before any access.
inline void fpUpdateForm(Ctx &c, uint32_t w) {
  if (ra(w) == 0) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);
  }
}

#define PPC_FP_SEM(Name)                                                       \
  template <> struct Sem<FormId::Name> {                                       \
    static constexpr bool Defined = true;                                      \
    static constexpr bool Transfers = false;                                   \
    static inline void run(Ctx &c, uint32_t w);                                \
  };                                                                           \
  inline void Sem<FormId::Name>::run([[maybe_unused]] Ctx &c,                  \
                                     [[maybe_unused]] uint32_t w)

#define PPC_FP_LOAD(Name, Ea, Update, Value)                                   \
  PPC_FP_SEM(Name) {                                                           \
    if (Update)                                                                \
      fpUpdateForm(c, w);                                                      \
    uint32_t ea = Ea(c, w);                                                    \
    uint64_t v = Value;                                                        \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
    c.cpu->fpr[rt(w)] = v;                                                     \
  }
#define PPC_FP_LOADS(Stem, Value)                                              \
  PPC_FP_LOAD(Stem, dEa, false, Value)                                         \
  PPC_FP_LOAD(Stem##u, dEaUpdate, true, Value)                                 \
  PPC_FP_LOAD(Stem##x, xEa, false, Value)                                      \
  PPC_FP_LOAD(Stem##ux, xEaUpdate, true, Value)
PPC_FP_LOADS(lfs, singleStore(fpLoad32(c, ea)))
PPC_FP_LOADS(lfd, fpLoad64(c, ea))
#undef PPC_FP_LOADS
#undef PPC_FP_LOAD

#define PPC_FP_STORE(Name, Ea, Update, Store)                                  \
  PPC_FP_SEM(Name) {                                                           \
    if (Update)                                                                \
      fpUpdateForm(c, w);                                                      \
    uint32_t ea = Ea(c, w);                                                    \
    uint64_t s = c.cpu->fpr[rt(w)];                                            \
    Store;                                                                     \
    if (Update)                                                                \
      c.set(ra(w), ea);                                                        \
  }
#define PPC_FP_STORES(Stem, Store)                                             \
  PPC_FP_STORE(Stem, dEa, false, Store)                                        \
  PPC_FP_STORE(Stem##u, dEaUpdate, true, Store)                                \
  PPC_FP_STORE(Stem##x, xEa, false, Store)                                     \
  PPC_FP_STORE(Stem##ux, xEaUpdate, true, Store)
PPC_FP_STORES(stfs, fpStore32(c, ea, singleView(s)))
PPC_FP_STORES(stfd, fpStore64(c, ea, s))
PPC_FP_STORE(stfiwx, xEa, false, fpStore32(c, ea, uint32_t(s)))
#undef PPC_FP_STORES
#undef PPC_FP_STORE

/// The FP-available check of the computational instructions.
inline void fpAvailable(Ctx &c) {
  if (!(c.cpu->msr & MsrFP)) {
    c.sync();
    emu__raiseFPUnavailableNow(c.cpu);
  }
}
/// The record forms' CR field 1 = FPSCR field 0.
inline void fpRecord(Ctx &c) {
  ppc_setCrFieldNibbleHW(c.cpu, 1, ppc_getFpscrFieldNibble(c.cpu, 0));
}
/// The enabled-exception check, after the instruction's effects.
inline void fpEnabledCheck(Ctx &c) {
  if (emu__ppc_isFpuExceptionTriggered(c.cpu)) {
    c.sync();
    emu__raiseProgramInterruptNow(c.cpu, ppc750::ReasonFloatingPointEnabled);
  }
}

template <bool Record, class F> inline void fpMove(Ctx &c, uint32_t w, F f) {
  fpAvailable(c);
  c.cpu->fpr[rt(w)] = f(c.cpu->fpr[rb(w)]);
  c.cpu->fpscr &= ~fpscr::FI;
  if (Record)
    fpRecord(c);
  fpEnabledCheck(c);
}
constexpr uint64_t FpSignBit = 1ull << 63;
#define PPC_FP_MOVE(Stem, Value)                                               \
  PPC_FP_SEM(Stem##_) {                                                        \
    fpMove<false>(c, w, [](uint64_t b) { return Value; });                     \
  }                                                                            \
  PPC_FP_SEM(Stem##lk) {                                                       \
    fpMove<true>(c, w, [](uint64_t b) { return Value; });                      \
  }
PPC_FP_MOVE(fmr, b)
PPC_FP_MOVE(fneg, b ^ FpSignBit)
PPC_FP_MOVE(fabs, b & ~FpSignBit)
PPC_FP_MOVE(fnabs, b | FpSignBit)
#undef PPC_FP_MOVE

// FPSCR moves: no FP-available and no enabled-exception check.
template <bool Record> inline void fpMffs(Ctx &c, uint32_t w) {
  c.cpu->fpr[rt(w)] = c.cpu->fpscr;
  if (Record)
    fpRecord(c);
}
template <bool Record> inline void fpMtfsf(Ctx &c, uint32_t w) {
  uint32_t src = uint32_t(c.cpu->fpr[rb(w)]), fm = (w >> 17) & 0xFF;
  for (unsigned i = 0; i < 8; ++i)
    if (fm & (0x80u >> i))
      ppc_setFpscrFieldNibbleHW(c.cpu, i, src >> (28 - 4 * i), true);
  if (Record)
    fpRecord(c);
}
PPC_FP_SEM(mffs_) { fpMffs<false>(c, w); }
PPC_FP_SEM(mffslk) { fpMffs<true>(c, w); }
PPC_FP_SEM(mtfsf_) { fpMtfsf<false>(c, w); }
PPC_FP_SEM(mtfsflk) { fpMtfsf<true>(c, w); }

/// Arithmetic not implemented yet: the FP-available check, then illegal.
#define PPC_FP_UNIMPLEMENTED(Name)                                             \
  PPC_FP_SEM(Name) {                                                           \
    fpAvailable(c);                                                            \
    c.sync();                                                                  \
    emu__raiseProgramInterruptNow(c.cpu, EsrPIL >> 24);                        \
  }
#define PPC_FP_UNIMPLEMENTED_RC(Stem)                                          \
  PPC_FP_UNIMPLEMENTED(Stem##_) PPC_FP_UNIMPLEMENTED(Stem##lk)
PPC_FP_UNIMPLEMENTED_RC(fadd)
PPC_FP_UNIMPLEMENTED_RC(fadds)
PPC_FP_UNIMPLEMENTED_RC(fsub)
PPC_FP_UNIMPLEMENTED_RC(fsubs)
PPC_FP_UNIMPLEMENTED_RC(fmul)
PPC_FP_UNIMPLEMENTED_RC(fmuls)
PPC_FP_UNIMPLEMENTED_RC(fdiv)
PPC_FP_UNIMPLEMENTED_RC(fdivs)
PPC_FP_UNIMPLEMENTED_RC(fmadd)
PPC_FP_UNIMPLEMENTED_RC(fmadds)
PPC_FP_UNIMPLEMENTED_RC(fmsub)
PPC_FP_UNIMPLEMENTED_RC(fmsubs)
PPC_FP_UNIMPLEMENTED_RC(fnmadd)
PPC_FP_UNIMPLEMENTED_RC(fnmadds)
PPC_FP_UNIMPLEMENTED_RC(fnmsub)
PPC_FP_UNIMPLEMENTED_RC(fnmsubs)
PPC_FP_UNIMPLEMENTED_RC(fsqrt)
PPC_FP_UNIMPLEMENTED_RC(fsqrts)
PPC_FP_UNIMPLEMENTED_RC(fre)
PPC_FP_UNIMPLEMENTED_RC(fres)
PPC_FP_UNIMPLEMENTED_RC(frsqrte)
PPC_FP_UNIMPLEMENTED_RC(frsqrtes)
PPC_FP_UNIMPLEMENTED_RC(fsel)
PPC_FP_UNIMPLEMENTED_RC(fsels)
PPC_FP_UNIMPLEMENTED_RC(frsp)
PPC_FP_UNIMPLEMENTED_RC(fctiw)
PPC_FP_UNIMPLEMENTED_RC(fctiwz)
PPC_FP_UNIMPLEMENTED(fcmpu)
PPC_FP_UNIMPLEMENTED(fcmpo)
#undef PPC_FP_UNIMPLEMENTED_RC
#undef PPC_FP_UNIMPLEMENTED
#undef PPC_FP_SEM

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif
