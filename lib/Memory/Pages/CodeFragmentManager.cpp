//===- CodeFragmentManager.cpp - Size-classed executable code blocks ------===//
//
// Each class k (blocks of 2^k bytes, k = 3..16) serves a request from its
// free list, else from the untouched rest of its newest region, else from a
// fresh 8 MiB region mapped at that moment. Regions are handed out front to
// back, so only the pages that hold code are ever touched.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/CodeFragmentManager.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PageTable.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

using namespace vorn;
using namespace vorn::memory;

unsigned vorn::memory::sizeToIndex(uint64_t size) {
  VORN_ASSERT(size != 0, "Size != 0");
  if (size <= 8)
    return kSmallestFragmentClass;
  return 64u - unsigned(__builtin_clzll(size - 1));
}

CodeFragmentManager::CodeFragmentManager(vorn_MemSpace *ms) : MemSpace(ms) {}

CodeFragmentManager::~CodeFragmentManager() {
  for (uint8_t *region : Regions)
    freeRaw(kFragmentRegionSize, region);
}

uint8_t *CodeFragmentManager::allocRaw(uint64_t len, bool exec) {
  int prot = PROT_READ | PROT_WRITE | (exec ? PROT_EXEC : 0);
  void *block = mmap(nullptr, len, prot, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    int error = errno;
    vorn_logError(nullptr,
                  "could not map %llu bytes of %s memory for translated "
                  "code: %s",
                  (unsigned long long)len,
                  exec ? "writable and executable" : "writable",
                  std::strerror(error));
    return nullptr;
  }
  return static_cast<uint8_t *>(block);
}

void CodeFragmentManager::freeRaw(uint64_t len, uint8_t *block) {
  if (block)
    munmap(block, len);
}

uint8_t *CodeFragmentManager::allocTextFragment(int cpu, uint64_t size) {
  std::lock_guard<std::mutex> guard(Lock);
  // The processor translates: it runs none of its retired blocks.
  if (cpu >= 0)
    releaseRetiredLocked(cpu);
  unsigned k = sizeToIndex(size);
  if (k >= kFragmentLists)
    return nullptr;
  uint64_t blockSize = uint64_t(1) << k;
  uint8_t *block = FreeLists[k];
  if (block) {
    uint8_t *next;
    std::memcpy(&next, block, sizeof next);
    FreeLists[k] = next;
  } else {
    if (Cursor[k] == RegionEnd[k]) {
      if (ReportedMapFailure)
        return nullptr;
      uint8_t *region = allocRaw(kFragmentRegionSize, true);
      if (!region) {
        ReportedMapFailure = true;
        return nullptr;
      }
      // Regions are mapped next to one another, so their starts share
      // every address bit below the region size: code at the same offset
      // in two regions would share the host's branch-prediction entries,
      // and the blocks that each class hands out first are the hottest.
      // Each class (and a class's later regions) starts at another cache
      // line within its first page instead.
      uint64_t skew = (uint64_t(k) * 0x4c0 + (RegionEnd[k] ? 0x140 : 0)) & 0xfc0;
      Regions.push_back(region);
      Cursor[k] = region + skew;
      RegionEnd[k] =
          Cursor[k] + (kFragmentRegionSize - skew) / blockSize * blockSize;
    }
    block = Cursor[k];
    Cursor[k] += blockSize;
  }
  countCodeBytes(blockSize);
  BlockBytes += blockSize;
  std::memset(block, 0, size);
  return block;
}

void CodeFragmentManager::freeTextFragment(int, uint8_t *block,
                                           uint64_t size) {
  std::lock_guard<std::mutex> guard(Lock);
  freeLocked(block, size);
}

void CodeFragmentManager::retireTextFragment(int cpu, uint8_t *block,
                                             uint64_t size) {
  if (cpu < 0) {
    freeTextFragment(cpu, block, size);
    return;
  }
  std::lock_guard<std::mutex> guard(Lock);
  if (size_t(cpu) >= Retired.size())
    Retired.resize(size_t(cpu) + 1);
  Retired[size_t(cpu)].push_back({block, size});
}

void CodeFragmentManager::releaseRetired() {
  std::lock_guard<std::mutex> guard(Lock);
  releaseRetiredLocked(-1);
}

void CodeFragmentManager::releaseRetiredLocked(int cpu) {
  size_t first = cpu < 0 ? 0 : size_t(cpu);
  size_t end = cpu < 0 ? Retired.size() : std::min(first + 1, Retired.size());
  for (size_t i = first; i < end; ++i) {
    for (const RetiredBlock &retired : Retired[i])
      freeLocked(retired.Block, retired.Size);
    Retired[i].clear();
  }
}

void CodeFragmentManager::freeLocked(uint8_t *block, uint64_t size) {
  unsigned k = sizeToIndex(size);
  VORN_ASSERT(k < kFragmentLists, "Idx < kFragmentLists && \"free text fragment\"");
  if (k >= kFragmentLists || !block)
    return;
  uint64_t blockSize = uint64_t(1) << k;
  uncountCodeBytes(blockSize);
  BlockBytes -= std::min(BlockBytes, blockSize);
  std::memcpy(block, &FreeLists[k], sizeof FreeLists[k]);
  FreeLists[k] = block;
}

CodeFragment *CodeFragmentManager::reserveFragment(int cpu, uint64_t pa) {
  Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr;
  VORN_ASSERT(page != nullptr, "0 && \"nothing mapped at pa\"");
  return page ? page->reserveFragment(cpu, *this, pa) : nullptr;
}

CodeFragment *CodeFragmentManager::findFragment(int cpu, uint64_t pa) {
  Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr;
  return page ? page->findFragment(cpu, pa) : nullptr;
}

bool CodeFragmentManager::hasBreakpoint(uint64_t pa, uint64_t bytes) {
  Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr;
  if (!page || !page->AttributeCount)
    return false;
  for (uint64_t b = 0; b < bytes; ++b)
    if (page->attrAt((pa + b) & (Page::Size - 1)) & voMA_Break)
      return true;
  return false;
}

bool CodeFragmentManager::translationHeldBack(int cpu, uint64_t pa) {
  Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr;
  if (!page)
    return false;
  std::lock_guard<std::recursive_mutex> guard(page->PageLock);
  return page->declineTranslation(cpu, pa);
}

void CodeFragmentManager::coverFragment(int cpu,
                                        const CodeFragment &fragment) {
  if (Page *page = MemSpace ? MemSpace->pageFor(fragment.PA) : nullptr)
    page->coverFragment(cpu, fragment);
}

void CodeFragmentManager::removeFragment(int cpu, uint64_t pa) {
  if (Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr)
    page->removeFragment(cpu, *this, pa);
}

uint64_t CodeFragmentManager::clearPageFragments(int cpu, uint64_t pa) {
  Page *page = MemSpace ? MemSpace->pageFor(pa) : nullptr;
  if (!page)
    return 0;
  uint64_t dropped = page->clearPageFragments(cpu, *this);
  uncountCodeBytes(dropped);
  return dropped;
}

bool CodeFragmentManager::disassemble(int cpu, uint64_t pa, std::ostream &os) {
  CodeFragment *fragment = findFragment(cpu, pa);
  if (!fragment)
    return false;
  fragment->disassemble(os, ListingFlags);
  return true;
}
