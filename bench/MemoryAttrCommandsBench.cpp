//===- MemoryAttrCommandsBench.cpp - Cost of marking memory for faults ----===//
//
// A fault-injection campaign marks and unmarks memory many times: one
// "memory-set-upset" and one "memory-clear-upset" command over a block of
// RAM, run through the command's option checks as the interpreter runs
// them. Reported as bytes marked and cleared per second; the command's own
// checks cost a few hundred nanoseconds, the rest is the memory space's
// attribute path over the block.
//
// A campaign may also mark the whole RAM at once: BM_MarkAndClearAllRam
// sets and clears upsets, then faults, over 128 MiB of RAM, and reports the
// process's peak resident size after the run (PeakRssMiB) and how much of
// it the marking added (MarkingRssMiB) beside the time.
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
#include <sys/resource.h>
#include <vector>

#include "MemoryPluginLoader.h"

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 16 << 20;
constexpr uint64_t AllRamSize = uint64_t(128) << 20;

/// A memory space \p name with \p size bytes of RAM \p ram at RamBase.
vorn_Object *space(const char *name, const char *ram, uint64_t size) {
  loadMemoryPlugin();
  vorn_Object *ms = vorn_createObject("MemorySpace", name, nullptr);
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, size);
  vorn_Object *memory = vorn_createObject("Ram", ram, args);
  if (!ms || !memory ||
      vorn_memoryMapNamedIface(ms, RamBase, size, memory, "MemAccessIface",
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

/// The options of an attribute command over \p length bytes from RamBase.
std::map<std::string, vorn_CmdArg> blockOptions(vorn_Object *ms,
                                                int64_t length) {
  std::map<std::string, vorn_CmdArg> named;
  named["obj"] = arg("obj", voCOK_Obj);
  named["obj"].Obj = ms;
  named["addr"] = arg("addr", voCOK_Int);
  named["addr"].Integer = int64_t(RamBase);
  named["len"] = arg("len", voCOK_Int);
  named["len"].Integer = length;
  return named;
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

/// Runs the commands named, in order, once each over the block.
bool runAll(vorn::cl::Interpreter &interp,
            const std::vector<vorn::cl::Command *> &commands,
            const std::map<std::string, vorn_CmdArg> &named) {
  std::vector<vorn_CmdArg> positional;
  for (vorn::cl::Command *command : commands)
    if (!command || command->invoke(&interp, named, positional) != 0)
      return false;
  return true;
}

void BM_MarkAndClearUpsets(benchmark::State &state) {
  static vorn_Object *ms = space("ms0", "ram0", RamSize);
  vorn::cl::Interpreter interp;
  std::vector<vorn::cl::Command *> commands = {
      vorn::cl::Command::findCommand("memory-set-upset"),
      vorn::cl::Command::findCommand("memory-clear-upset")};
  auto named = blockOptions(ms, state.range(0));
  for (auto _ : state) {
    if (!runAll(interp, commands, named))
      state.SkipWithError("a command failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_MarkAndClearUpsets)->Arg(4)->Arg(4096)->Arg(1 << 20);

void BM_MarkAndClearAllRam(benchmark::State &state) {
  static vorn_Object *ms = space("ms1", "ram1", AllRamSize);
  vorn::cl::Interpreter interp;
  std::vector<vorn::cl::Command *> commands = {
      vorn::cl::Command::findCommand("memory-set-upset"),
      vorn::cl::Command::findCommand("memory-clear-upset"),
      vorn::cl::Command::findCommand("memory-set-faulty"),
      vorn::cl::Command::findCommand("memory-clear-faulty")};
  auto named = blockOptions(ms, int64_t(AllRamSize));
  double before = peakRssMiB();
  for (auto _ : state) {
    if (!runAll(interp, commands, named))
      state.SkipWithError("a command failed");
  }
  state.counters["PeakRssMiB"] = peakRssMiB();
  state.counters["MarkingRssMiB"] = peakRssMiB() - before;
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 *
                          int64_t(AllRamSize));
}
BENCHMARK(BM_MarkAndClearAllRam)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
