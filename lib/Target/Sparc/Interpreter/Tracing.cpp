//===- Tracing.cpp - Log lines, trace points and small runtime hooks ------===//

#include "Target/Sparc/Interpreter/Tracing.h"

#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Time.h"

#include <cstdlib>

void emu__logInstructionEntry(cpu_t *cpu, uint32_t word) {
  const char *text = vorn_disassembleAuto(cpu, word);
  vorn_logInfo(cpu, "enter: @ %.8x : psr %.8x : inst %.8x = '%s'", cpu->pc,
               vorn::sparc::getPsr(cpu), word, text ? text : "");
}

void kvorn__logBranchAbsolute(cpu_t *cpu) {
  vorn_logTrace(cpu, "Jmpl (abs) to %.8x / %.8x", cpu->JmplTarget,
                cpu->JmplLoadTarget);
}

void kvorn__logBranchRelative(cpu_t *cpu, int32_t offset) {
  uint32_t pc = emu__getPc(cpu);
  vorn_logTrace(cpu, "Call (rel) %.8x -> %.8x", pc, pc + uint32_t(offset));
}

void kvorn_logEvent(cpu_t *cpu) {
  vorn_logInfo(cpu, "event triggered 0x%.8x 0x%.8x", emu__getPc(cpu),
               emu__getNPc(cpu));
}

void kvorn_logCurrentEvents(cpu_t *cpu) {
  const vorn_TimeSource &ts = cpu->Super.Super;
  vorn_logInfo(cpu, "current event: 0x%.8x (0x%.8x, 0x%.8x) %lu %lu", cpu->pc,
               emu__getPc(cpu), emu__getNPc(cpu),
               static_cast<unsigned long>(ts.Steps),
               static_cast<unsigned long>(ts.NextEvent));
}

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

void emu__tracePoint(cpu_t *cpu, const char *text) {
  uint64_t cycles =
      vorn_stepsToCycles(&cpu->Super.Super, uint64_t(cpu->Super.Super.Steps));
  vorn_logDebugFunc(cpu, "trace %s at %lu cycles, pc %.8x", text ? text : "",
                static_cast<unsigned long>(cycles), emu__getPc(cpu));
}

void emu__tracePoint_id(cpu_t *cpu, uint32_t id, uint64_t value) {
  uint64_t cycles =
      vorn_stepsToCycles(&cpu->Super.Super, uint64_t(cpu->Super.Super.Steps));
  vorn_logDebugFunc(cpu, "trace %u = %lu at %lu cycles, pc %.8x", id,
                static_cast<unsigned long>(value),
                static_cast<unsigned long>(cycles), emu__getPc(cpu));
}

void kvorn_abort() { std::abort(); }
