//===- CpuStepBench.cpp - Cost of the shared run code around an interpreter //
//
// The interpreter here executes nothing: it counts steps one at a time and
// tests the step count against NextEvent, as a real run loop does once per
// instruction. BM_StepCall shows what one call of step costs beyond that
// loop (the run set-up: budget, null event, interrupt check); BM_StepLoop
// shows that a long run costs the loop alone.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Event.h"

#include <benchmark/benchmark.h>

namespace {

struct BenchCpu {
  vorn_Cpu Cpu{};
  char Name[8] = "cpu0";
  BenchCpu() {
    vorn_initTimeSource(&Cpu.Super, 50000000, voSE_Cpu);
    Cpu.Super.Super.Name = Name;
    Cpu.NullEventID = vorn_eventPublish("cpu.nullEvent", this,
                                        vorn::cpu::nullEvent);
  }
  ~BenchCpu() {
    vorn_eventEraseAssociatedEvents(&Cpu.Super.Super);
    vorn_deinitTimeSource(&Cpu.Super);
  }
};

void BM_StepCall(benchmark::State &state) {
  BenchCpu cpu;
  for (auto _ : state)
    benchmark::DoNotOptimize(vorn::cpu::step(&cpu, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepCall);

void BM_StepLoop(benchmark::State &state) {
  BenchCpu cpu;
  for (auto _ : state)
    benchmark::DoNotOptimize(vorn::cpu::step(&cpu, uint64_t(state.range(0))));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepLoop)->Arg(1000000);

} // namespace

vorn_CpuExitReason emu__emulate(void *obj, int64_t endSteps) {
  vorn_Cpu *cpu = static_cast<vorn_Cpu *>(obj);
  volatile int64_t *steps = &cpu->Super.Steps;
  while (*steps < endSteps) {
    *steps = *steps + 1;
    if (*steps >= cpu->Super.NextEvent)
      cpu->Super.NextEvent = endSteps;
  }
  return voCER_Normal;
}

void cpu_irq(void *) {}

BENCHMARK_MAIN();
