//===- StatisticsCommands.cpp - "resetStats" and "pstat" -------------------===//
//
// pstat prints three blocks of "  name: value" lines from the header's
// statistics and the few counters the SPARC record keeps itself. Ratios
// over an empty denominator print as 0.00.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/MemorySpaceOf.h"
#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {
namespace sparc {

namespace {

// Collects one section of the pstat report as text, so that a whole section can be built before
// anything is written. Lines appear in the order of the calls.
struct Block {
  std::string Text;

  // Appends one line, indented by two blanks: line("steps", "5") adds "  steps: 5" and a newline.
  void line(const char *name, const std::string &value) {
    Text += std::string("  ") + name + ": " + value + "\n";
  }
  // Plain counters are turned into decimal text here and passed to the overload above, which alone
  // fixes the line format.
  void line(const char *name, uint64_t value) {
    line(name, std::to_string(value));
  }
};

// Two decimals, rounded by printf. The largest value percentOf can pass, 100 times a full 64-bit
// count, has 22 digits before the point, so it fits the buffer.
std::string real(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Starts with a blank because callers append it directly to a count: 1 of 3 gives " (33.33%)". The
// zero test must come before the division. The result may exceed 100 when part is larger than
// whole.
std::string percentOf(uint64_t part, uint64_t whole) {
  return " (" + real(whole ? 100.0 * double(part) / double(whole) : 0.0) +
         "%)";
}

/// The code bytes of the memory space's fragment manager; 0 when the
/// processor is not attached to a memory space.
uint64_t nativeCodeSize(const cpu_t *cpu) {
  const vorn_MemSpace *ms = memorySpaceOf(cpu->Super.memSpace);
  // Also 0 when the memory space exists but has no fragment manager.
  return ms && ms->CodeFragments ? ms->CodeFragments->codeBytes() : 0;
}

} // namespace

// Zeroes the shared statistics structure in one go, so a counter added to that structure is reset
// without a change here. The step counts lie outside it and are not covered by this memset.
int resetStatsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  std::memset(&sparcCpu(obj)->Super.Stats, 0,
              sizeof(vorn_ExecutionStatistics));
  // The translation time is not a member of the statistics structure, so it needs its own reset.
  clearTranslationTime(sparcCpu(obj));
  return 0;
}

int pstatCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const cpu_t *cpu = sparcCpu(obj);
  // A reference to the live counters, not a copy.
  const vorn_ExecutionStatistics &s = cpu->Super.Stats;
  uint64_t steps = uint64_t(cpu->Super.Super.Steps);
  uint64_t idle = uint64_t(cpu->Super.IdleSteps);
  // Unsigned subtraction: it relies on idle steps being a part of all steps, since a larger idle
  // count would wrap to a huge number.
  uint64_t busy = steps - idle;
  // The translator keeps its time; without one it is 0.
  uint64_t translationNanos = translationTime(const_cast<cpu_t *>(cpu));

  Block e;
  e.line("alu-instructions", s.InstrClassCounter[0]);
  e.line("load-store-instructions", s.InstrClassCounter[1]);
  e.line("branch-instructions", s.InstrClassCounter[2]);
  e.line("fpu-instructions", s.InstrClassCounter[3]);
  // The percentage relates trampolines to executed translated blocks, not to steps.
  e.line("executed-trampolines",
         std::to_string(s.ExecutedTrampolines) +
             percentOf(s.ExecutedTrampolines, s.ExecutedTranslatedBlocks));
  e.line("executed-translated-blocks", s.ExecutedTranslatedBlocks);
  // Measured against the non-idle steps, so time spent idling does not lower the translated share.
  e.line("executed-translated-instructions",
         std::to_string(s.ExecutedTranslatedInstructions) +
             percentOf(s.ExecutedTranslatedInstructions, busy));
  // Whole seconds, then the remaining nanoseconds as a separate number without leading zeros:
  // 2000000005 prints as "2 s 5 ns", which must not be read as a decimal fraction.
  e.line("translation-time", std::to_string(translationNanos / 1000000000) +
                                 " s " +
                                 std::to_string(translationNanos % 1000000000) +
                                 " ns");
  e.line("last-block-page-va", hex(s.LastBlockPageVA, 8));
  e.line("last-block-pa", hex(s.LastBlockPA, 8));
  e.line("steps", steps);
  e.line("idle-steps", idle);
  e.line("non-idle-steps", busy);
  // The three cycle lines repeat the step counters: one step is reported as one cycle.
  e.line("cycles", steps);
  e.line("idle-cycles", idle);
  e.line("non-idle-cycles", busy);
  e.line("early-returns", s.EarlyReturns);
  e.line("atc-fetch-ir-misses", s.AtcFetchIRMisses);
  e.line("bypass-reads", s.BypassReads);
  e.line("bypass-writes", s.BypassWrites);
  e.line("force-cache-miss-reads", s.ForceCacheMissReads);
  e.line("force-cache-miss-writes", s.ForceCacheMissWrites);
  // These two, like the mmu-ctrl, mmu-ctxt-ptr and mmu-ctxt write counts below, come from the
  // SPARC record and not from the shared statistics.
  e.line("asi-reads", cpu->AsiReads);
  e.line("asi-writes", cpu->AsiWrites);
  e.line("traps-raised", s.TrapsRaised);
  e.line("interrupts-taken", s.InterruptsTaken);
  e.line("end-of-page-fallthrough", s.EndOfPageFallthroughs);
  e.line("atc-full-flushes", s.AtcFullFlushes);
  e.line("mmu-flushes", s.MMUFlushes);
  e.line("mmu-ctrl-writes", cpu->MMUCtrlWrites);
  e.line("mmu-ctxt-ptr-writes", cpu->MMUCtxtPtrWrites);
  e.line("mmu-ctxt-writes", cpu->MMUCtxtWrites);
  // The event queue keeps no count of its own.
  e.line("triggered-events", uint64_t(0));

  Block c;
  c.line("native-code-size", nativeCodeSize(cpu));
  c.line("generated-blocks", s.GeneratedBlocks);
  c.line("connected-chains", s.ConnectedChains);
  c.line("translated-instructions", s.TranslatedInstructions);
  c.line("blocks-without-branches", s.BlocksWithoutBranches);
  c.line("blocks-without-annulled-branches", s.BlocksWithoutAnnulledBranches);
  c.line("blocks-with-annulled-branches", s.BlocksWithAnnulledBranches);
  c.line("blocks-with-indirect-branches", s.BlocksIndirectBranches);
  c.line("blocks-with-relative-branches", s.BlocksRelativeBranches);
  c.line("blocks-with-uncondiditonal-branches", s.BlocksWithUncondBranches);
  c.line("blocks-with-conditional-branches", s.BlocksWithoutUncondBranches);
  // Both counts become double before the division to keep the fraction: 10 instructions in 4
  // blocks give 2.50.
  c.line("average-block-length",
         real(s.GeneratedBlocks ? double(s.TranslatedInstructions) /
                                      double(s.GeneratedBlocks)
                                : 0.0));

  Block a;
  a.line("fetch-hits", s.AtcFetchHits);
  a.line("fetch-misses", s.AtcFetchMisses);
  a.line("read-hits", s.AtcReadHits);
  a.line("read-misses", s.AtcReadMisses);
  a.line("write-hits", s.AtcWriteHits);
  a.line("write-misses", s.AtcWriteMisses);

  // Output starts only here, after the three sections are complete.
  outs() << "Execution-Stats:\n"
         << e.Text << "Code-Stats:\n"
         << c.Text << "ATC-Stats:\n"
         << a.Text;
  return 0;
}

} // namespace sparc
} // namespace vorn
