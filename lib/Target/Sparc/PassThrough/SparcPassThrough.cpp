//===- SparcPassThrough.cpp - Memory paths of a processor without translation //

#include "Target/Sparc/PassThrough/SparcPassThrough.h"

#include "Target/Sparc/SparcAtc.h"

#include "vorn/Logging.h"

namespace {

vorn_ATC &atcOf(cpu_t *cpu, const vorn_MemTransaction *mt) {
  return cpu->atc[(mt->Flags & MTSupervisor) ? 1 : 0];
}

// Pa and Offset are the virtual address.
void passThrough(vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  mt->Pa = mt->Offset = mt->Va;
}

using Access = void (*)(void *, vorn_MemTransaction *);

// The access on "memAccessL2"; without that space, or without the slot,
// the transaction fails with no page.
void access(cpu_t *cpu, vorn_MemTransaction *mt,
            Access vorn_MemAccessIface::*slot) {
  const vorn_MemAccessIfaceRef &ref = cpu->MemAccessL2;
  if (!ref.Iface || !(ref.Iface->*slot)) {
    vorn_logTargetError(&cpu->Super.Super.Super,
                        "memAccessL2 not connected: access at 0x%.8llx ignored",
                        (unsigned long long)mt->Va);
    mt->Page = nullptr;
    mt->Flags |= voMT_Failed;
    return;
  }
  (ref.Iface->*slot)(ref.Obj, mt);
}

bool holdsPage(const vorn_AtcEntry &e, uint32_t va) {
  return e.Tag == (va & ~0xfffu);
}

} // namespace

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Flags |= voMT_NeedIR;
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::fetch);
  if (!mt->Page)
    return;
  vorn_ATC &atc = atcOf(cpu, mt);
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.fetchEntries, atc.fetchValid, va, mt, true);
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(va));
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::read);
  if (!mt->Page)
    return;
  vorn_ATC &atc = atcOf(cpu, mt);
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::write);
  if (!mt->Page || (mt->Flags & voMT_SelfModifying))
    return;
  vorn_ATC &atc = atcOf(cpu, mt);
  uint32_t va = uint32_t(mt->Va);
  unsigned slot = atcSlot(va);
  // A page that is executing keeps taking the store slow path, so that its
  // decoded instructions stay current.
  if (holdsPage(atc.fetchEntries[slot], va)) {
    atcEmpty(atc.fetchEntries, atc.fetchValid, slot);
    if (holdsPage(atc.readEntries[slot], va))
      atcEmpty(atc.readEntries, atc.readValid, slot);
    if (holdsPage(atc.writeEntries[slot], va))
      atcEmpty(atc.writeEntries, atc.writeValid, slot);
    vorn_ExecutionStatistics &st = cpu->Super.Stats;
    if (&atc == &cpu->atc[0])
      ++st.AtcUserPageEvictions;
    else
      ++st.AtcSuperPageEvictions;
    return;
  }
  atcFill(atc.writeEntries, atc.writeValid, va, mt, false);
}

void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::exchange);
  if (!mt->Page)
    return;
  vorn_ATC &atc = atcOf(cpu, mt);
  uint32_t va = uint32_t(mt->Va);
  atcFill(atc.readEntries, atc.readValid, va, mt, false);
  if (!holdsPage(atc.fetchEntries[atcSlot(va)], va))
    atcFill(atc.writeEntries, atc.writeValid, va, mt, false);
}

void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::fetch);
}

void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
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

void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::probe);
}

void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  passThrough(mt);
  access(cpu, mt, &vorn_MemAccessIface::probe);
}
