//===- PageTable.h - The page tables of a memory space ----------*- C++ -*-===//
//
// The 4096 pages of one 16 MiB region, and the inline members of
// vorn_MemSpace that walk the tables down to a page. Only code that reaches
// pages includes this; the memory space record itself names pages by
// pointer.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_PAGETABLE_H
#define VORN_MEMORY_PAGETABLE_H

#include "vorn/Logging.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Page.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vorn {

/// The 4096 pages of one 16 MiB region.
struct VORN_API PageTable {
  PageTable(uint64_t base, vorn_MemSpace *owner, int cpuCount);

  uint64_t Base; ///< a multiple of 16 MiB
  std::vector<Page> Pages;
};

} // namespace vorn

inline vorn::Page *vorn_MemSpace::pageFor(uint64_t address) const {
  if (address >> AddressBits)
    return nullptr;
  vorn::PageTable *table = PageTables[address >> 24].load(
      std::memory_order_acquire);
  if (!table && !LazyTables.empty())
    table = MakeLazyTable(const_cast<vorn_MemSpace *>(this),
                          unsigned(address >> 24));
  return table ? &table->Pages[(address >> 12) & 0xfff] : nullptr;
}

inline vorn::Page *vorn_MemSpace::madePageFor(uint64_t address) const {
  if (address >> AddressBits)
    return nullptr;
  vorn::PageTable *table = PageTables[address >> 24].load(
      std::memory_order_acquire);
  return table ? &table->Pages[(address >> 12) & 0xfff] : nullptr;
}

inline const vorn::ObjectMap *vorn_MemSpace::mapFor(uint64_t address) const {
  const vorn::ObjectMap *map = nullptr;
  if (vorn::Page *page = madePageFor(address)) {
    map = page->mapFor(address);
  } else if (!(address >> AddressBits)) {
    auto lazy = LazyTables.find(unsigned(address >> 24));
    if (lazy != LazyTables.end() && lazy->second.Object)
      map = &lazy->second;
  }
  return map && !isAbsent(map) ? map : nullptr;
}

inline void vorn_MemSpace::purgeDirtyPages() {
  {
    std::lock_guard<std::mutex> guard(DirtyPagesLock);
    while (!DirtyPages.empty()) {
      vorn::Page *page = DirtyPages.back();
      DirtyPages.pop_back();
      uint8_t seen = page->Dirty.load();
      while ((seen & 1) && !page->Dirty.compare_exchange_weak(seen, 0)) {
      }
      if (!(seen & 1))
        continue;
      std::lock_guard<std::recursive_mutex> pageGuard(page->PageLock);
      for (uint32_t i = 0; i < Cpus.Size; ++i)
        page->flushAllIR(int(i));
    }
  }
  for (uint32_t i = 0; i < Cpus.Size; ++i)
    vorn::memory::cpu::invalidateFetchAtc(Cpus.Ifaces[i]);
}

inline int vorn_MemSpace::writePhys32(uint64_t pa, uint32_t value) {
  vorn::Page *page = pageFor(pa);
  const vorn::ObjectMap *map = page ? page->mapFor(pa) : nullptr;
  if (!map || isAbsent(map) || !map->Iface || !map->Iface->write) {
    vorn_logError(this, "invalid memory write 0x%.8x", unsigned(pa));
    return 1;
  }
  vorn_MemTransaction mt = {};
  mt.Va = pa;
  mt.Pa = pa;
  mt.Value = value;
  mt.Size = 2;
  mt.Offset = pa - map->Base;
  mt.InitiatorType = voIT_Unknown;
  map->Iface->write(map->Object, &mt);
  if (page->IRPresentMask) {
    for (uint32_t i = 0; i < Cpus.Size; ++i)
      page->invalidateWord(int(i), pa & 0xfff);
    vorn::memory::cpu::wrotePage(Target, pa, pa);
  }
  return (mt.Flags & voMT_Failed) ? 1 : 0;
}

#endif
