//===- LoadStore.h - Integer loads and stores ------------------*- C++ -*-===//
//
// A misaligned address traps 7 before any access; the others take the ATC
// hit path or the slow path of Access.h. Doubleword forms with an odd rd
// take the illegal-instruction trap: their register pair would lie past
// the window row.
//
// Alternate-space forms are privileged, test the alignment themselves and
// go to the handler of their ASI.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_LOADSTORE_H
#define VORN_TARGET_SPARC_SEMANTICS_LOADSTORE_H

#include "Target/Sparc/Semantics/Access.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

inline bool misaligned(uint32_t a, unsigned size) {
  return (a & ((1u << size) - 1)) != 0;
}
inline bool userMode(const cpu_t *cpu) { return (cpu->psr & PsrS) == 0; }

/// Reads the unit of 2^Size bytes at \p a into \p v (a doubleword with the
/// word at a in bits 63..32). 0 or the trap type.
template <class T, unsigned Size, class Ctx>
inline uint32_t loadUnit(Ctx &c, uint32_t a, T &v) {
  if (misaligned(a, Size))
    return TrapMisaligned;
  v = T(load<Size>(c, a));
  return 0;
}

template <class T, unsigned Size, class Ctx>
inline uint32_t storeUnit(Ctx &c, uint32_t a, T v) {
  if (misaligned(a, Size))
    return TrapMisaligned;
  store<Size>(c, a, v);
  return 0;
}

/// Loads a T of 2^Size bytes, extends it as R and writes rd.
template <class T, class R, unsigned Size, class Ctx>
inline uint32_t loadToRd(Ctx &c, uint32_t w, uint32_t a) {
  T v;
  if (uint32_t tt = loadUnit<T, Size>(c, a, v))
    return tt;
  setRd(c.cpu, w, uint32_t(R(v)));
  return 0;
}

template <class T, unsigned Size, class Ctx>
inline uint32_t storeFromRd(Ctx &c, uint32_t w, uint32_t a) {
  return storeUnit<T, Size>(c, a, T(__emu_getgpr(c.cpu, rdField(w))));
}

/// The word at a to rd, the word at a + 4 to rd + 1 (rd 0: only %g1).
template <class Ctx>
inline uint32_t loadRegisterPair(Ctx &c, uint32_t w, uint32_t a) {
  if (rdField(w) & 1)
    return TrapIllegalInstruction;
  uint64_t v;
  if (uint32_t tt = loadUnit<uint64_t, 3>(c, a, v))
    return tt;
  __emu_setgpr64(c.cpu, rdField(w), v);
  return 0;
}

template <class Ctx>
inline uint32_t storeRegisterPair(Ctx &c, uint32_t w, uint32_t a) {
  if (rdField(w) & 1)
    return TrapIllegalInstruction;
  return storeUnit<uint64_t, 3>(c, a, __emu_getgpr64(c.cpu, rdField(w)));
}

// --- Alternate spaces

/// The checks every alternate-space access makes first.
inline uint32_t altCheck(const cpu_t *cpu, uint32_t a, unsigned size) {
  if (userMode(cpu))
    return TrapPrivilegedInstruction;
  if (misaligned(a, size))
    return TrapMisaligned;
  return 0;
}

/// The checks of LDDA and STDA, in trap priority order.
inline uint32_t altPairCheck(const cpu_t *cpu, uint32_t w, uint32_t a) {
  if (userMode(cpu))
    return TrapPrivilegedInstruction;
  if (rdField(w) & 1)
    return TrapIllegalInstruction;
  if (misaligned(a, 3))
    return TrapMisaligned;
  return 0;
}

/// Reads 2^Size bytes of the instruction's ASI, extends them as R and
/// writes rd.
template <class R, unsigned Size, class Ctx>
inline uint32_t altLoad(Ctx &c, uint32_t w) {
  uint32_t a = addrRR(c.cpu, w);
  if (uint32_t tt = altCheck(c.cpu, a, Size))
    return tt;
  c.sync();
  uint64_t v = kvorn__sparcAsiRead(c.cpu, a, Size, asiField(w));
  c.reload();
  setRd(c.cpu, w, uint32_t(R(v)));
  return 0;
}

template <unsigned Size, class Ctx> inline uint32_t altStore(Ctx &c, uint32_t w) {
  uint32_t a = addrRR(c.cpu, w);
  if (uint32_t tt = altCheck(c.cpu, a, Size))
    return tt;
  uint32_t v = __emu_getgpr(c.cpu, rdField(w));
  if (Size < 2)
    v &= (1u << (8u << Size)) - 1;
  c.sync();
  kvorn__sparcAsiWrite(c.cpu, a, v, Size, asiField(w));
  c.reload();
  return 0;
}

/// Makes the next instruction be looked up afresh through the rebind
/// slots, after a change of mode or mapping. The position must be stored.
inline void rebindPosition(cpu_t *cpu) {
  makePositionExplicit(cpu);
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#define VORN_SPARC_MEM_FORMS(Stem, Call)                                       \
  SPARC_SEM(Stem##_rr) { return Call(c, w, addrRR(c.cpu, w)); }                \
  SPARC_SEM(Stem##_ri) { return Call(c, w, addrRI(c.cpu, w)); }

VORN_SPARC_MEM_FORMS(ld, (loadToRd<uint32_t, uint32_t, 2>))
VORN_SPARC_MEM_FORMS(ldub, (loadToRd<uint8_t, uint8_t, 0>))
VORN_SPARC_MEM_FORMS(ldsb, (loadToRd<uint8_t, int8_t, 0>))
VORN_SPARC_MEM_FORMS(lduh, (loadToRd<uint16_t, uint16_t, 1>))
VORN_SPARC_MEM_FORMS(ldsh, (loadToRd<uint16_t, int16_t, 1>))
VORN_SPARC_MEM_FORMS(ldd, loadRegisterPair)
VORN_SPARC_MEM_FORMS(st, (storeFromRd<uint32_t, 2>))
VORN_SPARC_MEM_FORMS(stb, (storeFromRd<uint8_t, 0>))
VORN_SPARC_MEM_FORMS(sth, (storeFromRd<uint16_t, 1>))
VORN_SPARC_MEM_FORMS(std, storeRegisterPair)
#undef VORN_SPARC_MEM_FORMS

SPARC_SEM(lda) { return altLoad<uint32_t, 2>(c, w); }
SPARC_SEM(lduba) { return altLoad<uint8_t, 0>(c, w); }
SPARC_SEM(ldsba) { return altLoad<int8_t, 0>(c, w); }
SPARC_SEM(lduha) { return altLoad<uint16_t, 1>(c, w); }
SPARC_SEM(ldsha) { return altLoad<int16_t, 1>(c, w); }
SPARC_SEM(stba) { return altStore<0>(c, w); }
SPARC_SEM(stha) { return altStore<1>(c, w); }
SPARC_SEM(sta) {
  if (uint32_t tt = altStore<2>(c, w))
    return tt;
  if (c.cpu->RebindNeeded) {
    c.sync();
    rebindPosition(c.cpu);
    c.reload();
  }
  return 0;
}

SPARC_SEM(ldda) {
  uint32_t a = addrRR(c.cpu, w);
  if (uint32_t tt = altPairCheck(c.cpu, w, a))
    return tt;
  c.sync();
  uint64_t v = emu__sparcAsiRead64(c.cpu, a, asiField(w));
  c.reload();
  __emu_setgpr64(c.cpu, rdField(w), v);
  return 0;
}

SPARC_SEM(stda) {
  uint32_t a = addrRR(c.cpu, w);
  if (uint32_t tt = altPairCheck(c.cpu, w, a))
    return tt;
  uint64_t v = __emu_getgpr64(c.cpu, rdField(w));
  c.sync();
  emu__sparcAsiWrite64(c.cpu, a, v, asiField(w));
  c.reload();
  return 0;
}

#endif
