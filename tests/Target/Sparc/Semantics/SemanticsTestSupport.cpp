//===- SemanticsTestSupport.cpp - The test RAM behind the memory paths ----===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcFpu.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <cstring>

using namespace vorn::sparctest;

namespace {

// Backs the model's memory entry points with a small RAM and one device word, and an ASI's
// handlers with one 64-bit cell. A TestRam becomes the target of the cpu_mem calls when it is
// constructed, an AsiSpace when it is installed; both are reached through a single pointer here,
// so the newest one takes the accesses. Fetches, reads and writes are copied into Seen before they
// are answered, which keeps the request as the semantics built it.
TestRam *Current = nullptr;

uint32_t *pageOf(uint64_t pa) {
  // The lower bound comes first because the subtraction is unsigned. 0x40001ffc gives page 1;
  // 0x40002000 gives 2 and is off the RAM.
  if (!Current || pa < TestRamBase || ((pa - TestRamBase) >> 12) >= TestRamPages)
    return nullptr;
  return Current->Pages[(pa - TestRamBase) >> 12];
}

void countLocks(const vorn_MemTransaction *mt) {
  Current->Locks += (mt->Flags & voMT_Lock) != 0;
  Current->Unlocks += (mt->Flags & voMT_Unlock) != 0;
}

AsiSpace *Space = nullptr;

void record(vorn_MemTransaction *mt, void *owner) {
  Space->Seen.push_back(*mt);
  if (mt->Flags & voMT_Lock)
    Space->Lock.lock(owner);
}
void finish(vorn_MemTransaction *mt, void *owner) {
  // Set after record has made its copy, so the entry in Seen does not show the flag.
  if (Space->Rebind)
    mt->Flags |= MTRebind;
  if (mt->Flags & voMT_Unlock)
    Space->Lock.unlock(owner);
}
void spaceRead(void *cpu, vorn_MemTransaction *mt) {
  record(mt, cpu);
  mt->Value = Space->Word;
  finish(mt, cpu);
}
void spaceWrite(void *cpu, vorn_MemTransaction *mt) {
  record(mt, cpu);
  Space->Word = mt->Value;
  finish(mt, cpu);
}
void noPage(void *, vorn_MemTransaction *mt) { mt->Page = nullptr; }

} // namespace

/// The interpreter's pseudo-operation ids; the record only stores them.
uint64_t emu__getPseudoOp(int kind) { return 0x100 + uint64_t(kind); }

void cpu_memFetch(cpu_t *, vorn_MemTransaction *mt) {
  if (Current)
    Current->Seen.push_back(*mt);
  uint32_t *page = pageOf(mt->Pa);
  mt->Value = page ? page[(mt->Pa & 0xfff) >> 2] : 0;
}

void cpu_memRead(cpu_t *, vorn_MemTransaction *mt) {
  if (Current)
    Current->Seen.push_back(*mt);
  uint32_t *page = pageOf(mt->Pa);
  // Size is the log2 of the byte count, so a byte load (Size 0) copies one byte; the rest of Value
  // must already be zero.
  mt->Value = 0;
  if (page)
    std::memcpy(&mt->Value, pageUnit(page, uint32_t(mt->Pa), unsigned(mt->Size)),
                size_t(1) << mt->Size);
  else if (Current) {
    countLocks(mt);
    mt->Value = Current->Device;
  }
}

void cpu_memWrite(cpu_t *, vorn_MemTransaction *mt) {
  if (Current)
    Current->Seen.push_back(*mt);
  if (uint32_t *page = pageOf(mt->Pa)) {
    std::memcpy(pageUnit(page, uint32_t(mt->Pa), unsigned(mt->Size)), &mt->Value,
                size_t(1) << mt->Size);
  } else if (Current) {
    countLocks(mt);
    // The device word has 32 bits, so the upper half of a doubleword store is dropped.
    Current->Device = uint32_t(mt->Value);
  }
}

void cpu_memReadWriteProbe(cpu_t *, vorn_MemTransaction *mt) {
  mt->Page = pageOf(mt->Pa);
}

namespace vorn {
namespace sparctest {

TestRam::TestRam() { Current = this; }
TestRam::~TestRam() { Current = nullptr; }

// No range check: an address off the RAM would index outside Pages.
uint32_t TestRam::word(uint32_t addr) const {
  return Pages[(addr - TestRamBase) >> 12][(addr & 0xfff) >> 2];
}

void TestRam::setWord(uint32_t addr, uint32_t value) {
  Pages[(addr - TestRamBase) >> 12][(addr & 0xfff) >> 2] = value;
}

void TestRam::mapIntoAtc(cpu_t *cpu) {
  for (vorn_ATC &set : cpu->atc)
    for (unsigned i = 0; i < TestRamPages; ++i) {
      uint32_t va = TestRamBase + (i << 12);
      for (vorn_AtcEntry *e : {emu__atcReadLookup(&set, va), emu__atcWriteLookup(&set, va)}) {
        atcSetPage(*e, va, Pages[i]);
        // Virtual and physical addresses are equal, so a hit and a slow access to one address
        // reach the same word.
        e->Pa = va;
      }
    }
}

void emptyAtc(cpu_t *cpu) {
  for (vorn_ATC &set : cpu->atc)
    for (unsigned i = 0; i < AtcEntries; ++i)
      set.fetchEntries[i].Tag = set.readEntries[i].Tag = set.writeEntries[i].Tag =
          AtcEmptyTag;
}

void AsiSpace::install(cpu_t *cpu, unsigned asi) {
  Space = this;
  cpu->asi_handler[0][asi] = spaceRead;
  cpu->asi_handler[1][asi] = spaceWrite;
  cpu->asi_probe_handler[asi] = noPage;
}

bool AsiSpace::lockFree() {
  if (!Lock.Mutex.try_lock())
    return false;
  Lock.Mutex.unlock();
  return true;
}

void SemanticsTest::setMode(bool supervisor) {
  emu__sparcSetPsr(cpu(), (sparc::getPsr(cpu()) & ~PsrS) | (supervisor ? PsrS : 0));
  // The ATC set depends on S; without this the context would go on using the set of the previous
  // mode.
  Ctx.atc = emu__currentAtc(cpu());
}

CpuPtr newFpuCpu() {
  CpuPtr cpu = newCpu();
  sparc::initFpuState(cpu.get());
  emptyAtc(cpu.get());
  emu__sparcSetPsr(cpu.get(), PsrS | PsrEt | PsrEf);
  sparc::setPc(cpu.get(), 0x00002000);
  return cpu;
}

} // namespace sparctest
} // namespace vorn
