//===- SparcPhysicalAccess.cpp - Physical accesses and the ATC fills after ===//

#include "Target/Sparc/SparcPhysicalAccess.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/Page.h"
#include "vorn/Memory/PageTable.h"

#include <atomic>
#include <cstring>

namespace {

bool holdsPage(const vorn_AtcEntry &e, uint32_t va) {
  return e.Tag == (va & ~0xfffu);
}

/// Empties the write entries of both sets onto the page at \p va and \p pa,
/// whose decoded code the processor is to run: its stores there, in either
/// mode, must take the slow path, which keeps that code current. Without
/// the MMU the page has one slot in each set; with it, any virtual page
/// may map the physical one.
void emptyWritesOnto(cpu_t *cpu, uint32_t va, uint64_t pa) {
  bool mapped = vorn::sparc::mmuEnabled(cpu);
  for (vorn_ATC &atc : cpu->atc) {
    if (mapped)
      emptyEntriesOnto(atc.writeEntries, atc.writeValid,
                       pa & ~uint64_t(0xfff));
    else if (holdsPage(atc.writeEntries[atcSlot(va)], va))
      atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(va));
  }
}

} // namespace

void atc_invalidatePage(vorn_ATC *atc, uint32_t va) {
  unsigned slot = atcSlot(va);
  if (holdsPage(atc->fetchEntries[slot], va))
    atcEmpty(atc->fetchEntries, atc->fetchValid, slot);
  if (holdsPage(atc->readEntries[slot], va))
    atcEmpty(atc->readEntries, atc->readValid, slot);
  if (holdsPage(atc->writeEntries[slot], va))
    atcEmpty(atc->writeEntries, atc->writeValid, slot);
}

namespace vorn {
namespace sparc {
namespace physical {

vorn_MemSpace *memorySpace(cpu_t *cpu) {
  // The class is known by name once, then by its record.
  static std::atomic<vorn_Class *> spaceClass{nullptr};
  vorn_Object *obj = cpu->MemAccessL2.Obj ? cpu->MemAccessL2.Obj
                                          : cpu->Super.memAccess.Obj;
  vorn_Class *cls = obj ? obj->Class : nullptr;
  if (!cls)
    return nullptr;
  if (cls != spaceClass.load(std::memory_order_relaxed)) {
    if (std::strcmp(vorn_nameForClass(cls), "MemorySpace") != 0)
      return nullptr;
    spaceClass.store(cls, std::memory_order_relaxed);
  }
  return reinterpret_cast<vorn_MemSpace *>(obj);
}

void rewritesInPlace(cpu_t *cpu, const vorn_MemTransaction &mt) {
  if (!mt.Page || !mt.IR)
    return;
  vorn_MemSpace *ms = memorySpace(cpu);
  Page *page = ms ? ms->pageFor(mt.Pa) : nullptr;
  if (!page)
    return;
  uint64_t word = mt.Pa & ~uint64_t(3);
  page->rewrittenInPlace(*ms, int(cpu->Super.CPUId), word, word + 3,
                         cpu->Super.Super.Steps);
}

void untranslated(vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  mt->Pa = mt->Offset = mt->Va;
}

void access(cpu_t *cpu, vorn_MemTransaction *mt, Operation op, Level level) {
  const vorn_MemAccessIfaceRef &ref =
      level == Level::L1 ? cpu->Super.memAccess : cpu->MemAccessL2;
  if (!ref.Iface || !(ref.Iface->*op)) {
    vorn_logTargetError(&cpu->Super.Super.Super,
                        "%s not connected: access at 0x%.8llx ignored",
                        level == Level::L1 ? "memAccess" : "memAccessL2",
                        (unsigned long long)mt->Va);
    mt->Page = nullptr;
    mt->Flags |= voMT_Failed;
    return;
  }
  (ref.Iface->*op)(ref.Obj, mt);
}

void fetch(cpu_t *cpu, vorn_MemTransaction *mt, Level level) {
  mt->Flags |= voMT_NeedIR;
  access(cpu, mt, &vorn_MemAccessIface::fetch, level);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.fetchEntries, atc.fetchValid, va, mt, true);
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(va));
  emptyWritesOnto(cpu, va, mt->Pa);
}

void read(cpu_t *cpu, vorn_MemTransaction *mt, Level level) {
  access(cpu, mt, &vorn_MemAccessIface::read, level);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void write(cpu_t *cpu, vorn_MemTransaction *mt, bool translated,
           Level level) {
  access(cpu, mt, &vorn_MemAccessIface::write, level);
  if (!mt->Page || (mt->Flags & voMT_SelfModifying))
    return;
  unsigned set = setOf(mt);
  vorn_ATC &atc = cpu->atc[set];
  uint32_t va = uint32_t(mt->Va);
  if (holdsPage(atc.fetchEntries[atcSlot(va)], va)) {
    atc_invalidatePage(&atc, va);
    // Without translation a page that is executing keeps taking the store
    // slow path, so that its decoded instructions stay current.
    if (!translated) {
      vorn_ExecutionStatistics &st = cpu->Super.Stats;
      ++(set ? st.AtcSuperPageEvictions : st.AtcUserPageEvictions);
      return;
    }
  }
  atcFill(atc.writeEntries, atc.writeValid, va, mt, false);
}

namespace {

/// A memory space takes no exchanges: a read that takes the device lock,
/// then a write of the new value that releases it.
void exchangeAsReadAndWrite(cpu_t *cpu, vorn_MemTransaction *mt,
                            Level level) {
  uint64_t value = mt->Value;
  uint32_t flags = mt->Flags & ~uint32_t(voMT_Lock | voMT_Unlock);
  mt->Flags = flags | voMT_Lock;
  access(cpu, mt, &vorn_MemAccessIface::read, level);
  uint64_t old = mt->Value;
  if (mt->Flags & voMT_Failed) {
    cpu_memUnlock(cpu);
    return;
  }
  mt->Value = value;
  mt->Offset = mt->Pa;
  mt->Flags = (mt->Flags & ~uint32_t(voMT_Lock)) | voMT_Unlock;
  access(cpu, mt, &vorn_MemAccessIface::write, level);
  mt->Value = old;
}

} // namespace

void exchange(cpu_t *cpu, vorn_MemTransaction *mt, Level level) {
  const vorn_MemAccessIfaceRef &ref =
      level == Level::L1 ? cpu->Super.memAccess : cpu->MemAccessL2;
  if (ref.Obj && reinterpret_cast<vorn_Object *>(memorySpace(cpu)) == ref.Obj)
    exchangeAsReadAndWrite(cpu, mt, level);
  else
    access(cpu, mt, &vorn_MemAccessIface::exchange, level);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.readEntries, atc.readValid, va, mt, false);
  if (!holdsPage(atc.fetchEntries[atcSlot(va)], va))
    atcFill(atc.writeEntries, atc.writeValid, va, mt, false);
}

void fetchProbe(cpu_t *cpu, vorn_MemTransaction *mt, Level level) {
  mt->Flags |= voMT_NeedIR;
  access(cpu, mt, &vorn_MemAccessIface::probe, level);
  if (!mt->IR || (mt->Flags & voMT_Failed)) {
    mt->Flags |= voMT_Failed;
    return;
  }
  takeProbedPage(cpu, *mt);
}

void takeProbedPage(cpu_t *cpu, const vorn_MemTransaction &mt) {
  vorn_AtcEntry &e = cpu->ProbeEntry;
  uint32_t va = uint32_t(mt.Va);
  atcSetPage(e, va & ~0xfffu, mt.Page);
  e.Pa = mt.Pa & ~uint64_t(0xfff);
  e.IR = static_cast<ext_ir_t *>(mt.IR);
  e.PageInfo = mt.Meta;
  e.Cycles = 0;
  emptyWritesOnto(cpu, va, mt.Pa);
}

} // namespace physical
} // namespace sparc
} // namespace vorn

void cpu_memLock(cpu_t *cpu) {
  if (vorn_MemSpace *ms = vorn::sparc::physical::memorySpace(cpu))
    ms->DeviceLock.lock(&cpu->Super.Super.Super);
}

void cpu_memUnlock(cpu_t *cpu) {
  if (vorn_MemSpace *ms = vorn::sparc::physical::memorySpace(cpu))
    ms->DeviceLock.unlock(&cpu->Super.Super.Super);
}
