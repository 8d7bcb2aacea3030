//===- P2020TestFixtures.cpp - SPI test slave and SPI ROM for the board ----===//
//
// Two small classes for the P2020 board's tests:
//   "P2020TestSpiSlave"  an SPI slave (chip "chipNumber") that answers every
//                        transfer that carries bytes with 0x11, 0x22, 0x33
//                        through its "spiBus", which ends the command;
//   "P2020TestSpiRom"    a ROM offering "vorn::SpiRomIface" whose contents
//                        are the file named by its "file" property.
//
//===----------------------------------------------------------------------===//

#include "../SpiRomIface.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpiIface.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

struct SpiRom {
  vorn_Object Super;
  std::string File;
  std::vector<uint8_t> Data;
};

SpiRom *rom(void *Obj) { return static_cast<SpiRom *>(Obj); }

void writeFile(void *Obj, vorn_Propval V, int) {
  SpiRom *r = rom(Obj);
  r->File = V.Typ == voTY_String && V.String ? V.String : "";
  r->Data.clear();
  std::ifstream in(r->File, std::ios::binary);
  if (!in) {
    vorn_logConfigError(Obj, "cannot open '%s'", r->File.c_str());
    return;
  }
  r->Data.assign(std::istreambuf_iterator<char>(in),
                 std::istreambuf_iterator<char>());
}
vorn_Propval readFile(void *Obj, int) {
  vorn_Propval v = {};
  v.Typ = voTY_String;
  v.String = rom(Obj)->File.c_str();
  return v;
}

void romData(void *Obj, int, uint64_t *Size, const uint8_t **Data) {
  SpiRom *r = rom(Obj);
  *Size = r->Data.size();
  *Data = r->Data.empty() ? nullptr : r->Data.data();
}

vorn::SpiRomIface RomIface = {romData};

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
  vorn_Class *romClass = vorn_registerClass(
      "P2020TestSpiRom",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new SpiRom())->Super;
      },
      [](void *Obj) { delete rom(Obj); });
  if (romClass) {
    vorn_addPseudoProperty(romClass, "file", voTY_String, 1, writeFile,
                           readFile, writeFile, readFile,
                           "Image file the ROM holds");
    vorn_addInterface(romClass, "SpiRomIface", "vorn::SpiRomIface", &RomIface,
                      0, "ROM contents");
  }
}
