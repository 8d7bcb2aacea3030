//===- Atomic.h - LDSTUB, SWAP, CASA and FLUSH -----------------*- C++ -*-===//
//
// On a page with host memory behind it an atomic is one host atomic
// instruction on the page data, indivisible against processors on other
// host threads. Elsewhere (devices) it is a read that takes the memory
// space's device lock and a write that releases it; CASA releases the lock
// itself when it does not write.
//
// CASA addresses the word at r[rs1] alone, traps 7 when that address is
// misaligned, and in user mode accepts only the user data space.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_ATOMIC_H
#define VORN_TARGET_SPARC_SEMANTICS_ATOMIC_H

#include "Target/Common/PublishedSteps.h"
#include "Target/Sparc/Semantics/LoadStore.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"

#include "vorn/CpuIface.h"
#include "vorn/Event.h"

#include <csetjmp>
#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

constexpr uint32_t AsiUserData = 0x0a;
constexpr uint32_t AsiSuperData = 0x0b;

/// The host page of \p a: the write part's when the read and write parts
/// both hold it, else what the data space's probe finds, else null.
template <class Ctx> inline void *dataPage(Ctx &c, uint32_t a) {
  vorn_AtcEntry *r = emu__atcReadLookup(c.atc, a);
  vorn_AtcEntry *wr = emu__atcWriteLookup(c.atc, a);
  uint32_t tag = a & ~0xfffu;
  if (wr->Tag == tag && r->Tag == tag)
    return wr->PageData;
  c.sync();
  void *page = emu__memoryProbeAsiPage(
      c.cpu, a, (c.cpu->psr & PsrS) ? AsiSuperData : AsiUserData);
  c.reload();
  return page;
}

/// T is uint8_t (the byte at a) or uint32_t (the word at a).
template <class T> inline T *hostUnit(void *page, uint32_t a) {
  return reinterpret_cast<T *>(pageUnit(page, a, sizeof(T) == 1 ? 0 : 2));
}
template <class T> inline T exchangeOnPage(void *page, uint32_t a, T v) {
  return __atomic_exchange_n(hostUnit<T>(page, a), v, __ATOMIC_SEQ_CST);
}

/// The locked read and the unlocking write of the plain data space; a
/// write to the executing page also drops its pre-decoded code.
template <class T, class Ctx>
inline T exchangeLocked(Ctx &c, uint32_t a, T v) {
  constexpr unsigned Size = sizeof(T) == 1 ? 0 : 2;
  c.sync();
  T old = T(kvorn__memoryReadWithFlags(c.cpu, a, Size, voMT_Lock));
  uint32_t flags = voMT_Unlock;
  if (((c.pc() ^ a) & ~0xfffu) == 0)
    flags |= voMT_SelfModifying;
  kvorn__memoryWriteWithFlags(c.cpu, a, v, Size, flags);
  c.reload();
  return old;
}

template <class T, class Ctx>
inline uint32_t exchange(Ctx &c, uint32_t w, uint32_t a, T v) {
  if (sizeof(T) == 4 && misaligned(a, 2))
    return TrapMisaligned;
  void *page = dataPage(c, a);
  T old = page ? exchangeOnPage<T>(page, a, v) : exchangeLocked<T>(c, a, v);
  setRd(c.cpu, w, old);
  return 0;
}

template <class T, class Ctx>
inline uint32_t exchangeAlt(Ctx &c, uint32_t w, T v) {
  constexpr unsigned Size = sizeof(T) == 1 ? 0 : 2;
  uint32_t a = addrRR(c.cpu, w);
  if (uint32_t tt = altCheck(c.cpu, a, Size))
    return tt;
  unsigned asi = asiField(w);
  c.sync();
  T old;
  if (void *page = emu__memoryProbeAsiPage(c.cpu, a, asi)) {
    old = exchangeOnPage<T>(page, a, v);
  } else {
    old = T(kvorn__sparcAsiLockingRead(c.cpu, a, Size, asi));
    kvorn__sparcAsiUnlockingWrite(c.cpu, a, v, Size, asi);
  }
  c.reload();
  setRd(c.cpu, w, old);
  return 0;
}

template <class Ctx> inline uint32_t compareAndSwap(Ctx &c, uint32_t w) {
  cpu_t *cpu = c.cpu;
  ++cpu->Super.Stats.CasaCount;
  unsigned asi = asiField(w);
  if (userMode(cpu) && asi != AsiUserData)
    return TrapPrivilegedInstruction;
  uint32_t a = rs1(cpu, w);
  if (misaligned(a, 2))
    return TrapMisaligned;
  uint32_t expected = rs2(cpu, w);
  uint32_t swap = __emu_getgpr(cpu, rdField(w));
  c.sync();
  uint32_t old;
  if (void *page = emu__memoryProbeAsiPage(cpu, a, asi)) {
    old = expected;
    __atomic_compare_exchange_n(hostUnit<uint32_t>(page, a), &old, swap, false,
                                __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  } else {
    old = uint32_t(kvorn__sparcAsiLockingRead(cpu, a, 2, asi));
    if (old == expected)
      kvorn__sparcAsiUnlockingWrite(cpu, a, swap, 2, asi);
    else
      vorn_eventUnlock(&cpu->Super.Super);
  }
  c.reload();
  setRd(cpu, w, old);
  return 0;
}

/// Ends the run after the executing instruction: the position past it made
/// explicit in the rebind slots, its step counted, then the long jump with
/// \p code. The position must be stored.
[[noreturn]] inline void leaveAfterInstruction(cpu_t *cpu, int code) {
  makePositionExplicit(cpu);
  cpu->pc = cpu->npc;
  cpu->npc += 4;
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
  vorn::cpu::addSteps(cpu->Super.Super, 1);
  vorn_longjmp(&cpu->Super.jmpbuf, code);
}

/// Counts the synchronisation; with "config.exitOnSync" the run ends after
/// this instruction with the synchronisation reason. Caches and pre-decoded
/// code are left alone: stores into code are caught on the store paths.
template <class Ctx> inline uint32_t flush(Ctx &c) {
  c.sync();
  ++c.cpu->Super.Stats.SyncOps;
  if (c.cpu->Super.ExitOnSync)
    leaveAfterInstruction(c.cpu, voCER_Sync);
  return 0;
}

} // namespace sem
} // namespace sparc
} // namespace vorn

SPARC_SEM(ldstub_rr) {
  return exchange<uint8_t>(c, w, addrRR(c.cpu, w), 0xff);
}
SPARC_SEM(ldstub_ri) {
  return exchange<uint8_t>(c, w, addrRI(c.cpu, w), 0xff);
}
SPARC_SEM(swap_rr) {
  return exchange<uint32_t>(c, w, addrRR(c.cpu, w), __emu_getgpr(c.cpu, rdField(w)));
}
SPARC_SEM(swap_ri) {
  return exchange<uint32_t>(c, w, addrRI(c.cpu, w), __emu_getgpr(c.cpu, rdField(w)));
}
SPARC_SEM(ldstuba) { return exchangeAlt<uint8_t>(c, w, 0xff); }
SPARC_SEM(swapa) {
  return exchangeAlt<uint32_t>(c, w, __emu_getgpr(c.cpu, rdField(w)));
}
SPARC_SEM(casa) { return compareAndSwap(c, w); }
SPARC_SEM(flush_rr) {
  (void)w;
  return flush(c);
}
SPARC_SEM(flush_ri) {
  (void)w;
  return flush(c);
}

#endif
