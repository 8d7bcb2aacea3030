//===- SparcAtomicAccess.cpp - Memory helpers of the read-modify-write forms ===//

#include "Target/Sparc/SparcAtomicAccess.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcPhysicalAccess.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

namespace {

/// The two probe kinds of a read-and-write probe.
constexpr uint32_t ReadWriteProbe = 0x18000;

// The mask keeps the address bits that must be zero for 2^size bytes: with size 2 it is 3, so
// 0x1002 leaves 2 and traps, while 0x1004 passes. With size 0 the mask is 0 and no address traps.
void checkAligned(cpu_t *cpu, uint32_t addr, unsigned size) {
  if (addr & ((1u << size) - 1))
    emu__raiseTrap(cpu, TrapMisaligned);
}

uint32_t pageOf(uint32_t addr) { return addr & ~0xfffu; }

// Compares virtual 4 KB pages, not exact addresses, so a write anywhere in the page of the current
// pc counts.
bool executing(const cpu_t *cpu, uint32_t addr) {
  return pageOf(addr) == pageOf(vorn::sparc::currentPc(cpu));
}

/// Both the read and the write entry hold the page under \p tag.
vorn_AtcEntry *cachedBothWays(vorn_ATC *atc, uint32_t addr, uint32_t tag) {
  vorn_AtcEntry *r = emu__atcReadLookup(atc, addr);
  vorn_AtcEntry *w = emu__atcWriteLookup(atc, addr);
  // A tag from atcTag keeps its misaligned low bits, so a word access to 0x40001236 looks for
  // 0x40001002 and misses an entry tagged with the page address. An empty entry's tag of 8 cannot
  // match either, since for these sizes the bits kept below the page lie under 8.
  return r->Tag == tag && w->Tag == tag ? w : nullptr;
}

uint64_t lockingRead(cpu_t *cpu, uint32_t addr, unsigned size) {
  checkAligned(cpu, addr, size);
  return kvorn__memoryReadWithFlags(cpu, addr, size, voMT_Lock);
}

void unlockingWrite(cpu_t *cpu, uint32_t addr, uint64_t value, unsigned size) {
  checkAligned(cpu, addr, size);
  uint32_t flags = voMT_Unlock;
  if (executing(cpu, addr))
    flags |= voMT_SelfModifying;
  kvorn__memoryWriteWithFlags(cpu, addr, value, size, flags);
}

} // namespace

extern "C" {

uint8_t emu__memoryLockingRead8(cpu_t *cpu, vorn_ATC *, uint32_t addr) {
  return uint8_t(lockingRead(cpu, addr, 0));
}
uint16_t emu__memoryLockingRead16(cpu_t *cpu, vorn_ATC *, uint32_t addr) {
  return uint16_t(lockingRead(cpu, addr, 1));
}
uint32_t emu__memoryLockingRead32(cpu_t *cpu, vorn_ATC *, uint32_t addr) {
  return uint32_t(lockingRead(cpu, addr, 2));
}
uint64_t emu__memoryLockingRead64(cpu_t *cpu, vorn_ATC *, uint32_t addr) {
  // The transaction carries the word at the lower address in its low half: 0x11111111 followed by
  // 0x22222222 arrives as 0x2222222211111111 and leaves here as 0x1111111122222222.
  return swapWords(lockingRead(cpu, addr, 3));
}

void emu__memoryUnlockingWrite8(cpu_t *cpu, vorn_ATC *, uint32_t addr,
                                uint8_t value) {
  unlockingWrite(cpu, addr, value, 0);
}
void emu__memoryUnlockingWrite16(cpu_t *cpu, vorn_ATC *, uint32_t addr,
                                 uint16_t value) {
  unlockingWrite(cpu, addr, value, 1);
}
void emu__memoryUnlockingWrite32(cpu_t *cpu, vorn_ATC *, uint32_t addr,
                                 uint32_t value) {
  unlockingWrite(cpu, addr, value, 2);
}
void emu__memoryUnlockingWrite64(cpu_t *cpu, vorn_ATC *, uint32_t addr,
                                 uint64_t value) {
  // The same swap undoes itself, so a value from the 64-bit locking read can be written back
  // unchanged.
  unlockingWrite(cpu, addr, swapWords(value), 3);
}

uint64_t kvorn__memoryExchange(cpu_t *cpu, uint32_t addr, uint64_t value,
                               unsigned size) {
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, 0);
  // Must follow prepareTransaction, which sets the value to 0. The exchange then replaces this new
  // value with the old one in the same field.
  mt->Value = value;
  cpu_memExchange(cpu, mt);
  return mt->Value;
}

uint8_t emu__memoryExchange8(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                             uint8_t value) {
  if (vorn_AtcEntry *e = cachedBothWays(atc, addr, atcTag(addr, 0)))
    return __atomic_exchange_n(pageUnit(e->PageData, addr, 0), value,
                               __ATOMIC_SEQ_CST);
  // A byte is aligned at every address, so no check is needed before the transaction.
  return uint8_t(kvorn__memoryExchange(cpu, addr, value, 0));
}

uint32_t emu__memoryExchange32(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                               uint32_t value) {
  if (vorn_AtcEntry *e = cachedBothWays(atc, addr, atcTag(addr, 2))) {
    auto *word = reinterpret_cast<uint32_t *>(pageUnit(e->PageData, addr, 2));
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
  }
  // A misaligned address misses the lookup above and ends up here, so the hit path needs no check
  // of its own. This one must stay ahead of the exchange so that the trap comes before any
  // transaction.
  checkAligned(cpu, addr, 2);
  return uint32_t(kvorn__memoryExchange(cpu, addr, value, 2));
}

void *emu__memoryProbePage(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  // Looks up the bare page address instead of an access tag, so the low bits of addr do not
  // matter. The result is the start of the page data, to which the offset within the page is still
  // to be applied.
  if (vorn_AtcEntry *e = cachedBothWays(atc, addr, pageOf(addr)))
    return e->PageData;
  return kvorn__memoryProbePage(cpu, addr);
}

void *kvorn__memoryProbePage(cpu_t *cpu, uint32_t addr) {
  vorn_MemTransaction *mt =
      prepareTransaction(cpu, addr, 2, voMT_Probe | ReadWriteProbe);
  // Cleared before the probe, so that no IR pointer from earlier use of the transaction is taken
  // for this probe's answer.
  mt->IR = nullptr;
  cpu_memReadWriteProbe(cpu, mt);
  vorn::sparc::physical::rewritesInPlace(cpu, *mt);
  // Still null from prepareTransaction unless the probe supplied a page.
  return mt->Page;
}

void *kvorn__memoryReadWriteProbePage(cpu_t *cpu, uint32_t addr) {
  return kvorn__memoryProbePage(cpu, addr);
}

} // extern "C"
