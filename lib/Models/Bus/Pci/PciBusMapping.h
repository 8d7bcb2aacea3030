//===- PciBusMapping.h - Mapping and connection shared by PCI buses -------===//
//
// A PCI or PCI Express bus numbers its devices by connection order from 0,
// gives each a 256-byte configuration window at the device and function
// fields of a configuration address and, on request, maps a device's
// "MemAccessIface" into the bus's I/O or memory space. `Bus` is the bus
// record: a `Super` object first, then `Devices`, `ConfigSpace`, `IoSpace`
// and `MemSpace`.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_PCI_PCIBUSMAPPING_H
#define VORN_MODELS_BUS_PCI_PCIBUSMAPPING_H

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstdint>
#include <cstring>

namespace vorn {
namespace bus {

template <typename Bus> struct PciBusMapping {
  static Bus *self(void *Obj) { return static_cast<Bus *>(Obj); }

  static void mapDevice(Bus *B, const vorn_IfaceRef &Space, uint32_t Device,
                        uint64_t Base, uint64_t Length) {
    if (Device >= vorn_ifaceRefArraySize(&B->Devices))
      return;
    vorn_IfaceRef dev = vorn_ifaceRefArrayGet(&B->Devices, Device);
    vorn_memoryMapNamedIface(Space.Obj, Base, Length, dev.Obj,
                             "MemAccessIface", 0);
  }

  static void mapPciIo(void *Obj, uint32_t Device, uint32_t, uint64_t Base,
                       uint64_t Length) {
    mapDevice(self(Obj), self(Obj)->IoSpace, Device, Base, Length);
  }

  static void mapPciMem(void *Obj, uint32_t Device, uint32_t, uint64_t Base,
                        uint64_t Length) {
    mapDevice(self(Obj), self(Obj)->MemSpace, Device, Base, Length);
  }

  static void unmapDevice(void *, uint32_t) {}

  /// "connect": appends "device" and maps its configuration window for
  /// "function".
  static int connectCommand(vorn_Object *Obj, void *, int Argc,
                            const vorn_CmdArg *Argv) {
    Bus *bus = self(Obj);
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

  static vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
    Bus *bus = new Bus();
    bus->Devices = vorn_ifaceRefArrayAlloc(4);
    return &bus->Super;
  }

  static void dispose(void *Obj) {
    vorn_ifaceRefArrayDispose(&self(Obj)->Devices);
    delete self(Obj);
  }

  /// The three space references are used for their objects alone, so a
  /// space's own "MemorySpaceIface" serves as well as its "MemAccessIface".
  static void acceptSpaceInterfaces(vorn_Class *Cls) {
    for (const char *name : {"configSpace", "ioSpace", "memSpace"})
      vorn_acceptInterfaceType(Cls, name, "MemorySpaceIface");
  }
};

} // namespace bus
} // namespace vorn

#endif // VORN_MODELS_BUS_PCI_PCIBUSMAPPING_H
