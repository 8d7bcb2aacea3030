//===- SparcAtc.cpp - Address-translation cache slow paths and flushes ----===//

#include "Target/Sparc/SparcAtc.h"

#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"

namespace {

// size is the base-2 logarithm of the byte count: for size 3 the mask is 7, so 0x1004 leaves 4 and
// traps. The callers check before they touch cpu->MT, so a misaligned access leaves the previous
// transaction as it was.
void checkAligned(cpu_t *cpu, uint32_t addr, unsigned size) {
  if (addr & ((1u << size) - 1))
    emu__raiseTrap(cpu, TrapMisaligned);
}

void resetTlbs(SRMMU_TLB *tlb) { tlb[0] = tlb[1] = {0xffffffffu, ~uint64_t(0)}; }

/// Empties \p pages pages from \p addr in one part; the number emptied.
unsigned invalidatePages(vorn_AtcEntry *entries, uint64_t *valid, uint64_t addr,
                         uint64_t pages) {
  // Bounds the walk: after 2^20 pages of 4096 bytes the truncated address would only revisit the
  // same pages, however large the count.
  constexpr uint64_t AllPages = uint64_t(1) << 20; // the 32-bit space
  unsigned emptied = 0;
  for (uint64_t p = 0; p < pages && p < AllPages; ++p, addr += 4096) {
    uint32_t page = uint32_t(addr) & ~0xfffu;
    unsigned slot = atcSlot(page);
    // Many pages share a slot, so the tag is compared first; an entry of another page in that slot
    // stays.
    if (entries[slot].Tag == page) {
      atcEmpty(entries, valid, slot);
      ++emptied;
    }
  }
  return emptied;
}

} // namespace

// Fills the one transaction each processor has, so a result must be read before the next access
// reuses it. IR is not reset here; paths that use it clear it themselves. The mode bit is taken
// from the processor at the time of the call.
vorn_MemTransaction *prepareTransaction(cpu_t *cpu, uint32_t addr,
                                        unsigned size, uint32_t flags) {
  vorn_MemTransaction *mt = &cpu->MT;
  mt->Va = mt->Pa = mt->Offset = addr;
  mt->Size = size;
  // A read that nothing answers (an unassigned space, an unconnected path,
  // an access the MMU does not perform) gives 0, not the value of whatever
  // access used MT last, which is not the same interpreted and translated.
  mt->Value = 0;
  mt->Page = nullptr;
  mt->Cycles = 0;
  mt->Flags = flags | supervisorBit(cpu);
  return mt;
}

uint64_t kvorn__memoryRead(cpu_t *cpu, uint32_t addr, unsigned size) {
  checkAligned(cpu, addr, size);
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, voMT_Lock | voMT_Unlock);
  cpu_memRead(cpu, mt);
  return mt->Value;
}

// Makes no alignment check, unlike kvorn__memoryRead, and passes the caller's lock bits as they
// are. The caller answers for both.
uint64_t kvorn__memoryReadWithFlags(cpu_t *cpu, uint32_t addr, unsigned size,
                                    uint32_t flags) {
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, flags);
  cpu_memRead(cpu, mt);
  return mt->Value;
}

void kvorn__memoryWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                        unsigned size) {
  checkAligned(cpu, addr, size);
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, voMT_Lock | voMT_Unlock);
  mt->Value = value;
  cpu_memWrite(cpu, mt);
}

void kvorn__memoryWriteWithFlags(cpu_t *cpu, uint32_t addr, uint64_t value,
                                 unsigned size, uint32_t flags) {
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, flags);
  mt->Value = value;
  cpu_memWrite(cpu, mt);
}

void kvorn__memorySelfModifyingWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                     unsigned size) {
  checkAligned(cpu, addr, size);
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, voMT_SelfModifying);
  mt->Value = value;
  cpu_memWrite(cpu, mt);
}

// Chooses by page, not by exact address: with the pc at 0x40001234, a store to 0x40001ff0 shares
// page 0x40001000 and goes the self-modifying way, even if it hits no instruction about to run.
void kvorn__memoryStoreMiss(cpu_t *cpu, uint32_t addr, uint64_t value,
                            unsigned size) {
  // A 64-bit value comes in page order: the lower word in bits 31..0, as
  // the transaction carries it.
  if ((addr & ~0xfffu) == (vorn::sparc::currentPc(cpu) & ~0xfffu))
    kvorn__memorySelfModifyingWrite(cpu, addr, value, size);
  else
    kvorn__memoryWrite(cpu, addr, value, size);
}

uint32_t kvorn__memoryFetch(cpu_t *cpu, uint32_t addr) {
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, 2, voMT_Lock | voMT_Unlock);
  // Cleared so that a pointer from an earlier fetch cannot pass for this one's; atcFill copies IR
  // into the entry when asked to.
  mt->IR = nullptr;
  cpu_memFetch(cpu, mt);
  return uint32_t(mt->Value);
}

namespace {

// The hook receives the instruction word, fetched again at the current pc. The caller must
// therefore have stored its position in the record (c.sync() in the semantics) before coming here.
void callAsrHook(cpu_t *cpu, vorn_SparcAsrHandler hook) {
  if (!hook)
    return;
  uint32_t pc = vorn::sparc::currentPc(cpu);
  hook(cpu, emu__memoryFetch(cpu, emu__currentAtc(cpu), pc));
}

} // namespace

void emu__sparcCallAsrReader(cpu_t *cpu, unsigned i) {
  callAsrHook(cpu, cpu->asr_read_handler[i & 31]);
}

void emu__sparcCallAsrWriter(cpu_t *cpu, unsigned i) {
  callAsrHook(cpu, cpu->asr_write_handler[i & 31]);
}

// Replaces whatever entry held the slot. mt must describe a completed access, since Page and Pa
// are taken from it; the offset bits of va and Pa are dropped. Without withIR, IR becomes null and
// PageInfo keeps its old content.
void atcFill(vorn_AtcEntry *entries, uint64_t *valid, uint32_t va,
             const vorn_MemTransaction *mt, bool withIR) {
  unsigned slot = atcSlot(va);
  vorn_AtcEntry &e = entries[slot];
  atcSetPage(e, va & ~0xfffu, mt->Page);
  e.Pa = mt->Pa & ~uint64_t(0xfff);
  e.IR = withIR ? static_cast<ext_ir_t *>(mt->IR) : nullptr;
  if (withIR)
    e.PageInfo = mt->Meta;
  e.Cycles = 0;
  // One valid bit per slot: slot 70 is bit 6 of word 1.
  valid[slot / 64] |= uint64_t(1) << (slot % 64);
}

namespace vorn {
namespace sparc {

// Turns the position into plain addresses and points i_pc and i_npc at the rebind slots, so that
// the next instruction is looked up afresh. Both addresses are read before either pointer changes,
// because they are derived from the current position.
void makePositionExplicit(cpu_t *cpu) {
  uint32_t pc = currentPc(cpu), npc = nextPc(cpu);
  cpu->pc = pc;
  cpu->npc = npc;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
}

// Empties the fetch entries of both modes; read and write entries and the one-entry MMU caches
// stay.
void invalidateFetchAtc(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  makePositionExplicit(cpu);
  atc_invalidateFetch(&cpu->atc[0]);
  atc_invalidateFetch(&cpu->atc[1]);
  ++cpu->Super.Stats.AtcFullFlushes;
}

// With flags 0 everything goes and addr and pages are ignored. Otherwise flags select the modes
// and the kinds of entry, and a call that names no mode empties nothing.
void invalidateAtc(void *obj, uint64_t addr, uint64_t pages, uint32_t flags) {
  cpu_t *cpu = sparcCpu(obj);
  if (flags == 0) {
    // Done before the fetch entries are emptied, while the old position can still be resolved.
    makePositionExplicit(cpu);
    atc_invalidateAll(&cpu->atc[0]);
    atc_invalidateAll(&cpu->atc[1]);
    ++cpu->Super.Stats.AtcFullFlushes;
    resetTlbs(cpu->MMURdTLB);
    resetTlbs(cpu->MMUWrTLB);
    return;
  }
  if (flags & voATC_Fetch)
    makePositionExplicit(cpu);
  // Physical pages: the entries onto them, through whichever virtual page.
  // Translations stay, so the one-entry MMU caches are kept: an access of
  // the processor may be under way.
  bool physical = flags & voATC_PhysicalPages;
  auto empty = [&](vorn_AtcEntry *entries, uint64_t *valid) {
    if (!physical)
      return invalidatePages(entries, valid, addr, pages);
    unsigned n = 0;
    // Walks whole pages from addr rounded down: from 0x40000123, p = 3 gives 0x40003000. The cap
    // of 2^24 pages covers 2^36 bytes.
    for (uint64_t p = 0; p < pages && p < (uint64_t(1) << 24); ++p)
      n += emptyEntriesOnto(entries, valid,
                            (addr & ~uint64_t(0xfff)) + p * 4096);
    return n;
  };
  // Set 0 is user mode and set 1 supervisor mode, for the ATC and the one-entry MMU caches alike.
  for (unsigned set = 0; set < 2; ++set) {
    if (!(flags & (set ? voATC_SupervisorSet : voATC_UserSet)))
      continue;
    vorn_ATC &atc = cpu->atc[set];
    if (flags & voATC_Fetch) {
      // Only fetch evictions are counted in the statistics; the counts for read and write entries
      // are dropped.
      unsigned n = empty(atc.fetchEntries, atc.fetchValid);
      (set ? cpu->Super.Stats.AtcSuperPageEvictions
           : cpu->Super.Stats.AtcUserPageEvictions) += n;
      // The one-entry caches are reset without comparing their page with addr, which costs at most
      // a new translation. A fetch flush resets both of them, a read or write flush only its own.
      if (!physical)
        cpu->MMURdTLB[set] = cpu->MMUWrTLB[set] = {0xffffffffu, ~uint64_t(0)};
    }
    if (flags & voATC_Read) {
      empty(atc.readEntries, atc.readValid);
      if (!physical)
        cpu->MMURdTLB[set] = {0xffffffffu, ~uint64_t(0)};
    }
    if (flags & voATC_Write) {
      empty(atc.writeEntries, atc.writeValid);
      if (!physical)
        cpu->MMUWrTLB[set] = {0xffffffffu, ~uint64_t(0)};
    }
  }
}

} // namespace sparc
} // namespace vorn
