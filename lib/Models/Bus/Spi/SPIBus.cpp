//===- SPIBus.cpp - One SPI master and its chip-selected slaves -----------===//
//
// One communication line is open at a time, for one chip: an alert opens
// it, data goes from the master to the slave and the answer back, and the
// line closes when the answer reached the master or the alert is lowered.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SpiIface.h"

#include <cstddef>

namespace vorn {
namespace bus {
namespace spi {

namespace {

struct SpiBus {
  vorn_Object Super;
  vorn_IfaceRefArray Slaves; ///< "spiSlaveDevices"
  vorn_IfaceRef Master;      ///< "spiMasterDevice"
  uint8_t CurrentChip;       ///< "currentChipNumber"
  uint8_t LineOpen;
};

SpiBus *self(void *Obj) { return static_cast<SpiBus *>(Obj); }

SpiMasterDeviceIface *master(SpiBus *Bus) {
  return Bus->Master.Obj
             ? static_cast<SpiMasterDeviceIface *>(Bus->Master.Iface)
             : nullptr;
}

uint8_t chipOf(vorn_Object *Slave) {
  return reinterpret_cast<SpiSlaveHeader *>(Slave)->ChipNumber;
}

/// The first slave with that chip number, or null.
const vorn_IfaceRef *slaveFor(SpiBus *Bus, uint8_t Chip) {
  for (uint32_t i = 0; i < Bus->Slaves.Size; ++i) {
    const vorn_IfaceRef &ref = Bus->Slaves.Ifaces[i];
    if (ref.Obj && chipOf(ref.Obj) == Chip)
      return &ref;
  }
  return nullptr;
}

void closeLine(SpiBus *Bus, uint8_t Chip) {
  Bus->LineOpen = 0;
  SpiMasterDeviceIface *m = master(Bus);
  if (m && m->lowerAlert)
    m->lowerAlert(Bus->Master.Obj, Chip);
}

void raiseAlert(void *Obj, uint8_t Chip) {
  SpiBus *bus = self(Obj);
  if (bus->LineOpen && bus->CurrentChip != Chip) {
    vorn_logError(Obj, "Can not start a new communication line while the "
                       "previous one is not finished");
    return;
  }
  if (!slaveFor(bus, Chip)) {
    vorn_logError(Obj, "Device with chip %d can not be found", int(Chip));
    return;
  }
  bus->CurrentChip = Chip;
  bus->LineOpen = 1;
}

void lowerAlert(void *Obj, uint8_t Chip) {
  SpiBus *bus = self(Obj);
  if (!bus->LineOpen || bus->CurrentChip != Chip)
    vorn_logError(Obj, "Alert for chip %d was not raised", int(Chip));
  closeLine(bus, Chip);
}

void sendToMaster(void *Obj, const uint8_t *Data, uint32_t Length) {
  SpiBus *bus = self(Obj);
  SpiMasterDeviceIface *m = master(bus);
  if (m && m->spiMasterInSlaveOut)
    m->spiMasterInSlaveOut(bus->Master.Obj, Data, Length);
  else
    vorn_logError(Obj, "Master Iface is not set");
  if (!bus->LineOpen)
    vorn_logError(Obj, "Alert for chip %d was not raised",
                  int(bus->CurrentChip));
  closeLine(bus, bus->CurrentChip);
}

void sendToSlave(void *Obj, const uint8_t *Data, uint32_t Length,
                 uint32_t Skip, uint8_t Chip, uint32_t ReceiveLength) {
  SpiBus *bus = self(Obj);
  if (!bus->LineOpen || bus->CurrentChip != Chip) {
    vorn_logError(Obj, "[SendToSlave] Can not start a new communication line "
                       "while the previous one is not finished");
    return;
  }
  const vorn_IfaceRef *slave = slaveFor(bus, Chip);
  if (!slave) {
    vorn_logError(Obj, "Device with chip number = %d, can't be found",
                  int(Chip));
    return;
  }
  auto *iface = static_cast<SpiSlaveDeviceIface *>(slave->Iface);
  if (iface && iface->receive)
    iface->receive(slave->Obj, Data, Length, Skip, ReceiveLength);
}

const SpiBusIface BusTable = {raiseAlert, lowerAlert, sendToMaster,
                              sendToSlave};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SpiBus *bus = new SpiBus();
  bus->Slaves = vorn_ifaceRefArrayAlloc(4);
  return &bus->Super;
}

void dispose(void *Obj) {
  vorn_ifaceRefArrayDispose(&self(Obj)->Slaves);
  delete self(Obj);
}

} // namespace

void registerSpiBusClasses() {
  vorn_Class *cls = vorn_registerClass("SpiBus", create, dispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "spiMasterDevice",
                             VORN_OFFSETOF(SpiBus, Master),
                             "vorn::SpiMasterDeviceIface", 1, 0, nullptr,
                             nullptr, "eSpi master communication Iface");
  vorn_addProperty(cls, "spiSlaveDevices", VORN_OFFSETOF(SpiBus, Slaves),
                   voTY_IfaceRefArray, 1, nullptr, nullptr,
                   "eSPI slave devices");
  vorn_addProperty(cls, "currentChipNumber",
                   VORN_OFFSETOF(SpiBus, CurrentChip), voTY_U8, 1, nullptr,
                   nullptr, "Last chosen chip");
  vorn_addInterface(cls, "SpiBusIface", "vorn::SpiBusIface",
                    const_cast<SpiBusIface *>(&BusTable), 0, "Bus interface.");
}

} // namespace spi
} // namespace bus
} // namespace vorn
