//===- PropertyAccessorBench.cpp - Bound accessors and object creation ----===//
//
// Samplers and the debugger read one property element millions of times:
// a bound accessor must cost an indirect call and a load, without lookups
// or allocation (at least 100 million gets per second of a 32-bit
// property). The name lookup path is measured beside it for comparison.
// Building a system creates thousands of objects: 10 000 must take well
// under a second.
//
//===----------------------------------------------------------------------===//

#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Model {
  vorn_Object Super;
  uint32_t Counter;
  uint32_t Regs[8];
};

vorn_Object *createModel(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Model)));
}

void disposeModel(void *obj) { std::free(obj); }

vorn_Object *setUpModel() {
  vorn_objsysClear();
  vorn_Class *cls = vorn_registerClass("BenchModel", createModel, disposeModel);
  vorn_addScalarProperty(cls, "counter", offsetof(Model, Counter), voTY_U32,
                         "");
  vorn_addArrayProperty(cls, "regs", offsetof(Model, Regs), voTY_U32, 8, "");
  return vorn_createObject("BenchModel", "model0", nullptr);
}

void BM_AccessorGetU32(benchmark::State &State) {
  vorn_Object *obj = setUpModel();
  vorn_PropAccessor acc = vorn_getPropAccessor(obj, "regs[5]", 0);
  reinterpret_cast<Model *>(obj)->Regs[5] = 42;
  for (auto _ : State) {
    vorn_Propval v = acc.GetFn(&acc);
    benchmark::DoNotOptimize(v);
  }
  State.SetItemsProcessed(State.iterations());
  vorn_objsysClear();
}
BENCHMARK(BM_AccessorGetU32);

void BM_AccessorSetU32(benchmark::State &State) {
  vorn_Object *obj = setUpModel();
  vorn_PropAccessor acc = vorn_getPropAccessor(obj, "counter", 0);
  vorn_Propval v = vorn_unsignedPropval(voTY_U32, 0);
  for (auto _ : State) {
    ++v.u32;
    acc.SetFn(&acc, v);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  vorn_objsysClear();
}
BENCHMARK(BM_AccessorSetU32);

// The same element through the class's property table.
void BM_GetValueByName(benchmark::State &State) {
  vorn_Object *obj = setUpModel();
  for (auto _ : State) {
    uint32_t v = vorn_getValueU32(obj, "regs", 5);
    benchmark::DoNotOptimize(v);
  }
  State.SetItemsProcessed(State.iterations());
  vorn_objsysClear();
}
BENCHMARK(BM_GetValueByName);

void BM_Create10000Objects(benchmark::State &State) {
  setUpModel();
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i)
    names.push_back("dev" + std::to_string(i));
  for (auto _ : State) {
    for (const std::string &name : names)
      benchmark::DoNotOptimize(
          vorn_createObject("BenchModel", name.c_str(), nullptr));
    State.PauseTiming();
    vorn_objsysClearObjects();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * 10000);
  vorn_objsysClear();
}
BENCHMARK(BM_Create10000Objects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
