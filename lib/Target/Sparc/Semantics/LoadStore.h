//===- LoadStore.h - Integer loads and stores ------------------*- C++ -*-===//
//
// A misaligned address traps 7 before any access; the others take the ATC
// hit path or the slow path of Access.h. Doubleword forms with an odd rd
// take the illegal-instruction trap: their register pair would lie past
// the window row.
//
// The plain loads and stores are written over a value context (Sem.h):
// the address is rs1 + operand 2, a store reads its data before the
// address, and the context's access does the alignment check.
//
// Alternate-space forms are privileged, test the alignment themselves and
// go to the handler of their ASI.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_LOADSTORE_H
#define VORN_TARGET_SPARC_SEMANTICS_LOADSTORE_H

#include "Target/Sparc/Semantics/Access.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/PlainContext.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/Semantics/ValueOperands.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

inline bool userMode(const cpu_t *cpu) { return (cpu->psr & PsrS) == 0; }

/// Loads 2^Size bytes, extended as Signed says, into rd. rd is read first,
/// so that nothing after the access reads the word.
template <unsigned Size, bool Signed, bool Imm, class X, class W>
VORN_SEM_INLINE uint32_t loadForm(X &x, W w) {
  unsigned rd = rdField(w);
  auto a = address<Imm>(x, w);
  typename X::Value v;
  if (uint32_t tt = x.template load<Size, Signed>(a, v))
    return tt;
  x.setGpr(rd, v);
  return 0;
}

/// Stores the low 2^Size bytes of rd.
template <unsigned Size, bool Imm, class X, class W>
VORN_SEM_INLINE uint32_t storeForm(X &x, W w) {
  auto v = x.gpr(rdField(w));
  auto a = address<Imm>(x, w);
  return x.template store<Size>(a, v);
}

/// The word at a to rd, the word at a + 4 to rd + 1 (rd 0: only %g1).
template <bool Imm, class X, class W>
VORN_SEM_INLINE uint32_t loadPairForm(X &x, W w) {
  if (rdField(w) & 1)
    return TrapIllegalInstruction;
  auto a = address<Imm>(x, w);
  typename X::Pair v;
  if (uint32_t tt = x.loadPair(a, v))
    return tt;
  x.setGprPair(rdField(w), v);
  return 0;
}

template <bool Imm, class X, class W>
VORN_SEM_INLINE uint32_t storePairForm(X &x, W w) {
  if (rdField(w) & 1)
    return TrapIllegalInstruction;
  auto v = x.gprPair(rdField(w));
  auto a = address<Imm>(x, w);
  return x.storePair(a, v);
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

/// The register and the immediate form of a load or store, inline in
/// their handlers; the template arguments before Imm each end in a comma.
#define VORN_SPARC_MEM_FORMS(Stem, Form, ...)                                  \
  SPARC_SEM_INLINE(Stem##_rr) {                                                \
    auto &&x = valuesOf(c);                                                    \
    return Form<__VA_ARGS__ false>(x, w);                                      \
  }                                                                            \
  SPARC_SEM_INLINE(Stem##_ri) {                                                \
    auto &&x = valuesOf(c);                                                    \
    return Form<__VA_ARGS__ true>(x, w);                                       \
  }

VORN_SPARC_MEM_FORMS(ld, loadForm, 2, false, )
VORN_SPARC_MEM_FORMS(ldub, loadForm, 0, false, )
VORN_SPARC_MEM_FORMS(ldsb, loadForm, 0, true, )
VORN_SPARC_MEM_FORMS(lduh, loadForm, 1, false, )
VORN_SPARC_MEM_FORMS(ldsh, loadForm, 1, true, )
VORN_SPARC_MEM_FORMS(ldd, loadPairForm, )
VORN_SPARC_MEM_FORMS(st, storeForm, 2, )
VORN_SPARC_MEM_FORMS(stb, storeForm, 0, )
VORN_SPARC_MEM_FORMS(sth, storeForm, 1, )
VORN_SPARC_MEM_FORMS(std, storePairForm, )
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
