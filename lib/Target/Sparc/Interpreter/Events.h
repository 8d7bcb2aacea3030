//===- Events.h - Events and idling inside the run ------------------------===//
//
// The processor is a time source: Steps counts executed instructions and
// the steps skipped while idle, NextEvent is the step time of the earliest
// due event. These helpers stop an instruction when events are due,
// dispatch them, and move an idle processor from event to event without
// executing anything, taking interrupts as they arrive.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_EVENTS_H
#define VORN_TARGET_SPARC_INTERPRETER_EVENTS_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

/// Releases the memory space's device lock when this processor holds it.
void releaseDeviceLock(cpu_t *cpu);
/// Where a long jump lands at \p mark (the landing function's frame): the
/// event handlers it left are no longer running.
void landedByJump(const void *mark);
/// True when the idle operation with \p tag is to be passed over once
/// after a wake-up; the tag's bit is then cleared.
bool passIdleOnce(cpu_t *cpu, uint32_t tag);

} // namespace interp
} // namespace sparc
} // namespace vorn

/// Leaves the instruction with code 4 when Steps has reached NextEvent.
void emu__checkEvents(cpu_t *cpu);
/// Runs the events due now; the state afterwards.
vorn_CpuState emu__dispatchCurrentEvents(cpu_t *cpu);
/// Moves Steps to the next event, counting the skipped steps as idle, and
/// runs it; the state afterwards.
vorn_CpuState emu__dispatchNextEvents(cpu_t *cpu);
/// Parks the processor and leaves the instruction with code 0.
[[noreturn]] void emu__enterIdleMode(cpu_t *cpu, uint32_t param);
/// Idles until endSteps, an interrupt or an exit request: -1 limit or run
/// exit, 0 an interrupt was taken, voCER_Halt, voCER_Early or voCER_Panic.
int emu__idleLoop(cpu_t *cpu, int64_t endSteps);
void emu__panic(cpu_t *cpu);

#endif
