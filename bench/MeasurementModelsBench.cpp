//===- MeasurementModelsBench.cpp - Cost of a sample and of a serial byte -===//
//
// A Sampler period with four properties written to /dev/null, driven by a
// Clock one period per iteration: its cost is per period, never per
// instruction. A SerialMatcher byte: printable bytes only append to the
// line; the pattern is tried once per line feed (lines of 64 bytes).
//
//===----------------------------------------------------------------------===//

#include "vorn/Clock.h"
#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

vorn::cl::Interpreter Interp;

vorn_CmdArg arg(const char *name, vorn_CmdOptionKind kind) {
  vorn_CmdArg a{};
  a.Name = name;
  a.Type = kind;
  return a;
}

void setUp() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn::clockmodel::registerClock();
  vorn::samplermodel::registerSampler();
  vorn::matchermodel::registerMatcher();
}

void samplerPeriod(benchmark::State &state) {
  setUp();
  vorn_Object *clk = vorn_createObject("Clock", "bench_clk", nullptr);
  vorn_Object *s = vorn_createObject("Sampler", "bench_sampler", nullptr);
  for (const char *prop : {"freq", "freq", "freq", "freq"}) {
    vorn_CmdArg a = arg("prop", voCOK_Prop);
    a.Prop.Obj = clk;
    a.Prop.Name = prop;
    vorn_objectInvokeCmd(s, &Interp, "add", 1, &a);
  }
  vorn_CmdArg file = arg("file", voCOK_Path);
  file.String = "/dev/null";
  vorn_objectInvokeCmd(s, &Interp, "open-csv", 1, &file);
  vorn_setTimeSource(s, clk);
  auto *clock =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clk, "ClockIface", 0));
  for (auto _ : state)
    clock->advanceCycles(clk, 1000000000); // one period of 1 s
  vorn_disposeObject(s);
  vorn_disposeObject(clk);
}
BENCHMARK(samplerPeriod);

void matcherByte(benchmark::State &state) {
  setUp();
  vorn_Object *m = vorn_createObject("SerialMatcher", "bench_match", nullptr);
  vorn_CmdArg regex = arg("regex", voCOK_String);
  regex.String = "BOOT (OK|FAILED).*";
  vorn_objectInvokeCmd(m, &Interp, "add-breakpoint", 1, &regex);
  auto *serial =
      static_cast<vorn_SerialIface *>(vorn_getInterface(m, "SerialIface", 0));
  std::string line(63, 'x');
  line += '\n';
  size_t i = 0;
  for (auto _ : state) {
    serial->write(m, uint8_t(line[i]));
    i = (i + 1) & 63;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  vorn_disposeObject(m);
}
BENCHMARK(matcherByte);

} // namespace

BENCHMARK_MAIN();
