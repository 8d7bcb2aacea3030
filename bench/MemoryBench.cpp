//===- MemoryBench.cpp - Cost of RAM accesses through a memory space ------===//
//
// A processor access that misses its translation cache: one single-unit
// read through the memory space's access interface (and through its fast
// interface), decoded to RAM. The target is at least 30 million reads per
// second on one thread, with no heap allocation per access ("allocs").
// Byte access (loaders, debuggers, the dump command) should move at least
// 500 MB/s each way.
//
// The memory plug-in is loaded at run time from the lib directory beside
// the benchmark's own directory.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "AllocationCounter.h"
#include "MemoryPluginLoader.h"

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 16 << 20;

struct Machine {
  vorn_MemSpace *Space = nullptr;
  vorn_MemAccessIface *Access = nullptr;
  const vorn_MemAccessIface *Fast = nullptr;
  const vorn_MemoryIface *Bytes = nullptr;
};

/// ms0 with 16 MiB of RAM at 0x40000000, made once.
Machine &machine() {
  static Machine m;
  if (m.Space)
    return m;
  loadMemoryPlugin();
  vorn_Object *ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
  vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
  auto *iface = static_cast<const vorn::MemorySpaceIface *>(
      vorn_getInterface(ms, "MemorySpaceIface", 0));
  iface->mapMemorySpaceFlags(ms, RamBase, RamSize, ram, 0);
  m.Space = reinterpret_cast<vorn_MemSpace *>(ms);
  m.Access = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(ms, "MemAccessIface", 0));
  m.Fast = static_cast<const MemVTable *>(vorn_getVTable(ms))->MemAccess;
  m.Bytes = static_cast<const vorn_MemoryIface *>(
      vorn_getInterface(ms, "MemoryIface", 0));
  return m;
}

void readLoop(benchmark::State &state, const vorn_MemAccessIface *iface) {
  Machine &m = machine();
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof mt);
  mt.InitiatorType = voIT_Unknown;
  uint64_t address = 0, sum = 0;
  uint64_t before = Allocations.load();
  for (auto _ : state) {
    // Strided over 1 MiB, so that the page changes every few accesses.
    address = (address + 1028) & ((1 << 20) - 1);
    mt.Va = mt.Pa = mt.Offset = RamBase + (address & ~uint64_t(3));
    mt.Size = 2;
    mt.Flags = 0;
    iface->read(m.Space, &mt);
    sum += mt.Value;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_RamReadThroughSpace(benchmark::State &state) {
  readLoop(state, machine().Access);
}
BENCHMARK(BM_RamReadThroughSpace);

void BM_RamReadFastInterface(benchmark::State &state) {
  readLoop(state, machine().Fast);
}
BENCHMARK(BM_RamReadFastInterface);

void BM_RamWriteThroughSpace(benchmark::State &state) {
  Machine &m = machine();
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof mt);
  mt.InitiatorType = voIT_Unknown;
  uint64_t address = 0;
  for (auto _ : state) {
    address = (address + 1028) & ((1 << 20) - 1);
    mt.Va = mt.Pa = mt.Offset = RamBase + (address & ~uint64_t(3));
    mt.Size = 2;
    mt.Value = address;
    m.Access->write(m.Space, &mt);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RamWriteThroughSpace);

void bytesLoop(benchmark::State &state, bool write) {
  Machine &m = machine();
  uint32_t size = uint32_t(state.range(0));
  int swap = int(state.range(1));
  std::vector<uint8_t> buffer(size, 0x5a);
  uint64_t offset = 0;
  for (auto _ : state) {
    offset = (offset + size) % (RamSize - size);
    int got = write ? m.Bytes->writeBytes(m.Space, RamBase + offset, size,
                                          buffer.data(), swap)
                    : m.Bytes->readBytes(m.Space, buffer.data(),
                                         RamBase + offset, size, swap);
    if (got != int(size))
      state.SkipWithError("byte access failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_ReadBytes(benchmark::State &state) { bytesLoop(state, false); }
BENCHMARK(BM_ReadBytes)->Args({4096, 0})->Args({65536, 0})->Args({65536, 2});

void BM_WriteBytes(benchmark::State &state) { bytesLoop(state, true); }
BENCHMARK(BM_WriteBytes)->Args({4096, 0})->Args({65536, 0})->Args({65536, 2});

} // namespace

BENCHMARK_MAIN();
