//===- CacheBench.cpp - Cost of a cache model and a tracer in the path ----===//
//
// A generic cache on a memory space's pre and post references looks every
// access up in the ways of one set: the target is 20 ns or less per lookup
// with no heap allocation ("allocs"). Two loops time the lookup alone (hits
// and misses of a 4-way cache), one a RAM read through a memory space with
// the cache chained and one with a tracer chained but off, whose cost is
// one flag test.
//
// The memory plug-in is loaded at run time from the lib directory beside
// the benchmark's own directory.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/CacheIface.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "AllocationCounter.h"
#include "MemoryPluginLoader.h"

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 1 << 20;

vorn_Object *cache(const char *name) {
  loadMemoryPlugin();
  if (vorn_Object *obj = vorn_objectForName(name))
    return obj;
  vorn_CreateArg args[3] = {};
  args[0].Key = "ways";
  args[0].Val = vorn_unsignedPropval(voTY_U64, 4);
  args[1].Key = "size";
  args[1].Val = vorn_unsignedPropval(voTY_U64, 16384);
  vorn_Object *obj = vorn_createObject("GenericCache", name, args);
  auto *data = static_cast<const vorn_CacheIface *>(
      vorn_getInterface(obj, "DCacheIface", 0));
  data->enable(obj);
  return obj;
}

/// Lookups alone; \p span bytes (a power of two) are read in 32-byte
/// steps, so a span within the 16 KiB cache hits and a larger one misses.
void lookupLoop(benchmark::State &state, uint64_t span) {
  vorn_Object *c = cache("cache0");
  auto *pre = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(c, "PreAccessIface", 0));
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof mt);
  mt.InitiatorType = voIT_Unknown;
  uint64_t address = 0, cycles = 0;
  uint64_t before = Allocations.load();
  for (auto _ : state) {
    address = (address + 32) & (span - 1);
    mt.Pa = RamBase + address;
    mt.Flags = voMT_Cacheable;
    mt.Cycles = 0;
    pre->read(c, &mt);
    cycles += mt.Cycles;
  }
  benchmark::DoNotOptimize(cycles);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_CacheLookupHits(benchmark::State &state) { lookupLoop(state, 8192); }
BENCHMARK(BM_CacheLookupHits);

void BM_CacheLookupMisses(benchmark::State &state) {
  lookupLoop(state, 1 << 20);
}
BENCHMARK(BM_CacheLookupMisses);

/// A memory space with RAM whose pre and post references go to \p model.
vorn_MemSpace *space(const char *name, vorn_Object *model) {
  if (vorn_Object *obj = vorn_objectForName(name))
    return reinterpret_cast<vorn_MemSpace *>(obj);
  vorn_Object *ms = vorn_createObject("MemorySpace", name, nullptr);
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
  std::string ramName = std::string(name) + "-ram";
  vorn_Object *ram = vorn_createObject("Ram", ramName.c_str(), args);
  auto *iface = static_cast<const vorn::MemorySpaceIface *>(
      vorn_getInterface(ms, "MemorySpaceIface", 0));
  iface->mapMemorySpaceFlags(ms, RamBase, RamSize, ram, voMT_Cacheable);
  vorn_connect(ms, "preTransaction", model, "PreAccessIface");
  vorn_connect(ms, "postTransaction", model, "PostAccessIface");
  return reinterpret_cast<vorn_MemSpace *>(ms);
}

void readThrough(benchmark::State &state, vorn_MemSpace *ms) {
  auto *access = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(&ms->Super, "MemAccessIface", 0));
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof mt);
  mt.InitiatorType = voIT_Unknown;
  uint64_t address = 0, sum = 0;
  uint64_t before = Allocations.load();
  for (auto _ : state) {
    address = (address + 1028) & (RamSize - 1);
    mt.Va = mt.Pa = mt.Offset = RamBase + (address & ~uint64_t(3));
    mt.Size = 2;
    mt.Flags = 0;
    access->read(ms, &mt);
    sum += mt.Value;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs"] = benchmark::Counter(
      double(Allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_RamReadWithCache(benchmark::State &state) {
  readThrough(state, space("ms-cache", cache("cache1")));
}
BENCHMARK(BM_RamReadWithCache);

void BM_RamReadWithTracerOff(benchmark::State &state) {
  loadMemoryPlugin();
  vorn_Object *tracer = vorn_objectForName("tracer0");
  if (!tracer)
    tracer = vorn_createObject("MemTracer", "tracer0", nullptr);
  readThrough(state, space("ms-tracer", tracer));
}
BENCHMARK(BM_RamReadWithTracerOff);

} // namespace

BENCHMARK_MAIN();
