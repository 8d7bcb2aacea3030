//===- CodeFragment.cpp - Links, patches and checksums of fragments -------===//
//
// Patching an exit is one 8-byte store of the jump target into the code.
// An exit without a patch site (a block that ends in an indirect jump) only
// records its target.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/CodeFragment.h"

#include "vorn/Assert.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/Checksums.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

using namespace vorn::memory;

namespace {

// Links translated blocks by rewriting the jump target that each exit reads, and lists their code.
// Patching an exit stores the entry address of the target block at its site and records the
// target; unpatching stores the unlinked way out again. The setters also register the source in
// the target's Incoming list, which unlinkFragments walks to cut the exits that still lead to a
// block. Patching leaves Incoming alone, so an exit has to be registered by a setter or addLink to
// be found there.
void store(uint64_t *site, uint64_t target) {
  if (site)
    *site = target;
}

/// An exit's unlinked way out: its own, else the manager's default.
uint64_t unlinked(uint64_t own, const CodeFragmentManager &cfm) {
  return own ? own : cfm.DefaultExit;
}

} // namespace

uint8_t *CodeFragment::reserveCode(int cpu, CodeFragmentManager &cfm,
                                   uint64_t size) {
  Code.Size = size;
  VORN_ASSERT(Code.Data == nullptr, "Code.Data == nullptr");
  // The class is checked before the allocation: 65536 bytes give class 16, while 65537 give class
  // 17. A size of 0 trips the assertion inside sizeToIndex.
  VORN_ASSERT(sizeToIndex(size) < kFragmentLists, "Code.Data");
  Code.Data = cfm.allocTextFragment(cpu, size);
  if (Code.Data)
    cfm.countCodeBytes(size);
  return Code.Data;
}

uint32_t CodeFragment::doCRC() const {
  // The checksum covers the first CRCLength bytes, which need not be all of Code.Size. A result of
  // 0 also stands for a block without code or without a checked length.
  if (!Code.Data || CRCLength == 0)
    return 0;
  return vorn::crc32(Code.Data, CRCLength);
}

void CodeFragment::setTakenTargetFrag(CodeFragment *target) {
  TakenTarget = target;
  if (target)
    target->addLink(this);
}

void CodeFragment::setNotTakenTargetFrag(CodeFragment *target) {
  NotTakenTarget = target;
  if (target)
    target->addLink(this);
}

void CodeFragment::addLink(CodeFragment *source) {
  // Links stay within one 4 KiB page, as the mask drops the low 12 bits: 0x1ffc may link to 0x1000
  // but not to 0x2000.
  VORN_ASSERT((PA & UINT64_C(0xfffffffffffff000)) ==
                  (source->PA & UINT64_C(0xfffffffffffff000)),
              "(PA & UINT64_C(0xfffffffffffff000)) == (Source->PA & "
              "UINT64_C(0xfffffffffffff000))");
  // A source whose two exits both lead here is listed twice, and removeLink takes out one listing
  // per call.
  Incoming.push_back(source);
}

void CodeFragment::removeLink(CodeFragment *source) {
  auto found = std::find(Incoming.begin(), Incoming.end(), source);
  if (found != Incoming.end())
    Incoming.erase(found);
}

bool CodeFragment::HeldValues::cover(const HeldValues &wanted) const {
  // None in wanted asks for nothing; any other value has to sit in the same place here.
  for (unsigned g = 0; g < Count; ++g)
    if (wanted.Host[g] != None && wanted.Host[g] != Host[g])
      return false;
  return true;
}

uint64_t CodeFragment::entryFrom(const CodeFragment *target,
                                 const HeldValues &held) const {
  // A block that jumps to itself enters at LoopEntry. Another block is entered at LinkedEntry, or
  // at HeldEntry when that is non-zero and the exit already holds what HeldRequired names.
  uint32_t entry = target == this ? target->LoopEntry : target->LinkedEntry;
  if (target != this && target->HeldEntry && held.cover(target->HeldRequired))
    entry = target->HeldEntry;
  return reinterpret_cast<uint64_t>(target->Code.Data) + entry;
}

void CodeFragment::patchTaken(CodeFragmentManager &cfm, CodeFragment *target) {
  if (!target) {
    store(TakenPatchSite, unlinked(TakenUnlinked, cfm));
    TakenTarget = nullptr;
    TakenPatched = 0;
    return;
  }
  VORN_ASSERT(target->Code.Data != nullptr, "Target->Code.Data != nullptr");
  store(TakenPatchSite, entryFrom(target, TakenHeld));
  TakenTarget = target;
  TakenPatched = 1;
}

void CodeFragment::patchNotTaken(CodeFragmentManager &cfm,
                                 CodeFragment *target) {
  if (!target) {
    store(NotTakenPatchSite, unlinked(NotTakenUnlinked, cfm));
    NotTakenTarget = nullptr;
    NotTakenPatched = 0;
    return;
  }
  VORN_ASSERT(target->Code.Data != nullptr, "Target->Code.Data != nullptr");
  store(NotTakenPatchSite, entryFrom(target, NotTakenHeld));
  NotTakenTarget = target;
  NotTakenPatched = 1;
}

void CodeFragment::unpatchTaken(CodeFragmentManager &cfm,
                                CodeFragment *target) {
  // A null target cuts whatever link there is. A target that is no longer the current one changes
  // nothing, so a late call cannot cut a newer link.
  if (target && target != TakenTarget)
    return;
  store(TakenPatchSite, unlinked(TakenUnlinked, cfm));
  TakenTarget = nullptr;
  TakenPatched = 0;
}

void CodeFragment::unpatchNotTaken(CodeFragmentManager &cfm,
                                   CodeFragment *target) {
  if (target && target != NotTakenTarget)
    return;
  store(NotTakenPatchSite, unlinked(NotTakenUnlinked, cfm));
  NotTakenTarget = nullptr;
  NotTakenPatched = 0;
}

void CodeFragment::unlinkFragments(CodeFragmentManager &cfm) {
  // Unpatching does not touch Incoming, so the loop may run over it. A source listed twice is
  // harmless, because its targets are already null on the second visit.
  for (CodeFragment *source : Incoming) {
    if (source->TakenTarget == this)
      source->unpatchTaken(cfm, this);
    if (source->NotTakenTarget == this)
      source->unpatchNotTaken(cfm, this);
  }
  Incoming.clear();
}

void CodeFragment::linkTrampoline(int cpu, CodeFragmentManager &cfm) {
  const vorn_PDCIfaceRef &ref = cfm.Trampolines;
  if (ref.Iface && ref.Iface->installTrampolineForCpu)
    ref.Iface->installTrampolineForCpu(
        ref.Obj, cpu, PA, reinterpret_cast<void (*)(void *)>(Code.Data));
}

void CodeFragment::unlinkTrampoline(int cpu, CodeFragmentManager &cfm) {
  const vorn_PDCIfaceRef &ref = cfm.Trampolines;
  // A null function takes the place of the code installed for the same processor and PA.
  if (ref.Iface && ref.Iface->installTrampolineForCpu)
    ref.Iface->installTrampolineForCpu(ref.Obj, cpu, PA, nullptr);
}

void CodeFragment::disassemble(std::ostream &os, uint64_t flags) const {
  // Both bounds are clipped to the code: with Code.Size 100, DataOffset 96 and DataSize 16 the
  // data runs from 96 to 100, too short for a quad line.
  uint64_t start = std::min<uint64_t>(DataOffset, Code.Size);
  uint64_t end = std::min<uint64_t>(start + DataSize, Code.Size);
  if (start == end) {
    os << vorn::memory::disassemble(Code.Data, Code.Size, flags) << "\n";
    return;
  }
  // The code before the data and after it, each listing on lines of its
  // own; the data only beside a listing.
  std::string before = vorn::memory::disassemble(Code.Data, start, flags);
  std::string after = vorn::memory::disassemble(Code.Data + end,
                                                Code.Size - end, flags);
  if (before.empty() && after.empty()) {
    os << "\n";
    return;
  }
  auto lines = [&os](const std::string &text) {
    os << text;
    if (!text.empty() && text.back() != '\n')
      os << "\n";
  };
  lines(before);
  for (uint64_t at = start; at + 8 <= end; at += 8) {
    uint64_t word;
    // The copy avoids an aligned 8-byte load, as the data may start at any offset.
    std::memcpy(&word, Code.Data + at, sizeof word);
    char line[64];
    std::snprintf(line, sizeof line, "0x%016" PRIx64 ":\t.quad\t0x%016" PRIx64,
                  uint64_t(uintptr_t(Code.Data + at)), word);
    lines(line);
  }
  lines(after);
  os << "\n";
}
