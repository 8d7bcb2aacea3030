//===- RunCommandsBench.cpp - Cost of the run and step chunk loops --------===//
//
// A processor whose run and step do nothing but advance its counters shows
// what the loops of the run and step commands add around each chunk: the
// stop-flag read, the counter read and the target arithmetic. One iteration
// is a whole command of 1000 chunks; "ns/chunk" must stay in the
// nanoseconds, far below any real chunk of 10,000,000 cycles, and "allocs"
// (heap allocations per iteration) must be 0.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuIface.h"
#include "vorn/Support/RunCommands.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocationCounter.h"

namespace {

struct IdleCpu {
  vorn_Object Head;
  int64_t Cycles = 0;
  int64_t Steps = 0;
};

IdleCpu *idle(void *obj) { return static_cast<IdleCpu *>(obj); }

vorn_CpuExitReason idleRun(void *obj, uint64_t cycles) {
  idle(obj)->Cycles += int64_t(cycles);
  return voCER_Normal;
}
vorn_CpuExitReason idleStep(void *obj, uint64_t steps) {
  idle(obj)->Steps += int64_t(steps);
  return voCER_Normal;
}
uint64_t idleFreq(void *) { return 1000000000; }
int64_t idleCycles(void *obj) { return idle(obj)->Cycles; }
int64_t idleSteps(void *obj) { return idle(obj)->Steps; }

vorn_CpuIface makeIface() {
  vorn_CpuIface iface{};
  iface.run = idleRun;
  iface.step = idleStep;
  iface.getFreq = idleFreq;
  iface.getCycles = idleCycles;
  iface.getSteps = idleSteps;
  return iface;
}

constexpr int64_t Chunks = 1000;

void report(benchmark::State &state, uint64_t allocations) {
  double chunks = double(state.iterations()) * double(Chunks);
  state.counters["ns/chunk"] = benchmark::Counter(
      chunks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs"] =
      double(allocations) / double(state.iterations());
}

void BM_ProcessorRunChunks(benchmark::State &state) {
  vorn_CpuIface iface = makeIface();
  IdleCpu cpu{};
  vorn_CmdArg cycles = {};
  cycles.Type = voCOK_Int;
  cycles.Integer = Chunks * int64_t(vorn::RunChunk);
  vorn::RunArgs args = {{"cycles", cycles}};
  uint64_t before = Allocations.load();
  for (auto _ : state)
    vorn::cpuRunCmd(args, &cpu.Head, &iface);
  report(state, Allocations.load() - before);
}
BENCHMARK(BM_ProcessorRunChunks);

void BM_ProcessorStepChunks(benchmark::State &state) {
  vorn_CpuIface iface = makeIface();
  IdleCpu cpu{};
  vorn::RunArgs args;
  uint64_t before = Allocations.load();
  for (auto _ : state)
    vorn::cpuStepCmd(args, &cpu.Head, &iface,
                     uint64_t(Chunks) * vorn::RunChunk);
  report(state, Allocations.load() - before);
}
BENCHMARK(BM_ProcessorStepChunks);

} // namespace

BENCHMARK_MAIN();
