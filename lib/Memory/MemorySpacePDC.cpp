//===- MemorySpacePDC.cpp - The pre-decode cache interface ----------------===//
//
// Processors reach the pre-decoded instruction arrays of the pages, and
// mark pseudo-operations in them, through these slots. Arrays are made on
// demand; pseudo-operations go into the 4-byte array of set 0. Each
// processor has its own table of pseudo-operation handler numbers, so two
// processor models on one space never see each other's numbers.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/ErrorHandling.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

using namespace vorn;
using memory::asSpace;

namespace {

uint16_t wordIndex(uint64_t pa) { return uint16_t((pa >> 2) & 0x3ff); }

const char *const PseudoOpNames[PseudoOpCount] = {
    "pseudo.unknown",     "pseudo.eop",         "pseudo.trampoline",
    "pseudo.rebindpc",    "pseudo.rebindnpc",   "pseudo.attribCheck",
    "pseudo.profile",     "pseudo.preTrampoline", "pseudo.idle",
    "pseudo.skip",        "pseudo.call",        "pseudo.skipandcall",
    "pseudo.multipage"};

/// Makes the processor's 4-byte array of set 0 when it has none, and the
/// 2-byte one too when \p both and the processor has no array on the page
/// at all: a page its fetches reached first keeps only the 4-byte array.
void ensureArrays(Page *page, int cpu, bool both) {
  bool none = !page->hasIR(cpu);
  page->allocIR(cpu, 0);
  if (both && none)
    page->allocIR(cpu, Page::Form2);
}

void *getPDCForCpu(void *ms, int cpu, uint64_t pa) {
  Page *page = asSpace(ms)->pageFor(pa);
  ext_ir_t *array = page ? page->allocIR(cpu, 0) : nullptr;
  return array ? &array[wordIndex(pa)] : nullptr;
}

void *allocPDCForCpu(void *, int, uint64_t) {
  VORN_UNREACHABLE("deprecated");
}

void disposePDCForCpu(void *msp, int cpu, uint64_t pa) {
  vorn_MemSpace *ms = asSpace(msp);
  Page *page = ms->pageFor(pa);
  if (!page)
    return;
  page->flushAllIR(cpu);
  // Without its arrays the page sees no more writes: its translated code
  // goes too. It may be running (a reset from a store), so its host code
  // stays in place.
  if (ms->CodeFragments) {
    std::lock_guard<std::recursive_mutex> guard(page->PageLock);
    uint64_t first = page->PhysicalAddress;
    ms->CodeFragments->uncountCodeBytes(page->dropFragmentsOver(
        cpu, *ms->CodeFragments, first, first + Page::Size - 1));
  }
}

void writePDCForCpu(void *ms, int cpu, uint64_t pa, const void *entry) {
  Page *page = asSpace(ms)->pageFor(pa);
  if (!page || !page->hasIR(cpu) || !entry)
    return;
  ext_ir_t *array = page->irArray(cpu, 0);
  if (!array)
    return;
  ir_t decoded = *static_cast<const ir_t *>(entry);
  // 0 is what a never written entry holds, never an instruction: such an
  // entry is decoded again.
  if (decoded.target == 0)
    decoded = {uint32_t(asSpace(ms)->pseudoOpHandler(cpu, PseudoUnknown)), 0};
  array[wordIndex(pa)].inst = decoded;
}

void clearPDCForCpu(void *ms, int cpu, uint64_t pa) {
  Page *page = asSpace(ms)->pageFor(pa);
  if (page && page->hasIR(cpu))
    page->invalidateWord(cpu, pa & 0xfff);
}

void setPseudoOpHandlerForCpu(void *msp, int cpu, uint32_t code,
                              uintptr_t handler) {
  vorn_MemSpace *ms = asSpace(msp);
  VORN_ASSERT(code < PseudoOpCount, "unknown opcode");
  if (cpu < 0 || size_t(cpu) >= ms->PseudoOpHandlers.size()) {
    vorn_logError(ms, "processor %d is not one of the %u processors of the "
                      "memory space",
                  cpu, unsigned(ms->PseudoOpHandlers.size()));
    return;
  }
  if (handler == 0 && code != PseudoUnknown) {
    vorn_logError(ms,
                  "pseudo opcode handler 0 refused for %s: 0 marks entries "
                  "that were never decoded",
                  PseudoOpNames[code]);
    return;
  }
  vorn_logInfo(ms, "set pseudo opcode handler: %u %s 0x%lx", code,
               PseudoOpNames[code], (unsigned long)handler);
  uint64_t &slot = ms->PseudoOpHandlers[size_t(cpu)][code];
  uint64_t old = slot;
  slot = handler;
  // Entries that hold the old unknown number would no longer be decoded
  // again: the processor's arrays go, and are made anew on demand.
  if (code == PseudoUnknown && old != handler && size_t(cpu) < ms->irToPage.size()) {
    std::vector<Page *> pages;
    for (const auto &entry : ms->irToPage[size_t(cpu)])
      pages.push_back(entry.second);
    for (Page *page : pages)
      page->flushAllIR(cpu);
    ms->irToPage[size_t(cpu)].clear();
  }
}

void installTrampolineForCpu(void *ms, int cpu, uint64_t pa,
                             void (*fn)(void *)) {
  Page *page = asSpace(ms)->pageFor(pa);
  VORN_ASSERT(page != nullptr, "failed installing trampoline");
  if (!page)
    return;
  if (!fn) {
    page->removeTrampoline(cpu, 0, wordIndex(pa));
    return;
  }
  ensureArrays(page, cpu, true);
  page->addTrampoline(cpu, 0, wordIndex(pa), reinterpret_cast<uint64_t>(fn));
}

/// The page for a pseudo-operation mark; a missing one is fatal.
Page *markedPage(void *ms, uint64_t pa, const char *failure) {
  Page *page = asSpace(ms)->pageFor(pa);
  if (!page)
    vorn_logFatal(ms, failure, unsigned(pa));
  return page;
}

void installProfileForCpu(void *ms, int cpu, uint64_t pa) {
  Page *page = markedPage(ms, pa, "pseudo.profile patch failed at 0x%.8x");
  ensureArrays(page, cpu, true);
  page->addProfile(cpu, 0, wordIndex(pa));
}

void removeProfileForCpu(void *, int, uint64_t) {
  VORN_UNREACHABLE("deprecated remove profile method");
}

using AddMark = void (Page::*)(int, unsigned, uint16_t, uint32_t);
using RemoveMark = void (Page::*)(int, unsigned, uint16_t);

template <AddMark Add>
void installMark(void *ms, int cpu, uint64_t pa, uint32_t param) {
  Page *page = markedPage(ms, pa, "pseudo.idle patch failed at 0x%.8x");
  ensureArrays(page, cpu, true);
  (page->*Add)(cpu, 0, wordIndex(pa), param);
}

template <RemoveMark Remove>
void removeMark(void *ms, int cpu, uint64_t pa, const char *done) {
  Page *page = asSpace(ms)->pageFor(pa);
  VORN_ASSERT(page != nullptr, "failed to remove idle");
  if (!page)
    return;
  (page->*Remove)(cpu, 0, wordIndex(pa));
  vorn_logDebugFunc(ms, done, unsigned(pa));
}

void removeIdleForCpu(void *ms, int cpu, uint64_t pa) {
  removeMark<&Page::removeIdle>(ms, cpu, pa, "removed idle pa = 0x%.8x");
}
void removeSkipForCpu(void *ms, int cpu, uint64_t pa) {
  removeMark<&Page::removeSkip>(ms, cpu, pa, "removed skip pa = 0x%.8x");
}
void removeCallForCpu(void *ms, int cpu, uint64_t pa) {
  removeMark<&Page::removeCall>(ms, cpu, pa, "removed call pa = 0x%.8x");
}

void setBTForCpu(void *, int, uint64_t, void *) {
  VORN_UNREACHABLE("set bt for cpu deprecated");
}
void *allocPDCChainForCpu(void *, int, uint64_t) {
  VORN_UNREACHABLE("deprecated alloc ir chain method");
}
void releasePDCChainForCpu(void *, int, uint64_t) {
  VORN_UNREACHABLE("deprecated release ir chain method");
}

uint64_t irToPAForCpu(void *msp, int cpu, uint64_t entryAddress) {
  vorn_MemSpace *ms = asSpace(msp);
  const uint64_t none = ~uint64_t(0);
  if (cpu < 0 || size_t(cpu) >= ms->irToPage.size())
    return none;
  const auto &index = ms->irToPage[size_t(cpu)];
  auto above = index.upper_bound(uintptr_t(entryAddress));
  if (above == index.begin())
    return none;
  const Page *page = std::prev(above)->second;
  // The entry lies in one of the processor's arrays of that page; an
  // address past all of them names no instruction.
  for (unsigned flags : {0u, Page::Set1, Page::Form2, Page::Form2 | Page::Set1}) {
    const ext_ir_t *array = page->irArray(cpu, flags);
    if (!array)
      continue;
    uint64_t start = reinterpret_cast<uintptr_t>(array);
    bool form2 = flags & Page::Form2;
    uint64_t entries = form2 ? Page::Entries2 : Page::Entries4;
    if (entryAddress < start || entryAddress >= start + entries * sizeof(ext_ir_t))
      continue;
    uint64_t slot = (entryAddress - start) / sizeof(ext_ir_t);
    return page->PhysicalAddress + ((slot * (form2 ? 2 : 4)) & 0xfff);
  }
  return none;
}

} // namespace

vorn_PDCIface vorn::memory::MemSpacePDCIface = {
    getPDCForCpu,
    allocPDCForCpu,
    disposePDCForCpu,
    writePDCForCpu,
    clearPDCForCpu,
    setPseudoOpHandlerForCpu,
    installTrampolineForCpu,
    installProfileForCpu,
    removeProfileForCpu,
    installMark<&Page::addIdle>,
    removeIdleForCpu,
    setBTForCpu,
    allocPDCChainForCpu,
    releasePDCChainForCpu,
    irToPAForCpu,
    installMark<&Page::addSkip>,
    removeSkipForCpu,
    installMark<&Page::addCall>,
    removeCallForCpu};
