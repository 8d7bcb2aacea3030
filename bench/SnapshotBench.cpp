//===- SnapshotBench.cpp - Saving and restoring a large system ------------===//
//
// A system of 1 000 objects with 50 properties each (integers of several
// widths, reals, texts, object references and a small fixed array) must
// save to a file, and restore from it in full, in well under a second each
// way. The in-place restore, which creates nothing, is measured beside.
//
//===----------------------------------------------------------------------===//

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Builds one system of cross-linked objects and times writing it to a JSON file and reading it
// back by two routes. Each benchmark calls setUpSystem first, which resets the object system and
// fills the models with values worked out from their index, so the benchmarks do not depend on
// each other's order. The file lives for one benchmark call. Set-up, file removal and the final
// clear lie outside the timed loops.
constexpr int Objects = 1000;
// These add up to 49 single-value properties (20 + 10 + 10 + 4 + 5), and the table makes 50.
constexpr int Words = 20, Wides = 10, Reals = 10, Texts = 4, Refs = 5;

// Super must stay first, because the code casts between vorn_Object pointers and Model pointers.
struct Model {
  vorn_Object Super;
  uint32_t Word[Words];
  uint64_t Wide[Wides];
  double Real[Reals];
  char *Text[Texts];
  vorn_Object *Ref[Refs];
  uint16_t Table[8]; // the fiftieth property
};

// Zeroed memory leaves the Text pointers null, so disposeModel can free a model whose texts were
// not set.
vorn_Object *createModel(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Model)));
}

// The texts belong to the model and come from malloc-style allocation. The Ref pointers are
// borrowed from the other models and must not be freed here.
void disposeModel(void *obj) {
  auto *m = static_cast<Model *>(obj);
  for (char *text : m->Text)
    std::free(text);
  std::free(m);
}

// The process id keeps two runs at the same time from writing the same file.
std::string benchFile() {
  return "/tmp/vorn-snapshot-bench-" + std::to_string(::getpid()) + ".json";
}

void setUpSystem() {
  vorn_objsysClear();
  vorn_Class *cls = vorn_registerClass("BenchModel", createModel, disposeModel);
  // Registers one property named prefix plus index, such as "word19", located by its byte offset
  // in Model.
  auto add = [&](const char *prefix, int i, size_t offset, vorn_Type kind,
                 int count) {
    std::string name = prefix + std::to_string(i);
    vorn_addProperty(cls, name.c_str(), int(offset), kind, count, nullptr,
                     nullptr, "");
  };
  // Each array element becomes a property of its own: word3 lies 3 * 4 = 12 bytes after word0.
  for (int i = 0; i < Words; ++i)
    add("word", i, offsetof(Model, Word) + i * sizeof(uint32_t), voTY_U32, 1);
  for (int i = 0; i < Wides; ++i)
    add("wide", i, offsetof(Model, Wide) + i * sizeof(uint64_t), voTY_U64, 1);
  for (int i = 0; i < Reals; ++i)
    add("real", i, offsetof(Model, Real) + i * sizeof(double), voTY_Double, 1);
  for (int i = 0; i < Texts; ++i)
    add("text", i, offsetof(Model, Text) + i * sizeof(char *), voTY_String, 1);
  for (int i = 0; i < Refs; ++i)
    add("ref", i, offsetof(Model, Ref) + i * sizeof(vorn_Object *), voTY_Obj,
        1);
  add("table", 0, offsetof(Model, Table), voTY_U16, 8);

  // All models must exist before the filling loop, since the references also point to models with
  // higher indices.
  Model *models[Objects];
  for (int n = 0; n < Objects; ++n) {
    std::string name = "model" + std::to_string(n);
    models[n] = reinterpret_cast<Model *>(
        vorn_createObject("BenchModel", name.c_str(), nullptr));
  }
  for (int n = 0; n < Objects; ++n) {
    Model *m = models[n];
    for (int i = 0; i < Words; ++i)
      m->Word[i] = uint32_t(n * 31 + i);
    // The shift puts n above bit 39, so models from 1 on need more than 32 bits: n = 3, i = 2
    // gives 3298534883330.
    for (int i = 0; i < Wides; ++i)
      m->Wide[i] = uint64_t(n) << 40 | uint64_t(i);
    for (int i = 0; i < Reals; ++i)
      m->Real[i] = n / (i + 1.0);
    for (int i = 0; i < Texts; ++i) {
      std::string text = "text " + std::to_string(n) + "/" + std::to_string(i);
      // strdup pairs with the free in disposeModel; a pointer into the local string would dangle.
      m->Text[i] = strdup(text.c_str());
    }
    // The references form a ring: model 998 points to 999, 0, 1, 2 and 3. With offsets of 1 to 5,
    // no model refers to itself.
    for (int i = 0; i < Refs; ++i)
      m->Ref[i] = &models[(n + i + 1) % Objects]->Super;
    for (int i = 0; i < 8; ++i)
      m->Table[i] = uint16_t(n + i);
  }
}

void BM_Save1000Objects(benchmark::State &State) {
  setUpSystem();
  std::string path = benchFile();
  for (auto _ : State)
    if (vorn_serialiseJSON(path.c_str()) != 0)
      State.SkipWithError("save failed");
  std::remove(path.c_str());
  vorn_objsysClear();
}
BENCHMARK(BM_Save1000Objects)->Unit(benchmark::kMillisecond);

void BM_Restore1000Objects(benchmark::State &State) {
  setUpSystem();
  std::string path = benchFile();
  if (vorn_serialiseJSON(path.c_str()) != 0)
    State.SkipWithError("save failed");
  // Each pass reads the same file, saved once before timing starts.
  for (auto _ : State)
    if (vorn_deserialiseJSON(path.c_str()) != 0)
      State.SkipWithError("restore failed");
  std::remove(path.c_str());
  vorn_objsysClear();
}
BENCHMARK(BM_Restore1000Objects)->Unit(benchmark::kMillisecond);

void BM_RestoreInPlace1000Objects(benchmark::State &State) {
  setUpSystem();
  std::string path = benchFile();
  if (vorn_serialiseJSON(path.c_str()) != 0)
    State.SkipWithError("save failed");
  for (auto _ : State)
    if (vorn_inlineDeserialiseJSON(path.c_str()) != 0)
      State.SkipWithError("restore failed");
  std::remove(path.c_str());
  vorn_objsysClear();
}
BENCHMARK(BM_RestoreInPlace1000Objects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
