//===- IrFetch.h - Pre-decoded slots of instruction addresses -------------===//
//
// The slot of an address comes from the fetch part of the current ATC set
// when its tag matches, else from a real fetch through the processor's
// memory path, which refills the entry and may raise the instruction-access
// trap. The probes translate without a trap and report failure by null;
// the block pre-decoder and profile installation use them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_IRFETCH_H
#define VORN_TARGET_SPARC_INTERPRETER_IRFETCH_H

#include "Target/Sparc/SparcAtc.h"

#include <cstdint>

inline vorn_ATC *emu__getCurrentAtc(cpu_t *cpu) { return emu__currentAtc(cpu); }
inline void emu__switchAtc(cpu_t *, uint32_t, uint32_t) {}

inline vorn_AtcEntry *emu__atcFetchLookup(vorn_ATC *atc, uint32_t addr) {
  return &atc->fetchEntries[atcSlot(addr)];
}
/// The entry when it holds addr's page, else null.
inline vorn_AtcEntry *emu__atcFetchProbe(vorn_ATC *atc, uint32_t addr) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, addr);
  return e->Tag == (addr & ~0xfffu) ? e : nullptr;
}

inline unsigned slotIndex(uint32_t addr) { return (addr >> 2) & 0x3ff; }

/// The slot of a word address; misses fetch and may trap. Never null.
ext_ir_t *kvorn__memoryFetchIr(cpu_t *cpu, uint32_t addr);
inline ext_ir_t *emu__memoryFetchIr(cpu_t *cpu, vorn_ATC *atc, uint32_t addr) {
  vorn_AtcEntry *e = emu__atcFetchLookup(atc, addr);
  if (e->Tag == atcTag(addr, 2) && e->IR)
    return e->IR + slotIndex(addr);
  return kvorn__memoryFetchIr(cpu, addr);
}

/// The slot and physical address without a trap, filling ProbeEntry; null
/// when the address has no translation or no array.
ext_ir_t *kvorn__memoryProbeIRAndPA(cpu_t *cpu, uint32_t addr, uint64_t *pa);
ext_ir_t *emu__memoryProbeIRAndPA(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                                  uint64_t *pa);

/// A fetch that runs the memory attribute handlers of the word.
uint64_t kvorn__memoryFetch64(cpu_t *cpu, uint32_t addr);
inline uint64_t emu__attribOp(cpu_t *cpu, uint32_t addr) {
  return kvorn__memoryFetch64(cpu, addr);
}

/// The instruction word at the current pc (ATC, else a locked fetch).
uint32_t emu__fetchInst_sparc32Isa(cpu_t *cpu);

/// Tells the translation run time that the page of addr was written.
void emu__wrotePage(cpu_t *cpu, uint64_t addr);

#endif
