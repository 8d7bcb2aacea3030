//===- PageBackOff.cpp - Translation held back while code is rewritten ----===//
//
// A page whose code a processor keeps rewriting loses, with every store,
// the translations over the written words, and translated code around them
// that calls or jumps into the rewritten words leaves for the interpreter
// and comes back each time, which costs more than interpreting it all.
// After kRewritesBeforeBackOff rewrites of decoded code while it keeps
// translated code of the page, each within kRewriteSpan steps of the one
// before (rewrites further apart start the count again: a page patched now
// and then keeps its translations), the processor's translations of the
// page go at once, their entries back to the plain instructions, and the
// page backs off: its next hold = kFirstDeclines << (level - 1)
// translation requests are declined, and a rewrite meanwhile starts the
// count again, so that the page is translated again once its rewriting has
// stopped. A declined block's profile counter counts again, for the first
// hold declines of the back-off. Past them the page is still being
// rewritten: a declined block loses its counter, which would never count
// again and would cost a dispatch at every entry, and gets one again when
// a branch to it is decoded again.
// Each back-off doubles the next one, up to kLastLevel.
// Stores from code on other pages drop all of the page's decoded code and
// translations; such drops count the same way, whether or not the page was
// translated again since the last one: code that runs only a few thousand
// steps between them loses its translation before it pays for it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/Page.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <algorithm>

using namespace vorn;
using namespace vorn::memory;

namespace {

constexpr uint32_t kRewritesBeforeBackOff = 8;
constexpr uint64_t kRewriteSpan = 0x10000;
constexpr uint32_t kFirstDeclines = 64;
constexpr uint32_t kLastLevel = 10;

/// The requests a back-off declines after the last rewrite.
uint32_t holdLength(const Page::TranslationBackOff &b) {
  return kFirstDeclines << (b.Level - 1);
}

} // namespace

uint64_t Page::noteCodeRewrite(int cpu, CodeFragmentManager &cfm,
                               int64_t steps) {
  return countTowardBackOff(cpu, cfm, steps, true);
}

uint64_t Page::noteCodeDrop(int cpu, CodeFragmentManager &cfm,
                            int64_t steps) {
  return countTowardBackOff(cpu, cfm, steps, false);
}

uint64_t Page::countTowardBackOff(int cpu, CodeFragmentManager &cfm,
                                  int64_t steps, bool onlyWhileTranslated) {
  if (cpu < 0 || size_t(cpu) >= BackOffs.size())
    return 0;
  TranslationBackOff &b = BackOffs[size_t(cpu)];
  if (b.Declines) {
    b.Declines = holdLength(b);
    return 0;
  }
  if (onlyWhileTranslated &&
      (size_t(cpu) >= Fragments.size() ||
       std::none_of(Fragments[size_t(cpu)].begin(),
                    Fragments[size_t(cpu)].end(),
                    [](const auto &kept) { return kept.second.Code.Data; })))
    return 0;
  // A processor reset or a snapshot may have taken its steps back.
  if (uint64_t(steps - b.LastRewrite) > kRewriteSpan)
    b.Rewrites = 0;
  b.LastRewrite = steps;
  if (++b.Rewrites < kRewritesBeforeBackOff)
    return 0;
  b.Rewrites = 0;
  b.Level = std::min(b.Level + 1, kLastLevel);
  b.Declines = b.Restarts = holdLength(b);
  return dropFragmentsOver(cpu, cfm, PhysicalAddress,
                           PhysicalAddress + Size - 1);
}

bool Page::declineTranslation(int cpu, uint64_t pa) {
  if (cpu < 0 || size_t(cpu) >= BackOffs.size())
    return false;
  TranslationBackOff &b = BackOffs[size_t(cpu)];
  if (!b.Declines)
    return false;
  --b.Declines;
  uint16_t slot = uint16_t((pa & (Size - 1)) >> 2);
  ext_ir_t *e = entry(cpu, 0, slot);
  bool counted = e && e->inst.target == handler(cpu, PseudoProfile);
  if (!b.Restarts) {
    if (counted)
      removeProfile(cpu, 0, slot);
    return true;
  }
  --b.Restarts;
  if (counted)
    e->inst.params = 0;
  return true;
}
