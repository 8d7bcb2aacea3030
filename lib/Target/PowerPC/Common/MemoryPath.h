//===- MemoryPath.h - Loads, stores and fetches through the ATC -----------===//
//
// A fast access looks its page up in the ATC of the current privilege
// level and compares the entry's Tag with the address masked to keep the
// low bits that must be zero for the width: one compare rejects misses,
// empty entries (Tag 8) and misaligned addresses. An aligned miss takes
// one slow access through the MMU (cpu_memRead and friends); a misaligned
// access goes byte by byte, reads in ascending and writes in descending
// address order, so a split store that faults has written its higher
// bytes.
//
// Host pages keep each aligned big-endian word as a host u32: a byte at
// offset o lies at o ^ 3, a halfword at o ^ 2; a doubleword is the host u64
// with its halves exchanged.
//
// The slow forms need i_pc and Steps written back: they may raise an
// interrupt, which leaves through the jump buffer.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_MEMORYPATH_H
#define VORN_TARGET_POWERPC_COMMON_MEMORYPATH_H

#include "Target/Common/AtcHit.h"
#include "Target/Common/PageUnits.h"
#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "vorn/Compiler.h"

#include <cstdint>
#include <cstring>

// The MMU of the variant: translation, permission, the physical access and
// the ATC fill. Faults leave as immediate interrupts.
void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt);
/// Translation and read permission without interrupts or ATC change;
/// failure sets voMT_Failed.
void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt);

/// Transaction flag of a problem-state access.
constexpr uint32_t MTUser = 0x20;

VORN_PPC_INLINE vorn_ATC *emu__getCurrentAtc(cpu_t *cpu) {
  return &cpu->atc[(cpu->msr & MsrPR) ? 1 : 0];
}
/// The tag a hit of an access of 2^size bytes must equal.
VORN_PPC_INLINE uint32_t atcTag(uint32_t addr, unsigned size) {
  return addr & (0xfffff000u | ((1u << size) - 1));
}
VORN_PPC_INLINE vorn_AtcEntry *emu__atcReadLookup(vorn_ATC *atc, uint32_t a) {
  return &atc->readEntries[atcSlot(a)];
}
VORN_PPC_INLINE vorn_AtcEntry *emu__atcWriteLookup(vorn_ATC *atc, uint32_t a) {
  return &atc->writeEntries[atcSlot(a)];
}
VORN_PPC_INLINE vorn_AtcEntry *emu__atcFetchLookup(vorn_ATC *atc, uint32_t a) {
  return &atc->fetchEntries[atcSlot(a)];
}
/// The fetch entry of the page, or null.
VORN_PPC_INLINE vorn_AtcEntry *emu__atcFetchProbe(vorn_ATC *atc, uint32_t a) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, a);
  return e->Tag == (a & 0xfffff000u) ? e : nullptr;
}

inline uint64_t vorn_swap64Word(uint64_t v) { return (v << 32) | (v >> 32); }

/// The fast path of a read of 2^Size bytes at a: on an ATC hit the unit
/// goes to v and the result is true.
template <unsigned Size, class T>
VORN_PPC_INLINE bool atcReadHit(vorn_ATC *atc, uint32_t a, T &v) {
  uintptr_t slot = vorn::atcSlot16(a);
  if (!vorn::atcTagIs<false>(atc, slot, atcTag(a, Size)))
    return false;
  std::memcpy(&v, vorn::hitUnit<Size, false>(atc, slot, a), sizeof(T));
  return true;
}
/// The same for a write of v.
template <unsigned Size, class T>
VORN_PPC_INLINE bool atcWriteHit(vorn_ATC *atc, uint32_t a, T v) {
  uintptr_t slot = vorn::atcSlot16(a);
  if (!vorn::atcTagIs<true>(atc, slot, atcTag(a, Size)))
    return false;
  std::memcpy(vorn::hitUnit<Size, true>(atc, slot, a), &v, sizeof(T));
  return true;
}
/// Whether a read or write of 2^Size bytes at a hits the ATC, nothing
/// moved: a handler that runs several accesses asks first.
template <unsigned Size, bool Write>
VORN_PPC_INLINE bool atcHits(const vorn_ATC *atc, uint32_t a) {
  return vorn::atcTagIs<Write>(atc, vorn::atcSlot16(a), atcTag(a, Size));
}


uint64_t kvorn__memoryRead(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                           uint8_t size, Instruction kind);
void kvorn__memoryWrite(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                        uint64_t value, uint8_t size, Instruction kind);
void kvorn__memorySelfModifyingWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                     uint8_t size, Instruction kind);
ext_ir_t *kvorn__memoryFetchIr(cpu_t *cpu, uint32_t addr);
uint64_t kvorn__memoryFetch64(cpu_t *cpu, uint32_t addr);
uint64_t emu__memoryFetch64(cpu_t *cpu, vorn_ATC *atc, uint32_t addr);
uint32_t kvorn__memoryFetch(cpu_t *cpu, uint32_t addr);
/// An aligned store miss: self-modifying when it hits the running page.
void kvorn__memoryStoreMiss(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                            uint64_t value, uint8_t size, Instruction kind);

VORN_NORETURN void emu__invalidFetch(cpu_t *cpu);
VORN_NORETURN void emu__invalidData(cpu_t *cpu);

inline uint8_t emu__memoryRead8(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                Instruction k = Instruction_other) {
  uint8_t v;
  if (__builtin_expect(atcReadHit<0>(atc, a, v), 1))
    return v;
  return uint8_t(kvorn__memoryRead(cpu, atc, a, 0, k));
}

inline void emu__memoryWrite8(cpu_t *cpu, vorn_ATC *atc, uint32_t a, uint8_t v,
                              Instruction k = Instruction_other) {
  if (__builtin_expect(atcWriteHit<0>(atc, a, v), 1))
    return;
  kvorn__memoryStoreMiss(cpu, atc, a, v, 0, k);
}

/// Bytes from a, most significant first.
template <class T>
inline T misalignedRead(cpu_t *cpu, vorn_ATC *atc, uint32_t a, Instruction k) {
  T v = 0;
  for (unsigned i = 0; i < sizeof(T); ++i)
    v = T(v << 8) | emu__memoryRead8(cpu, atc, a + i, k);
  return v;
}
/// Bytes from a + size - 1 down to a.
template <class T>
inline void misalignedWrite(cpu_t *cpu, vorn_ATC *atc, uint32_t a, T v,
                            Instruction k) {
  for (unsigned i = sizeof(T); i-- > 0;) {
    emu__memoryWrite8(cpu, atc, a + i, uint8_t(v), k);
    v = T(uint64_t(v) >> 8);
  }
}

template <class T, unsigned Size>
inline T atcRead(cpu_t *cpu, vorn_ATC *atc, uint32_t a, Instruction k) {
  T v;
  if (__builtin_expect(atcReadHit<Size>(atc, a, v), 1))
    return v;
  if (a & (sizeof(T) - 1))
    return misalignedRead<T>(cpu, atc, a, k);
  return T(kvorn__memoryRead(cpu, atc, a, Size, k));
}

template <class T, unsigned Size>
inline void atcWrite(cpu_t *cpu, vorn_ATC *atc, uint32_t a, T v,
                     Instruction k) {
  if (__builtin_expect(atcWriteHit<Size>(atc, a, v), 1))
    return;
  if (a & (sizeof(T) - 1))
    return misalignedWrite<T>(cpu, atc, a, v, k);
  kvorn__memoryStoreMiss(cpu, atc, a, v, Size, k);
}

inline uint16_t emu__memoryRead16(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                  Instruction k = Instruction_other) {
  return atcRead<uint16_t, 1>(cpu, atc, a, k);
}
inline uint32_t emu__memoryRead32(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                  Instruction k = Instruction_other) {
  return atcRead<uint32_t, 2>(cpu, atc, a, k);
}
inline uint64_t emu__memoryRead64(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                  Instruction k = Instruction_other) {
  uint64_t v;
  if (__builtin_expect(atcReadHit<3>(atc, a, v), 1))
    return vorn_swap64Word(v);
  if (a & 7)
    return misalignedRead<uint64_t>(cpu, atc, a, k);
  return vorn_swap64Word(kvorn__memoryRead(cpu, atc, a, 3, k));
}
inline void emu__memoryWrite16(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                               uint16_t v, Instruction k = Instruction_other) {
  atcWrite<uint16_t, 1>(cpu, atc, a, v, k);
}
inline void emu__memoryWrite32(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                               uint32_t v, Instruction k = Instruction_other) {
  atcWrite<uint32_t, 2>(cpu, atc, a, v, k);
}
inline void emu__memoryWrite64(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                               uint64_t v, Instruction k = Instruction_other) {
  if (__builtin_expect(atcWriteHit<3>(atc, a, vorn_swap64Word(v)), 1))
    return;
  if (a & 7)
    return misalignedWrite<uint64_t>(cpu, atc, a, v, k);
  kvorn__memoryStoreMiss(cpu, atc, a, vorn_swap64Word(v), 3, k);
}
inline uint16_t emu__memoryMisalignedRead16(cpu_t *cpu, vorn_ATC *atc,
                                            uint32_t a, Instruction k) {
  return misalignedRead<uint16_t>(cpu, atc, a, k);
}
inline uint32_t emu__memoryMisalignedRead32(cpu_t *cpu, vorn_ATC *atc,
                                            uint32_t a, Instruction k) {
  return misalignedRead<uint32_t>(cpu, atc, a, k);
}
inline uint64_t emu__memoryMisalignedRead64(cpu_t *cpu, vorn_ATC *atc,
                                            uint32_t a, Instruction k) {
  return misalignedRead<uint64_t>(cpu, atc, a, k);
}
inline void emu__memoryMisalignedWrite16(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                         uint16_t v, Instruction k) {
  misalignedWrite<uint16_t>(cpu, atc, a, v, k);
}
inline void emu__memoryMisalignedWrite32(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                         uint32_t v, Instruction k) {
  misalignedWrite<uint32_t>(cpu, atc, a, v, k);
}
inline void emu__memoryMisalignedWrite64(cpu_t *cpu, vorn_ATC *atc, uint32_t a,
                                         uint64_t v, Instruction k) {
  misalignedWrite<uint64_t>(cpu, atc, a, v, k);
}

inline uint32_t emu__memoryFetch(cpu_t *cpu, vorn_ATC *atc, uint32_t a) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, a);
  if (e->Tag == (a & 0xfffff000u)) {
    uint32_t v;
    std::memcpy(&v, pageUnit(e->PageData, a & ~3u, 2), 4);
    return v;
  }
  return kvorn__memoryFetch(cpu, a);
}

/// The word at a from the fetch entry's page; 0xFFFFFFFF on a tag miss.
inline uint32_t emu__memory_atcfetch(vorn_ATC *atc, uint32_t a) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, a);
  if (e->Tag != (a & 0xfffff000u) || !e->PageData)
    return 0xffffffffu;
  uint32_t v;
  std::memcpy(&v, pageUnit(e->PageData, a & ~3u, 2), 4);
  return v;
}

/// The slot of a through the fetch ATC, else the slow fetch.
inline ext_ir_t *emu__memoryFetchIr(cpu_t *cpu, vorn_ATC *atc, uint32_t a) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, a);
  if (e->Tag == (a & 0xfffff000u) && e->IR)
    return e->IR + ((a >> 2) & 0x3ff);
  return kvorn__memoryFetchIr(cpu, a);
}

// The MMU's side of a translated access, the same for every variant: the
// access through "memAccessL2" at the transaction's Pa, then the ATC of
// the current privilege level filled with its page.

/// One access by \p op of "memAccessL2". Without the reference the access
/// fails, logged, with no page.
void physicalAccess(cpu_t *cpu, vorn_MemTransaction *mt,
                    void (*vorn_MemAccessIface::*op)(void *,
                                                     vorn_MemTransaction *));
/// The fetch; its page's write entry is emptied so that a store there is
/// seen as self-modifying.
void completeFetch(cpu_t *cpu, vorn_MemTransaction *mt);
void completeRead(cpu_t *cpu, vorn_MemTransaction *mt);
/// The write; a page that is also fetched from is emptied first.
void completeWrite(cpu_t *cpu, vorn_MemTransaction *mt);

// ATC maintenance.
void atcFill(vorn_AtcEntry *entries, uint64_t *valid, uint32_t va,
             const vorn_MemTransaction *mt, bool fetch);
/// Empties the page's entries in all three parts.
void atc_invalidatePage(vorn_ATC *atc, uint32_t va);
/// Both ATCs, every entry.
void invalidateBothAtcs(cpu_t *cpu);

#endif
