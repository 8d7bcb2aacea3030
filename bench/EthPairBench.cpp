//===- EthPairBench.cpp - Cost of a frame on an Ethernet link with capture -===//
//
// Two GRETHs, each behind a GenericPHY, on one EthernetLink that captures
// to a PCAPNG file; the descriptor rings lie in one RAM. Two figures per
// frame length (64 and 1518 bytes on the link):
//   - LinkWithCapture: a frame handed to the link's send reaches the other
//     PHY and its MAC (which refuses it: its receiver is off), and the link
//     writes it to the capture: link delivery plus capture.
//   - GrethToGreth: one transmit event of the sending GRETH (descriptor
//     read, data DMA, check sequence) through both PHYs and the link with
//     capture into the receiving GRETH's ring (descriptor, data DMA,
//     write-back).
//
//===----------------------------------------------------------------------===//

#include "MemoryPluginLoader.h"

#include "vorn/Buffer.h"
#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/EthernetIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t TxRing = RamBase;
constexpr uint32_t RxRing = RamBase + 0x400;
constexpr uint32_t TxBuffer = RamBase + 0x1000;
constexpr uint32_t RxBuffer = RamBase + 0x2000;
constexpr uint32_t Enable = 1u << 11, Wrap = 1u << 12;

void require(bool Ok, const char *What) {
  if (!Ok) {
    std::fprintf(stderr, "EthPairBench: %s\n", What);
    std::exit(1);
  }
}

struct Setup {
  vorn_Object *Space = nullptr;
  vorn_Object *Tx = nullptr;
  vorn_Object *Rx = nullptr;
  vorn_Object *Link = nullptr;
  vorn_TimeSource *Clock = nullptr;
  std::string Capture;

  void put32(uint32_t Address, uint32_t Value) {
    auto *iface = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Space, "MemAccessIface", 0));
    vorn_MemTransaction mt = {};
    mt.Va = mt.Pa = mt.Offset = Address;
    mt.Size = 2;
    mt.Value = Value;
    iface->write(Space, &mt);
  }
  void reg(vorn_Object *Greth, uint64_t Offset, uint32_t Value) {
    auto *iface = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Greth, "MemAccessIface", 0));
    vorn_MemTransaction mt = {};
    mt.Va = mt.Pa = mt.Offset = Offset;
    mt.Size = 2;
    mt.Value = Value;
    iface->write(Greth, &mt);
  }
  vorn_Object *node(const char *Greth, const char *Phy, uint64_t Mac) {
    vorn_Object *g = vorn_createObject("GRETH", Greth, nullptr);
    vorn_Object *p = vorn_createObject("GenericPHY", Phy, nullptr);
    require(g && p, "cannot create a GRETH or GenericPHY");
    vorn_setTimeSource(g, Clock);
    require(vorn_connect(g, "memAccess", Space, "MemAccessIface") == 0 &&
                vorn_connect(g, "phy", p, "PHYIface") == 0 &&
                vorn_connect(p, "macDevice", g, "MACIface") == 0,
            "cannot wire a GRETH");
    static_cast<vorn::MACIface *>(vorn_getInterface(g, "MACIface", 0))
        ->setMAC(g, Mac);
    std::string connect = std::string("eth-connect link=eth0 device=") + Phy +
                          ":PHYIface";
    require(vorn_execCommand(connect.c_str()) == 0, "eth-connect failed");
    return g;
  }

  Setup() {
    loadMemoryPlugin();
    for (const char *name : {"BusModels", "Greth"})
      require(vorn_loadPlugin(name) == 0, "cannot load the Ethernet plug-ins");
    vorn::clockmodel::registerClock();
    vorn_Object *clock = vorn_createObject("Clock", "clk0", nullptr);
    require(clock != nullptr, "cannot create a clock");
    Clock = reinterpret_cast<vorn_TimeSource *>(clock);
    Space = vorn_createObject("MemorySpace", "mem0", nullptr);
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, 0x10000);
    vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
    require(Space && ram, "cannot create the memory");
    auto *space = static_cast<const vorn::MemorySpaceIface *>(
        vorn_getInterface(Space, "MemorySpaceIface", 0));
    require(space->mapMemorySpaceFlags(reinterpret_cast<vorn_MemSpace *>(Space),
                                       RamBase, 0x10000, ram, 0) == 0,
            "cannot map the RAM");
    Link = vorn_createObject("EthernetLink", "eth0", nullptr);
    require(Link != nullptr, "cannot create the link");
    Tx = node("eth-a", "phy-a", 0x02000000000Aull);
    Rx = node("eth-b", "phy-b", 0x02000000000Bull);
    char dir[] = "/tmp/vorn-eth-bench-XXXXXX";
    require(::mkdtemp(dir) != nullptr, "cannot make a directory");
    Capture = std::string(dir) + "/eth0.pcapng";
    std::string capture =
        "eth-enable-capture link=eth0 file=\"" + Capture + "\"";
    require(vorn_execCommand(capture.c_str()) == 0, "cannot capture");
    reg(Tx, 0x14, TxRing);
  }
  ~Setup() {
    std::remove(Capture.c_str());
    std::remove(Capture.substr(0, Capture.rfind('/')).c_str());
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

/// A frame from a to b of Len bytes on the link (check sequence included).
std::vector<uint8_t> frameBytes(size_t Len) {
  std::vector<uint8_t> f(Len, 0x5A);
  const uint8_t head[] = {2, 0, 0, 0, 0, 0x0B, 2, 0, 0, 0, 0, 0x0A, 0x08, 0};
  std::memcpy(f.data(), head, sizeof head);
  return f;
}

void BM_LinkWithCapture(benchmark::State &State) {
  Setup &s = setup();
  s.reg(s.Rx, 0x00, 0); // receiver off: the MAC refuses at once
  auto *link = static_cast<vorn::EthernetIface *>(
      vorn_getInterface(s.Link, "EthernetIface", 0));
  std::vector<uint8_t> bytes = frameBytes(size_t(State.range(0)));
  vorn_EthFrame frame = {};
  frame.Data = vorn_buffCreate(uint32_t(bytes.size()));
  std::memcpy(vorn_buffWritableData(&frame.Data), bytes.data(), bytes.size());
  for (auto _ : State)
    benchmark::DoNotOptimize(link->send(s.Link, &frame));
  vorn_buffDispose(&frame.Data);
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_LinkWithCapture)->Arg(64)->Arg(1518);

void BM_GrethToGreth(benchmark::State &State) {
  Setup &s = setup();
  uint32_t len = uint32_t(State.range(0)) - 4;
  std::vector<uint8_t> bytes = frameBytes(len);
  for (uint32_t i = 0; i < len; i += 4)
    s.put32(TxBuffer + i, uint32_t(bytes[i]) << 24 | bytes[i + 1] << 16 |
                              bytes[i + 2] << 8 | bytes[i + 3]);
  s.reg(s.Rx, 0x18, RxRing);
  s.reg(s.Rx, 0x00, 0x02); // receiver on
  s.put32(RxRing + 4, RxBuffer);
  s.put32(TxRing + 4, TxBuffer);
  for (auto _ : State) {
    s.put32(TxRing, Enable | Wrap | len);
    s.put32(RxRing, Enable | Wrap);
    s.reg(s.Tx, 0x00, 0x00);
    s.reg(s.Tx, 0x00, 0x01); // transmit enable: posts the transmit event
    vorn_eventTriggerFirst(s.Clock); // the frame
    vorn_eventTriggerFirst(s.Clock); // the disabled descriptor: stop
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_GrethToGreth)->Arg(64)->Arg(1518);

} // namespace

BENCHMARK_MAIN();
