//===- P2020TestFixtures.cpp - SPI test slave for the P2020 board's tests -===//
//
// "P2020TestSpiSlave" is an SPI slave (chip "chipNumber") that answers every
// transfer that carries bytes with 0x11, 0x22, 0x33 through its "spiBus",
// which ends the command. The SPI ROM the tests boot from is the board's
// own (lib/Models/P2020/SpiRom.cpp).
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpiIface.h"

namespace vorn {
namespace p2020fixtures {
namespace {

struct SpiSlave {
  vorn::SpiSlaveHeader Head; ///< the chip number where the bus looks
  vorn_IfaceRef spiBus;
};

void slaveReceive(void *Obj, const uint8_t *, uint32_t Length, uint32_t,
                  uint32_t) {
  SpiSlave *s = static_cast<SpiSlave *>(Obj);
  if (Length == 0)
    return; // the empty flush that opens a command
  auto *bus = static_cast<vorn::SpiBusIface *>(s->spiBus.Iface);
  if (!s->spiBus.Obj || !bus || !bus->sendToMaster) {
    vorn_logError(Obj, "no SPI bus connected");
    return;
  }
  static const uint8_t answer[3] = {0x11, 0x22, 0x33};
  bus->sendToMaster(s->spiBus.Obj, answer, 3);
}

vorn::SpiSlaveDeviceIface SlaveIface = {slaveReceive};

} // namespace
} // namespace p2020fixtures
} // namespace vorn

void vorn_pluginInit(void) {
  using namespace vorn::p2020fixtures;
  vorn_Class *slave = vorn_registerClass(
      "P2020TestSpiSlave",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new SpiSlave())->Head.Super;
      },
      [](void *Obj) { delete static_cast<SpiSlave *>(Obj); });
  if (slave) {
    vorn_addProperty(slave, "chipNumber",
                     VORN_OFFSETOF(vorn::SpiSlaveHeader, ChipNumber), voTY_U8,
                     1, nullptr, nullptr, "Chip select of the slave");
    vorn_addInterfaceReference(slave, "spiBus", VORN_OFFSETOF(SpiSlave, spiBus),
                               "vorn::SpiBusIface", 1, 0, nullptr, nullptr,
                               "SPI bus");
    vorn_addInterface(slave, "SpiSlaveDeviceIface", "vorn::SpiSlaveDeviceIface",
                      &SlaveIface, 0, "Receives the master's bytes");
  }
}
