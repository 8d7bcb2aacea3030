//===- PageFragments.cpp - Translated-code fragments kept by a page -------===//
//
// A page keeps, per processor, the fragments whose guest code starts on it.
// Dropping a fragment first sends every fragment that jumps into it back to
// the default exit, then takes it out of its targets' incoming lists and
// takes away the trampoline through which the interpreter entered it, so
// that no patched exit and no incoming list refers to an erased fragment.
// A guest write drops the fragments over the written bytes; the writer may
// be running one of them, so their host code stays as it is until that
// processor translates again: only then may another thread's translation
// take the space.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/Page.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memory;

namespace {

uint64_t roundedBlockSize(uint64_t size) {
  return size ? uint64_t(1) << sizeToIndex(size) : 0;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", (unsigned long long)value);
  return text;
}

/// The granules of a page of \p base from \p first to \p last, clipped to
/// the page.
uint64_t granules(uint64_t base, uint64_t first, uint64_t last) {
  uint64_t from = first > base ? first - base : 0;
  uint64_t to = last - base;
  if (last < base || from >= Page::Size)
    return 0;
  if (to >= Page::Size)
    to = Page::Size - 1;
  unsigned low = unsigned(from >> 6), high = unsigned(to >> 6);
  uint64_t upTo = high == 63 ? ~uint64_t(0) : (uint64_t(2) << high) - 1;
  return upTo & ~((uint64_t(1) << low) - 1);
}

/// The granules a fragment's guest code may cover.
uint64_t granulesOf(uint64_t base, const CodeFragment &fragment) {
  uint64_t bytes = fragment.GuestBytes ? fragment.GuestBytes : Page::Size;
  return granules(base, fragment.PA - fragment.GuestBytesBefore,
                  fragment.PA + bytes - 1);
}

} // namespace

Page::FragmentCover &Page::cover(int cpu) {
  if (size_t(cpu) >= Covers.size())
    Covers.resize(size_t(cpu) + 1);
  FragmentCover &c = Covers[size_t(cpu)];
  if (c.Stale) {
    c.Granules = 0;
    if (size_t(cpu) < Fragments.size())
      for (auto &kept : Fragments[size_t(cpu)])
        if (kept.second.Code.Data)
          c.Granules |= granulesOf(PhysicalAddress, kept.second);
    c.Stale = false;
  }
  return c;
}

bool Page::fragmentsMayCover(int cpu, uint64_t first, uint64_t last) const {
  if (cpu < 0 || size_t(cpu) >= Covers.size())
    return size_t(cpu) < Fragments.size();
  const FragmentCover &c = Covers[size_t(cpu)];
  return c.Stale || (c.Granules & granules(PhysicalAddress, first, last));
}

void Page::coverFragment(int cpu, const CodeFragment &fragment) {
  if (cpu < 0)
    return;
  FragmentCover &c = cover(cpu);
  c.Granules |= granulesOf(PhysicalAddress, fragment);
}

CodeFragment *Page::reserveFragment(int cpu, CodeFragmentManager &,
                                    uint64_t pa) {
  if (cpu < 0)
    return nullptr;
  if (size_t(cpu) >= Fragments.size())
    Fragments.resize(size_t(cpu) + 1);
  // Its code and length come after this; until coverFragment tells them,
  // the next store works the granules out again.
  if (size_t(cpu) >= Covers.size())
    Covers.resize(size_t(cpu) + 1);
  Covers[size_t(cpu)].Stale = true;
  auto &map = Fragments[size_t(cpu)];
  auto found = map.find(pa);
  if (found != map.end())
    return &found->second;
  return &map.emplace(std::piecewise_construct, std::forward_as_tuple(pa),
                      std::forward_as_tuple(pa))
              .first->second;
}

CodeFragment *Page::findFragment(int cpu, uint64_t pa) {
  if (cpu < 0 || size_t(cpu) >= Fragments.size())
    return nullptr;
  auto &map = Fragments[size_t(cpu)];
  auto found = map.find(pa);
  return found == map.end() ? nullptr : &found->second;
}

void Page::removeFragment(int cpu, CodeFragmentManager &cfm, uint64_t pa) {
  CodeFragment *fragment = findFragment(cpu, pa);
  if (!fragment)
    return;
  fragment->unlinkFragments(cfm);
  // A fragment that is both exits' target holds this one twice.
  if (fragment->TakenTarget)
    fragment->TakenTarget->removeLink(fragment);
  if (fragment->NotTakenTarget)
    fragment->NotTakenTarget->removeLink(fragment);
  fragment->unlinkTrampoline(cpu, cfm);
  if (fragment->Code.Data)
    cfm.freeTextFragment(cpu, fragment->Code.Data, fragment->Code.Size);
  Fragments[size_t(cpu)].erase(pa);
  cfm.Drops.fetch_add(1, std::memory_order_relaxed);
}

uint64_t Page::dropFragmentsOver(int cpu, CodeFragmentManager &cfm,
                                 uint64_t first, uint64_t last) {
  if (cpu < 0 || size_t(cpu) >= Fragments.size())
    return 0;
  if (!(cover(cpu).Granules & granules(PhysicalAddress, first, last)))
    return 0;
  auto &map = Fragments[size_t(cpu)];
  std::vector<CodeFragment *> covering;
  for (auto &kept : map) {
    CodeFragment &fragment = kept.second;
    if (!fragment.Code.Data)
      continue;
    uint64_t bytes = fragment.GuestBytes ? fragment.GuestBytes : Size;
    if (fragment.PA - fragment.GuestBytesBefore <= last &&
        first < fragment.PA + bytes)
      covering.push_back(&fragment);
  }
  if (covering.empty())
    return 0;
  for (auto &kept : map)
    for (CodeFragment *fragment : covering)
      if (kept.second.CallRet == fragment)
        kept.second.CallRet = nullptr;
  uint64_t total = 0;
  for (CodeFragment *fragment : covering) {
    fragment->unlinkFragments(cfm);
    if (CodeFragment *target = fragment->TakenTarget) {
      target->removeLink(fragment);
      fragment->unpatchTaken(cfm, target);
    }
    if (CodeFragment *target = fragment->NotTakenTarget) {
      target->removeLink(fragment);
      fragment->unpatchNotTaken(cfm, target);
    }
    fragment->unlinkTrampoline(cpu, cfm);
    cfm.retireTextFragment(cpu, fragment->Code.Data, fragment->Code.Size);
    total += fragment->Code.Size;
  }
  for (CodeFragment *fragment : covering) {
    uint64_t pa = fragment->PA;
    map.erase(pa);
  }
  Covers[size_t(cpu)].Stale = true;
  if (!covering.empty())
    cfm.Drops.fetch_add(1, std::memory_order_relaxed);
  return total;
}

uint64_t Page::clearPageFragments(int cpu, CodeFragmentManager &cfm) {
  if (cpu < 0 || size_t(cpu) >= Fragments.size())
    return 0;
  auto &map = Fragments[size_t(cpu)];
  uint64_t total = 0;
  for (auto &kept : map)
    kept.second.unlinkFragments(cfm);
  for (auto &kept : map) {
    CodeFragment &fragment = kept.second;
    if (fragment.Code.Data)
      std::memset(fragment.Code.Data, 0, roundedBlockSize(fragment.Code.Size));
    uint16_t slot = uint16_t((fragment.PA >> 2) & 0x3ff);
    if (ext_ir_t *e = entry(cpu, 0, slot)) {
      DisplacedEntries &t = displaced(cpu, 0, slot);
      if (e->inst.target == handler(cpu, PseudoAttribCheck))
        e->extpar = reinterpret_cast<uint64_t>(&t.Saved);
      else if (e->inst.target == handler(cpu, PseudoTrampoline))
        *e = t.Saved;
    }
    if (fragment.Code.Data)
      cfm.freeTextFragment(cpu, fragment.Code.Data, fragment.Code.Size);
    total += fragment.Code.Size;
  }
  if (!map.empty())
    cfm.Drops.fetch_add(1, std::memory_order_relaxed);
  map.clear();
  return total;
}

bool Page::validateCRC() const {
  for (const auto &map : Fragments)
    for (const auto &entry : map)
      if (!entry.second.validateCRC())
        return false;
  return true;
}

void Page::printBlockGraph(int cpu) const {
  if (cpu < 0 || size_t(cpu) >= Fragments.size())
    return;
  OutStream &os = errs();
  for (const auto &entry : Fragments[size_t(cpu)]) {
    const CodeFragment &f = entry.second;
    os << "\tfragment: " << hex(f.PA);
    if (f.Code.Data) {
      char pointer[32];
      std::snprintf(pointer, sizeof pointer, "%p",
                    static_cast<void *>(f.Code.Data));
      os << " (with code " << pointer << ")\n";
    } else {
      os << " (without code)\n";
    }
    if (f.TakenTarget)
      os << "\t\ttaken: " << hex(f.TakenTarget->PA) << " ("
         << (f.TakenPatched ? "1" : "0") << ")\n";
    if (f.NotTakenTarget)
      os << "\t\tnot-taken: " << hex(f.NotTakenTarget->PA) << " ("
         << (f.NotTakenPatched ? "1" : "0") << ")\n";
    os << "\t\tincoming: [\n";
    for (const CodeFragment *source : f.Incoming)
      os << "\t\t\t" << hex(source->PA) << "\n";
    os << "\t\t]\n";
  }
}
