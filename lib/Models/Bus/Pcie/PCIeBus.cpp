//===- PCIeBus.cpp - The PCI Express functions below one bridge -----------===//
//
// Functions are numbered by connection order from 0 in "pcieDevices",
// which a root complex reads directly. Each function gets a configuration
// window at the device and function fields of a configuration address;
// on request the bus maps a function's "MemAccessIface" into the PCIe I/O
// or memory space.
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
namespace pcie {

namespace {

struct PCIeBus {
  vorn_Object Super;
  uint8_t BusId;              ///< "busId"
  vorn_Object *ParentBridge;  ///< "parentBridge"
  vorn_IfaceRefArray Devices; ///< "pcieDevices"; the index is the device
  vorn_IfaceRef ConfigSpace;  ///< "configSpace"
  vorn_IfaceRef IoSpace;      ///< "ioSpace"
  vorn_IfaceRef MemSpace;     ///< "memSpace"
};

PCIeBus *self(void *Obj) { return static_cast<PCIeBus *>(Obj); }

void mapDevice(PCIeBus *Bus, const vorn_IfaceRef &Space, uint32_t Device,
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

const PCIExpressBusIface BusTable = {mapPciIo, unmapDevice, mapPciMem,
                                     unmapDevice};

int connectCommand(vorn_Object *Obj, void *, int Argc,
                   const vorn_CmdArg *Argv) {
  PCIeBus *bus = self(Obj);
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

int connectParentCommand(vorn_Object *Obj, void *, int Argc,
                         const vorn_CmdArg *Argv) {
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "device"))
    self(Obj)->ParentBridge = arg->Obj;
  return 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PCIeBus *bus = new PCIeBus();
  bus->Devices = vorn_ifaceRefArrayAlloc(4);
  return &bus->Super;
}

void dispose(void *Obj) {
  vorn_ifaceRefArrayDispose(&self(Obj)->Devices);
  delete self(Obj);
}

} // namespace

void registerPCIeBusClasses() {
  vorn_Class *cls = vorn_registerClass("PCIeBus", create, dispose);
  if (!cls)
    return;
  vorn_pciExpressBusRegister(cls);
  vorn_addInterfaceReference(cls, "memSpace", int(offsetof(PCIeBus, MemSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe memory space");
  vorn_addInterfaceReference(cls, "configSpace",
                             int(offsetof(PCIeBus, ConfigSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe configuration space");
  vorn_addInterfaceReference(cls, "ioSpace", int(offsetof(PCIeBus, IoSpace)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe I/O space");
  vorn_addInterface(cls, "PCIeBusIface", "vorn::PCIExpressBusIface",
                    const_cast<PCIExpressBusIface *>(&BusTable), 0,
                    "PCIe bus mapping interface");
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to PCIe bus",
                                  connectCommand);
  vorn_classCmdAddParam(cmd, "device", voCOK_Iface, 1, "Device to connect");
  vorn_classCmdAddParam(cmd, "function", voCOK_Int, 0, "PCIe function");
  void *parent = vorn_createClassCmd(cls, "connect-parent",
                                     "Connect bus to a parent PCIe bridge",
                                     connectParentCommand);
  vorn_classCmdAddParam(parent, "device", voCOK_Obj, 1,
                        "Parent device to connect");
}

} // namespace pcie
} // namespace bus
} // namespace vorn
