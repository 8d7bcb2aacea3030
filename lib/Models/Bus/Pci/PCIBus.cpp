//===- PCIBus.cpp - A conventional PCI bus ---------------------------------===//
//
// Devices are numbered by connection order from 0. Each owns a 2 KiB slot
// of the configuration space, eight 256-byte function windows: the device
// and function fields of a PCI configuration address. On request the bus
// maps a device's "MemAccessIface" into the PCI I/O or memory space.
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

using Mapping = PciBusMapping<PCIBus>;
const PCIBusIface BusTable = {Mapping::mapPciIo, Mapping::unmapDevice,
                                Mapping::mapPciMem, Mapping::unmapDevice};

} // namespace

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("PCIBus", Mapping::create,
                                       Mapping::dispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "bridge", VORN_OFFSETOF(PCIBus, Bridge),
                             "vorn::PCIBridgeIface", 1, 0, nullptr, nullptr,
                             "PCI bridge object.");
  vorn_addInterfaceReference(cls, "memSpace", VORN_OFFSETOF(PCIBus, MemSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI memory space.");
  vorn_addInterfaceReference(cls, "configSpace",
                             VORN_OFFSETOF(PCIBus, ConfigSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI configuration space.");
  vorn_addInterfaceReference(cls, "ioSpace", VORN_OFFSETOF(PCIBus, IoSpace),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "PCI I/O space.");
  vorn_addInterface(cls, "PCIBusIface", "vorn::PCIBusIface",
                    const_cast<PCIBusIface *>(&BusTable), 0,
                    "PCI bus mapping interface");
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to PCI bus",
                                  Mapping::connectCommand);
  vorn_classCmdAddParam(cmd, "device", voCOK_Iface, 1, "Device to connect");
  vorn_classCmdAddParam(cmd, "function", voCOK_Int, 1, "PCI function");
}

} // namespace pci
} // namespace bus
} // namespace vorn
