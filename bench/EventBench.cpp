//===- EventBench.cpp - Cost of posting and dispatching one event ---------===//
//
// The pattern of a device model on a processor: post an event a few steps
// ahead, let the processor reach it, dispatch. The target is 30 ns or less
// for one post plus its dispatch. The "allocs" counter reports heap
// allocations per iteration, which must stay 0 once the queue has grown.
//
//===----------------------------------------------------------------------===//

#include "vorn/Event.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocationCounter.h"

namespace {

uint64_t Fired = 0;
void handler(vorn_Event *) { ++Fired; }

struct Clock {
  vorn_TimeSource TS{};
  vorn_Object Owner{};
  Clock() { vorn_initTimeSource(&TS, 1000000000u, voSE_Cpu); }
  ~Clock() {
    vorn_eventEraseAssociatedEvents(&Owner);
    vorn_deinitTimeSource(&TS);
  }
};

void runPostAndDispatch(benchmark::State &state, size_t backlog, bool stack) {
  Clock clock;
  vorn_TimeSource *ts = &clock.TS;
  std::vector<int64_t> far;
  for (size_t i = 0; i < backlog; ++i) {
    far.push_back(vorn_eventPublish("bench.far", &clock.Owner, handler));
    vorn_eventPostSteps(ts, far.back(), int64_t(1) << 40, voSE_Cpu);
  }
  int64_t id = vorn_eventPublish("bench.event", &clock.Owner, handler);
  auto once = [&] {
    if (stack)
      vorn_eventPostStack(ts, id, voSE_Cpu);
    else
      vorn_eventPostSteps(ts, id, 1, voSE_Cpu);
    ++ts->Steps;
    ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
  };
  once(); // grows the containers
  uint64_t before = Allocations.load();
  for (auto _ : state)
    once();
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before), benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(Fired);
}

void BM_PostAndDispatch(benchmark::State &state) {
  runPostAndDispatch(state, 0, false);
}
BENCHMARK(BM_PostAndDispatch);

void BM_PostAndDispatchBehind1000(benchmark::State &state) {
  runPostAndDispatch(state, 1000, false);
}
BENCHMARK(BM_PostAndDispatchBehind1000);

void BM_StackPostAndDispatch(benchmark::State &state) {
  runPostAndDispatch(state, 0, true);
}
BENCHMARK(BM_StackPostAndDispatch);

} // namespace

BENCHMARK_MAIN();
