//===- SrmmuMemoryPaths.cpp - Memory paths of a processor with the MMU ----===//
//
// With the MMU enabled every ATC miss walks the tables, checks the rights of
// the PTE's ACC for the access, records a fault and takes trap 1 (fetch) or
// 9 (data) when the access is refused, sets R (and M for stores) in the PTE
// by an atomic OR on its host word, and performs the access at the physical
// address. With NF set, data faults and user fetch faults do not trap: a
// refused access is performed anyway, an access without a PTE is not.
// Pages that come back without host memory (device registers) are
// remembered per set in a one-entry buffer for reads and one for writes, so
// that the next access to the page does not walk again.
//
// With the MMU disabled the paths are the pass-through's.
//
// The fault registers, the ATC and the buffers belong to the transaction's
// Initiator, which must be the processor itself; a transaction without one,
// or from an object of another class, uses the interface object's.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Mmu/SrmmuAccessRights.h"
#include "Target/Sparc/Mmu/SrmmuFaults.h"
#include "Target/Sparc/Mmu/SrmmuFormat.h"
#include "Target/Sparc/Mmu/SrmmuWalk.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcPhysicalAccess.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcVariantContract.h"
#include "Target/Sparc/SparcTraps.h"

#include <initializer_list>

using namespace vorn::sparc;
using namespace vorn::sparc::srmmu;

namespace {

constexpr uint32_t PageMask = 0xfffff000u;
constexpr uint64_t PhysPageMask = 0xffffff000ull;

/// The initiator when it is a processor of this class; anything else
/// cannot hold the state and is served by the interface object's own.
cpu_t *ownerOf(cpu_t *cpu, const vorn_MemTransaction *mt) {
  vorn_Object *initiator = mt->Initiator;
  if (initiator && initiator->Class == cpu->Super.Super.Super.Class)
    return sparcCpu(initiator);
  return cpu;
}

/// Whether a fault of this access type leaves without a trap.
bool noFault(const cpu_t *owner, unsigned set, AccessKind kind) {
  if (!(owner->MMUCtrlReg & CtrlNoFault))
    return false;
  return kind != KindFetch || set == 0;
}

[[noreturn]] void trapFor(cpu_t *cpu, AccessKind kind) {
  raiseTrap(cpu, int(kind == KindFetch ? TrapInstructionAccess
                                       : TrapDataAccess));
}

/// One access as the walk finds it.
struct Lookup {
  uint32_t *Pte;
  int Level;
  int Error;
  bool usable() const { return Pte && entryType(*Pte) == EtPte; }
};

Lookup lookUp(cpu_t *cpu, uint32_t va) {
  Lookup l{};
  l.Pte = walkTablePtr(cpu, va, 3, nullptr, &l.Level, &l.Error);
  return l;
}

/// Records a fault and traps, unless no-fault applies.
void fault(cpu_t *cpu, cpu_t *owner, uint32_t va, int level, unsigned set,
           AccessKind kind, unsigned ft) {
  recordFault(owner, va, unsigned(level), accessType(set, kind), ft);
  if (!noFault(owner, set, kind))
    trapFor(cpu, kind);
}

/// A right an access needs: the rights table and the access kind whose
/// type a refusal records.
struct Need {
  AccessKind Kind;
  const uint8_t *Rights;
};

/// A refused right records and traps unless no-fault applies.
void checkRight(cpu_t *cpu, cpu_t *owner, uint32_t va, const Lookup &l,
                unsigned set, const Need &need) {
  unsigned acc = pteAcc(*l.Pte);
  if (need.Rights[set * 8 + acc])
    return;
  fault(cpu, owner, va, l.Level, set, need.Kind,
        ft_matrix[accessType(set, need.Kind) * 8 + acc]);
}

/// Translates the transaction's address for an access with the rights of
/// \p needs, in order, and sets \p rm in the PTE. A walk that fails or
/// ends without a PTE records the type of the first need. False when the
/// access must not be performed.
bool translate(cpu_t *cpu, vorn_MemTransaction *mt,
               std::initializer_list<Need> needs, uint32_t rm) {
  cpu_t *owner = ownerOf(cpu, mt);
  uint32_t va = uint32_t(mt->Va);
  unsigned set = physical::setOf(mt);
  AccessKind first = needs.begin()->Kind;
  Lookup l = lookUp(cpu, va);
  if (l.Error)
    fault(cpu, owner, va, l.Level, set, first, FtTranslation);
  if (!l.usable()) {
    fault(cpu, owner, va, l.Level, set, first, FtInvalidAddress);
    return false;
  }
  for (const Need &need : needs)
    checkRight(cpu, owner, va, l, set, need);
  __atomic_fetch_or(l.Pte, rm, __ATOMIC_RELAXED);
  mt->Pa = mt->Offset = physAddr(*l.Pte, va, l.Level);
  return true;
}

/// The one-entry shortcut: true when \p tlb holds the page and the
/// transaction now carries its physical address.
bool hitsBuffer(const SRMMU_TLB &tlb, vorn_MemTransaction *mt) {
  uint32_t va = uint32_t(mt->Va);
  if (tlb.va != (va & PageMask))
    return false;
  mt->Pa = mt->Offset = (va & ~PageMask) | tlb.pa;
  return true;
}

void remember(SRMMU_TLB &tlb, const vorn_MemTransaction *mt) {
  tlb = {uint32_t(mt->Va) & PageMask, mt->Pa & PhysPageMask};
}

enum class Probe { Found, NoEntry, Refused };

/// For the probes: the walk without faults. Found puts the physical address
/// into the transaction; Refused is a failed walk or a missing right of
/// \p rights.
Probe probeLookup(cpu_t *cpu, vorn_MemTransaction *mt,
                  std::initializer_list<const uint8_t *> rights,
                  uint32_t rm = 0) {
  Lookup l = lookUp(cpu, uint32_t(mt->Va));
  if (l.Error)
    return Probe::Refused;
  if (!l.usable())
    return Probe::NoEntry;
  unsigned index = physical::setOf(mt) * 8 + pteAcc(*l.Pte);
  for (const uint8_t *table : rights)
    if (!table[index])
      return Probe::Refused;
  if (rm)
    __atomic_fetch_or(l.Pte, rm, __ATOMIC_RELAXED);
  mt->Pa = mt->Offset = physAddr(*l.Pte, uint32_t(mt->Va), l.Level);
  return Probe::Found;
}

/// A store onto the physical page that \p cpu is executing rewrites its
/// own code, also when it reaches the page through another virtual page
/// than the pc's (which is all the processor's own check compares).
void markOwnCode(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t pc = currentPc(cpu);
  const vorn_AtcEntry &e = emu__currentAtc(cpu)->fetchEntries[atcSlot(pc)];
  if (e.Tag == (pc & PageMask) && e.IR && e.Pa == (mt->Pa & PhysPageMask))
    mt->Flags |= voMT_SelfModifying;
}

} // namespace

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Flags |= voMT_NeedIR;
  mt->Va &= 0xffffffffu;
  cpu_t *owner = ownerOf(cpu, mt);
  if (!enabled(owner))
    physical::untranslated(mt);
  else if (!translate(cpu, mt, {{KindFetch, x_acc}}, PteReferenced))
    return;
  physical::fetch(owner, mt);
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  cpu_t *owner = ownerOf(cpu, mt);
  if (!enabled(owner)) {
    physical::untranslated(mt);
    physical::read(owner, mt);
    return;
  }
  SRMMU_TLB &tlb = owner->MMURdTLB[physical::setOf(mt)];
  if (hitsBuffer(tlb, mt)) {
    physical::access(owner, mt, &vorn_MemAccessIface::read);
    return;
  }
  if (!translate(cpu, mt, {{KindLoad, r_acc}}, PteReferenced))
    return;
  physical::read(owner, mt);
  if (!mt->Page)
    remember(tlb, mt);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  cpu_t *owner = ownerOf(cpu, mt);
  if (!enabled(owner)) {
    physical::untranslated(mt);
    physical::write(owner, mt, false);
    return;
  }
  SRMMU_TLB &tlb = owner->MMUWrTLB[physical::setOf(mt)];
  if (hitsBuffer(tlb, mt)) {
    physical::access(owner, mt, &vorn_MemAccessIface::write);
    return;
  }
  if (!translate(cpu, mt, {{KindStore, w_acc}}, PteReferenced | PteModified))
    return;
  if (owner == cpu)
    markOwnCode(cpu, mt);
  physical::write(owner, mt, true);
  if (!mt->Page)
    remember(tlb, mt);
}

void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  cpu_t *owner = ownerOf(cpu, mt);
  if (!enabled(owner))
    physical::untranslated(mt);
  else if (!translate(cpu, mt, {{KindLoad, r_acc}, {KindStore, w_acc}},
                      PteReferenced | PteModified))
    return;
  physical::exchange(owner, mt);
}

void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  if (!enabled(cpu)) {
    physical::untranslated(mt);
  } else {
    Probe p = probeLookup(cpu, mt, {x_acc});
    if (p == Probe::Refused)
      mt->Flags |= voMT_Failed;
    if (p != Probe::Found)
      return;
  }
  physical::access(cpu, mt, &vorn_MemAccessIface::fetch);
}

void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  if (!enabled(cpu)) {
    physical::untranslated(mt);
  } else if (probeLookup(cpu, mt, {x_acc}) != Probe::Found) {
    mt->Flags |= voMT_Failed;
    return;
  }
  physical::fetchProbe(cpu, mt);
}

void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  if (!enabled(cpu)) {
    physical::untranslated(mt);
  } else {
    Probe p = probeLookup(cpu, mt, {});
    if (p == Probe::Refused)
      mt->Flags |= voMT_Failed;
    if (p != Probe::Found)
      return;
  }
  physical::access(cpu, mt, &vorn_MemAccessIface::probe);
}

void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Va &= 0xffffffffu;
  if (!enabled(cpu)) {
    physical::untranslated(mt);
  } else {
    Probe p = probeLookup(cpu, mt, {r_acc, w_acc}, PteReferenced | PteModified);
    if (p == Probe::Refused) {
      mt->Flags |= voMT_Failed;
      mt->Page = nullptr;
    }
    if (p != Probe::Found)
      return;
  }
  physical::access(cpu, mt, &vorn_MemAccessIface::probe);
}
