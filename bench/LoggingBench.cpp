//===- LoggingBench.cpp - Cost of suppressed and delivered log calls ------===//
//
// Debug and trace calls sit in model code that runs at simulation speed, so
// a call that does not pass must cost no more than its two field tests
// (target: 100 million in under half a second). Delivered lines are measured
// on the two file clients (target: 500,000 lines a second or more).
//
//===----------------------------------------------------------------------===//

#include "Support/LoggingEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t AllDebug = 0x5555555555555555ull;

struct Cpu {
  char Name[5] = "cpu0";
  vorn_TimeSource Ts{};
  Cpu() {
    Ts.Super.Name = Name;
    Ts.Super.LoggingFlags = AllDebug;
    Ts.Super.IsTimeSource = 1;
    Ts.Frequency = 1000000;
    Ts.Steps = 1500000;
    Ts.CyclesPerInstruction = 1.0;
    Ts.InstructionsPerCycle = 1.0;
  }
};

std::string scratchFile() {
  char path[] = "/tmp/vorn-logbench-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0)
    close(fd);
  return path;
}

void BM_SuppressedByGlobalLevel(benchmark::State &state) {
  Cpu cpu;
  vorn_logSetLevel(voLL_Error);
  int64_t i = 0;
  for (auto _ : state)
    vorn_logDebugFunc(&cpu.Ts, "step %ld", static_cast<long>(++i));
  state.SetItemsProcessed(state.iterations());
  vorn_logSetLevel(voLL_Debug);
}
BENCHMARK(BM_SuppressedByGlobalLevel);

void BM_SuppressedByObject(benchmark::State &state) {
  Cpu cpu;
  vorn_objectSetLogLevel(&cpu.Ts, 1, voLL_Warning);
  int64_t i = 0;
  for (auto _ : state)
    vorn_logToCategory(&cpu.Ts, 1, voLL_Trace, "step %ld",
                       static_cast<long>(++i));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SuppressedByObject);

void BM_SuppressedWithoutObject(benchmark::State &state) {
  vorn_logSetLevel(voLL_Info);
  for (auto _ : state)
    vorn_logTrace(nullptr, "never %s", "shown");
  state.SetItemsProcessed(state.iterations());
  vorn_logSetLevel(voLL_Debug);
}
BENCHMARK(BM_SuppressedWithoutObject);

void BM_DeliveredToFileClient(benchmark::State &state) {
  Cpu cpu;
  std::string path = scratchFile();
  vorn::Log->install(vorn::LoggingClient::createFileClient(path.c_str()),
                     false);
  int64_t i = 0;
  for (auto _ : state)
    vorn_logSimInfo(&cpu.Ts, "access at 0x%08lx", static_cast<long>(++i));
  vorn_logSetDefaultFile(stdout);
  state.SetItemsProcessed(state.iterations());
  std::remove(path.c_str());
}
BENCHMARK(BM_DeliveredToFileClient);

void BM_DeliveredToFilePointerClient(benchmark::State &state) {
  Cpu cpu;
  std::string path = scratchFile();
  FILE *file = std::fopen(path.c_str(), "w");
  vorn_logSetDefaultFile(file);
  int64_t i = 0;
  for (auto _ : state)
    vorn_logSimInfo(&cpu.Ts, "access at 0x%08lx", static_cast<long>(++i));
  vorn_logSetDefaultFile(stdout);
  std::fclose(file);
  state.SetItemsProcessed(state.iterations());
  std::remove(path.c_str());
}
BENCHMARK(BM_DeliveredToFilePointerClient);

} // namespace

BENCHMARK_MAIN();
