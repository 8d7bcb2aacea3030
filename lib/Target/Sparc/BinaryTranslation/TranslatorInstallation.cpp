//===- TranslatorInstallation.cpp - The translator behind SPARC processors ===//
//
// A processor's Runtime is made with the processor: it translates for that
// processor, probes pages as that processor and compares pre-decoded slots
// against that processor's pseudo-operation words. Its memory space and
// fragment manager arrive when "memAccessL2" is connected.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"

#include "Target/Common/Runtime/HostFeatures.h"
#include "Target/Common/Runtime/Translator.h"
#include "Target/Common/Runtime/TranslatorStatistics.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <sstream>

namespace emugen {

namespace {

using vorn::memory::CodeFragment;
using vorn::memory::CodeFragmentManager;

// Connects the processor model's table of plain functions to the Runtime class of this library.
// Entries that concern one processor receive its run time as an untyped pointer, the one create
// returned, and turn it back into a Runtime without a null check. Entries that find, patch, remove
// or list fragments take the fragment manager instead and need no run time. create leaves memory
// access and fragment manager to connectMemory, and installTranslator publishes the table for
// processors to use.
Runtime &runtimeOf(void *rt) { return *static_cast<Runtime *>(rt); }

void *create(cpu_t *cpu) {
  // A processor without a run time is interpreted only.
  if (!hostRunsTranslatedCode()) {
    vorn_logWarning(&cpu->Super.Super.Super,
                    "this host lacks BMI2 or MOVBE, which translated code "
                    "uses: the processor runs interpreted");
    return nullptr;
  }
  // No exception leaves this function: a failed allocation or construction ends as null, the same
  // result as on a host without the needed instructions.
  try {
    Runtime *rt = new Runtime();
    rt->cpu = cpu;
    rt->probeTransaction.InitiatorType = voIT_Cpu;
    rt->probeTransaction.Initiator = &cpu->Super.Super.Super;
    // Both words are taken over once, here, so the processor must already hold its
    // pseudo-operation words when its run time is made.
    rt->target.pseudoTrampoline = cpu->PseudoTrampoline;
    rt->target.pseudoProfile = cpu->PseudoProfile;
    return rt;
  } catch (...) {
    return nullptr;
  }
}

// Deleting null does nothing, so a processor for which create returned null can be disposed of in
// the same way.
void dispose(void *rt) { delete static_cast<Runtime *>(rt); }

void connectMemory(void *rt, vorn_MemAccessIfaceRef memAccess,
                   CodeFragmentManager *fragments) {
  runtimeOf(rt).memAccess = memAccess;
  runtimeOf(rt).fragments = fragments;
}

void translate(void *rt, uint64_t va, uint64_t pa, unsigned count) {
  // The virtual address is cut to 32 bits, while the physical address keeps all 64: va 0x140000000
  // would arrive as 0x40000000.
  runtimeOf(rt).translate(uint32_t(va), pa, count);
}

void translateFunc(void *rt, uint64_t va, uint64_t pa) {
  runtimeOf(rt).translateFunc(uint32_t(va), pa);
}

void setCounting(void *rt, vorn_BTStatID stat, bool on) {
  // Just these two statistics have a flag here; another identifier changes nothing and is not
  // reported.
  if (stat == voBTS_ExecutedInstructions)
    runtimeOf(rt).countExecutedInstructions = on;
  else if (stat == voBTS_ExecutedBlocks)
    runtimeOf(rt).countExecutedBlocks = on;
}

CodeFragment *findFragment(CodeFragmentManager *cfm, int cpu, uint64_t pa) {
  return cfm->findFragment(cpu, pa);
}

void patchExit(CodeFragmentManager *cfm, CodeFragment *source,
               CodeFragment *target, bool taken) {
  if (taken)
    source->patchTaken(*cfm, target);
  else
    source->patchNotTaken(*cfm, target);
}

void removeFragment(CodeFragmentManager *cfm, int cpu, uint64_t pa) {
  cfm->removeFragment(cpu, pa);
}

void clearPageFragments(CodeFragmentManager *cfm, int cpu, uint64_t pa) {
  cfm->clearPageFragments(cpu, pa);
}

bool disassemble(CodeFragmentManager *cfm, int cpu, uint64_t pa,
                 std::string &listing) {
  // A failure while the text is built returns false, as does a fragment that cannot be listed. The
  // caller's string is assigned last, so it keeps its old content whenever the result is false.
  try {
    std::ostringstream os;
    if (!cfm->disassemble(cpu, pa, os))
      return false;
    listing = os.str();
    return true;
  } catch (...) {
    return false;
  }
}

void setSetting(void *rt, vorn::sparc::TranslatorSetting setting, bool on,
                uint64_t pa) {
  using vorn::sparc::TranslatorSetting;
  Runtime &r = runtimeOf(rt);
  // Without a default case a compiler can warn about a setting added to the enumeration but not
  // handled here. Only the two AutoLog settings use pa.
  switch (setting) {
  case TranslatorSetting::AutoChain:
    r.chainBlocks = on;
    break;
  case TranslatorSetting::NoFloatingPoint:
    r.noFloatingPoint = on;
    break;
  case TranslatorSetting::FragmentCrc:
    r.fragmentCrc = on;
    break;
  case TranslatorSetting::BlockEntryLogging:
    r.logBlockEntries = on;
    break;
  case TranslatorSetting::JitTiming:
    r.jitTiming = on;
    break;
  case TranslatorSetting::PerBlockJitTiming:
    r.perBlockJitTiming = on;
    break;
  case TranslatorSetting::TranslationLogging:
    r.logTranslation = on;
    break;
  case TranslatorSetting::HardCodeReset:
    r.hardCodeReset = on;
    break;
  case TranslatorSetting::EmitterValidation:
    setInstructionValidation(r, on);
    break;
  case TranslatorSetting::AutoLogBlock:
    r.traceBlock = on;
    // The address is replaced when the trace is switched off as well, so switching it on again
    // needs the address once more.
    r.traceBlockPa = pa;
    break;
  case TranslatorSetting::AutoLogInstructions:
    r.traceInstructions = on;
    r.traceInstructionsPa = pa;
    break;
  }
}

bool setStatisticNamed(void *rt, const char *name, bool on) {
  return setStatistic(runtimeOf(rt), name, on);
}

void printBlockGraph(void *rt) { runtimeOf(rt).printBlockGraph(); }

uint64_t translationTime(void *rt) { return runtimeOf(rt).totalJitTime; }

void clearTranslationTime(void *rt) { runtimeOf(rt).totalJitTime = 0; }

// The entries are matched to the record's members by position. removeFragment and
// clearPageFragments have the same signature, so swapping them would still compile. The table has
// static storage because installTranslator hands out its address.
const vorn::sparc::TranslationRuntime Operations = {
    create,       dispose,        connectMemory,      translate,
    translateFunc, setCounting,   findFragment,       patchExit,
    removeFragment, clearPageFragments, disassemble, setSetting,
    setStatisticNamed, printBlockGraph, translationTime,
    clearTranslationTime};

} // namespace

void useDecoder(void *rt, const InstructionInfo *(*decoder)(uint64_t pc,
                                                            uint32_t word)) {
  // A processor that runs interpreted has a null run time, and for it the call does nothing.
  if (rt)
    runtimeOf(rt).decoder = decoder;
}

void installTranslator() {
  // createClass calls this for each class it registers; the test makes repeated calls harmless and
  // keeps a run time that was installed earlier.
  if (!vorn::sparc::translationRuntime())
    vorn::sparc::setTranslationRuntime(&Operations);
}

} // namespace emugen
