//===- smp_events.cpp - Host time of one scheduled ECSS SMP entry point ---===//
//
// A cyclic simulation-time event of the ECSS SMP scheduler on a 1 GHz time
// source: each iteration moves the source one period on and dispatches, so
// the scheduler's handler runs the entry point once. The target is under
// 2 us per entry point; the bare core event beside it shows what the
// scheduler adds. "allocs" counts heap allocations per iteration.
//
//===----------------------------------------------------------------------===//

#include "Scheduler.h"

#include "Smp/IEntryPoint.h"

#include "vorn/Event.h"

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

namespace {

constexpr int64_t Period = 1000; // nanoseconds, one step each at 1 GHz

struct Clock {
  vorn_TimeSource TS{};
  char Name[8] = "clock";
  Clock() {
    vorn_initTimeSource(&TS, 1000000000u, voSE_Cpu);
    TS.Super.Name = Name;
    TS.Super.IsTimeSource = 1;
  }
  ~Clock() {
    vorn_eventEraseAssociatedEvents(&TS.Super);
    vorn_deinitTimeSource(&TS);
  }
  void nextPeriod() {
    TS.Steps += Period;
    TS.NextEvent = vorn_eventTrigger(&TS, TS.Steps);
  }
};

class Counter : public Smp::IEntryPoint {
public:
  Smp::String8 GetName() const override { return "count"; }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return nullptr; }
  void Execute() const override { ++runs; }
  mutable uint64_t runs = 0;
};

void BM_ScheduledEntryPoint(benchmark::State &state) {
  Clock clock;
  Counter counter;
  vorn::smp::Scheduler scheduler(&clock.TS);
  scheduler.AddSimulationTimeEvent(&counter, Period, Period, -1);
  clock.nextPeriod(); // grows the queue
  uint64_t before = Allocations.load();
  uint64_t runsBefore = counter.runs;
  for (auto _ : state)
    clock.nextPeriod();
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["runs"] = benchmark::Counter(
      double(counter.runs - runsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScheduledEntryPoint);

uint64_t BareRuns = 0;
void bareHandler(vorn_Event *) { ++BareRuns; }

void BM_BareCyclicCoreEvent(benchmark::State &state) {
  Clock clock;
  int64_t id = vorn_eventPublish("bare", &clock.TS.Super, bareHandler);
  vorn_eventPostNanos(&clock.TS, id, Period, voSE_Cpu);
  vorn_eventSetPeriodCycles(id, Period);
  clock.nextPeriod();
  for (auto _ : state)
    clock.nextPeriod();
  benchmark::DoNotOptimize(BareRuns);
}
BENCHMARK(BM_BareCyclicCoreEvent);

} // namespace

BENCHMARK_MAIN();
