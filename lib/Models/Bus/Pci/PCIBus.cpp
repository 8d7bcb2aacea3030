//===- PCIBus.cpp - A conventional PCI bus ---------------------------------===//
//
// Devices are numbered by connection order from 0. Each owns a 2 KiB slot
// of the configuration space, eight 256-byte function windows: the device
// and function fields of a PCI configuration address. On request the bus
// maps a device's "MemAccessIface" into the PCI I/O or memory space.
//
// The device list is no property: a snapshot keeps it in the bus's model
// data, in connection order, so that a restored bus numbers its devices as
// the saved one did. The windows themselves belong to the spaces, whose
// snapshots hold their mappings.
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
#include "vorn/Snapshot.h"

#include <cstddef>
#include <cstring>
#include <vector>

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

const char *const DevicesName = "devices";

void serialise(void *Obj, const char *, void *Extra) {
  vorn_IfaceRefArray &devices = Mapping::self(Obj)->Devices;
  vorn_serialiseProp(Extra, DevicesName, voTY_IfaceRef,
                     int(vorn_ifaceRefArraySize(&devices)), devices.Ifaces);
}

/// The saved device list, or false (the restore refused) when an entry is
/// not a reference. The restore has checked that each names an object
/// there is; an entry saved unconnected keeps its place as one.
bool savedDevices(void *Extra, std::vector<vorn_IfaceRef> &Devices) {
  if (!vorn_snapshotHasValue(Extra, DevicesName))
    return true;
  for (int i = 0, n = vorn_checkpointGetLength(Extra, DevicesName); i < n;
       ++i) {
    vorn_Propval device = vorn_checkpointGetValue(Extra, DevicesName, i);
    if (device.Typ != voTY_IfaceRef) {
      vorn_snapshotRefuse("the PCI bus's device list holds an entry that is "
                          "not a device reference");
      return false;
    }
    Devices.push_back(device.IfaceRef);
  }
  return true;
}

void checkSnapshot(const char *, const char *, void *, void *Extra) {
  std::vector<vorn_IfaceRef> devices;
  if (Extra)
    savedDevices(Extra, devices);
}

void deserialise(void *Obj, const char *, void *Extra) {
  // A snapshot saved before the bus kept its list has none: the list
  // stays as it is.
  std::vector<vorn_IfaceRef> saved;
  if (!vorn_snapshotHasValue(Extra, DevicesName) ||
      !savedDevices(Extra, saved))
    return;
  vorn_IfaceRefArray &devices = Mapping::self(Obj)->Devices;
  for (uint32_t i = 0; i < devices.Size; ++i)
    devices.Ifaces[i] = vorn_IfaceRef{nullptr, nullptr};
  devices.Size = 0;
  for (const vorn_IfaceRef &device : saved)
    vorn_ifaceRefArrayPush(&devices, device.Obj, device.Iface);
}

vorn_ObjectIface ObjectTable = {serialise, deserialise, nullptr, nullptr,
                                nullptr};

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
  Mapping::acceptSpaceInterfaces(cls);
  vorn_addInterface(cls, "PCIBusIface", "vorn::PCIBusIface",
                    const_cast<PCIBusIface *>(&BusTable), 0,
                    "PCI bus mapping interface");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectTable, 0, "");
  vorn_setSnapshotCheck(cls, checkSnapshot);
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to PCI bus",
                                  Mapping::connectCommand);
  vorn_classCmdAddParam(cmd, "device", voCOK_Iface, 1, "Device to connect");
  vorn_classCmdAddParam(cmd, "function", voCOK_Int, 1, "PCI function");
}

} // namespace pci
} // namespace bus
} // namespace vorn
