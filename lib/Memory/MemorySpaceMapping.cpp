//===- MemorySpaceMapping.cpp - Mapping, unmapping and reset of a space ---===//
//
// A mapping is entered word by word into the pages it covers (first part,
// whole pages, last part) and listed once in MapEntries; the last mapping
// over a word wins, and overlapping list entries are kept. Whole 16 MiB
// regions without a page table are only noted in LazyTables, and so is
// unmapping them; any other change to such a region makes its table first.
// In a table, a whole page whose record is not made yet only has its
// untouched map changed; a part of a page makes the page.
// A mapping is all or nothing: everything that can refuse it is checked
// before the first page changes.
//
// Attributes are kept by the pages, per byte where the bytes of a page
// differ and once for a page whose bytes all carry the same; setting and
// clearing go page by page, a whole page at the cost of one byte, and then
// tell every processor to drop its cached translations.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemoryAttrNames.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace vorn;
using memory::asSpace;

namespace {

constexpr uint64_t AddressLimit = uint64_t(1) << vorn_MemSpace::AddressBits;

/// Calls \p fn(page address, offset in page, length in page) for every page
/// part of [address, address + length): the first part, the whole pages
/// after it, the last part.
void forEachPagePart(uint64_t address, uint64_t length,
                     const std::function<void(uint64_t, uint16_t, uint16_t)>
                         &fn) {
  uint64_t done = 0;
  while (done < length) {
    uint64_t at = address + done;
    uint64_t inPage = at & (Page::Size - 1);
    uint64_t part = std::min<uint64_t>(Page::Size - inPage, length - done);
    fn(at & ~uint64_t(Page::Size - 1), uint16_t(inPage), uint16_t(part));
    done += part;
  }
}

constexpr uint64_t RegionSize = uint64_t(1) << 24;

/// Calls \p fn(region start, length in region) for every 16 MiB region
/// part of [address, address + length).
void forEachRegionPart(uint64_t address, uint64_t length,
                       const std::function<void(uint64_t, uint64_t)> &fn) {
  uint64_t done = 0;
  while (done < length) {
    uint64_t at = address + done;
    uint64_t part =
        std::min<uint64_t>(RegionSize - (at & (RegionSize - 1)), length - done);
    fn(at, part);
    done += part;
  }
}

/// Whether the part covers its region and the region has no made table, so
/// that LazyTables can hold it.
bool staysLazy(const vorn_MemSpace *ms, uint64_t at, uint64_t part) {
  return part == RegionSize &&
         !ms->PageTables[at >> 24].load(std::memory_order_acquire);
}

/// The region's made table: from LazyTables, or new and empty.
PageTable *ensureTable(vorn_MemSpace *ms, uint64_t address) {
  unsigned index = unsigned(address >> 24);
  PageTable *table = ms->PageTables[index].load(std::memory_order_acquire);
  if (!table)
    table = memory::makeLazyTable(ms, index);
  if (!table) {
    table = new PageTable(address & ~(RegionSize - 1), ms);
    ms->PageTables[index].store(table, std::memory_order_release);
  }
  ms->LazyTables.erase(index);
  return table;
}

unsigned pageIndex(uint64_t address) {
  return unsigned(address >> 12) & (PageTable::PageCount - 1);
}

void sortEntries(std::vector<vorn_MemSpaceMapEntry> &entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const vorn_MemSpaceMapEntry &a,
                      const vorn_MemSpaceMapEntry &b) { return a.Base < b.Base; });
}

} // namespace

//===----------------------------------------------------------------------===//
// Mapping
//===----------------------------------------------------------------------===//

int vorn_mapExplicitMemoryIface(void *msp, uint64_t address, uint64_t length,
                                vorn_Object *obj, vorn_MemAccessIface *iface,
                                uint32_t flags) {
  vorn_MemSpace *ms = asSpace(msp);
  if (!obj || !iface) {
    vorn_logWarning(ms, "Invalid object / interface provided to memory mapping");
    return -1;
  }
  if (obj == &ms->Super) {
    vorn_logConfigError(ms, "cannot map memory space '%s' into itself",
                        vorn_nameForObject(obj));
    return -1;
  }
  if (length == 0) {
    vorn_logConfigError(ms, "cannot map '%s' at 0x%llx: the length is 0",
                        vorn_nameForObject(obj), (unsigned long long)address);
    return -1;
  }
  // Refused before any page changes: a range that reaches the end of the
  // decoded addresses (or wraps around).
  if (address >= AddressLimit || length > AddressLimit - address) {
    vorn_logConfigError(ms,
                        "cannot map '%s' at 0x%llx with length 0x%llx: the "
                        "range reaches beyond the %u-bit physical address "
                        "space",
                        vorn_nameForObject(obj), (unsigned long long)address,
                        (unsigned long long)length,
                        vorn_MemSpace::AddressBits);
    return -1;
  }

  auto *memIface =
      static_cast<vorn_MemoryIface *>(vorn_getInterface(obj, "MemoryIface", 0));
  auto *devIface =
      static_cast<vorn_DeviceIface *>(vorn_getInterface(obj, "DeviceIface", 0));

  DeviceType type = DeviceType::MMIO;
  uint32_t pageFlags = flags;
  if (iface->getCapabilities) {
    if (const vorn_MemAccessCapabilities *caps = iface->getCapabilities(obj)) {
      type = DeviceType(unsigned(caps->Kind) & 7);
      if (caps->Endianness == voME_LittleEndian)
        pageFlags |= voMT_LittleEndian;
    }
  }

  // What a whole page of the mapping holds, for the regions kept lazy.
  Page wholePage(0);
  wholePage.mapDevice(address, 0, Page::Size, obj, iface, memIface, pageFlags,
                      type, &ms->Super, &memory::AbsentAccessIface);
  forEachRegionPart(address, length, [&](uint64_t at, uint64_t inRegion) {
    if (staysLazy(ms, at, inRegion)) {
      ms->LazyTables[unsigned(at >> 24)] =
          std::get<ObjectMap>(wholePage.DeviceMap);
      return;
    }
    PageTable *table = ensureTable(ms, at);
    const ObjectMap &whole = std::get<ObjectMap>(wholePage.DeviceMap);
    forEachPagePart(at, inRegion,
                    [&](uint64_t pageAddress, uint16_t offset, uint16_t part) {
                      unsigned index = pageIndex(pageAddress);
                      if (part == Page::Size &&
                          table->setUntouchedMap(index, &whole))
                        return;
                      table->page(index)->mapDevice(
                          address, offset, part, obj, iface, memIface,
                          pageFlags, type, &ms->Super,
                          &memory::AbsentAccessIface);
                    });
  });

  if (devIface && devIface->mapDevice)
    devIface->mapDevice(obj, address, length);
  if (iface->mapped)
    iface->mapped(obj, address, length);

  vorn_MemSpaceMapEntry entry = {address, length, obj, iface, flags};
  ms->MapEntries.push_back(entry);
  memory::watchMappedObject(ms, obj);
  if (flags & voMT_ResetVector)
    ms->ResetEntries.push_back(entry);
  sortEntries(ms->MapEntries);

  vorn_logConfigInfo(ms, "mapped device %s at 0x%.8x - 0x%.8x",
                     vorn_nameForObject(obj), unsigned(address),
                     unsigned(address + length - 1));
  if (length > Page::Size && length % Page::Size)
    vorn_logConfigWarning(
        obj,
        "Mapped into memory space '%s' with a size larger than a page, but "
        "not a whole number of pages (len = %lu). VORN handles this fine, but "
        "we have not observed any devices in the wild that are supposed to be "
        "mapped as that. Please review the memory maps.",
        vorn_nameForObject(&ms->Super), (unsigned long)length);
  return 0;
}

int vorn_mapNamedMemoryIface(void *ms, uint64_t address, uint64_t length,
                             vorn_Object *obj, const char *ifaceName,
                             uint32_t flags) {
  auto *iface = obj && ifaceName
                    ? static_cast<vorn_MemAccessIface *>(
                          vorn_getInterface(obj, ifaceName, 0))
                    : nullptr;
  if (!iface) {
    if (!obj) {
      vorn_logWarning(ms,
                      "Invalid object / interface provided to memory mapping");
      return -1;
    }
    vorn_logConfigError(obj, "Could not get '%s'",
                        ifaceName ? ifaceName : "(null)");
    return -1;
  }
  return vorn_mapExplicitMemoryIface(ms, address, length, obj, iface, flags);
}

int vorn_mapMemorySpaceFlags(void *ms, uint64_t address, uint64_t length,
                             vorn_Object *obj, uint32_t flags) {
  return vorn_mapNamedMemoryIface(ms, address, length, obj, "MemAccessIface",
                                  flags);
}

int vorn_mapMemorySpace(void *ms, uint64_t address, uint64_t length,
                        vorn_Object *obj) {
  return vorn_mapMemorySpaceFlags(ms, address, length, obj, 0);
}

//===----------------------------------------------------------------------===//
// Unmapping
//===----------------------------------------------------------------------===//

void vorn::memory::unmapPages(vorn_MemSpace *ms, uint64_t address,
                              uint64_t length) {
  forEachRegionPart(address, length, [&](uint64_t at, uint64_t inRegion) {
    if (!ms->decodes(at))
      return;
    if (staysLazy(ms, at, inRegion)) {
      ObjectMap nothing;
      std::memset(&nothing, 0, sizeof(nothing));
      ms->LazyTables[unsigned(at >> 24)] = nothing;
      return;
    }
    PageTable *table = ensureTable(ms, at);
    forEachPagePart(at, inRegion,
                    [&](uint64_t pageAddress, uint16_t offset, uint16_t part) {
                      unsigned index = pageIndex(pageAddress);
                      Page *page = table->madePage(index);
                      if (!page) {
                        // Part of an untouched page that maps nothing
                        // stays as it is.
                        if (part == Page::Size
                                ? table->setUntouchedMap(index, nullptr)
                                : !table->untouchedMap(index))
                          return;
                        page = table->page(index);
                      }
                      page->unmapDevice(offset, part, &ms->Super,
                                        &memory::AbsentAccessIface);
                    });
  });
}

PageTable *vorn::memory::makeLazyTable(vorn_MemSpace *ms, unsigned index) {
  auto lazy = ms->LazyTables.find(index);
  if (lazy == ms->LazyTables.end())
    return nullptr;
  auto *table = new PageTable(uint64_t(index) << 24, ms,
                              lazy->second.Object ? &lazy->second : nullptr);
  PageTable *first = nullptr;
  if (!ms->PageTables[index].compare_exchange_strong(
          first, table, std::memory_order_acq_rel)) {
    delete table;
    return first;
  }
  return table;
}

Page *vorn::memory::makePage(PageTable *table, unsigned index) {
  return table->page(index);
}

int vorn_unmapRange(void *msp, uint64_t address, uint64_t length) {
  vorn_MemSpace *ms = asSpace(msp);
  if (!ms->decodes(address)) {
    vorn_logTrace(ms, "Could not unmap block at %lx, with length: %lx",
                  (unsigned long)address, (unsigned long)length);
    return -1;
  }
  vorn_logTrace(ms, "Unmapping memory block at %lx, with length: %lx",
                (unsigned long)address, (unsigned long)length);
  uint64_t end = address + length;
  if (end < address || end > AddressLimit)
    end = AddressLimit;
  length = end - address;
  memory::unmapPages(ms, address, length);

  // The entry the address lies in decides the result.
  bool found = false;
  for (const vorn_MemSpaceMapEntry &e : ms->MapEntries)
    if (e.Base <= address && address - e.Base < e.Length)
      found = true;

  // Every listed mapping keeps exactly its bytes outside the range, so that
  // the list never names words the pages no longer map.
  std::vector<vorn_MemSpaceMapEntry> kept;
  kept.reserve(ms->MapEntries.size() + 1);
  for (const vorn_MemSpaceMapEntry &e : ms->MapEntries) {
    uint64_t entryEnd = e.Base + e.Length;
    if (entryEnd <= address || e.Base >= end) {
      kept.push_back(e);
      continue;
    }
    if (e.Base < address) {
      vorn_MemSpaceMapEntry before = e;
      before.Length = address - e.Base;
      kept.push_back(before);
    }
    if (entryEnd > end) {
      vorn_MemSpaceMapEntry after = e;
      after.Base = end;
      after.Length = entryEnd - end;
      kept.push_back(after);
    }
  }
  ms->MapEntries.swap(kept);
  sortEntries(ms->MapEntries);
  return found ? 0 : -1;
}

//===----------------------------------------------------------------------===//
// Reset
//===----------------------------------------------------------------------===//

void vorn::memory::dropPredecodedState(vorn_MemSpace *ms) {
  // A processor may still point into the arrays, directly or through its
  // fetch translations: it leaves them first and binds again from pc and
  // npc on its next run.
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i)
    memory::cpu::invalidateAtc(ms->Cpus.Ifaces[i], 0, 0, 0);
  for (size_t p = 0; p < ms->irToPage.size(); ++p) {
    std::vector<Page *> pages;
    for (const auto &entry : ms->irToPage[p])
      pages.push_back(entry.second);
    ms->irToPage[p].clear();
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (Page *page : pages) {
      if (ms->CodeFragments)
        ms->CodeFragments->uncountCodeBytes(
            page->clearPageFragments(int(p), *ms->CodeFragments));
      page->flushAllIR(int(p));
    }
  }
}

void vorn_memspaceReset(void *msp, int resetKind) {
  vorn_MemSpace *ms = asSpace(msp);
  {
    std::lock_guard<std::mutex> guard(ms->DirtyPagesLock);
    ms->DirtyPages.clear();
  }
  memory::dropPredecodedState(ms);
  if (resetKind != 0)
    return;

  std::vector<vorn_MemSpaceMapEntry> mapped = ms->MapEntries;
  for (const vorn_MemSpaceMapEntry &e : mapped)
    vorn_unmapRange(ms, e.Base, e.Length);
  ms->MapEntries.clear();
  std::vector<vorn_MemSpaceMapEntry> vectors = ms->ResetEntries;
  for (const vorn_MemSpaceMapEntry &e : vectors)
    vorn_mapExplicitMemoryIface(ms, e.Base, e.Length, e.Object, e.Iface,
                                e.Flags & ~uint32_t(voMT_ResetVector));
}

void vorn_getMemoryMapEntries(void *msp, uint32_t *count,
                              vorn_MemSpaceMapEntry **entries) {
  vorn_MemSpace *ms = asSpace(msp);
  if (count)
    *count = uint32_t(ms->MapEntries.size());
  if (entries)
    *entries = ms->MapEntries.empty() ? nullptr : ms->MapEntries.data();
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

namespace {

void changeAttr(vorn_MemSpace *ms, uint64_t address, uint64_t length,
                vorn_MemoryAttr attr, bool set) {
  vorn_logInfo(ms, set ? "Setting attr %x %d %s" : "Clearing attr %x %d %s",
               unsigned(address), int(length), memory::attrName(attr));
  uint64_t end = address + length;
  if (end < address || end > AddressLimit)
    end = address >= AddressLimit ? address : AddressLimit;
  forEachPagePart(address, end - address,
                  [&](uint64_t pageAddress, uint16_t offset, uint16_t part) {
                    PageTable *table = ms->tableFor(pageAddress);
                    if (!table)
                      return;
                    unsigned index = pageIndex(pageAddress);
                    // A page not made yet carries no attributes to clear.
                    if (set)
                      table->page(index)->setAttr(ms->CodeFragments, offset,
                                                  part, attr);
                    else if (Page *page = table->madePage(index))
                      page->clearAttr(offset, part, attr);
                  });
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i)
    memory::cpu::invalidateAtc(ms->Cpus.Ifaces[i], 0, 0, 0);
}

} // namespace

void vorn_setMemAttr(void *ms, uint64_t address, uint64_t length,
                     vorn_MemoryAttr attr) {
  changeAttr(asSpace(ms), address, length, attr, true);
}

void vorn_clearMemAttr(void *ms, uint64_t address, uint64_t length,
                       vorn_MemoryAttr attr) {
  changeAttr(asSpace(ms), address, length, attr, false);
}

uint8_t vorn_getMemAttrs(void *msp, uint64_t address) {
  Page *page = asSpace(msp)->madePageFor(address);
  if (!page || page->AttributeCount == 0)
    return 0;
  return page->attrAt(address);
}
