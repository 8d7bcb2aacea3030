//===- Tracing.h - Log lines, trace points and small runtime hooks --------===//
//
// The fixed vocabulary of hooks that generated code may call: log lines for
// instruction entry, branches, events and interrupt-control changes, trace
// points, and markers that do nothing. Info lines appear from log level 3,
// trace lines from level 4.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_TRACING_H
#define VORN_TARGET_SPARC_INTERPRETER_TRACING_H

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

void emu__logInstructionEntry(cpu_t *cpu, uint32_t word);
void kvorn__logBranchAbsolute(cpu_t *cpu);
void kvorn__logBranchRelative(cpu_t *cpu, int32_t offset);
void kvorn_logEvent(cpu_t *cpu);
void kvorn_logCurrentEvents(cpu_t *cpu);
void kvorn_logNextEvents(cpu_t *cpu);
void kvorn__switchATC(cpu_t *cpu, uint32_t oldMode, uint32_t newMode);
void kvorn__irqControlChanged(cpu_t *cpu);

// Lines that translated blocks emit about themselves.
void kvorn__logLastBlock(cpu_t *cpu);
void kvorn__logExitBlock(cpu_t *cpu);
void kvorn__logExitBlockToTramp(cpu_t *cpu, void *target);
void kvorn__logInstrStart(cpu_t *cpu);

void emu__tracePoint(cpu_t *cpu, const char *text);
void emu__tracePoint_id(cpu_t *cpu, uint32_t id, uint64_t value);

/// FLUSH: pre-decoded code stays coherent through the write paths, so this
/// only counts.
inline void emu__flushICache(cpu_t *cpu, uint32_t, uint32_t) {
  ++cpu->Super.Stats.SyncOps;
}
inline uint32_t emu__getFlags(cpu_t *cpu) { return cpu->Super.Flags; }
inline uint32_t emu__getISA(cpu_t *) { return 0; }
inline void *emu__memGetPDCBlock() { return nullptr; }
inline void emu__incInstClassCounter(cpu_t *, uint32_t) {}
inline void emu__branching_annullDelaySlot() {}
inline void emu__branching_displacement(int32_t) {}
[[noreturn]] void kvorn_abort();
inline uint32_t vorn_clz16(uint16_t word) {
  return word ? uint32_t(__builtin_clz(uint32_t(word)) - 16) : 16;
}
inline uint64_t vorn_swap64Word(uint64_t value) { return swapWords(value); }

#endif
