//===- ETSECFrameBench.cpp - One frame between two eTSECs ------------------===//
//
// Two eTSEC controllers, each behind a GenericPHY, on one EthernetLink
// without capture; both rings lie in one RAM. One iteration is one frame
// from the sender's transmit descriptor through its PHY, the link and the
// receiver's PHY into the receiver's ring: descriptor read, data DMA,
// check sequence, receive filter, data DMA, descriptor write-back. The
// pass is started by a TSTAT write, so no event loop runs. Frame lengths on
// the link: 64 and 1500 bytes; the items-per-second figure is frames/s.
//
//===----------------------------------------------------------------------===//

#include "MemoryPluginLoader.h"

#include "vorn/Commands.h"
#include "vorn/EthernetIface.h"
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
#include <string>

namespace {

constexpr uint32_t TxRing = 0x1000, RxRing = 0x2000;
constexpr uint32_t TxBuffer = 0x4000, RxBuffer = 0x8000;
constexpr uint32_t Ready = 0x8000, Wrap = 0x2000, Last = 0x0800;

void require(bool Ok, const char *What) {
  if (!Ok) {
    std::fprintf(stderr, "ETSECFrameBench: %s\n", What);
    std::exit(1);
  }
}

void access(vorn_Object *Obj, uint64_t Offset, uint32_t Value) {
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Obj, "MemAccessIface", 0));
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = 2;
  mt.Value = Value;
  mt.InitiatorType = voIT_Unknown;
  iface->write(Obj, &mt);
}

struct Setup {
  vorn_Object *Space = nullptr, *Tx = nullptr, *Rx = nullptr;

  vorn_Object *node(const char *Name, const char *Phy, uint64_t Mac) {
    vorn_Object *e = vorn_createObject("eTSEC", Name, nullptr);
    vorn_Object *p = vorn_createObject("GenericPHY", Phy, nullptr);
    require(e && p, "cannot create an eTSEC or GenericPHY");
    require(vorn_connect(e, "memAccess", Space, "MemAccessIface") == 0 &&
                vorn_connect(e, "phy", p, "PHYIface") == 0 &&
                vorn_connect(p, "macDevice", e, "MACIface") == 0,
            "cannot wire an eTSEC");
    static_cast<vorn::MACIface *>(vorn_getInterface(e, "MACIface", 0))
        ->setMAC(e, Mac);
    std::string connect =
        std::string("eth-connect link=link0 device=") + Phy + ":PHYIface";
    require(vorn_execCommand(connect.c_str()) == 0, "eth-connect failed");
    return e;
  }

  Setup() {
    loadMemoryPlugin();
    for (const char *name : {"BusModels", "P2020Devices"})
      require(vorn_loadPlugin(name) == 0, "cannot load the plug-ins");
    Space = vorn_createObject("MemorySpace", "mem0", nullptr);
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, 0x10000);
    vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
    require(Space && ram, "cannot create the memory");
    auto *space = static_cast<const vorn::MemorySpaceIface *>(
        vorn_getInterface(Space, "MemorySpaceIface", 0));
    require(space->mapMemorySpaceFlags(reinterpret_cast<vorn_MemSpace *>(Space),
                                       0, 0x10000, ram, 0) == 0,
            "cannot map the RAM");
    require(vorn_createObject("EthernetLink", "link0", nullptr) != nullptr,
            "cannot create the link");
    Tx = node("eth-a", "phy-a", 0x02000000000Aull);
    Rx = node("eth-b", "phy-b", 0x02000000000Bull);
    access(Tx, 0x204, TxRing); // TBASE0
    access(Rx, 0x404, RxRing); // RBASE0
    access(Rx, 0x500, 0x4);    // receive enable
    access(Space, TxRing + 4, TxBuffer);
    access(Space, RxRing + 4, RxBuffer);
    // The frame: to b from a, an IPv4 EtherType, a pattern after it.
    const uint32_t head[] = {0x02000000, 0x000B0200, 0x0000000A, 0x08004500};
    for (uint32_t i = 0; i < 4; ++i)
      access(Space, TxBuffer + 4 * i, head[i]);
    for (uint32_t a = TxBuffer + 16; a < TxBuffer + 0x1000; a += 4)
      access(Space, a, a * 0x9E3779B1u);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_FrameThroughTwoControllers(benchmark::State &State) {
  Setup &s = setup();
  uint32_t data = uint32_t(State.range(0)) - 4; // the CRC follows
  for (auto _ : State) {
    access(s.Space, TxRing, (Ready | Wrap | Last) << 16 | data);
    access(s.Space, RxRing, (0x8000u | Wrap) << 16);
    access(s.Tx, 0x104, 0x80000000); // TSTAT: one pass on ring 0
  }
  auto *rx = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(s.Rx, "MemAccessIface", 0));
  vorn_MemTransaction mt = {};
  mt.Offset = 0x6A0; // RPKT
  mt.Size = 2;
  rx->read(s.Rx, &mt);
  require(mt.Value >= uint64_t(State.iterations()), "frames did not arrive");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FrameThroughTwoControllers)->Arg(64)->Arg(1500);

} // namespace

BENCHMARK_MAIN();
