//===- SchedulerBench.cpp - Barrier round trips and quantum ends ----------===//
//
// The scheduler's serial costs per quantum: the round trip of two threads
// through the barrier (target under 2 us for the spin barrier), the
// quantum-end step with no events due (target under 1 us), and a quantum
// pass over a group of clocks followed by its quantum-end step. The
// "allocs" counter reports heap allocations per iteration, which must be 0:
// a quantum allocates nothing. Whole runs give the quanta per second of a
// two-thread scheduler with one clock per group.
//
//===----------------------------------------------------------------------===//

#include "vorn/Clock.h"
#include "vorn/Event.h"
#include "vorn/Objsys.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/Scheduler/Barrier.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"

namespace {

/// Two threads meet once per iteration; the helper leaves when the
/// completion has seen the stop request.
void BM_SpinBarrierRoundTrip(benchmark::State &state) {
  vorn::barrier barrier;
  barrier.setThreads(2);
  std::atomic<bool> stop{false};
  bool quit = false;
  barrier.completion = [&] { quit = stop.load(); };
  std::thread helper([&] {
    do
      barrier.wait(1);
    while (!quit);
  });
  for (auto _ : state)
    barrier.wait(0);
  stop = true;
  barrier.wait(0);
  helper.join();
}
BENCHMARK(BM_SpinBarrierRoundTrip)->UseRealTime();

void BM_StdBarrierRoundTrip(benchmark::State &state) {
  std::atomic<bool> stop{false};
  bool quit = false;
  vorn::StdBarrier barrier(2, [&] { quit = stop.load(); });
  std::thread helper([&] {
    do
      barrier.arriveAndWait();
    while (!quit);
  });
  for (auto _ : state)
    barrier.arriveAndWait();
  stop = true;
  barrier.arriveAndWait();
  helper.join();
}
BENCHMARK(BM_StdBarrierRoundTrip)->UseRealTime();

/// A scheduler object made through its class.
vorn::ParallelScheduler *makeScheduler(const char *name) {
  static bool registered = [] {
    vorn::clockmodel::registerClock();
    vorn::scheduler::init();
    return true;
  }();
  (void)registered;
  return reinterpret_cast<vorn::ParallelScheduler *>(
      vorn_createObject("Scheduler", name, nullptr));
}

void BM_QuantumEndStepNoEvents(benchmark::State &state) {
  vorn::ParallelScheduler *sched = makeScheduler("bench.sched.end");
  vorn::Scheduler &engine = *sched->scheduler;
  engine.runEnd = INT64_MAX;
  uint64_t before = Allocations.load();
  for (auto _ : state)
    engine.synchronize();
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before) / double(state.iterations()));
  vorn_disposeObject(&sched->Super.Super);
}
BENCHMARK(BM_QuantumEndStepNoEvents);

void BM_QuantumPassAndEnd(benchmark::State &state) {
  vorn::ParallelScheduler *sched = makeScheduler("bench.sched.pass");
  vorn::Scheduler &engine = *sched->scheduler;
  engine.setThreads(1);
  std::vector<vorn_Object *> clocks;
  for (int i = 0; i < state.range(0); ++i) {
    std::string name = "bench.clock" + std::to_string(i);
    clocks.push_back(vorn_createObject("Clock", name.c_str(), nullptr));
    engine.bindToGroup(0, reinterpret_cast<vorn_TimeSource *>(clocks.back()));
  }
  engine.runEnd = INT64_MAX;
  // The group's own thread waits for a command meanwhile; this thread
  // plays its part.
  vorn::Group &group = *engine.groups[0];
  uint64_t before = Allocations.load();
  for (auto _ : state) {
    group.quantumEnd = sched->Super.TargetSteps;
    group.runPass();
    engine.synchronize();
  }
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before) / double(state.iterations()));
  vorn_disposeObject(&sched->Super.Super);
  for (vorn_Object *clock : clocks)
    vorn_disposeObject(clock);
}
BENCHMARK(BM_QuantumPassAndEnd)->Arg(1)->Arg(4);

/// Runs of 1000 quanta on two threads with one clock each.
void BM_RunTwoThreads(benchmark::State &state) {
  vorn::ParallelScheduler *sched = makeScheduler("bench.sched.run");
  vorn::Scheduler &engine = *sched->scheduler;
  engine.setThreads(2);
  engine.useSpinBarrier = state.range(0) != 0;
  vorn_Object *a = vorn_createObject("Clock", "bench.run.a", nullptr);
  vorn_Object *b = vorn_createObject("Clock", "bench.run.b", nullptr);
  engine.bindToGroup(0, reinterpret_cast<vorn_TimeSource *>(a));
  engine.bindToGroup(1, reinterpret_cast<vorn_TimeSource *>(b));
  const int64_t quanta = 1000;
  for (auto _ : state)
    engine.run(quanta * sched->quanta, false);
  state.SetItemsProcessed(state.iterations() * quanta);
  state.SetLabel(state.range(0) ? "spin barrier, items = quanta"
                                : "std barrier, items = quanta");
  vorn_disposeObject(&sched->Super.Super);
  vorn_disposeObject(a);
  vorn_disposeObject(b);
}
BENCHMARK(BM_RunTwoThreads)->Arg(1)->Arg(0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
