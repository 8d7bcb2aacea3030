//===- MemorySpaceAccess.cpp - Fetch, read, write and byte access ---------===//
//
// The road of every processor access that misses the processor's own
// translation cache: decode (two table lookups and the page's word map),
// the attribute handlers when the page has attributes, the I/O-device
// duties (breaks, traces, the device lock, statistics) for memory-mapped
// devices, the pre- and post-transaction handlers, byte-order conversion,
// the device call, and the discarding of pre-decoded code after writes.
//
// A block transfer (a unit count in Size) goes to the device as one call
// only when every unit it touches lies in the same mapping; otherwise each
// unit takes the single-unit road on its own, so a block that runs into
// another device or into unmapped space never reaches past the mapping it
// started in. Byte access is cut the same way at mapping boundaries.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Assert.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemCopy.h"
#include "vorn/Objsys.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/Scheduler/Scheduler.h"
#include "vorn/Time.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <cstring>

using namespace vorn;
using namespace vorn::memory;

namespace {

enum AccessKind { FetchAccess, ReadAccess, WriteAccess };

void callSlot(const vorn_MemAccessIfaceRef &ref, AccessKind kind,
              vorn_MemTransaction *mt) {
  if (!ref.Iface)
    return;
  void (*fn)(void *, vorn_MemTransaction *) =
      kind == FetchAccess  ? ref.Iface->fetch
      : kind == ReadAccess ? ref.Iface->read
                           : ref.Iface->write;
  if (fn)
    fn(ref.Obj, mt);
}

void (*deviceSlot(const ObjectMap *map, AccessKind kind))(void *,
                                                          vorn_MemTransaction *) {
  if (!map->Iface)
    return nullptr;
  return kind == FetchAccess  ? map->Iface->fetch
         : kind == ReadAccess ? map->Iface->read
                              : map->Iface->write;
}

/// Nothing mapped: the access fails for whoever made it, a device's DMA
/// or an access without an initiator too. A processor also hears of it
/// through the absent handlers and its own invalid-access table.
void unmappedAccess(vorn_MemSpace *ms, AccessKind kind,
                    vorn_MemTransaction *mt) {
  mt->Flags |= voMT_Failed;
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  callSlot(ms->AbsentHandlers, kind, mt);
  if (const vorn_MemAccessIface *invalid = cpu::invalidAccessOf(cpu)) {
    vorn_MemAccessIfaceRef ref = {cpu,
                                  const_cast<vorn_MemAccessIface *>(invalid)};
    callSlot(ref, kind, mt);
  }
}

/// Runs the one handler that the attribute byte of \p address selects.
void attributeHandlers(vorn_MemSpace *ms, const Page *page, uint64_t address,
                       AccessKind kind, vorn_MemTransaction *mt) {
  uint8_t attr = page->attrAt(address);
  unsigned watch = kind == FetchAccess  ? voMA_Break
                   : kind == ReadAccess ? voMA_WatchRead
                                        : voMA_WatchWrite;
  if (attr & watch)
    callSlot(ms->BreakWatchHandlers, kind, mt);
  else if (attr & voMA_Upset)
    callSlot(ms->UpsetHandlers, kind, mt);
  else if (attr & voMA_Faulty)
    callSlot(ms->FaultyHandlers, kind, mt);
  else if (attr & voMA_User1)
    callSlot(ms->User1Handlers, kind, mt);
  else if (attr & voMA_User2)
    callSlot(ms->User2Handlers, kind, mt);
  else if (attr & voMA_User3)
    callSlot(ms->User3Handlers, kind, mt);
}

bool sameMapping(const ObjectMap &a, const ObjectMap &b) {
  return a.Object == b.Object && a.Iface == b.Iface && a.Base == b.Base;
}

/// How many of the \p limit bytes from \p at the mapping \p map covers
/// without a gap or another mapping in between.
uint64_t mappedRun(const vorn_MemSpace *ms, const ObjectMap *map, uint64_t at,
                   uint64_t limit) {
  uint64_t run = 0;
  while (run < limit) {
    uint64_t cur = at + run;
    const PageTable *table = ms->tableFor(cur);
    if (!table)
      break;
    // Pages nobody has looked at yet are not made for this.
    unsigned index = unsigned(cur >> 12) & (PageTable::PageCount - 1);
    const Page *page = table->madePage(index);
    const ObjectMap *whole = page ? std::get_if<ObjectMap>(&page->DeviceMap)
                                  : table->untouchedMap(index);
    uint64_t step;
    if (whole) {
      if (!sameMapping(*whole, *map))
        break;
      step = Page::Size - (cur & (Page::Size - 1));
    } else if (const auto *sub =
                   page ? std::get_if<std::unique_ptr<SubPageMap>>(
                              &page->DeviceMap)
                        : nullptr) {
      if (!sameMapping((*sub)->Words[(cur >> 2) & 0x3ff], *map))
        break;
      step = 4 - (cur & 3);
    } else {
      break;
    }
    run += step < limit - run ? step : limit - run;
  }
  return run;
}

uint64_t swapUnit(uint64_t value, unsigned code) {
  switch (code) {
  case 1:
    return __builtin_bswap16(uint16_t(value));
  case 2:
    return __builtin_bswap32(uint32_t(value));
  case 3:
    return __builtin_bswap64(value);
  default:
    return value;
  }
}

bool mustSwap(const Page *page, const ObjectMap *map,
              const vorn_MemTransaction *mt) {
  return !(page->Marks & Page::NoSwapMark) &&
         ((map->Flags ^ mt->Flags) & voMT_LittleEndian);
}

/// A unit of a byte access done by transactions: a byte at odd addresses
/// and for the last byte, a half-word at addresses 2 modulo 4 and for the
/// last two or three bytes, else a word.
unsigned registerUnitCode(uint64_t address, uint64_t remaining) {
  if ((address & 1) || remaining == 1)
    return 0;
  if ((address & 3) == 2 || remaining < 4)
    return 1;
  return 2;
}

/// A block of bytes for a device that takes no blocks, in the units a
/// processor would use: a word where one is aligned and whole, else a
/// half-word or a byte, each made of the buffer's bytes in memory order, so
/// that a register sees one access of its width and byte order.
void bytesAsRegisterUnits(const ObjectMap *map, AccessKind kind,
                          vorn_MemTransaction *mt, bool swap) {
  auto fn = deviceSlot(map, kind);
  auto *buffer = reinterpret_cast<uint8_t *>(mt->Value);
  uint64_t va = mt->Va, pa = mt->Pa, offset = mt->Offset, size = mt->Size;
  uint64_t count = size >> 2;
  uint64_t done = 0;
  while (done < count) {
    unsigned code = registerUnitCode(offset + done, count - done);
    unsigned width = 1u << code;
    mt->Size = code;
    mt->Va = va + done;
    mt->Pa = pa + done;
    mt->Offset = offset + done;
    if (kind == WriteAccess) {
      uint64_t v = 0;
      for (unsigned b = 0; b < width; ++b)
        v = v << 8 | buffer[done + b];
      mt->Value = swap ? swapUnit(v, code) : v;
      fn(map->Object, mt);
    } else {
      mt->Value = 0;
      fn(map->Object, mt);
      uint64_t v = swap ? swapUnit(mt->Value, code) : mt->Value;
      for (unsigned b = width; b-- > 0; v >>= 8)
        buffer[done + b] = uint8_t(v);
    }
    done += width;
  }
  mt->Va = va;
  mt->Pa = pa;
  mt->Offset = offset;
  mt->Size = size;
  mt->Value = reinterpret_cast<uint64_t>(buffer);
}

/// The device call of a read or write, splitting a block for a device that
/// does not take blocks. Single units are converted before a write and
/// after a read.
void callDevice(const ObjectMap *map, AccessKind kind, vorn_MemTransaction *mt,
                bool swap) {
  auto fn = deviceSlot(map, kind);
  uint64_t units = mt->Size >> 2;
  unsigned code = unsigned(mt->Size & 3);
  if (!units) {
    if (swap && kind == WriteAccess)
      mt->Value = swapUnit(mt->Value, code);
    fn(map->Object, mt);
    if (swap && kind != WriteAccess)
      mt->Value = swapUnit(mt->Value, code);
    return;
  }
  if (map->Caps.LargeTransactions) {
    fn(map->Object, mt);
    return;
  }
  auto *buffer = reinterpret_cast<uint8_t *>(mt->Value);
  if (!buffer) {
    mt->Flags |= voMT_Failed;
    return;
  }
  if (code == 0) {
    bytesAsRegisterUnits(map, kind, mt, swap);
    return;
  }
  uint64_t va = mt->Va, pa = mt->Pa, offset = mt->Offset, size = mt->Size;
  unsigned width = 1u << code;
  for (uint64_t i = 0; i < units; ++i) {
    uint64_t step = i * width;
    mt->Size = code;
    mt->Va = va + step;
    mt->Pa = pa + step;
    mt->Offset = offset + step;
    if (kind == WriteAccess) {
      uint64_t v = loadUnit(buffer + step, code);
      mt->Value = swap ? swapUnit(v, code) : v;
      fn(map->Object, mt);
    } else {
      mt->Value = 0;
      fn(map->Object, mt);
      storeUnit(buffer + step, code, swap ? swapUnit(mt->Value, code) : mt->Value);
    }
  }
  mt->Va = va;
  mt->Pa = pa;
  mt->Offset = offset;
  mt->Size = size;
  mt->Value = reinterpret_cast<uint64_t>(buffer);
}

/// A block whose units do not all lie in one mapping: each unit takes the
/// single-unit road with its own decoding.
void unitByUnit(vorn_MemSpace *ms, AccessKind kind, vorn_MemTransaction *mt,
                uint64_t address) {
  auto *buffer = reinterpret_cast<uint8_t *>(mt->Value);
  if (!buffer) {
    mt->Flags |= voMT_Failed;
    return;
  }
  unsigned code = unsigned(mt->Size & 3);
  unsigned width = 1u << code;
  uint64_t units = mt->Size >> 2;
  uint64_t cycles = 0;
  uint32_t failed = 0;
  for (uint64_t i = 0; i < units; ++i) {
    uint64_t step = i * width;
    vorn_MemTransaction unit = *mt;
    unit.Size = code;
    unit.Va = mt->Va + step;
    unit.Pa = mt->Pa + step;
    unit.Offset = address + step;
    unit.Cycles = 0;
    unit.Page = nullptr;
    if (kind == WriteAccess) {
      unit.Value = loadUnit(buffer + step, code);
      memspaceWrite(ms, &unit);
    } else {
      unit.Value = 0;
      memspaceRead(ms, &unit);
      storeUnit(buffer + step, code, unit.Value);
    }
    cycles += unit.Cycles;
    failed |= unit.Flags & voMT_Failed;
  }
  mt->Cycles = cycles;
  mt->Flags |= failed;
  mt->Page = nullptr;
}

/// The write parts of both privilege sets onto a physical page.
constexpr uint32_t CachedWriteEntries = voATC_Write | voATC_UserSet |
                                        voATC_SupervisorSet |
                                        voATC_PhysicalPages;

/// The drop of queued pages at a quantum end, while every processor waits:
/// each processor loses its arrays on them and rebinds.
void dropDeferredPages(void *arg) {
  vorn_MemSpace *ms = asSpace(arg);
  std::vector<Page *> pages;
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    pages.swap(ms->DeferredDrops);
    ms->DeferredDropQueue = nullptr;
  }
  for (Page *page : pages) {
    page->DropQueued.store(0);
    page->WriteCachedMask.store(0);
    for (uint32_t i = 0; i < ms->Cpus.Size; ++i) {
      page->flushAllIR(int(i));
      // Stores that reached the host page behind the decoded code's back
      // go through the space again.
      cpu::invalidateAtc(ms->Cpus.Ifaces[i], page->PhysicalAddress, 1,
                         CachedWriteEntries);
      // Nothing runs now: the page's translated code goes with its arrays.
      if (ms->CodeFragments) {
        std::lock_guard<std::recursive_mutex> guard(page->PageLock);
        ms->CodeFragments->uncountCodeBytes(
            page->clearPageFragments(int(i), *ms->CodeFragments));
      }
    }
  }
  // Nor is any processor inside a dropped block.
  if (ms->CodeFragments)
    ms->CodeFragments->releaseRetired();
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i)
    cpu::purgeDirtyPages(ms->Cpus.Ifaces[i]);
}

} // namespace

void vorn::memory::forgetDeferredDrops(vorn_MemSpace *ms) {
  vorn_TimeSource *queue;
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    queue = ms->DeferredDropQueue;
    ms->DeferredDropQueue = nullptr;
    ms->DeferredDrops.clear();
  }
  // The queue's lock is never taken under DirtyPagesLock: the drop runs
  // under the queue's lock and takes DirtyPagesLock.
  if (queue)
    vorn_removeCallbackInQueue(queue, dropDeferredPages, ms);
}

namespace {

/// Leaves the page's pre-decoded code of processors that other threads run
/// to the next quantum end of their scheduler \p queue.
void deferDrop(vorn_MemSpace *ms, Page *page, vorn_TimeSource *queue) {
  if (page->DropQueued.exchange(1))
    return;
  bool first;
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    ms->DeferredDrops.push_back(page);
    first = !ms->DeferredDropQueue;
    if (first)
      ms->DeferredDropQueue = queue;
  }
  // The drop cannot run before this: it runs while every thread waits.
  if (first)
    vorn_postCallbackInQueue(queue, dropDeferredPages, ms);
}

/// The time source of processor \p i when another host thread runs it,
/// else null.
vorn_TimeSource *runElsewhere(vorn_MemSpace *ms, uint32_t i) {
  auto *ts = reinterpret_cast<vorn_TimeSource *>(ms->Cpus.Ifaces[i].Obj);
  return ts && runsOnOtherThread(ts) ? ts : nullptr;
}

/// A processor's write that comes back with the host page lets the
/// processor keep the page in the write part of its ATC, where its stores
/// no longer reach the space: noted on the page, and refused while another
/// processor keeps decoded code there (until the drop that the write left
/// to a quantum end or a purge). The note comes before that look at the
/// arrays, and a processor that makes arrays looks at the notes after it
/// published them (codeArraysMade), so that one of the two sees the other.
void noteCachedWrite(Page *page, vorn_MemTransaction *mt) {
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu || !mt->Page)
    return;
  uint32_t id = cpu::cpuId(cpu);
  if (id >= 64) {
    mt->Page = nullptr;
    return;
  }
  uint64_t bit = uint64_t(1) << id;
  if (!(page->WriteCachedMask.load(std::memory_order_relaxed) & bit))
    page->WriteCachedMask.fetch_or(bit);
  if (page->IRPresentMask.load() & ~bit)
    mt->Page = nullptr;
}

/// Processor \p maker has made its first arrays on \p page: the other
/// processors that may store into the page past the space lose those
/// write entries, so that their stores reach the space and the new arrays.
/// One that another host thread runs keeps them to the quantum end, where
/// the page's arrays go with them. The maker's own entries onto the page
/// are its own fetch path's to empty.
void codeArraysMade(vorn_MemSpace *ms, Page *page, uint32_t maker) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  uint64_t cached = page->WriteCachedMask.load(std::memory_order_relaxed);
  if (maker < 64)
    cached &= ~(uint64_t(1) << maker);
  for (; cached; cached &= cached - 1) {
    uint32_t i = uint32_t(__builtin_ctzll(cached));
    if (i >= ms->Cpus.Size)
      continue;
    if (vorn_TimeSource *elsewhere = runElsewhere(ms, i)) {
      deferDrop(ms, page, elsewhere->ParentTimeSource);
      continue;
    }
    page->WriteCachedMask.fetch_and(~(uint64_t(1) << i));
    cpu::invalidateAtc(ms->Cpus.Ifaces[i], page->PhysicalAddress, 1,
                       CachedWriteEntries);
  }
}

/// Tells the space's target that code at \p pa on \p page was written.
/// A target that another host thread runs may be inside its translated
/// code: that code goes with the page's pre-decoded code at the quantum
/// end instead.
void tellTarget(vorn_MemSpace *ms, Page *page, uint64_t va, uint64_t pa) {
  vorn_Object *target = ms->Target.Obj;
  if (target && vorn_isCpu(target)) {
    auto *ts = reinterpret_cast<vorn_TimeSource *>(target);
    if (runsOnOtherThread(ts)) {
      deferDrop(ms, page, ts->ParentTimeSource);
      return;
    }
  }
  cpu::wrotePage(ms->Target, va, pa);
}

/// After a write into a page with pre-decoded code: drop what the write
/// may have changed. The arrays of a processor that another host thread
/// runs are not touched here (see Page.h): that processor loses them at
/// the quantum end.
void codePageWritten(vorn_MemSpace *ms, Page *page, const ObjectMap *map,
                     vorn_MemTransaction *mt, uint64_t address,
                     uint64_t length) {
  if (!page->IRPresentMask)
    return;
  if (map->Type == DeviceType::RAM)
    page->markDirty(*ms);
  if (ms->ProcessorHasSync)
    return;
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  bool selfModifying = (mt->Flags & voMT_SelfModifying) || ms->NoRemapping;
  if (selfModifying) {
    vorn_logDebugFunc(ms, "Self modifying write to va: %x pa: %x",
                      unsigned(mt->Va), unsigned(mt->Pa));
    ms->countStat(voMS_SelfModifyingWrites);
    mt->Page = nullptr;
  } else {
    ms->countStat(voMS_CodeWrites);
  }
  uint64_t last = address + (length ? length - 1 : 0);
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i) {
    // A self-modifying write concerns the writer's own code only.
    if (selfModifying && cpu && i != cpu::cpuId(cpu))
      continue;
    if (vorn_TimeSource *elsewhere = runElsewhere(ms, i)) {
      if (page->hasIR(int(i)))
        deferDrop(ms, page, elsewhere->ParentTimeSource);
      continue;
    }
    // Translated code over the written bytes would run the old words. A
    // page that loses its arrays no longer sees the writes that follow,
    // so it loses all of its translated code.
    auto *ts = reinterpret_cast<vorn_TimeSource *>(ms->Cpus.Ifaces[i].Obj);
    int64_t steps = ts ? ts->Steps : 0;
    if (selfModifying) {
      page->dropOwnRewrite(*ms, int(i), page->PhysicalAddress + address,
                           page->PhysicalAddress + last, steps);
      continue;
    }
    page->flushAllIR(int(i));
    cpu::invalidateAtc(ms->Cpus.Ifaces[i], mt->Va, 1, 0x39);
    // The writer's virtual page is not the one through which another
    // processor, or this one through a second mapping, reached the freed
    // arrays: the entries onto the physical page go too.
    cpu::invalidateAtc(ms->Cpus.Ifaces[i], page->PhysicalAddress, 1,
                       voATC_Fetch | voATC_UserSet | voATC_SupervisorSet |
                           voATC_PhysicalPages);
    if (ms->CodeFragments) {
      std::lock_guard<std::recursive_mutex> guard(page->PageLock);
      // Code that runs between stores from other pages into its own page
      // loses its translations at each of them: such drops close together
      // back the page's translation off as rewrites do, so that it is not
      // translated again each time only to be dropped.
      uint64_t dropped = page->noteCodeDrop(int(i), *ms->CodeFragments, steps);
      dropped += page->dropFragmentsOver(
          int(i), *ms->CodeFragments, page->PhysicalAddress,
          page->PhysicalAddress + Page::Size - 1);
      ms->CodeFragments->uncountCodeBytes(dropped);
    }
  }
}

/// The I/O-device duties before the device call; returns the start time.
uint64_t ioBegin(vorn_MemSpace *ms, const ObjectMap *map, AccessKind kind,
                 vorn_MemTransaction *mt) {
  uint64_t start = ms->CollectIoPerf ? vorn_timeGetMonotonicWct() : 0;
  vorn_Object *dev = map->Object;
  if (kind == WriteAccess ? dev->BreakOnMemoryWrite : dev->BreakOnMemoryRead)
    callSlot(ms->BreakWatchHandlers, kind, mt);
  if (kind == WriteAccess && dev->TraceMemoryWrites) {
    if (mt->Initiator)
      vorn_logTrace(dev, "%s writing %x to offset: %x, size: %u",
                    vorn_nameForObject(mt->Initiator), unsigned(mt->Value),
                    unsigned(mt->Offset), unsigned(mt->Size));
    else
      vorn_logTrace(dev, "Writing %x to offset: %x, size: %u",
                    unsigned(mt->Value), unsigned(mt->Offset),
                    unsigned(mt->Size));
  }
  if (mt->Flags & voMT_Lock) {
    uint64_t before = ms->CollectIoPerf ? vorn_timeGetMonotonicWct() : 0;
    ms->DeviceLock.lock(mt->Initiator);
    ms->countStat(voMS_LocksTaken);
    if (ms->CollectIoPerf)
      ms->countStat(voMS_LockTime, vorn_timeGetMonotonicWct() - before);
  }
  if (kind == WriteAccess)
    ms->countStat(voMS_IoWrites);
  return start;
}

void ioEnd(vorn_MemSpace *ms, const ObjectMap *map, AccessKind kind,
           vorn_MemTransaction *mt, uint64_t start) {
  if (kind == ReadAccess)
    ms->countStat(voMS_IoReads);
  if (ms->CollectIoPerf)
    ms->countStat(kind == ReadAccess ? voMS_IoReadTime : voMS_IoWriteTime,
                  vorn_timeGetMonotonicWct() - start);
  if (mt->Flags & voMT_Unlock)
    ms->DeviceLock.unlock(mt->Initiator);
  vorn_Object *dev = map->Object;
  if (kind == ReadAccess && dev->TraceMemoryReads) {
    if (mt->Initiator)
      vorn_logTrace(dev, "%s reading %x from offset: %x, size: %u",
                    vorn_nameForObject(mt->Initiator), unsigned(mt->Value),
                    unsigned(mt->Offset), unsigned(mt->Size));
    else
      vorn_logTrace(dev, "Reading %x from offset: %x, size: %u",
                    unsigned(mt->Value), unsigned(mt->Offset),
                    unsigned(mt->Size));
  }
}

/// Read and write share one road; the differences are in the order of the
/// conversions and in what a write leaves behind in code pages.
void access(vorn_MemSpace *ms, AccessKind kind, vorn_MemTransaction *mt) {
  uint64_t address = mt->Offset;
  Page *page = ms->pageFor(address);
  if (page && page->AttributeCount && cpu::initiatingCpu(mt))
    attributeHandlers(ms, page, address, kind, mt);

  const ObjectMap *map = page ? page->mapFor(address) : nullptr;
  if (!map || ms->isAbsent(map) || !deviceSlot(map, kind)) {
    unmappedAccess(ms, kind, mt);
    return;
  }

  uint64_t units = mt->Size >> 2;
  uint64_t width = uint64_t(1) << (mt->Size & 3);
  uint64_t length = width;
  if (units) {
    length = units <= (UINT64_MAX >> 3) ? units * width : UINT64_MAX;
    if (mappedRun(ms, map, address, length) != length) {
      unitByUnit(ms, kind, mt, address);
      return;
    }
  }

  bool io = map->Type == DeviceType::MMIO;
  uint64_t start = 0;
  if (kind == WriteAccess) {
    mt->Offset = address - map->Base;
    mt->Flags |= map->Flags & ~uint32_t(voMT_LittleEndian);
    if (io)
      start = ioBegin(ms, map, kind, mt);
  } else {
    if (io)
      start = ioBegin(ms, map, kind, mt);
    mt->Offset = address - map->Base;
    mt->Flags |= map->Flags & ~uint32_t(voMT_LittleEndian);
  }

  uint64_t preCycles = 0;
  bool pre = ms->PreTransaction.Iface != nullptr;
  if (pre) {
    callSlot(ms->PreTransaction, kind, mt);
    preCycles = mt->Cycles;
  }
  callDevice(map, kind, mt, mustSwap(page, map, mt));
  if (pre) {
    mt->Cycles =
        (mt->Flags & voMT_CacheHit) ? preCycles : preCycles + mt->Cycles;
    if (kind == WriteAccess)
      mt->Page = nullptr;
  }
  if (ms->PostTransaction.Iface) {
    callSlot(ms->PostTransaction, kind, mt);
    if (kind == WriteAccess)
      mt->Page = nullptr;
  }

  if (kind == WriteAccess) {
    // A block may cover several pages; each one that holds code hears of
    // the part written into it.
    uint64_t done = 0;
    while (done < length) {
      uint64_t at = address + done;
      uint64_t part = Page::Size - (at & (Page::Size - 1));
      if (part > length - done)
        part = length - done;
      Page *written = done ? ms->madePageFor(at) : page;
      if (written && written->IRPresentMask)
        codePageWritten(ms, written, map, mt, at & (Page::Size - 1), part);
      done += part;
    }
    noteCachedWrite(page, mt);
    if (io)
      ioEnd(ms, map, kind, mt, start);
    if (page->AttributeCount)
      mt->Page = nullptr;
  } else {
    if (io)
      ioEnd(ms, map, kind, mt, start);
    if (page->AttributeCount)
      mt->Page = nullptr;
  }
}

} // namespace

void memspaceRead(void *ms, vorn_MemTransaction *mt) {
  access(asSpace(ms), ReadAccess, mt);
}

void memspaceWrite(void *ms, vorn_MemTransaction *mt) {
  access(asSpace(ms), WriteAccess, mt);
}

void memspaceFetch(void *msp, vorn_MemTransaction *mt) {
  vorn_MemSpace *ms = asSpace(msp);
  mt->Value = 0;
  uint64_t address = mt->Offset;
  Page *page = ms->pageFor(address);
  if (page && page->AttributeCount && (mt->Flags & voMT_CheckFetchAttrs) &&
      mt->Initiator)
    attributeHandlers(ms, page, address, FetchAccess, mt);

  const ObjectMap *map = page ? page->mapFor(address) : nullptr;
  if (!map || ms->isAbsent(map) || !deviceSlot(map, FetchAccess)) {
    unmappedAccess(ms, FetchAccess, mt);
    return;
  }
  mt->Offset = address - map->Base;
  mt->Flags |= map->Flags & ~uint32_t(voMT_LittleEndian);
  uint64_t preCycles = 0;
  bool pre = ms->PreTransaction.Iface != nullptr;
  if (pre) {
    callSlot(ms->PreTransaction, FetchAccess, mt);
    preCycles = mt->Cycles;
  }
  bool swap = mustSwap(page, map, mt);
  map->Iface->fetch(map->Object, mt);
  if (swap && !(mt->Size >> 2))
    mt->Value = swapUnit(mt->Value, unsigned(mt->Size & 3));
  if (pre)
    mt->Cycles =
        (mt->Flags & voMT_CacheHit) ? preCycles : preCycles + mt->Cycles;

  unsigned isa = (mt->Flags >> voMT_IsaShift) & 7;
  if (isa <= 1) {
    if (vorn_Object *cpu = cpu::initiatingCpu(mt)) {
      int id = int(cpu::cpuId(cpu));
      unsigned form = isa ? Page::Form2 : 0;
      if (size_t(id) >= page->IRSets.size()) {
        vorn_logError(ms,
                      "processor %s (number %d) is beyond the %u processors "
                      "of the memory space",
                      vorn_nameForObject(cpu), id, unsigned(ms->ProcessorCount));
        mt->Flags |= voMT_Failed;
        return;
      }
      bool made = !page->hasIR(id);
      mt->IR = page->allocIR(id, form);
      VORN_ASSERT(mt->IR != nullptr, "something went horribly wrong");
      if (made)
        codeArraysMade(ms, page, uint32_t(id));
    }
  }
  callSlot(ms->PostTransaction, FetchAccess, mt);
  mt->Meta = page;
}

void memspaceExchange(void *, vorn_MemTransaction *) {
  VORN_UNREACHABLE("memspace exchange should never be called");
}

void memspaceProbe(void *msp, vorn_MemTransaction *mt) {
  vorn_MemSpace *ms = asSpace(msp);
  uint64_t address = mt->Offset;
  Page *page = ms->pageFor(address);
  const ObjectMap *map = page ? page->mapFor(address) : nullptr;
  if (!map || ms->isAbsent(map) || !map->Iface || !map->Iface->probe) {
    mt->Flags |= voMT_Failed;
    return;
  }
  mt->Offset = address - map->Base;
  mt->Flags |= map->Flags & ~uint32_t(voMT_LittleEndian);
  map->Iface->probe(map->Object, mt);

  unsigned isa = (mt->Flags >> voMT_IsaShift) & 7;
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu || isa > 1)
    return;
  int id = int(cpu::cpuId(cpu));
  if (size_t(id) >= page->IRSets.size())
    return;
  unsigned form = isa ? Page::Form2 : 0;
  if (ext_ir_t *array = page->irArray(id, form)) {
    mt->IR = array;
  } else if (mt->Flags & voMT_NeedIR) {
    bool made = !page->hasIR(id);
    mt->IR = page->allocIR(id, form);
    if (made && mt->IR)
      codeArraysMade(ms, page, uint32_t(id));
  }
}

//===----------------------------------------------------------------------===//
// The fast interface: decode and call, nothing else
//===----------------------------------------------------------------------===//

namespace {

const ObjectMap *fastDecode(vorn_MemSpace *ms, AccessKind kind,
                            vorn_MemTransaction *mt, Page *&page) {
  page = ms->pageFor(mt->Offset);
  const ObjectMap *map = page ? page->mapFor(mt->Offset) : nullptr;
  if (!map || ms->isAbsent(map) || !deviceSlot(map, kind)) {
    mt->Flags |= voMT_Failed;
    return nullptr;
  }
  mt->Offset -= map->Base;
  return map;
}

/// Resets the pre-decoded slots of every processor over the written bytes,
/// drops its translated code over them and that of the space's target on
/// each page they touch.
void invalidateWritten(vorn_MemSpace *ms, uint64_t address, uint64_t count) {
  uint64_t done = 0;
  while (done < count) {
    uint64_t at = address + done;
    uint64_t part = Page::Size - (at & (Page::Size - 1));
    if (part > count - done)
      part = count - done;
    Page *page = ms->madePageFor(at);
    if (page && page->IRPresentMask) {
      tellTarget(ms, page, at, at);
      for (size_t cpu = 0; cpu < page->IRSets.size(); ++cpu) {
        vorn_TimeSource *elsewhere =
            cpu < ms->Cpus.Size ? runElsewhere(ms, uint32_t(cpu)) : nullptr;
        if (elsewhere) {
          if (page->hasIR(int(cpu)))
            deferDrop(ms, page, elsewhere->ParentTimeSource);
          continue;
        }
        for (uint64_t w = at & ~uint64_t(3); w < at + part; w += 4)
          page->invalidateWord(int(cpu), w);
        // Every processor's translated code over the bytes, not only that
        // of the space's target.
        if (ms->CodeFragments) {
          std::lock_guard<std::recursive_mutex> guard(page->PageLock);
          ms->CodeFragments->uncountCodeBytes(page->dropFragmentsOver(
              int(cpu), *ms->CodeFragments, at, at + part - 1));
        }
      }
    }
    done += part;
  }
}

} // namespace

void memspaceFetchFast(void *msp, vorn_MemTransaction *mt) {
  Page *page;
  if (const ObjectMap *map = fastDecode(asSpace(msp), FetchAccess, mt, page)) {
    map->Iface->fetch(map->Object, mt);
    mt->Meta = page;
  }
}

// A block for a device that takes no blocks is split into its units, as on
// the checked path: the device would read the buffer's address as a value.
void memspaceReadFast(void *msp, vorn_MemTransaction *mt) {
  Page *page;
  const ObjectMap *map = fastDecode(asSpace(msp), ReadAccess, mt, page);
  if (!map)
    return;
  if ((mt->Size >> 2) && !map->Caps.LargeTransactions)
    callDevice(map, ReadAccess, mt, false);
  else
    map->Iface->read(map->Object, mt);
}

void memspaceWriteFast(void *msp, vorn_MemTransaction *mt) {
  vorn_MemSpace *ms = asSpace(msp);
  Page *page;
  uint64_t address = mt->Offset;
  uint64_t units = mt->Size >> 2;
  uint64_t width = uint64_t(1) << (mt->Size & 3);
  const ObjectMap *map = fastDecode(ms, WriteAccess, mt, page);
  if (!map)
    return;
  if (units && !map->Caps.LargeTransactions)
    callDevice(map, WriteAccess, mt, false);
  else
    map->Iface->write(map->Object, mt);
  if (units) {
    // A block (a debugger's or a loader's write) may cover many words and
    // pages, and concerns every processor's code.
    uint64_t length = units <= (UINT64_MAX >> 3) ? units * width : UINT64_MAX;
    invalidateWritten(ms, address, mappedRun(ms, map, address, length));
    return;
  }
  if (!page->IRPresentMask)
    return;
  if (vorn_Object *cpu = cpu::initiatingCpu(mt)) {
    page->invalidateWord(int(cpu::cpuId(cpu)), address);
  } else {
    for (uint32_t i = 0; i < ms->Cpus.Size; ++i) {
      if (vorn_TimeSource *elsewhere = runElsewhere(ms, i)) {
        if (page->hasIR(int(i)))
          deferDrop(ms, page, elsewhere->ParentTimeSource);
        continue;
      }
      page->invalidateWord(int(i), address);
    }
  }
  tellTarget(ms, page, mt->Va, mt->Pa);
}

void memspaceExchangeFast(void *msp, vorn_MemTransaction *mt) {
  vorn_MemSpace *ms = asSpace(msp);
  Page *page = ms->pageFor(mt->Offset);
  const ObjectMap *map = page ? page->mapFor(mt->Offset) : nullptr;
  if (!map || ms->isAbsent(map) || !map->Iface || !map->Iface->exchange) {
    mt->Flags |= voMT_Failed;
    return;
  }
  mt->Offset -= map->Base;
  map->Iface->exchange(map->Object, mt);
}

const vorn_MemAccessCapabilities *memspaceGetCaps(void *) {
  static const vorn_MemAccessCapabilities caps = {0xffff, 1, voMK_MemSpace,
                                                  voME_UnspecifiedEndian};
  return &caps;
}

//===----------------------------------------------------------------------===//
// Byte access
//===----------------------------------------------------------------------===//

namespace {

/// Buffer bytes of a unit value as \p swap asks (see vorn_MemoryIface).
void putUnit(uint8_t *dst, unsigned code, uint64_t value, int swap) {
  if (code == 0) {
    dst[0] = uint8_t(value);
  } else if (code == 1) {
    uint16_t v = uint16_t(value);
    if (swap == 0)
      v = __builtin_bswap16(v);
    std::memcpy(dst, &v, 2);
  } else {
    uint32_t v = uint32_t(value);
    if (swap == 0)
      v = __builtin_bswap32(v);
    else if (swap == 1)
      v = (v << 16) | (v >> 16);
    std::memcpy(dst, &v, 4);
  }
}

uint64_t takeUnit(const uint8_t *src, unsigned code, int swap) {
  if (code == 0)
    return src[0];
  if (code == 1) {
    uint16_t v;
    std::memcpy(&v, src, 2);
    return swap == 0 ? __builtin_bswap16(v) : v;
  }
  uint32_t v;
  std::memcpy(&v, src, 4);
  if (swap == 0)
    return __builtin_bswap32(v);
  if (swap == 1)
    return (v << 16) | (v >> 16);
  return v;
}

/// Byte access through the device's transactions; false when one failed.
bool bytesByTransactions(const ObjectMap *map, uint8_t *buffer,
                         uint64_t address, uint64_t count, int swap,
                         uint64_t firstAddress, bool write) {
  bool ok = true;
  uint64_t done = 0;
  while (done < count) {
    uint64_t at = address + done;
    unsigned code = registerUnitCode(at, count - done);
    vorn_MemTransaction mt;
    std::memset(&mt, 0, sizeof(mt));
    mt.Va = firstAddress;
    mt.Pa = at;
    mt.Offset = at - map->Base;
    mt.Size = code;
    mt.InitiatorType = voIT_Unknown;
    if (write) {
      mt.Value = takeUnit(buffer + done, code, swap);
      map->Iface->write(map->Object, &mt);
    } else {
      mt.Flags = voMT_Probe;
      map->Iface->read(map->Object, &mt);
      putUnit(buffer + done, code, mt.Value, swap);
    }
    if (mt.Flags & voMT_Failed)
      ok = false;
    done += uint64_t(1) << code;
  }
  return ok;
}

int byteAccess(vorn_MemSpace *ms, uint8_t *buffer, uint64_t address,
               uint32_t size, int swap, bool write) {
  const char *what = write ? "writeBytes" : "readBytes";
  if (!ms->tableFor(address)) {
    vorn_logError(ms, "%s: no device mapped to 0x%.8llx", what,
                  static_cast<unsigned long long>(address));
    return -1;
  }
  if (size > uint32_t(INT_MAX)) {
    vorn_logError(ms, "%s: %u bytes are more than one access can carry", what,
                  size);
    return -1;
  }
  uint64_t done = 0;
  while (done < size) {
    uint64_t at = address + done;
    // Only the device maps matter here, so untouched pages stay unmade.
    PageTable *table = ms->tableFor(at);
    if (!table) {
      vorn_logError(ms, "%s: no device mapped to 0x%.8llx", what,
                    static_cast<unsigned long long>(at));
      return -1;
    }
    const ObjectMap *map = table->mapFor(at);
    if (!map || ms->isAbsent(map))
      return -1;
    uint64_t run = mappedRun(ms, map, at, size - done);
    if (map->MemIface &&
        (write ? map->MemIface->writeBytes != nullptr
               : map->MemIface->readBytes != nullptr)) {
      int got = write ? map->MemIface->writeBytes(map->Object, at - map->Base,
                                                  uint32_t(run),
                                                  buffer + done, swap)
                      : map->MemIface->readBytes(map->Object, buffer + done,
                                                 at - map->Base, uint32_t(run),
                                                 swap);
      if (got != int(run))
        return -1;
    } else if (map->Iface && (write ? map->Iface->write != nullptr
                                    : map->Iface->read != nullptr)) {
      if (!bytesByTransactions(map, buffer + done, at, run, swap, address,
                               write))
        return -1;
    } else {
      return -1;
    }
    if (write)
      invalidateWritten(ms, at, run);
    done += run;
  }
  return int(size);
}

} // namespace

int memspaceReadBytes(void *ms, void *dst, uint64_t address, uint32_t size,
                      int swap) {
  return byteAccess(asSpace(ms), static_cast<uint8_t *>(dst), address, size,
                    swap, false);
}

int memspaceWriteBytes(void *ms, uint64_t address, uint32_t size,
                       const void *src, int swap) {
  return byteAccess(asSpace(ms),
                    const_cast<uint8_t *>(static_cast<const uint8_t *>(src)),
                    address, size, swap, true);
}

//===----------------------------------------------------------------------===//
// Statistics and the physical word helpers
//===----------------------------------------------------------------------===//

uint64_t vorn_memspaceGetStat(void *msp, vorn_MemoryStat stat) {
  vorn_MemSpace *ms = asSpace(msp);
  if (unsigned(stat) > 7)
    vorn_logFatal(ms, "An invalid statistics has been queried from MemorySpace");
  return ms->stat(stat);
}

int vorn_memspaceReadPhys32(void *msp, uint64_t pa, uint32_t *value) {
  vorn_MemSpace *ms = asSpace(msp);
  const ObjectMap *map = ms->mapFor(pa);
  if (!map || !map->Iface || !map->Iface->read) {
    vorn_logError(ms, "invalid memory load 0x%.8x", unsigned(pa));
    return 1;
  }
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof(mt));
  mt.Va = pa;
  mt.Pa = pa;
  mt.Size = 2;
  mt.Offset = pa - map->Base;
  mt.InitiatorType = voIT_Unknown;
  map->Iface->read(map->Object, &mt);
  if (value)
    *value = uint32_t(mt.Value);
  return (mt.Flags & voMT_Failed) ? 1 : 0;
}

int vorn_memspaceWritePhys32(void *ms, uint64_t pa, uint32_t value) {
  return asSpace(ms)->writePhys32(pa, value);
}

//===----------------------------------------------------------------------===//
// The words of a partly mapped page that nothing maps
//===----------------------------------------------------------------------===//

namespace {

// The absent table is called with the memory space as its object.
void absentFetch(void *ms, vorn_MemTransaction *mt) {
  unmappedAccess(asSpace(ms), FetchAccess, mt);
}
void absentRead(void *ms, vorn_MemTransaction *mt) {
  unmappedAccess(asSpace(ms), ReadAccess, mt);
}
void absentWrite(void *ms, vorn_MemTransaction *mt) {
  unmappedAccess(asSpace(ms), WriteAccess, mt);
}

} // namespace

vorn_MemAccessIface vorn::memory::AbsentAccessIface = {
    absentFetch, absentRead, absentWrite, nullptr, nullptr, nullptr, nullptr};

vorn_MemAccessIface vorn::memory::MemSpaceAccessIface = {
    memspaceFetch, memspaceRead, memspaceWrite, memspaceExchange,
    nullptr,       nullptr,      memspaceProbe};

vorn_MemAccessIface vorn::memory::MemSpaceFastAccessIface = {
    memspaceFetchFast, memspaceReadFast, memspaceWriteFast,
    memspaceExchangeFast, nullptr, memspaceGetCaps, nullptr};

vorn_MemoryIface vorn::memory::MemSpaceMemoryIface = {memspaceReadBytes,
                                                       memspaceWriteBytes};
