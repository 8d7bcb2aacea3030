//===- PCIBus.cpp - A conventional PCI bus ---------------------------------===//
//
// Devices are numbered by connection order from 0. Each owns a 2 KiB slot
// of the configuration space, eight 256-byte function windows: the device
// and function fields of a PCI configuration address. On request the bus
// maps a device's "MemAccessIface" into the PCI I/O or memory space.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace bus {
namespace pci {

namespace {

struct PCIBus {
  vorn_Object Super;
  vorn_IfaceRefArray Devices; ///< The index is the device number.
  vorn_IfaceRef Bridge;       ///< "bridge", kept for the configuration
  vorn_IfaceRef ConfigSpace;  ///< "configSpace"
  vorn_IfaceRef IoSpace;      ///< "ioSpace"
  vorn_IfaceRef MemSpace;     ///< "memSpace"
};

PCIBus *self(void *Obj) { return static_cast<PCIBus *>(Obj); }

void mapDevice(PCIBus *Bus, const vorn_IfaceRef &Space, uint32_t Device,
               uint64_t Base, uint64_t Length) {
  if (Device >= vorn_ifaceRefArraySize(&Bus->Devices))
    return;
  vorn_IfaceRef dev = vorn_ifaceRefArrayGet(&Bus->Devices, Device);
  vorn_memoryMapNamedIface(Space.Obj, Base, Length, dev.Obj, "MemAccessIface",
                           0);
}

void mapPciIo(void *Obj, uint32_t Device, uint32_t, uint64_t Base,
              uint64_t Length) {
  mapDevice(self(Obj), self(Obj)->IoSpace, Device, Base, Length);
}

void mapPciMem(void *Obj, uint32_t Device, uint32_t, uint64_t Base,
               uint64_t Length) {
  mapDevice(self(Obj), self(Obj)->MemSpace, Device, Base, Length);
}

void unmapDevice(void *, uint32_t) {}

const PCIBusIface BusTable = {mapPciIo, unmapDevice, mapPciMem, unmapDevice};

int connectCommand(vorn_Object *Obj, void *, int Argc,
                   const vorn_CmdArg *Argv) {
  PCIBus *bus = self(Obj);
  vorn_IfaceRef dev = {nullptr, nullptr};
  int64_t function = 0;
  for (int i = 0; i < Argc; ++i) {
    if (!Argv[i].Name)
      continue;
    if (!std::strcmp(Argv[i].Name, "device"))
      dev = Argv[i].Iface;
    else if (!std::strcmp(Argv[i].Name, "function"))
      function = Argv[i].Integer;
  }
  uint64_t n = vorn_ifaceRefArraySize(&bus->Devices);
  vorn_ifaceRefArrayPush(&bus->Devices, dev.Obj, dev.Iface);
  vorn_memoryMapNamedIface(bus->ConfigSpace.Obj,
                           n << 11 | uint64_t(function) << 8, 256, dev.Obj,
                           "ConfigAccessIface", 0);
  return 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PCIBus *bus = new PCIBus();
  bus->Devices = vorn_ifaceRefArrayAlloc(4);
  return &bus->Super;
}

void dispose(void *Obj) {
  vorn_ifaceRefArrayDispose(&self(Obj)->Devices);
  delete self(Obj);
}

} // namespace

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("PCIBus", create, dispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "bridge", int(offsetof(PCIBus, Bridge)),
                             "vorn::PCIBridgeIface", 1, 0, nullptr, nullptr,
                             "PCI bridge object.");
  vorn_addInterfaceReference(cls, "memSpace", int(offsetof(PCIBus, MemSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI memory space.");
  vorn_addInterfaceReference(cls, "configSpace",
                             int(offsetof(PCIBus, ConfigSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI configuration space.");
  vorn_addInterfaceReference(cls, "ioSpace", int(offsetof(PCIBus, IoSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI I/O space.");
  vorn_addInterface(cls, "PCIBusIface", "vorn::PCIBusIface",
                    const_cast<PCIBusIface *>(&BusTable), 0,
                    "PCI bus mapping interface");
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to PCI bus",
                                  connectCommand);
  vorn_classCmdAddParam(cmd, "device", voCOK_Iface, 1, "Device to connect");
  vorn_classCmdAddParam(cmd, "function", voCOK_Int, 1, "PCI function");
}

} // namespace pci
} // namespace bus
} // namespace vorn
