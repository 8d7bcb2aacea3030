//===- Tracing.cpp - Log lines, trace points and small runtime hooks ------===//

#include "Target/Sparc/Interpreter/Tracing.h"

#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Time.h"

#include <cstdlib>
#include <cstring>

void emu__logInstructionEntry(cpu_t *cpu, uint32_t word) {
  // The disassembler may give no text; an empty string then stands in, as a null pointer is not
  // valid for %s.
  const char *text = vorn_disassembleAuto(cpu, word);
  vorn_logInfo(cpu, "enter: @ %.8x : psr %.8x : inst %.8x = '%s'", cpu->pc,
               vorn::sparc::getPsr(cpu), word, text ? text : "");
}

// Both addresses come from the record, so the transfer must have stored JmplTarget before this
// call for the line to show the current jump.
void kvorn__logBranchAbsolute(cpu_t *cpu) {
  vorn_logTrace(cpu, "Jmpl (abs) to %.8x / %.8x", cpu->JmplTarget,
                cpu->JmplLoadTarget);
}

// The offset is in bytes and relative to the call itself. The unsigned sum wraps modulo 2^32, so a
// backward call works too: pc 0x1000 with offset -8 logs 0xff8.
void kvorn__logBranchRelative(cpu_t *cpu, int32_t offset) {
  uint32_t pc = emu__getPc(cpu);
  vorn_logTrace(cpu, "Call (rel) %.8x -> %.8x", pc, pc + uint32_t(offset));
}

void kvorn_logEvent(cpu_t *cpu) {
  vorn_logInfo(cpu, "event triggered 0x%.8x 0x%.8x", emu__getPc(cpu),
               emu__getNPc(cpu));
}

// The first address is the record's pc field, the pair in parentheses comes from the accessors.
// They can differ, because transfers within a page move the slot pointers without storing pc.
void kvorn_logCurrentEvents(cpu_t *cpu) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  vorn_logInfo(cpu, "current event: 0x%.8x (0x%.8x, 0x%.8x) %lu %lu", cpu->pc,
               emu__getPc(cpu), emu__getNPc(cpu),
               static_cast<unsigned long>(ts.Steps),
               static_cast<unsigned long>(ts.NextEvent));
}

// Steps and NextEvent are signed in the record but printed unsigned, so a negative value shows up
// as a very large number.
void kvorn_logNextEvents(cpu_t *cpu) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  vorn_logInfo(cpu, "next event: %lu %lu", static_cast<unsigned long>(ts.Steps),
               static_cast<unsigned long>(ts.NextEvent));
}

void kvorn__switchATC(cpu_t *cpu, uint32_t oldMode, uint32_t newMode) {
  vorn_logInfo(cpu, "%p: switch atc %u -> %u\n", static_cast<void *>(cpu),
               oldMode, newMode);
}

void kvorn__irqControlChanged(cpu_t *cpu) {
  vorn_logInfo(cpu, "%p: irq-ctrl changed\n", static_cast<void *>(cpu));
}

namespace {

/// The block's page address with the offset of its physical address.
uint32_t blockVa(const cpu_t *cpu) {
  const vorn_ExecutionStatistics &st = cpu->Super.Stats;
  // Offsets within a 4 KB page are the same in both address spaces. A page at 0xf0004000 and a
  // physical address of 0x12345678 give 0xf0004678.
  return uint32_t((st.LastBlockPageVA & ~0xfffull) | (st.LastBlockPA & 0xfff));
}

/// What every block line ends with: pc, npc, PSR, %o7, %i0, %i7.
void blockLine(cpu_t *cpu, const char *head, bool withNextEvent) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  const vorn_ExecutionStatistics &st = cpu->Super.Stats;
  auto steps = static_cast<unsigned long>(ts.Steps);
  auto block = static_cast<unsigned long>(cpu->Super.BlockSteps);
  // SPARC numbers the outs 8 to 15 and the ins 24 to 31, so %o7 is 8 + 7 and %i0 and %i7 are 24 +
  // 0 and 24 + 7. These are read ahead of the choice below, for either format.
  uint32_t psr = vorn::sparc::getPsr(cpu), o7 = __emu_getgpr(cpu, 15),
           i0 = __emu_getgpr(cpu, 24), i7 = __emu_getgpr(cpu, 31);
  // The first format takes two arguments more than the second, the label and NextEvent, right
  // after the steps. Arguments and conversions must be changed together in both calls.
  if (withNextEvent)
    vorn_logTrace(cpu,
                  "%s blocksteps=%lu steps=%lu%s=%lu v:%.8x p:%.8x pc=%.8x "
                  "npc=%.8x psr:%.8x r15/o7:%.8x r24/i0:%.8x r31/i7:%.8x",
                  head, block, steps,
                  std::strcmp(head, "running block") == 0 ? " next-event"
                                                          : " next event",
                  static_cast<unsigned long>(ts.NextEvent), blockVa(cpu),
                  uint32_t(st.LastBlockPA), cpu->pc, cpu->npc, psr, o7, i0, i7);
  else
    vorn_logTrace(cpu,
                  "%s blocksteps=%lu steps=%lu, v:%.8x p:%.8x pc=%.8x "
                  "npc=%.8x psr:%.8x r15/o7:%.8x r24/i0:%.8x r31/i7:%.8x",
                  head, block, steps, blockVa(cpu), uint32_t(st.LastBlockPA),
                  cpu->pc, cpu->npc, psr, o7, i0, i7);
}

} // namespace

// blockLine compares this head by its text to choose the label "next-event" over "next event", so
// rewording it here alone also changes the label.
void kvorn__logLastBlock(cpu_t *cpu) { blockLine(cpu, "running block", true); }
void kvorn__logExitBlock(cpu_t *cpu) { blockLine(cpu, "Leaving block", false); }
// The target is accepted but not logged; the line differs from that of a plain exit by its head
// and the next event.
void kvorn__logExitBlockToTramp(cpu_t *cpu, void *) {
  blockLine(cpu, "Leaving block to trampoline", true);
}
void kvorn__logInstrStart(cpu_t *cpu) {
  vorn_logTrace(cpu, "%.8x running instr psr = %.8x %%i0 = %.8x", cpu->pc,
                vorn::sparc::getPsr(cpu), __emu_getgpr(cpu, 24));
}

void emu__tracePoint(cpu_t *cpu, const char *text) {
  // The time is derived from the record's step count. While handlers run, the live count is in
  // Regs, so the line is only as recent as the last sync or other update of the record.
  uint64_t cycles =
      vorn_stepsToCycles(&cpu->Super.Super, uint64_t(cpu->Super.Super.Steps));
  vorn_logDebugFunc(cpu, "trace %s at %lu cycles, pc %.8x", text ? text : "",
                static_cast<unsigned long>(cycles), emu__getPc(cpu));
}

// Like emu__tracePoint, but a number and a 64-bit value identify the point, so the caller needs no
// string.
void emu__tracePoint_id(cpu_t *cpu, uint32_t id, uint64_t value) {
  uint64_t cycles =
      vorn_stepsToCycles(&cpu->Super.Super, uint64_t(cpu->Super.Super.Steps));
  vorn_logDebugFunc(cpu, "trace %u = %lu at %lu cycles, pc %.8x", id,
                static_cast<unsigned long>(value),
                static_cast<unsigned long>(cycles), emu__getPc(cpu));
}

// Ends the process through SIGABRT without running exit handlers or destructors, and never
// returns, as its declaration promises to callers.
void kvorn_abort() { std::abort(); }
