//===- SemanticsTestSupport.cpp - The fake memory paths and the fixture ---===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcLifecycle.h"

#include <cstring>

using namespace vorn;
using namespace vorn::semtest;

FakeMemory *vorn::semtest::Memory = nullptr;

namespace {

vorn_ATC &atcOf(cpu_t *cpu, const vorn_MemTransaction *mt) {
  return cpu->atc[(mt->Flags & MTSupervisor) ? 1 : 0];
}

void countLocks(const vorn_MemTransaction *mt) {
  Memory->Locks += (mt->Flags & voMT_Lock) != 0;
  Memory->Unlocks += (mt->Flags & voMT_Unlock) != 0;
}

uint64_t readUnit(void *page, uint32_t addr, unsigned size) {
  uint64_t v = 0;
  std::memcpy(&v, pageUnit(page, addr, size), size_t(1) << size);
  return v;
}

AsiSpace *Space = nullptr;

void lockAs(vorn_MemTransaction *mt, void *owner) {
  Space->Seen.push_back(*mt);
  Space->Flags.push_back(mt->Flags);
  if (mt->Flags & voMT_Lock)
    Space->Lock.lock(owner);
}
void unlockAs(vorn_MemTransaction *mt, void *owner) {
  if (Space->Rebind)
    mt->Flags |= MTRebind;
  if (mt->Flags & voMT_Unlock)
    Space->Lock.unlock(owner);
}
void spaceRead(void *cpu, vorn_MemTransaction *mt) {
  lockAs(mt, cpu);
  mt->Value = Space->Word;
  unlockAs(mt, cpu);
}
void spaceWrite(void *cpu, vorn_MemTransaction *mt) {
  lockAs(mt, cpu);
  Space->Word = mt->Value;
  unlockAs(mt, cpu);
}
void noPage(void *, vorn_MemTransaction *mt) { mt->Page = nullptr; }

} // namespace

void AsiSpace::install(cpu_t *cpu, unsigned asi) {
  Space = this;
  cpu->asi_handler[0][asi] = spaceRead;
  cpu->asi_handler[1][asi] = spaceWrite;
  cpu->asi_probe_handler[asi] = noPage;
}

/// The interpreter's pseudo-operation ids; the record only stores them.
uint64_t emu__getPseudoOp(int kind) { return 0x100 + uint64_t(kind); }

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  mt->Value = page ? readUnit(page, uint32_t(mt->Va), 2) : 0;
  if (!page)
    return;
  mt->Page = page;
  vorn_ATC &atc = atcOf(cpu, mt);
  atcFill(atc.fetchEntries, atc.fetchValid, uint32_t(mt->Va), mt, true);
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(uint32_t(mt->Va)));
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  if (!page) {
    countLocks(mt);
    mt->Value = Memory->Device;
    return;
  }
  mt->Value = readUnit(page, uint32_t(mt->Va), unsigned(mt->Size));
  mt->Page = page;
  vorn_ATC &atc = atcOf(cpu, mt);
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  if (!page) {
    countLocks(mt);
    Memory->Device = uint32_t(mt->Value);
    return;
  }
  std::memcpy(pageUnit(page, uint32_t(mt->Va), unsigned(mt->Size)), &mt->Value,
              size_t(1) << mt->Size);
  mt->Page = page;
  if (mt->Flags & voMT_SelfModifying)
    return;
  vorn_ATC &atc = atcOf(cpu, mt);
  atcFill(atc.writeEntries, atc.writeValid, uint32_t(mt->Va), mt, false);
}

void cpu_memReadWriteProbe(cpu_t *, vorn_MemTransaction *mt) {
  mt->Page = Memory ? Memory->page(mt->Pa) : nullptr;
}

void SemanticsTest::SetUp() {
  Memory = &Mem;
  for (vorn_ATC &set : Cpu->atc)
    for (unsigned i = 0; i < AtcEntries; ++i)
      set.fetchEntries[i].Tag = set.readEntries[i].Tag =
          set.writeEntries[i].Tag = AtcEmptyTag;
  Ctx.cpu = cpu();
  setMode(true);
  sparc::setPc(cpu(), Ctx.Pc);
}

void SemanticsTest::setMode(bool supervisor) {
  emu__sparcSetPsr(cpu(), (sparc::getPsr(cpu()) & ~PsrS) |
                              (supervisor ? PsrS : 0) | PsrEt);
  Ctx.atc = emu__currentAtc(cpu());
}

void SemanticsTest::mapPage(uint32_t addr) {
  vorn_MemTransaction mt{};
  mt.Pa = addr & ~0xfffu;
  mt.Page = Mem.page(addr);
  vorn_ATC &atc = *emu__currentAtc(cpu());
  atcFill(atc.readEntries, atc.readValid, addr, &mt, false);
  atcFill(atc.writeEntries, atc.writeValid, addr, &mt, false);
}
