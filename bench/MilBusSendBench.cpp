//===- MilBusSendBench.cpp - Cost of a 1553 transfer on the bus -----------===//
//
// A controller sends a receive command, 32 data words and the terminal's
// status word goes back: three sends through MilStd1553Bus, with no
// subscriber and with a PCAPNG logger (three packets written and flushed).
// The figure is one transfer; items are the messages, so the item rate
// gives the cost of one send.
//
//===----------------------------------------------------------------------===//

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Dev {
  vorn_Object Super;
};

void devConnect(void *, vorn_Mil1553BusIfaceRef, int) {}
void devDisconnect(void *, vorn_Mil1553BusIfaceRef, int) {}
void devReceive(void *, vorn_Mil1553Msg *msg) {
  benchmark::DoNotOptimize(msg->Data[0]);
}
vorn_Mil1553DevIface DevIface = {devConnect, devDisconnect, devReceive,
                                 nullptr};

vorn_Object *createDev(const char *, int32_t, const vorn_CreateArg *) {
  return &(new Dev())->Super;
}
void disposeDev(void *obj) { delete static_cast<Dev *>(obj); }

struct Setup {
  std::string Dir;
  vorn_TimeSource Clock{};

  Setup() {
    vorn_logSetLevel(1);
    if (vorn_loadPlugin(VORN_BUS_PLUGIN) != 0)
      std::abort();
    vorn_Class *cls = vorn_registerClass("BenchMilDev", createDev, disposeDev);
    vorn_addInterface(cls, "Mil1553DevIface", "Mil1553DevIface", &DevIface, 0,
                      "");
    char pattern[] = "/tmp/milbus-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
      std::abort();
    Dir = pattern;
    vorn_initTimeSource(&Clock, 1000000000, voSE_Cpu);
  }
  ~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void transfers(benchmark::State &state, const char *fmt) {
  Setup &s = setup();
  std::string suffix = fmt ? fmt : "none";
  vorn_Object *bus =
      vorn_createObject("MilStd1553Bus", ("bus-" + suffix).c_str(), nullptr);
  auto *busIface = static_cast<vorn_Mil1553BusIface *>(
      vorn_getInterface(bus, "Mil1553BusIface", 0));
  vorn_Object *bc =
      vorn_createObject("BenchMilDev", ("bc-" + suffix).c_str(), nullptr);
  vorn_Object *rt =
      vorn_createObject("BenchMilDev", ("rt-" + suffix).c_str(), nullptr);
  busIface->setBusController(bus, {bc, &DevIface});
  busIface->connect(bus, 1, {rt, &DevIface});
  vorn_Object *logger = nullptr;
  if (fmt) {
    vorn_CreateArg args[3] = {};
    args[0].Key = "fmt";
    args[0].Val.Typ = voTY_String;
    args[0].Val.String = fmt;
    args[1].Key = "bus";
    args[1].Val.Typ = voTY_Obj;
    args[1].Val.Obj = bus;
    logger = vorn_createObject("MilStd1553BusLogger",
                               ("log-" + suffix).c_str(), args);
    vorn_setTimeSource(logger, &s.Clock);
  }
  uint16_t command = uint16_t(1 << 11 | 2 << 5); // rt 1, receive, 32 words
  uint16_t status = uint16_t(1 << 11);
  uint16_t data[32];
  for (int i = 0; i < 32; ++i)
    data[i] = uint16_t(i * 0x0101);
  vorn_Mil1553Msg cmd = {1, voMT_Cmd, 0, &command, 0};
  vorn_Mil1553Msg words = {32, voMT_Data, 0, data, 0};
  vorn_Mil1553Msg stat = {1, voMT_Stat, 0, &status, 0};
  for (auto _ : state) {
    s.Clock.Steps += 700000;
    busIface->send(bus, bc, &cmd);
    busIface->send(bus, bc, &words);
    busIface->send(bus, rt, &stat);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3);
  // The library runs each benchmark more than once: the next run makes
  // its objects under the same names.
  for (vorn_Object *obj : {logger, rt, bc, bus})
    if (obj)
      vorn_disposeObject(obj);
}

void BM_Transfer32Words(benchmark::State &state) { transfers(state, nullptr); }
void BM_Transfer32WordsPcapng(benchmark::State &state) {
  transfers(state, "pcapng");
}

BENCHMARK(BM_Transfer32Words);
// Each transfer adds about 230 bytes to the capture file.
BENCHMARK(BM_Transfer32WordsPcapng)->Iterations(200000);

} // namespace

BENCHMARK_MAIN();
