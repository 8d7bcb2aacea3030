//===- CpuOperations.h - Run, step, clock and control of any processor ----===//
//
// The operations every processor model shares. Each takes the processor as
// an untyped pointer to a record that begins with vorn_Cpu, so that one
// function fills the common slots of every model's "CpuIface" and
// "ClockIface". A model supplies the two functions declared at the end; the
// run code calls them by name.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_CPUOPERATIONS_H
#define VORN_TARGET_COMMON_CPUOPERATIONS_H

#include "vorn/Clock.h"
#include "vorn/CodePatterns.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace cpu {

inline vorn_Cpu *header(void *cpu) { return static_cast<vorn_Cpu *>(cpu); }

/// The clock stop reason of a run's exit reason; any other value is an
/// assertion failure.
vorn_ClockStopReason toStopReason(vorn_CpuExitReason reason);

// Running. Budgets become an absolute TargetSteps, and NextEvent is lowered
// to it, so the interpreter's one test per instruction covers both.
vorn_CpuExitReason step(void *cpu, uint64_t steps);
vorn_CpuExitReason run(void *cpu, uint64_t cycles);
/// A cycle already in the past runs nothing.
vorn_CpuExitReason runUntil(void *cpu, uint64_t cycle);
vorn_CpuExitReason stepUntil(void *cpu, uint64_t steps, uint64_t cycle);
/// As step, but StartSteps stays where the current quantum began.
vorn_CpuExitReason synchronizingStep(void *cpu, uint64_t steps);
vorn_CpuExitReason synchronizingRun(void *cpu, uint64_t cycles);
vorn_CpuExitReason synchronizingRunUntil(void *cpu, uint64_t cycle);
vorn_CpuExitReason synchronizingStepUntil(void *cpu, uint64_t steps,
                                          uint64_t cycle);

// The processor's "ClockIface".
vorn_ClockStopReason clockStep(void *cpu, uint64_t steps);
vorn_ClockStopReason clockStepUntil(void *cpu, uint64_t steps,
                                    uint64_t cycle);
vorn_ClockStopReason advanceCycles(void *cpu, uint64_t cycles);
vorn_ClockStopReason advanceToCycles(void *cpu, uint64_t cycle);
vorn_ClockStopReason synchronizingAdvanceCycles(void *cpu, uint64_t cycles);
vorn_ClockStopReason synchronizingAdvanceToCycles(void *cpu, uint64_t cycle);
vorn_ClockStopReason synchronizingClockStep(void *cpu, uint64_t steps);
vorn_ClockStopReason synchronizingClockStepUntil(void *cpu, uint64_t steps,
                                                 uint64_t cycle);
uint64_t clockGetSteps(void *cpu);
/// Steps themselves, unconverted.
uint64_t getTicks(void *cpu);
uint64_t getNanos(void *cpu);
double getSecs(void *cpu);
void clockSetSteps(void *cpu, uint64_t steps);
/// Sets Steps themselves, unconverted.
void setTicks(void *cpu, uint64_t ticks);
void setNanos(void *cpu, uint64_t nanos);
void setSecs(void *cpu, double secs);
double getFreqD(void *cpu);
/// Stores the frequency truncated to Hz; below 1 Hz it is refused with an
/// error and the frequency stays.
void setFreqD(void *cpu, double freq);
/// The "ClockIface" record filled with the functions above.
const vorn_ClockIface &clockIface();

// Queries.
void *getMachine(void *cpu);
uint64_t getFreq(void *cpu);
int64_t getCycles(void *cpu);
int64_t getIdleCycles(void *cpu);
int64_t getSteps(void *cpu);
int64_t getIdleSteps(void *cpu);
vorn_CpuState getState(void *cpu);

// Exits, halting, idling.
void forceEarlyExit(void *cpu);
void forceSpecificExit(void *cpu, vorn_CpuExitReason reason);
void runExitEvent(vorn_Event *event);
/// "cpu.nullEvent": posts itself again a million steps later.
void nullEvent(vorn_Event *event);
/// "cpu.enterHaltedEvent": halts a nominal or idling processor and leaves
/// its run with voCER_Halt.
void enterHaltedEvent(vorn_Event *event);
void enterHaltedModeUsingEvent(void *cpu);
int wakeUp(void *cpu);
void enableProfiling(void *cpu);
void disableProfiling(void *cpu);
/// Adds the branch-arc counts to the global counters (BranchArcCache.h).
void flushProfileCaches(void *cpu);
void invalidateAtcCommon(void *cpu, uint64_t addr, uint64_t pages,
                         uint32_t flags);

// Power and idling.
void powerOn(void *cpu);
void powerOff(void *cpu);
vorn_PowerState getPowerState(void *cpu);
void setPowerState(void *cpu, vorn_PowerState state);
/// Nominal to idling; from any other state the run is left with panic.
void enterIdleMode(void *cpu);
/// Leaves the run with \p reason, which must not be voCER_Normal.
[[noreturn]] void exitEmuCore(void *cpu, vorn_CpuExitReason reason);

// Lifecycle.
/// "CodePatternIface": a call pattern's callee and data become a call
/// operation whose index is the pattern's parameter.
void installPattern(void *cpu, vorn_CodePattern *pattern);
/// The "CodePatternIface" record filled with installPattern.
const vorn_CodePatternIface &codePatternIface();
/// Releases what every model's create set up in vorn_Cpu: the associated
/// events, the time source, the branch-arc cache, the code patterns and the
/// call operations.
void releaseCommonState(void *cpu);

/// Fills the common slots of a model's "CpuIface".
void fillCommonSlots(vorn_CpuIface &iface);

// Configuration.
void registerCommonProperties(vorn_Class *cls);
/// A property stored at an offset in a model's record, with no accessors.
struct PlainProperty {
  const char *Name;
  size_t Offset;
  vorn_Type Kind;
  int Count;
};
void addPlainProperty(vorn_Class *cls, const PlainProperty &p);
void writeMemspace(void *cpu, vorn_Propval value, int index);

} // namespace cpu
} // namespace vorn


// Supplied by each processor model.

/// The interpreter: runs until Steps reaches endSteps or something forces
/// an exit.
vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps);
/// Looks at pending interrupts before a run.
void cpu_irq(void *cpu);

#endif
