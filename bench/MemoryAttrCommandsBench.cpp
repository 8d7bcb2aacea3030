//===- MemoryAttrCommandsBench.cpp - Cost of marking memory for faults ----===//
//
// A fault-injection campaign marks and unmarks memory many times: one
// "memory-set-upset" and one "memory-clear-upset" command over a block of
// RAM, run through the command's option checks as the interpreter runs
// them. Reported as bytes marked and cleared per second; the command's own
// checks cost a few hundred nanoseconds, the rest is the memory space's
// attribute path over the block.
//
// The memory plug-in is loaded at run time from the lib directory beside
// the benchmark's own directory.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdArg.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "MemoryPluginLoader.h"

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 16 << 20;

vorn_Object *space() {
  static vorn_Object *ms = nullptr;
  if (ms)
    return ms;
  loadMemoryPlugin();
  ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
  vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
  if (!ms || !ram ||
      vorn_memoryMapNamedIface(ms, RamBase, RamSize, ram, "MemAccessIface",
                               0) != 0) {
    std::fprintf(stderr, "cannot build the memory space\n");
    std::exit(1);
  }
  return ms;
}

vorn_CmdArg arg(const char *name, vorn_CmdOptionKind kind) {
  vorn_CmdArg a{};
  a.Name = name;
  a.Type = kind;
  return a;
}

void BM_MarkAndClearUpsets(benchmark::State &state) {
  vorn_Object *ms = space();
  vorn::cl::Interpreter interp;
  auto *set = vorn::cl::Command::findCommand("memory-set-upset");
  auto *clear = vorn::cl::Command::findCommand("memory-clear-upset");
  std::map<std::string, vorn_CmdArg> named;
  named["obj"] = arg("obj", voCOK_Obj);
  named["obj"].Obj = ms;
  named["addr"] = arg("addr", voCOK_Int);
  named["addr"].Integer = int64_t(RamBase);
  named["len"] = arg("len", voCOK_Int);
  named["len"].Integer = state.range(0);
  std::vector<vorn_CmdArg> positional;
  for (auto _ : state) {
    if (set->invoke(&interp, named, positional) != 0 ||
        clear->invoke(&interp, named, positional) != 0)
      state.SkipWithError("a command failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_MarkAndClearUpsets)->Arg(4)->Arg(4096)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
