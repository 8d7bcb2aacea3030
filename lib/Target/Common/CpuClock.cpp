//===- CpuClock.cpp - A processor's clock interface and time queries ------===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Frequency.h"
#include "vorn/Logging.h"
#include "vorn/Time.h"

#include <cstdint>
#include <limits>

namespace vorn {
namespace cpu {

namespace {

vorn_TimeSource *timeSource(void *cpu) { return &header(cpu)->Super; }

int64_t stepsOfCycles(void *cpu, uint64_t cycles) {
  uint64_t steps = vorn_cyclesToStepsRoundedUp(timeSource(cpu), cycles);
  return steps > uint64_t(std::numeric_limits<int64_t>::max())
             ? std::numeric_limits<int64_t>::max()
             : int64_t(steps);
}

uint64_t frequency(void *cpu) { return uint64_t(header(cpu)->Super.Frequency); }

} // namespace

vorn_ClockStopReason clockStep(void *cpu, uint64_t steps) {
  return toStopReason(step(cpu, steps));
}
vorn_ClockStopReason clockStepUntil(void *cpu, uint64_t steps,
                                    uint64_t cycle) {
  return toStopReason(stepUntil(cpu, steps, cycle));
}
vorn_ClockStopReason advanceCycles(void *cpu, uint64_t cycles) {
  return toStopReason(run(cpu, cycles));
}
vorn_ClockStopReason advanceToCycles(void *cpu, uint64_t cycle) {
  return toStopReason(runUntil(cpu, cycle));
}
vorn_ClockStopReason synchronizingAdvanceCycles(void *cpu, uint64_t cycles) {
  return toStopReason(synchronizingRun(cpu, cycles));
}
vorn_ClockStopReason synchronizingAdvanceToCycles(void *cpu, uint64_t cycle) {
  return toStopReason(synchronizingRunUntil(cpu, cycle));
}
vorn_ClockStopReason synchronizingClockStep(void *cpu, uint64_t steps) {
  return toStopReason(synchronizingStep(cpu, steps));
}
vorn_ClockStopReason synchronizingClockStepUntil(void *cpu, uint64_t steps,
                                                 uint64_t cycle) {
  return toStopReason(synchronizingStepUntil(cpu, steps, cycle));
}

uint64_t clockGetSteps(void *cpu) { return uint64_t(header(cpu)->Super.Steps); }
uint64_t getTicks(void *cpu) { return uint64_t(header(cpu)->Super.Steps); }

uint64_t getNanos(void *cpu) {
  uint64_t cycles = vorn_stepsToCycles(timeSource(cpu), clockGetSteps(cpu));
  return vorn_cyclesToNanos(cycles, frequency(cpu));
}

double getSecs(void *cpu) {
  uint64_t cycles = vorn_stepsToCycles(timeSource(cpu), clockGetSteps(cpu));
  return vorn_cyclesToSecs(cycles, frequency(cpu));
}

void clockSetSteps(void *cpu, uint64_t steps) {
  header(cpu)->Super.Steps = int64_t(steps);
}
void setTicks(void *cpu, uint64_t ticks) {
  header(cpu)->Super.Steps = int64_t(ticks);
}

void setNanos(void *cpu, uint64_t nanos) {
  header(cpu)->Super.Steps =
      stepsOfCycles(cpu, vorn_nanosToCycles(nanos, frequency(cpu)));
}

void setSecs(void *cpu, double secs) {
  header(cpu)->Super.Steps =
      stepsOfCycles(cpu, vorn_secsToCycles(secs, frequency(cpu)));
}

double getFreqD(void *cpu) { return double(header(cpu)->Super.Frequency); }

void setFreqD(void *cpu, double freq) {
  // Every time conversion divides by the frequency.
  int64_t hz = vorn_frequencyOf(vorn_floatingPointPropval(voTY_Double, freq));
  if (hz == 0) {
    vorn_logError(cpu, "processor frequency %g Hz refused: it must be positive",
                  freq);
    return;
  }
  header(cpu)->Super.Frequency = hz;
}

const vorn_ClockIface &clockIface() {
  static const vorn_ClockIface iface = {clockStep,
                                        clockStepUntil,
                                        advanceCycles,
                                        advanceToCycles,
                                        clockGetSteps,
                                        getTicks,
                                        getNanos,
                                        getSecs,
                                        clockSetSteps,
                                        setTicks,
                                        setNanos,
                                        setSecs,
                                        getFreqD,
                                        setFreqD,
                                        synchronizingAdvanceCycles,
                                        synchronizingAdvanceToCycles,
                                        synchronizingClockStep,
                                        synchronizingClockStepUntil};
  return iface;
}

void *getMachine(void *cpu) { return header(cpu)->Super.ParentTimeSource; }
uint64_t getFreq(void *cpu) { return frequency(cpu); }
int64_t getCycles(void *cpu) {
  return int64_t(vorn_stepsToCycles(timeSource(cpu), clockGetSteps(cpu)));
}
int64_t getIdleCycles(void *cpu) {
  return int64_t(
      vorn_stepsToCycles(timeSource(cpu), uint64_t(header(cpu)->IdleSteps)));
}
int64_t getSteps(void *cpu) { return header(cpu)->Super.Steps; }
int64_t getIdleSteps(void *cpu) { return header(cpu)->IdleSteps; }
vorn_CpuState getState(void *cpu) { return header(cpu)->State; }

} // namespace cpu
} // namespace vorn
