//===- CanOcBench.cpp - Cost of a CAN frame from one controller to another ===//
//
// Two CAN_OC controllers in PeliCAN mode on a SimpleCANBus, at infinite
// speed: one command write sends a standard frame with eight data bytes,
// which the other controller filters and stores before the write returns;
// the receiver then releases it. The figure is one send-to-receive.
//
//===----------------------------------------------------------------------===//

#include "vorn/CanIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void writeByte(vorn_Object *Dev, uint64_t Offset, uint8_t Value) {
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Dev, "MemAccessIface", 0));
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = 0;
  mt.Value = Value;
  iface->write(Dev, &mt);
}

struct Setup {
  vorn_Object *Tx = nullptr;
  vorn_Object *Rx = nullptr;

  Setup() {
    vorn_logSetLevel(1);
    vorn_pluginPathAppend(VORN_GRLIB_PLUGIN_DIR);
    for (const char *name : {"OpenCores", "BusModels"})
      if (vorn_loadPlugin(name) != 0)
        std::abort();
    vorn_Object *bus = vorn_createObject("SimpleCANBus", "can0", nullptr);
    auto *busIface = static_cast<vorn_CanBusIface *>(
        vorn_getInterface(bus, "CanBusIface", 0));
    Tx = vorn_createObject("CAN_OC", "canoc0", nullptr);
    Rx = vorn_createObject("CAN_OC", "canoc1", nullptr);
    for (vorn_Object *c : {Tx, Rx}) {
      auto *dev = static_cast<vorn_CanDevIface *>(
          vorn_getInterface(c, "CanDevIface", 0));
      vorn_canConnect({bus, busIface}, {c, dev});
      writeByte(c, 31, 0x80); // PeliCAN
      for (uint64_t off = 20; off < 24; ++off)
        writeByte(c, off, 0xFF); // accept every frame
      writeByte(c, 0, 0x00);     // operating mode
    }
    writeByte(Tx, 16, 0x08); // standard, eight bytes
    writeByte(Tx, 17, 0x24);
    writeByte(Tx, 18, 0x60);
    for (uint64_t off = 19; off < 27; ++off)
      writeByte(Tx, off, uint8_t(off));
  }
};

void BM_CanFrameSendToReceive(benchmark::State &State) {
  static Setup s;
  for (auto _ : State) {
    writeByte(s.Tx, 1, 0x01); // transmission request
    writeByte(s.Rx, 1, 0x04); // release the receive buffer
  }
}
BENCHMARK(BM_CanFrameSendToReceive);

} // namespace

BENCHMARK_MAIN();
