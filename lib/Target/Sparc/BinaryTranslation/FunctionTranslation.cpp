//===- FunctionTranslation.cpp - The blocks reachable from one entry ------===//
//
// A function is translated by following the links that block translation
// records: each translated block queues the untranslated blocks it
// branches, falls or returns to. Links never leave the entry's page, so
// every queued address is the entry's page plus an offset. The list keeps
// no visited set: only successful translations append, and only fragments
// without code, so it stays finite.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "Target/Common/Runtime/TranslationGuard.h"
#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <utility>
#include <vector>

namespace emugen {

namespace {

/// The instructions of one block of a function at most.
constexpr uint32_t kFunctionBlockLimit = 64;

} // namespace

void Runtime::translateFunc(uint32_t va, uint64_t pa) {
  functionEntry = va;
  runGuarded(*this, functionTranslationFailure,
             [&] { translateFunction(va, pa); });
  functionEntry = NoEntry;
}

void Runtime::translateFunction(uint32_t va, uint64_t pa) {
  using vorn::memory::CodeFragment;
  if (logTranslation)
    vorn_logTrace(cpu, "Translate func va: %.8x pa: %.8x", va, unsigned(pa));
  if (!fragments)
    return;
  int cpuId = int(cpu->Super.CPUId);
  uint64_t pageVa = va & 0xfffff000u;
  // Each block with the call that entered its routine (enteringCall).
  struct Work {
    uint64_t va, pa, entering;
  };
  std::vector<Work> work = {{va, pa, EnteredHere}};
  for (size_t i = 0; i < work.size(); ++i) {
    Work entry = work[i];
    CodeFragment *fragment = fragments->findFragment(cpuId, entry.pa);
    if (fragment && fragment->Code.Data)
      continue;
    enteringCall = entry.entering;
    translate(uint32_t(entry.va), entry.pa, kFunctionBlockLimit);
    enteringCall = EnteredHere;
    fragment = fragments->findFragment(cpuId, entry.pa);
    if (!fragment)
      continue;
    // A call's taken link enters its routine; a return's predicted target
    // lies in a caller.
    size_t n = block.words.size();
    bool calls = n >= 2 && block.records[n - 2]->has(II_Call);
    uint64_t callee =
        calls ? uint64_t(uint32_t(blockVa + offsetOf(uint32_t(n - 2))))
              : entry.entering;
    uint64_t past = block.predictedJump != BlockCode::NoSide ? EnteredUnknown
                                                             : entry.entering;
    for (auto next : {std::make_pair(fragment->TakenTarget, callee),
                      std::make_pair(fragment->NotTakenTarget, past),
                      std::make_pair(fragment->CallRet, entry.entering)})
      if (next.first && !next.first->Code.Data)
        work.push_back(
            {pageVa | (next.first->PA & 0xfff), next.first->PA, next.second});
  }
  if (logTranslation)
    vorn_logTrace(cpu, "Translate func complete");
}

} // namespace emugen
