//===- CpuRun.cpp - Running and stepping any processor --------------------===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Assert.h"
#include "vorn/Event.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Time.h"

#include <cstdint>
#include <limits>

namespace vorn {
namespace cpu {

namespace {

constexpr int64_t MaxSteps = std::numeric_limits<int64_t>::max();

/// from + n, saturated at 2^63 - 1.
int64_t stepTarget(int64_t from, uint64_t n) {
  if (from >= 0 && n > uint64_t(MaxSteps - from))
    return MaxSteps;
  int64_t sum;
  if (__builtin_add_overflow(from, n, &sum))
    return MaxSteps;
  return sum;
}

uint64_t stepsOfCycles(vorn_Cpu *cpu, uint64_t cycles) {
  // One instruction per cycle, the common case, without the call.
  if (cpu->Super.InstructionsPerCycle == 1.0)
    return cycles;
  return vorn_cyclesToStepsRoundedUp(&cpu->Super, cycles);
}

vorn_CpuExitReason runSteps(void *obj, uint64_t n, bool keepStart) {
  vorn_Cpu *cpu = header(obj);
  uint64_t t0 = cpu->EnableExecutionTimeStat ? vorn_timeGetMonotonicWct() : 0;
  cpu->Flags = 0;
  // Nominal or idling: the state with the idling bit masked off is 0.
  if ((unsigned(cpu->State) & ~unsigned(voCS_Idling)) == 0)
    cpu_irq(cpu);
  bool alone = cpu->Super.ParentTimeSource == nullptr;
  if (alone)
    vorn_eventPostCycles(&cpu->Super, cpu->NullEventID,
                         cpu->Super.Frequency, voSE_Cpu);
  int64_t target = stepTarget(cpu->Super.Steps, n);
  if (!keepStart)
    cpu->Super.StartSteps = cpu->Super.Steps;
  cpu->Super.TargetSteps = target;
  if (cpu->Super.NextEvent > target)
    cpu->Super.NextEvent = target;
  vorn_CpuExitReason r = emu__emulate(cpu, cpu->Super.TargetSteps);
  cpu->ExitReason = r;
  if (alone)
    vorn_eventDeschedule(cpu->NullEventID);
  if (cpu->EnableExecutionTimeStat)
    cpu->Stats.AccumulatedTime += vorn_timeGetMonotonicWct() - t0;
  return r;
}

using StepFn = vorn_CpuExitReason (*)(void *, uint64_t);

void setTarget(vorn_Cpu *cpu, int64_t target) {
  cpu->Super.TargetSteps = target;
  VORN_ASSERT(cpu->Super.TargetSteps != -1, "Cpu->Super.TargetSteps != -1");
}

vorn_CpuExitReason runCycles(void *obj, uint64_t cycles, StepFn stepFn) {
  vorn_Cpu *cpu = header(obj);
  uint64_t k = stepsOfCycles(cpu, cycles);
  setTarget(cpu, stepTarget(cpu->Super.Steps, k));
  return stepFn(obj, k);
}

vorn_CpuExitReason runToCycle(void *obj, uint64_t cycle, StepFn stepFn) {
  vorn_Cpu *cpu = header(obj);
  uint64_t t = stepsOfCycles(cpu, cycle);
  int64_t target = t > uint64_t(MaxSteps) ? MaxSteps : int64_t(t);
  setTarget(cpu, target);
  // A cycle already behind the processor runs nothing.
  uint64_t n = target > cpu->Super.Steps
                   ? uint64_t(target) - uint64_t(cpu->Super.Steps)
                   : 0;
  return stepFn(obj, n);
}

vorn_CpuExitReason stepToCycle(void *obj, uint64_t n, uint64_t cycle,
                               StepFn stepFn) {
  vorn_Cpu *cpu = header(obj);
  // Taken as unsigned numbers: a cycle already behind leaves n.
  uint64_t room = stepsOfCycles(cpu, cycle) - uint64_t(cpu->Super.Steps);
  return stepFn(obj, n < room ? n : room);
}

} // namespace

vorn_ClockStopReason toStopReason(vorn_CpuExitReason reason) {
  switch (reason) {
  case voCER_Normal:
    return voCSR_Normal;
  case voCER_Trap:
  case voCER_Halt:
  case voCER_Event:
  case voCER_Early:
    return voCSR_Early;
  case voCER_Break:
  case voCER_WatchR:
  case voCER_WatchW:
    return voCSR_BreakWatch;
  case voCER_Panic:
    return voCSR_Panic;
  case voCER_Sync:
    return voCSR_Sync;
  }
  VORN_UNREACHABLE("return code from CPU");
}

vorn_CpuExitReason step(void *cpu, uint64_t steps) {
  return runSteps(cpu, steps, false);
}
vorn_CpuExitReason synchronizingStep(void *cpu, uint64_t steps) {
  return runSteps(cpu, steps, true);
}

vorn_CpuExitReason run(void *cpu, uint64_t cycles) {
  return runCycles(cpu, cycles, step);
}
vorn_CpuExitReason synchronizingRun(void *cpu, uint64_t cycles) {
  return runCycles(cpu, cycles, synchronizingStep);
}

vorn_CpuExitReason runUntil(void *cpu, uint64_t cycle) {
  return runToCycle(cpu, cycle, step);
}
vorn_CpuExitReason synchronizingRunUntil(void *cpu, uint64_t cycle) {
  return runToCycle(cpu, cycle, synchronizingStep);
}

vorn_CpuExitReason stepUntil(void *cpu, uint64_t steps, uint64_t cycle) {
  return stepToCycle(cpu, steps, cycle, step);
}
vorn_CpuExitReason synchronizingStepUntil(void *cpu, uint64_t steps,
                                          uint64_t cycle) {
  return stepToCycle(cpu, steps, cycle, synchronizingStep);
}

} // namespace cpu
} // namespace vorn
