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
#include "vorn/Memory/Page.h"
#include "vorn/Objsys.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vorn {

/// The 4096 pages of one 16 MiB region. A page record is made when
/// something first looks at the page (an access, a pre-decode, an attribute,
/// a partial mapping); until then the table keeps only the whole-page device
/// map the page stands for, which is what the made page starts with. So a
/// table costs a few tens of KiB however much of it is mapped.
///
/// Any thread may make a page (the first one publishes it, the others use
/// that one); the untouched maps change only where mappings change. Making
/// a page and changing an untouched map take the table's lock, so that a
/// mapping never misses a page made meanwhile; finding a made page takes
/// none.
struct VORN_API PageTable {
  static constexpr unsigned PageCount = 4096;

  /// A table whose pages map \p everyPage whole until they are made
  /// (nothing when it is null).
  PageTable(uint64_t base, vorn_MemSpace *owner,
            const ObjectMap *everyPage = nullptr);
  ~PageTable();
  PageTable(const PageTable &) = delete;
  PageTable &operator=(const PageTable &) = delete;

  /// The page at \p index when it has been made, or null.
  Page *madePage(unsigned index) const {
    return Pages[index].load(std::memory_order_acquire);
  }
  /// The page at \p index, made from its untouched map when it is not yet.
  Page *page(unsigned index);
  /// What the page at \p index maps while it is not made: one map for the
  /// whole page, or null for nothing mapped.
  const ObjectMap *untouchedMap(unsigned index) const {
    uint16_t which = Untouched[index];
    return which ? &WholeMaps[which - 1] : nullptr;
  }
  /// Notes that the whole page at \p index maps \p map (null: nothing).
  /// False when the page is made already, or no more distinct maps fit:
  /// the caller then changes the page itself.
  bool setUntouchedMap(unsigned index, const ObjectMap *map);
  /// The device map of \p address, made page or not: null for nothing.
  const ObjectMap *mapFor(uint64_t address) const {
    unsigned index = unsigned(address >> 12) & (PageCount - 1);
    if (const Page *made = madePage(index))
      return made->mapFor(address);
    return untouchedMap(index);
  }

  uint64_t Base; ///< a multiple of 16 MiB
  vorn_MemSpace *Owner;

private:
  std::mutex MakeLock;
  std::atomic<Page *> Pages[PageCount];
  /// Per page not made yet: 0 for nothing mapped, else 1 + its index in
  /// WholeMaps.
  uint16_t Untouched[PageCount];
  /// The distinct whole-page maps of the untouched pages; never shrinks,
  /// so that an index stays valid.
  std::deque<ObjectMap> WholeMaps;
};

} // namespace vorn

inline vorn::PageTable *vorn_MemSpace::tableFor(uint64_t address) const {
  if (address >> AddressBits)
    return nullptr;
  vorn::PageTable *table = PageTables[address >> 24].load(
      std::memory_order_acquire);
  if (!table && !LazyTables.empty())
    table = MakeLazyTable(const_cast<vorn_MemSpace *>(this),
                          unsigned(address >> 24));
  return table;
}

inline vorn::Page *vorn_MemSpace::pageFor(uint64_t address) const {
  vorn::PageTable *table = tableFor(address);
  if (!table)
    return nullptr;
  unsigned index = unsigned(address >> 12) & (vorn::PageTable::PageCount - 1);
  vorn::Page *page = table->madePage(index);
  return page ? page : MakePage(table, index);
}

inline vorn::Page *vorn_MemSpace::madePageFor(uint64_t address) const {
  if (address >> AddressBits)
    return nullptr;
  vorn::PageTable *table = PageTables[address >> 24].load(
      std::memory_order_acquire);
  return table ? table->madePage(unsigned(address >> 12) &
                                 (vorn::PageTable::PageCount - 1))
               : nullptr;
}

inline const vorn::ObjectMap *vorn_MemSpace::mapFor(uint64_t address) const {
  if (address >> AddressBits)
    return nullptr;
  const vorn::ObjectMap *map = nullptr;
  if (const vorn::PageTable *table =
          PageTables[address >> 24].load(std::memory_order_acquire)) {
    map = table->mapFor(address);
  } else {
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
  mt.InitiatorType = voIT_Unknown;
  // The fast write drops the word's pre-decoded and translated code, and
  // leaves that of processors that other threads run to the quantum end.
  const auto *table = static_cast<const MemVTable *>(vorn_getVTable(&Super));
  if (table && table->MemAccess && table->MemAccess->write) {
    mt.Offset = pa;
    table->MemAccess->write(this, &mt);
  } else {
    mt.Offset = pa - map->Base;
    map->Iface->write(map->Object, &mt);
  }
  return (mt.Flags & voMT_Failed) ? 1 : 0;
}

#endif
