//===- SparcTranslationControl.cpp - The translator's controls of SPARC ---===//
//
// The interpreter runs whatever the switch says: the switch only decides
// whether hot code may be handed to the translator. The other controls act
// on the processor's run time and on its fragments, found by the
// processor's CPUId in the fragment manager of its "memAccessL2" space.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/SparcTranslationControl.h"

#include "Target/Sparc/SparcPhysicalAccess.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/MemorySpace.h"

#include <atomic>

namespace vorn {
namespace sparc {

namespace {

std::atomic<const TranslationRuntime *> Installed{nullptr};

/// The installed operations when the processor has a run time.
const TranslationRuntime *runtimeOf(const cpu_t *cpu) {
  return cpu->RT ? translationRuntime() : nullptr;
}

int cpuIndex(const cpu_t *cpu) { return int(cpu->Super.CPUId); }

/// A fragment operation's operations and manager, or null for either when
/// the operation cannot be done.
template <class Op>
const TranslationRuntime *fragmentOps(cpu_t *cpu, Op TranslationRuntime::*op,
                                      memory::CodeFragmentManager *&cfm) {
  const TranslationRuntime *rt = translationRuntime();
  cfm = fragmentManager(cpu);
  return rt && rt->*op && cfm ? rt : nullptr;
}

void enableBinaryTranslation(void *obj) {
  sparcCpu(obj)->BinaryTranslationEnabled = 1;
}

void disableBinaryTranslation(void *obj) {
  sparcCpu(obj)->BinaryTranslationEnabled = 0;
}

void setBinaryTranslationThreshold(void *obj, unsigned count) {
  sparcCpu(obj)->BinaryTranslationThreshold = count;
}

int translate(void *obj, uint64_t va, uint64_t pa, unsigned count) {
  cpu_t *cpu = sparcCpu(obj);
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->translate)
      rt->translate(cpu->RT, va, pa, count);
  return int(count);
}

int translateBlock(void *obj, uint64_t va, uint64_t pa) {
  translate(obj, va, pa, 1024);
  return 0;
}

int translateFunc(void *obj, uint64_t va, uint64_t pa) {
  translateFunction(sparcCpu(obj), va, pa);
  return 0;
}

int chainBlocks(void *obj, uint64_t source, uint64_t target, int arm) {
  cpu_t *cpu = sparcCpu(obj);
  memory::CodeFragmentManager *cfm;
  const TranslationRuntime *rt =
      fragmentOps(cpu, &TranslationRuntime::findFragment, cfm);
  if (!rt || !rt->patchExit || (arm != 0 && arm != 1))
    return -1;
  // Fragments link within one page only: clearing a page must never leave
  // a jump into code it freed.
  if ((source ^ target) >> 12)
    return -1;
  memory::CodeFragment *from = rt->findFragment(cfm, cpuIndex(cpu), source);
  memory::CodeFragment *to = rt->findFragment(cfm, cpuIndex(cpu), target);
  // A fragment still without code (or without the exit) cannot be linked.
  if (!from || !to || !to->Code.Data ||
      !(arm == 1 ? from->TakenPatchSite : from->NotTakenPatchSite))
    return -1;
  rt->patchExit(cfm, from, to, arm == 1);
  return 0;
}

const char *disassembleHost(void *obj, uint64_t pa) {
  // Valid until the next listing on the same thread.
  thread_local std::string listing;
  cpu_t *cpu = sparcCpu(obj);
  memory::CodeFragmentManager *cfm;
  const TranslationRuntime *rt =
      fragmentOps(cpu, &TranslationRuntime::disassemble, cfm);
  std::string text;
  if (!rt || !rt->disassemble(cfm, cpuIndex(cpu), pa, text))
    return nullptr;
  listing.assign(text);
  return listing.c_str();
}

int clearBlock(void *obj, uint64_t pa) {
  cpu_t *cpu = sparcCpu(obj);
  memory::CodeFragmentManager *cfm;
  if (const TranslationRuntime *rt =
          fragmentOps(cpu, &TranslationRuntime::removeFragment, cfm))
    rt->removeFragment(cfm, cpuIndex(cpu), pa);
  return 0;
}

int clearBlocksOnPage(void *obj, uint64_t pa) {
  dropPageFragments(sparcCpu(obj), pa);
  return 0;
}

void switchCounting(cpu_t *cpu, vorn_BTStatID stat, bool on) {
  if (stat == voBTS_CodeSize) {
    vorn_logError(cpu, on ? "code size statistics cannot be enabled"
                          : "code size statistics cannot be disabled");
    return;
  }
  if (stat != voBTS_ExecutedInstructions && stat != voBTS_ExecutedBlocks)
    return;
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->setCounting)
      rt->setCounting(cpu->RT, stat, on);
}

void enableStatistics(void *obj, vorn_BTStatID stat) {
  switchCounting(sparcCpu(obj), stat, true);
}

void disableStatistics(void *obj, vorn_BTStatID stat) {
  switchCounting(sparcCpu(obj), stat, false);
}

uint64_t getStatistics(void *obj, vorn_BTStatID stat) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_ExecutionStatistics &s = cpu->Super.Stats;
  switch (stat) {
  case voBTS_CodeSize: {
    memory::CodeFragmentManager *cfm = fragmentManager(cpu);
    return cfm ? cfm->codeBytes() : 0;
  }
  case voBTS_TranslatedInstructions:
    return s.TranslatedInstructions;
  case voBTS_ExecutedInstructions:
    return s.ExecutedTranslatedInstructions;
  case voBTS_TranslatedBlocks:
    return s.GeneratedBlocks;
  case voBTS_ExecutedBlocks:
    return s.ExecutedTranslatedBlocks;
  }
  return 0;
}

void clearStatistics(void *obj, vorn_BTStatID stat) {
  if (stat == voBTS_CodeSize)
    vorn_logError(obj, "code size statistics cannot be cleared");
}

} // namespace

void setTranslationRuntime(const TranslationRuntime *runtime) {
  Installed.store(runtime, std::memory_order_release);
}

const TranslationRuntime *translationRuntime() {
  return Installed.load(std::memory_order_acquire);
}

vorn_BinaryTranslationControlIface &translationControlIface() {
  static vorn_BinaryTranslationControlIface iface = {
      enableBinaryTranslation,
      disableBinaryTranslation,
      setBinaryTranslationThreshold,
      translate,
      translateBlock,
      translateFunc,
      chainBlocks,
      disassembleHost,
      clearBlock,
      clearBlocksOnPage,
      enableStatistics,
      disableStatistics,
      getStatistics,
      clearStatistics,
  };
  return iface;
}

void createTranslationRuntime(cpu_t *cpu) {
  const TranslationRuntime *rt = translationRuntime();
  cpu->RT = rt && rt->create ? rt->create(cpu) : nullptr;
}

void disposeTranslationRuntime(cpu_t *cpu) {
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->dispose)
      rt->dispose(cpu->RT);
  cpu->RT = nullptr;
}

void connectTranslationMemory(cpu_t *cpu) {
  memory::CodeFragmentManager *cfm = fragmentManager(cpu);
  if (cfm)
    cfm->DefaultExit = uint64_t(uintptr_t(&__emu__exit_bt_mode_normal));
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->connectMemory)
      rt->connectMemory(cpu->RT, cpu->MemAccessL2, cfm);
}

uint64_t translationTime(cpu_t *cpu) {
  const TranslationRuntime *rt = runtimeOf(cpu);
  return rt && rt->translationTime ? rt->translationTime(cpu->RT) : 0;
}

void clearTranslationTime(cpu_t *cpu) {
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->clearTranslationTime)
      rt->clearTranslationTime(cpu->RT);
}

memory::CodeFragmentManager *fragmentManager(cpu_t *cpu) {
  vorn_MemSpace *ms = physical::memorySpace(cpu);
  return ms ? ms->CodeFragments : nullptr;
}

void translateFunction(cpu_t *cpu, uint64_t va, uint64_t pa) {
  if (const TranslationRuntime *rt = runtimeOf(cpu))
    if (rt->translateFunc)
      rt->translateFunc(cpu->RT, va, pa);
}

void blockCounterOverflow(void *obj, uint64_t address) {
  vorn_logDebugFunc(obj, "block counter overflow at 0x%.8llx",
                    static_cast<unsigned long long>(address));
  translate(obj, address, address, 1024);
}

void dropPageFragments(cpu_t *cpu, uint64_t pa) {
  memory::CodeFragmentManager *cfm;
  if (const TranslationRuntime *rt =
          fragmentOps(cpu, &TranslationRuntime::clearPageFragments, cfm))
    rt->clearPageFragments(cfm, cpuIndex(cpu), pa);
}

} // namespace sparc
} // namespace vorn
