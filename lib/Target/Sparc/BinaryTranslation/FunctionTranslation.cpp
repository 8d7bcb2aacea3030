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
  std::vector<std::pair<uint64_t, uint64_t>> work = {{va, pa}};
  for (size_t i = 0; i < work.size(); ++i) {
    std::pair<uint64_t, uint64_t> entry = work[i];
    CodeFragment *fragment = fragments->findFragment(cpuId, entry.second);
    if (fragment && fragment->Code.Data)
      continue;
    translate(uint32_t(entry.first), entry.second, kFunctionBlockLimit);
    fragment = fragments->findFragment(cpuId, entry.second);
    if (!fragment)
      continue;
    for (CodeFragment *next :
         {fragment->TakenTarget, fragment->NotTakenTarget, fragment->CallRet})
      if (next && !next->Code.Data)
        work.emplace_back(pageVa | (next->PA & 0xfff), next->PA);
  }
  if (logTranslation)
    vorn_logTrace(cpu, "Translate func complete");
}

} // namespace emugen
