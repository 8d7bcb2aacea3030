//===- MemoryPath.cpp - Slow accesses, invalid accesses and ATC upkeep ----===//
//
// The slow forms are the only places that fill the processor's one
// transaction record MT; each fills it and calls one MMU operation.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/MemoryPath.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/PowerPCClass.h"

#include "vorn/Logging.h"

#include <csetjmp>
#include <cstring>

using vorn::powerpc::currentPc;

namespace {

// There is one record per processor, so the next slow access overwrites this one. Value, IR, Meta
// and the instruction kind keep their old contents here; callers set the ones they need. size is
// the log2 of the byte count: 2 means a word.
vorn_MemTransaction *prepare(cpu_t *cpu, uint32_t addr, unsigned size,
                             uint32_t flags) {
  vorn_MemTransaction *mt = &cpu->MT.Super;
  mt->Va = mt->Pa = mt->Offset = addr;
  mt->Size = size;
  // completeRead and completeWrite fill the ATC only when Page is set, so a pointer left from the
  // previous access would be cached under the wrong address.
  mt->Page = nullptr;
  mt->Cycles = 0;
  // Device accesses take the memory space's device lock.
  mt->Flags = flags | ((cpu->msr & MsrPR) ? MTUser : 0u) | voMT_Lock |
              voMT_Unlock;
  return mt;
}

} // namespace

// The ATC argument goes unused because completeRead finds the current one from MSR[PR]. For size 3
// the caller exchanges the halves of the result.
uint64_t kvorn__memoryRead(cpu_t *cpu, vorn_ATC *, uint32_t addr, uint8_t size,
                           Instruction kind) {
  vorn_MemTransaction *mt = prepare(cpu, addr, size, 0);
  cpu->MT.instruction = kind;
  cpu_memRead(cpu, mt);
  return mt->Value;
}

void kvorn__memoryWrite(cpu_t *cpu, vorn_ATC *, uint32_t addr, uint64_t value,
                        uint8_t size, Instruction kind) {
  vorn_MemTransaction *mt = prepare(cpu, addr, size, 0);
  cpu->MT.instruction = kind;
  mt->Value = value;
  cpu_memWrite(cpu, mt);
}

void kvorn__memorySelfModifyingWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                     uint8_t size, Instruction kind) {
  // The flag makes completeWrite return before it fills a write entry, so the next store to this
  // page misses too and is tested again.
  vorn_MemTransaction *mt = prepare(cpu, addr, size, voMT_SelfModifying);
  cpu->MT.instruction = kind;
  mt->Value = value;
  cpu_memWrite(cpu, mt);
}

void kvorn__memoryStoreMiss(cpu_t *cpu, vorn_ATC *atc, uint32_t addr,
                            uint64_t value, uint8_t size, Instruction kind) {
  // The XOR clears equal bits, leaving zero above bit 11 only for the same 4 KiB page. With the pc
  // at 0x1000, a store to 0x1ffc gives 0xffc and matches; one to 0x2000 gives 0x3000 and does not.
  if (((addr ^ currentPc(cpu)) & 0xfffff000u) == 0)
    kvorn__memorySelfModifyingWrite(cpu, addr, value, size, kind);
  else
    kvorn__memoryWrite(cpu, atc, addr, value, size, kind);
}

ext_ir_t *kvorn__memoryFetchIr(cpu_t *cpu, uint32_t addr) {
  ++cpu->Super.Stats.AtcFetchIRMisses;
  vorn_MemTransaction *mt = prepare(cpu, addr, 2, 0);
  // Cleared so that the test after the fetch sees this access's result and not an earlier page's
  // slots.
  mt->IR = nullptr;
  mt->Meta = nullptr;
  cpu_memFetch(cpu, mt);
  if (!mt->IR)
    return nullptr;
  // A page has 1024 slots, one per word: address 0x1234 selects slot 0x8d.
  return static_cast<ext_ir_t *>(mt->IR) + ((addr >> 2) & 0x3ff);
}

uint32_t kvorn__memoryFetch(cpu_t *cpu, uint32_t addr) {
  vorn_MemTransaction *mt = prepare(cpu, addr, 2, 0);
  mt->IR = nullptr;
  mt->Meta = nullptr;
  cpu_memFetch(cpu, mt);
  return uint32_t(mt->Value);
}

uint64_t kvorn__memoryFetch64(cpu_t *cpu, uint32_t addr) {
  // Differs from emu__memoryFetch64 only in passing voMT_CheckFetchAttrs.
  vorn_MemTransaction *mt = prepare(cpu, addr, 2, voMT_CheckFetchAttrs);
  mt->IR = nullptr;
  mt->Meta = nullptr;
  cpu_memFetch(cpu, mt);
  return mt->Value;
}

uint64_t emu__memoryFetch64(cpu_t *cpu, vorn_ATC *, uint32_t addr) {
  vorn_MemTransaction *mt = prepare(cpu, addr, 2, 0);
  mt->IR = nullptr;
  mt->Meta = nullptr;
  cpu_memFetch(cpu, mt);
  return mt->Value;
}

// Resuming at the record's pc would repeat a dropped access without end:
// a dropped data access continues after its instruction, a fetch from
// nowhere halts the processor.
void emu__invalidFetch(cpu_t *cpu) {
  // Read before the trap call points i_pc at RebindPC. The state must be set before the jump,
  // which does not return.
  cpu->pc = currentPc(cpu);
  emu__raiseTrapWithoutJmp(cpu, 0);
  cpu->Super.State = voCS_Halted;
  vorn_longjmp(&cpu->Super.jmpbuf, 3);
}
void emu__invalidData(cpu_t *cpu) {
  cpu->pc = currentPc(cpu) + 4;
  emu__raiseTrap(cpu, 0);
}

// --- The MMU's physical access

void physicalAccess(cpu_t *cpu, vorn_MemTransaction *mt,
                    void (*vorn_MemAccessIface::*op)(void *,
                                                     vorn_MemTransaction *)) {
  const vorn_MemAccessIfaceRef &ref = cpu->MemAccessL2;
  if (!ref.Iface || !(ref.Iface->*op)) {
    vorn_logTargetError(vorn::powerpc::objectOf(cpu),
                        "memAccessL2 not connected: access at 0x%.8x ignored",
                        unsigned(mt->Va));
    mt->Page = nullptr;
    mt->Flags |= voMT_Failed;
    return;
  }
  (ref.Iface->*op)(ref.Obj, mt);
}

void completeFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  mt->Flags |= voMT_NeedIR;
  physicalAccess(cpu, mt, &vorn_MemAccessIface::fetch);
  vorn_ATC &atc = *emu__getCurrentAtc(cpu);
  atcFill(atc.fetchEntries, atc.fetchValid, ea, mt, true);
  // Empties the slot whatever page it holds; an unrelated page merely misses once more.
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(ea));
  // Another effective page onto the same physical page would let stores
  // pass the decoded words by.
  if (mt->IR)
    for (vorn_ATC &set : cpu->atc)
      emptyEntriesOnto(set.writeEntries, set.writeValid,
                       uint32_t(mt->Pa) & 0xfffff000u);
}

void completeRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  physicalAccess(cpu, mt, &vorn_MemAccessIface::read);
  // Without a host page nothing is cached, and later reads there take the slow path again.
  if (!mt->Page)
    return;
  vorn_ATC &atc = *emu__getCurrentAtc(cpu);
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void completeWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  physicalAccess(cpu, mt, &vorn_MemAccessIface::write);
  if (!mt->Page || (mt->Flags & voMT_SelfModifying))
    return;
  vorn_ATC &atc = *emu__getCurrentAtc(cpu);
  // This keeps a page from having both a fetch and a write entry in this ATC. It must precede the
  // fill, since atc_invalidatePage would also drop a matching write entry.
  if (atc.fetchEntries[atcSlot(ea)].Tag == (ea & 0xfffff000u))
    atc_invalidatePage(&atc, ea);
  atcFill(atc.writeEntries, atc.writeValid, ea, mt, false);
}

// --- ATC upkeep

void atcFill(vorn_AtcEntry *entries, uint64_t *valid, uint32_t va,
             const vorn_MemTransaction *mt, bool fetch) {
  // Each address has one slot, so a fill replaces whatever page was there.
  unsigned slot = atcSlot(va);
  vorn_AtcEntry &e = entries[slot];
  atcSetPage(e, va & 0xfffff000u, mt->Page);
  e.Pa = uint32_t(mt->Pa) & 0xfffff000u;
  e.IR = fetch ? static_cast<ext_ir_t *>(mt->IR) : nullptr;
  if (fetch)
    e.PageInfo = mt->Meta;
  e.Cycles = 0;
  // One valid bit per slot, 64 to a word: slot 70 is bit 6 of valid[1].
  valid[slot / 64] |= uint64_t(1) << (slot % 64);
}

// Each part is tested separately because the same slot may hold different pages in each. An empty
// entry's Tag of 8 never equals a page-aligned tag. The other privilege level's ATC is left alone.
void atc_invalidatePage(vorn_ATC *atc, uint32_t va) {
  unsigned slot = atcSlot(va);
  uint32_t tag = va & 0xfffff000u;
  if (atc->fetchEntries[slot].Tag == tag)
    atcEmpty(atc->fetchEntries, atc->fetchValid, slot);
  if (atc->readEntries[slot].Tag == tag)
    atcEmpty(atc->readEntries, atc->readValid, slot);
  if (atc->writeEntries[slot].Tag == tag)
    atcEmpty(atc->writeEntries, atc->writeValid, slot);
}

void invalidateBothAtcs(cpu_t *cpu) {
  atc_invalidateAll(&cpu->atc[0]);
  atc_invalidateAll(&cpu->atc[1]);
  ++cpu->Super.Stats.AtcFullFlushes;
}
