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
#include "Pci/PciBusMapping.h"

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

using Mapping = PciBusMapping<PCIeBus>;
const PCIExpressBusIface BusTable = {Mapping::mapPciIo, Mapping::unmapDevice,
                                     Mapping::mapPciMem,
                                     Mapping::unmapDevice};

int connectParentCommand(vorn_Object *Obj, void *, int Argc,
                         const vorn_CmdArg *Argv) {
  if (const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, "device"))
    Mapping::self(Obj)->ParentBridge = arg->Obj;
  return 0;
}

} // namespace

void registerPCIeBusClasses() {
  vorn_Class *cls = vorn_registerClass("PCIeBus", Mapping::create,
                                       Mapping::dispose);
  if (!cls)
    return;
  vorn_pciExpressBusRegister(cls);
  vorn_addInterfaceReference(cls, "memSpace", VORN_OFFSETOF(PCIeBus, MemSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe memory space");
  vorn_addInterfaceReference(cls, "configSpace",
                             VORN_OFFSETOF(PCIeBus, ConfigSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe configuration space");
  vorn_addInterfaceReference(cls, "ioSpace", VORN_OFFSETOF(PCIeBus, IoSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCIe I/O space");
  Mapping::acceptSpaceInterfaces(cls);
  vorn_addInterface(cls, "PCIeBusIface", "vorn::PCIExpressBusIface",
                    const_cast<PCIExpressBusIface *>(&BusTable), 0,
                    "PCIe bus mapping interface");
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to PCIe bus",
                                  Mapping::connectCommand);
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
