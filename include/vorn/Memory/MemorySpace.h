//===- MemorySpace.h - The memory space record and interfaces ---*- C++ -*-===//
//
// A memory space (class "MemorySpace") is the physical address space of a
// machine. It decodes the address a transaction carries in Offset through a
// two-level table (4096 page tables of 16 MiB, each 4096 pages of 4 KiB;
// addresses have 36 bits) to the page's device map, and passes the
// transaction on to the object mapped there with Offset made relative to
// that mapping, so that memory spaces nest.
//
// A mapping that covers a whole 16 MiB region without a page table only
// notes the region's one device map (LazyTables); the table is made when
// something first needs a page there, and each page record of a table when
// something first looks at that page, by whichever thread gets there
// first. So a large RAM costs nothing until it is touched, and then only
// the pages that are.
//
// Processor plug-ins compile the inline members of vorn_MemSpace into
// themselves, so the member order and types are part of the plug-in
// interface. The device lock is the event runtime's DeviceLock record, so
// that event handlers and interrupt acknowledges take the same lock.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_MEMORYSPACE_H
#define VORN_MEMORY_MEMORYSPACE_H

#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/DeviceLock.h"
#include "vorn/Memory/ObjectMap.h"
#include "vorn/Object.h"
#include "vorn/PredecodedSlot.h"
#include "vorn/Propval.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

/// One mapping as the memory space lists it.
struct vorn_MemSpaceMapEntry {
  uint64_t Base;
  uint64_t Length;
  vorn_Object *Object;
  vorn_MemAccessIface *Iface;
  uint32_t Flags; ///< as given to the map call
};

/// The statistics counters of a memory space.
VORN_CODES(vorn_MemoryStat) {
  voMS_IoReads = 0,
  voMS_IoWrites = 1,
  voMS_SelfModifyingWrites = 2,
  voMS_CodeWrites = 3,
  voMS_LocksTaken = 4,
  voMS_IoReadTime = 5,
  voMS_IoWriteTime = 6,
  voMS_LockTime = 7
};

namespace vorn {

class Page;
struct PageTable;
namespace memory {
class CodeFragmentManager;
} // namespace memory

/// "MemorySpaceIface" (type name "vorn::MemorySpaceIface").
struct MemorySpaceIface {
  int (*mapMemorySpaceFlags)(void *Ms, uint64_t Address, uint64_t Length,
                             vorn_Object *Obj, uint32_t Flags);
  void (*setMemAttr)(void *Ms, uint64_t Address, uint64_t Length,
                     vorn_MemoryAttr Attr);
  void (*clearMemAttr)(void *Ms, uint64_t Address, uint64_t Length,
                       vorn_MemoryAttr Attr);
  uint8_t (*getMemAttrs)(void *Ms, uint64_t Address);
  int (*mapNamedMemoryIface)(void *Ms, uint64_t Address, uint64_t Length,
                             vorn_Object *Obj, const char *IfaceName,
                             uint32_t Flags);
  int (*unmapRange)(void *Ms, uint64_t Address, uint64_t Length);
  int (*mapExplicitMemoryIface)(void *Ms, uint64_t Address, uint64_t Length,
                                vorn_Object *Obj, vorn_MemAccessIface *Iface,
                                uint32_t Flags);
  uint64_t (*getStat)(void *Ms, vorn_MemoryStat Stat);
};

/// "MemMapEntryIface": the current mappings, sorted by Base. The pointer
/// stays valid until the next map, unmap or reset.
struct MemMapEntryIface {
  void (*getMemoryMapEntries)(void *Ms, uint32_t *Count,
                              vorn_MemSpaceMapEntry **Entries);
};

} // namespace vorn

/// The record of a MemorySpace object.
struct vorn_MemSpace {
  static constexpr unsigned TableCount = 4096;
  static constexpr unsigned AddressBits = 36;

  vorn_Object Super;
  vorn_MemAccessIfaceRef InvalidAccess; ///< stored, not used
  // Called around accesses.
  vorn_MemAccessIfaceRef PreTransaction;
  vorn_MemAccessIfaceRef PostTransaction;
  vorn_MemAccessIfaceRef BreakWatchHandlers;
  vorn_MemAccessIfaceRef UpsetHandlers;
  vorn_MemAccessIfaceRef FaultyHandlers;
  vorn_MemAccessIfaceRef User1Handlers;
  vorn_MemAccessIfaceRef User2Handlers;
  vorn_MemAccessIfaceRef User3Handlers;
  vorn_MemAccessIfaceRef AbsentHandlers;
  struct {
    void *Obj;
    void *Iface; ///< the debugger's vorn_DebuggerIface
  } Debugger;
  /// References to the "CpuIface" of the processors; the index is the
  /// processor's CPUId and the index of all per-processor page state.
  vorn_IfaceRefArray Cpus;
  vorn_IfaceRef Target; ///< a vorn::TargetExecutionIface
  std::vector<vorn_MemSpaceMapEntry> MapEntries; ///< sorted by Base
  std::vector<vorn_MemSpaceMapEntry> ResetEntries;
  /// Made on first mapping, or from LazyTables on first use; never
  /// replaced until the space is disposed.
  mutable std::atomic<vorn::PageTable *> PageTables[TableCount];
  /// Per processor: start address of each pre-decode array to its page.
  std::vector<std::map<uintptr_t, vorn::Page *>> irToPage;
  vorn::memory::CodeFragmentManager *CodeFragments;
  std::vector<vorn::Page *> DirtyPages;
  std::mutex DirtyPagesLock;
  /// Per processor (by CPUId): the interpreter's handler number of each
  /// pseudo-operation kind, all 0 until the processor sets them.
  std::vector<std::array<uint64_t, vorn::PseudoOpCount>> PseudoOpHandlers;
  /// The device lock (DeviceLock, DeviceLockOwner, DeviceSpinWord,
  /// UseSpinLocks), then CollectIoPerf.
  vorn::event::DeviceLock DeviceLock;
  uint8_t CollectIoPerf;
  uint64_t Stats[8];
  uint8_t NoRemapping;      ///< "config.noRemapping"
  uint8_t ProcessorHasSync; ///< "config.processorHasSync"
  uint32_t ProcessorCount;  ///< "config.processorCount"
  /// Pages whose pre-decoded code a processor on another host thread must
  /// lose, dropped at the next quantum end (under DirtyPagesLock), and the
  /// scheduler queue asked to run the drop (null while none is asked).
  std::vector<vorn::Page *> DeferredDrops;
  vorn_TimeSource *DeferredDropQueue = nullptr;

  /// Counts \p n at statistics counter \p stat; processors on several
  /// threads count at once.
  void countStat(vorn_MemoryStat stat, uint64_t n = 1) {
    __atomic_fetch_add(&Stats[stat], n, __ATOMIC_RELAXED);
  }
  uint64_t stat(vorn_MemoryStat stat) const {
    return __atomic_load_n(&Stats[stat], __ATOMIC_RELAXED);
  }
  /// By region (address >> 24): the device map of every page of a region
  /// without a page table, a null Object for nothing mapped. Changed only
  /// where mappings change; an entry whose region has its table is stale.
  std::map<unsigned, vorn::ObjectMap> LazyTables;
  /// Makes the page table of region \p index from its LazyTables entry, or
  /// returns the one another thread made first; null without an entry.
  /// Reached through the record, so that users of pageFor need not link
  /// the memory plug-in.
  vorn::PageTable *(*MakeLazyTable)(vorn_MemSpace *ms, unsigned index);
  /// Makes the page at \p index of \p table, or returns the one another
  /// thread made first; reached through the record like MakeLazyTable.
  vorn::Page *(*MakePage)(vorn::PageTable *table, unsigned index);

  /// The handler number of \p kind for processor \p cpu; 0 for a
  /// processor beyond the table.
  uint64_t pseudoOpHandler(int cpu, vorn::PseudoOpKind kind) const {
    return cpu >= 0 && size_t(cpu) < PseudoOpHandlers.size()
               ? PseudoOpHandlers[size_t(cpu)][kind]
               : 0;
  }

  /// The page table of \p address, or null when none covers it; makes the
  /// table of a region that LazyTables holds.
  inline vorn::PageTable *tableFor(uint64_t address) const;

  /// The page of \p address, or null when no page table covers it; makes
  /// the table of a region that LazyTables holds, and the page.
  inline vorn::Page *pageFor(uint64_t address) const;

  /// The page of \p address when it is made already, or null.
  inline vorn::Page *madePageFor(uint64_t address) const;

  /// Whether a page table covers \p address, made or still in LazyTables.
  bool decodes(uint64_t address) const {
    return !(address >> AddressBits) &&
           (PageTables[address >> 24].load(std::memory_order_acquire) ||
            LazyTables.count(unsigned(address >> 24)));
  }

  /// True for a word entry that only stands in for nothing mapped.
  bool isAbsent(const vorn::ObjectMap *map) const {
    return map->Object == &Super || map->Type == vorn::DeviceType::Unmapped;
  }

  /// The mapping of \p address, or null when nothing is mapped there; a
  /// region still in LazyTables answers from there.
  inline const vorn::ObjectMap *mapFor(uint64_t address) const;

  /// Drops the pre-decoded state of every page that RAM writes marked
  /// dirty; processors with synchronisation call it at their
  /// synchronisation points.
  inline void purgeDirtyPages();

  /// Writes one word at a physical address through the mapped device and
  /// drops the pre-decoded code of that word; 0 on success, 1 on failure.
  inline int writePhys32(uint64_t pa, uint32_t value);
};

#endif
