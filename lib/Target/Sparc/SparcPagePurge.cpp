//===- SparcPagePurge.cpp - Dropping pre-decoded code on physical pages ---===//

#include "Target/Sparc/SparcPagePurge.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcPhysicalAccess.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Memory/PDCIface.h"

#include <mutex>

namespace vorn {
namespace sparc {

namespace {

// Frees pre-decoded code by physical page through the memory space's PDCIface, and does nothing
// useful without one. purgeAllPages walks the page tables for one processor, while purgeDirtyPages
// drains the shared dirty list for every processor of the space. The latter then drops the fetch
// entries and moves the calling processor to its rebind slots.
const vorn_PDCIface *pdcOf(vorn_MemSpace *ms) {
  auto *pdc = static_cast<const vorn_PDCIface *>(
      vorn_getInterface(&ms->Super, "PDCIface", 0));
  return pdc && pdc->disposePDCForCpu ? pdc : nullptr;
}

bool holdsArrays(const Page &page, int cpu) {
  // Ids from 64 up have no bit in the mask, so they count as holding arrays; id 3 tests bit 3.
  return cpu >= 64 || ((page.IRPresentMask >> cpu) & 1);
}

/// Takes the page off the dirty list's claim: true when it was dirty.
bool claimDirty(Page *page) {
  uint8_t seen = page->Dirty.load();
  // A failed exchange reloads seen, so the loop ends once bit 0 is clear or this caller has
  // swapped it out; just one of several racing callers gets true.
  while ((seen & 1) && !page->Dirty.compare_exchange_weak(seen, 0)) {
  }
  return seen & 1;
}

} // namespace

void purgeAllPages(cpu_t *cpu) {
  vorn_MemSpace *ms = physical::memorySpace(cpu);
  const vorn_PDCIface *pdc = ms ? pdcOf(ms) : nullptr;
  if (!pdc)
    return;
  int id = int(cpu->Super.CPUId);
  for (PageTable *table : ms->PageTables) {
    if (!table)
      continue;
    for (unsigned p = 0; p < PageTable::PageCount; ++p)
      if (const Page *page = table->madePage(p))
        if (holdsArrays(*page, id))
          pdc->disposePDCForCpu(ms, id, table->Base + p * Page::Size);
  }
}

void purgeDirtyPages(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  vorn_MemSpace *ms = physical::memorySpace(cpu);
  const vorn_PDCIface *pdc = ms ? pdcOf(ms) : nullptr;
  if (!pdc) {
    vorn_logError(cpu, "purgeDirtyPages: memAccessL2 is not a memory space");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    while (!ms->DirtyPages.empty()) {
      Page *page = ms->DirtyPages.back();
      ms->DirtyPages.pop_back();
      if (!claimDirty(page))
        continue;
      // Taken while DirtyPagesLock is held; code needing both locks must keep this order or risk
      // deadlock.
      std::lock_guard<std::recursive_mutex> pageGuard(page->PageLock);
      for (uint32_t i = 0; i < ms->Cpus.Size; ++i)
        pdc->disposePDCForCpu(ms, int(i), page->PhysicalAddress);
    }
  }
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i)
    memory::cpu::invalidateFetchAtc(ms->Cpus.Ifaces[i]);
  // Must precede enterRebindState, which overwrites the i_pc, i_npc and vi_diff that describe the
  // current position.
  makePositionExplicit(cpu);
  enterRebindState(cpu);
  atc_invalidateFetch(&cpu->atc[0]);
  atc_invalidateFetch(&cpu->atc[1]);
  ++cpu->Super.Stats.AtcFullFlushes;
}

} // namespace sparc
} // namespace vorn
