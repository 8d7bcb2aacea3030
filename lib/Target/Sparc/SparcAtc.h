//===- SparcAtc.h - Address-translation cache and the memory helpers ------===//
//
// Every load, store and fetch first looks its virtual page up in the ATC
// set of the current mode (PSR.S): a hit is a plain host access to the page
// that backs it. The compared value keeps the address bits that must be
// zero for the access width, so a misaligned access never hits and reaches
// the slow path, which traps. A miss fills the processor's transaction MT
// and takes the memory path (cpu_memFetch, cpu_memRead, cpu_memWrite, with
// or without the reference MMU), which fills the entry when the memory
// space returns a host page.
//
// Page data holds big-endian words in host order: a byte at offset o lies at
// host offset o ^ 3, a half word at o ^ 2; a double word is the host 64-bit
// value at o with its halves swapped.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCATC_H
#define VORN_TARGET_SPARC_SPARCATC_H

#include "Target/Common/PageUnits.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstdint>
#include <cstring>

/// Flag bit 5 of a transaction: the supervisor set.
constexpr uint32_t MTSupervisor = 1u << 5;

// The memory path of the plug-in, with or without the reference MMU. Each
// takes MT as the slow path filled it.
void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt);
/// An inspection read: no trap, no ATC fill; Page is null when unreadable.
void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt);

inline vorn_ATC *emu__currentAtc(cpu_t *cpu) {
  return &cpu->atc[(cpu->psr & PsrS) ? 1 : 0];
}
/// The tag a hit of an access of 2^size bytes must equal.
inline uint32_t atcTag(uint32_t addr, unsigned size) {
  return addr & ~(0xfffu & ~((1u << size) - 1));
}

inline vorn_AtcEntry *emu__atcReadLookup(vorn_ATC *atc, uint32_t addr) {
  return &atc->readEntries[atcSlot(addr)];
}
inline vorn_AtcEntry *emu__atcWriteLookup(vorn_ATC *atc, uint32_t addr) {
  return &atc->writeEntries[atcSlot(addr)];
}

inline uint64_t swapWords(uint64_t v) { return (v << 32) | (v >> 32); }


/// The supervisor flag of a transaction in the current mode.
inline uint32_t supervisorBit(const cpu_t *cpu) {
  return (cpu->psr & PsrS) ? MTSupervisor : 0;
}

/// MT made ready for an access of 2^size bytes at addr: Va, Pa and Offset,
/// Size, value 0, no page, no cycles, \p flags with the supervisor bit.
vorn_MemTransaction *prepareTransaction(cpu_t *cpu, uint32_t addr,
                                        unsigned size, uint32_t flags);

// Slow paths; misaligned addresses take trap 7 before any transaction.
uint64_t kvorn__memoryRead(cpu_t *cpu, uint32_t addr, unsigned size);
uint64_t kvorn__memoryReadWithFlags(cpu_t *cpu, uint32_t addr, unsigned size,
                                    uint32_t flags);
void kvorn__memoryWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                        unsigned size);
void kvorn__memoryWriteWithFlags(cpu_t *cpu, uint32_t addr, uint64_t value,
                                 unsigned size, uint32_t flags);
void kvorn__memorySelfModifyingWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                     unsigned size);
/// A store miss: through the self-modifying path when the page is the one
/// executing, else the plain write.
void kvorn__memoryStoreMiss(cpu_t *cpu, uint32_t addr, uint64_t value,
                            unsigned size);
uint32_t kvorn__memoryFetch(cpu_t *cpu, uint32_t addr);

template <class T, unsigned Size>
inline T atcRead(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  vorn_AtcEntry *e = emu__atcReadLookup(atc, addr);
  if (e->Tag == atcTag(addr, Size)) {
    T v;
    std::memcpy(&v, pageUnit(e->PageData, addr, Size), sizeof(T));
    return v;
  }
  return T(kvorn__memoryRead(cpu, addr, Size));
}

template <class T, unsigned Size>
inline void atcWrite(cpu_t *cpu, vorn_ATC *atc, uint32_t addr, T value) {
  vorn_AtcEntry *e = emu__atcWriteLookup(atc, addr);
  if (e->Tag == atcTag(addr, Size)) {
    std::memcpy(pageUnit(e->PageData, addr, Size), &value, sizeof(T));
    return;
  }
  kvorn__memoryStoreMiss(cpu, addr, value, Size);
}

inline uint8_t emu__memoryRead8(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  return atcRead<uint8_t, 0>(cpu, atc, addr);
}
inline uint16_t emu__memoryRead16(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  return atcRead<uint16_t, 1>(cpu, atc, addr);
}
inline uint32_t emu__memoryRead32(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  return atcRead<uint32_t, 2>(cpu, atc, addr);
}
/// The word at the lower address in bits 63..32.
inline uint64_t emu__memoryRead64(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  return swapWords(atcRead<uint64_t, 3>(cpu, atc, addr));
}
inline void emu__memoryWrite8(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                              uint8_t v) {
  atcWrite<uint8_t, 0>(cpu, atc, addr, v);
}
inline void emu__memoryWrite16(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                               uint16_t v) {
  atcWrite<uint16_t, 1>(cpu, atc, addr, v);
}
inline void emu__memoryWrite32(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                               uint32_t v) {
  atcWrite<uint32_t, 2>(cpu, atc, addr, v);
}
inline void emu__memoryWrite64(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                               uint64_t v) {
  atcWrite<uint64_t, 3>(cpu, atc, addr, swapWords(v));
}

inline uint32_t emu__memoryFetch(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  vorn_AtcEntry *e = &atc->fetchEntries[atcSlot(addr)];
  if (e->Tag == atcTag(addr, 2)) {
    uint32_t v;
    std::memcpy(&v, pageUnit(e->PageData, addr, 2), 4);
    return v;
  }
  return kvorn__memoryFetch(cpu, addr);
}

/// 0xFFFFFFFF on a miss.
inline uint32_t emu__memory_atcfetch(vorn_ATC *atc, uint32_t addr) {
  vorn_AtcEntry *e = &atc->fetchEntries[atcSlot(addr)];
  if (e->Tag != atcTag(addr, 2))
    return 0xffffffffu;
  uint32_t v;
  std::memcpy(&v, pageUnit(e->PageData, addr, 2), 4);
  return v;
}

/// Calls the read or write hook of ASR \p i, when one is installed, with
/// the word of the executing instruction.
void emu__sparcCallAsrReader(cpu_t *cpu, unsigned i);
void emu__sparcCallAsrWriter(cpu_t *cpu, unsigned i);

/// Fills an entry of a part and sets its valid bit.
void atcFill(vorn_AtcEntry *entries, uint64_t *valid, uint32_t va,
             const vorn_MemTransaction *mt, bool withIR);

namespace vorn {
namespace sparc {

/// Makes pc and npc explicit, with the IR positions at the rebind slots.
void makePositionExplicit(cpu_t *cpu);
/// "CpuIface" invalidateFetchAtc.
void invalidateFetchAtc(void *obj);
/// "CpuIface" invalidateAtc: flags bit 0 fetch, 1 read, 2 write, 3 user
/// set, 4 supervisor set; 0 drops everything.
void invalidateAtc(void *obj, uint64_t addr, uint64_t pages, uint32_t flags);

} // namespace sparc
} // namespace vorn

#endif
