//===- SparcPhysicalAccess.cpp - Physical accesses and the ATC fills after ===//

#include "Target/Sparc/SparcPhysicalAccess.h"

#include "Target/Sparc/SparcAtc.h"

#include "vorn/Logging.h"

namespace {

bool holdsPage(const vorn_AtcEntry &e, uint32_t va) {
  return e.Tag == (va & ~0xfffu);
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

void untranslated(vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  mt->Pa = mt->Offset = mt->Va;
}

void access(cpu_t *cpu, vorn_MemTransaction *mt, Operation op) {
  const vorn_MemAccessIfaceRef &ref = cpu->MemAccessL2;
  if (!ref.Iface || !(ref.Iface->*op)) {
    vorn_logTargetError(&cpu->Super.Super.Super,
                        "memAccessL2 not connected: access at 0x%.8llx ignored",
                        (unsigned long long)mt->Va);
    mt->Page = nullptr;
    mt->Flags |= voMT_Failed;
    return;
  }
  (ref.Iface->*op)(ref.Obj, mt);
}

void fetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Flags |= voMT_NeedIR;
  access(cpu, mt, &vorn_MemAccessIface::fetch);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.fetchEntries, atc.fetchValid, va, mt, true);
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(va));
}

void read(cpu_t *cpu, vorn_MemTransaction *mt) {
  access(cpu, mt, &vorn_MemAccessIface::read);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void write(cpu_t *cpu, vorn_MemTransaction *mt, bool translated) {
  access(cpu, mt, &vorn_MemAccessIface::write);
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

void exchange(cpu_t *cpu, vorn_MemTransaction *mt) {
  access(cpu, mt, &vorn_MemAccessIface::exchange);
  if (!mt->Page)
    return;
  vorn_ATC &atc = cpu->atc[setOf(mt)];
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.readEntries, atc.readValid, va, mt, false);
  if (!holdsPage(atc.fetchEntries[atcSlot(va)], va))
    atcFill(atc.writeEntries, atc.writeValid, va, mt, false);
}

void fetchProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Flags |= voMT_NeedIR;
  access(cpu, mt, &vorn_MemAccessIface::probe);
  if (!mt->IR || (mt->Flags & voMT_Failed)) {
    mt->Flags |= voMT_Failed;
    return;
  }
  vorn_AtcEntry &e = cpu->ProbeEntry;
  e.Tag = uint32_t(mt->Va) & ~0xfffu;
  e.Pa = mt->Pa & ~uint64_t(0xfff);
  e.PageData = mt->Page;
  e.IR = static_cast<ext_ir_t *>(mt->IR);
  e.PageInfo = mt->Meta;
  e.Cycles = 0;
}

} // namespace physical
} // namespace sparc
} // namespace vorn
