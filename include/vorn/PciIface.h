//===- PciIface.h - PCI and PCI Express buses, bridges and devices -*- C++ -*-===//
//
// A host bridge (or root complex) enumerates the functions on its bus
// through each function's PCIDeviceIface: it reads and writes the
// configuration space in place through the vorn_PCIConfig handle, or with
// the device's own write rules through writeConfig, learns BAR sizes and
// fetches the MemAccessIface table serving each BAR, which it maps into
// its PCI memory or I/O space. A bus maps the BAR tables of its devices on
// request through its bus interface.
//
// Every operation takes the implementing object as its first parameter.
// The records cross plug-in borders: the operation order is frozen.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PCIIFACE_H
#define VORN_PCIIFACE_H

#include "vorn/MemAccess.h"
#include "vorn/Object.h"
#include "vorn/Pci.h"

#include <stdint.h>

namespace vorn {

/// BAR kinds of PCIDeviceIface::getBARInterface.
enum PciBarKind : int { PciBarMemory = 0, PciBarIo = 1 };

/// Implemented by PCI and PCI Express functions ("PCIDevIface").
struct PCIDeviceIface {
  void (*startSelfTest)(void *Dev);
  /// The function's configuration space; its words are read and written
  /// in place.
  vorn_PCIConfig (*getPciConfig)(void *Dev);
  /// A configuration write under the function's own rules.
  void (*writeConfig)(void *Dev, uint32_t Offset, uint32_t Value);
  /// The 32-bit word holding Offset, shifted right to the byte at Offset.
  uint32_t (*readConfig)(void *Dev, uint32_t Offset);
  /// Bytes decoded by BAR 0 to 5; 0 for none.
  uint64_t (*getBARSize)(void *Dev, uint32_t Bar);
  uint64_t (*getExpansionROMSize)(void *Dev);
  /// The table serving the BAR as memory (PciBarMemory) or I/O (PciBarIo),
  /// or null.
  vorn_MemAccessIface *(*getBARInterface)(void *Dev, uint32_t Bar, int Kind);
};

/// Implemented by a conventional PCI host bridge ("PCIBridgeIface").
struct PCIBridgeIface {
  void (*raiseReset)(void *Bridge);
  void (*lowerReset)(void *Bridge);
  void (*connect)(void *Bridge, vorn_Object *Device);
  void (*disconnect)(void *Bridge, vorn_Object *Device);
};

/// Implemented by a conventional PCI bus ("PCIBusIface"). The map
/// operations map the "MemAccessIface" of the device with that index into
/// the bus's I/O or memory space at [Base, Base + Length).
struct PCIBusIface {
  void (*mapPciIo)(void *Bus, uint32_t Device, uint32_t Reserved,
                   uint64_t Base, uint64_t Length);
  void (*unmapPciIo)(void *Bus, uint32_t Device);
  void (*mapPciMem)(void *Bus, uint32_t Device, uint32_t Reserved,
                    uint64_t Base, uint64_t Length);
  void (*unmapPciMem)(void *Bus, uint32_t Device);
};

/// Implemented by a PCI Express bus ("PCIeBusIface"); as PCIBusIface.
struct PCIExpressBusIface {
  void (*mapPciIo)(void *Bus, uint32_t Device, uint32_t Reserved,
                   uint64_t Base, uint64_t Length);
  void (*unmapPciIo)(void *Bus, uint32_t Device);
  void (*mapPciMem)(void *Bus, uint32_t Device, uint32_t Reserved,
                    uint64_t Base, uint64_t Length);
  void (*unmapPciMem)(void *Bus, uint32_t Device);
};

/// Message codes of the PCI Express base specification.
enum vorn_PCIeMessageTypes : uint32_t {
  voPCIeMsg_PmeTurnOff = 0x19,
  voPCIeMsg_AssertIntA = 0x20,
  voPCIeMsg_AssertIntB = 0x21,
  voPCIeMsg_AssertIntC = 0x22,
  voPCIeMsg_AssertIntD = 0x23,
  voPCIeMsg_DeassertIntA = 0x24,
  voPCIeMsg_DeassertIntB = 0x25,
  voPCIeMsg_DeassertIntC = 0x26,
  voPCIeMsg_DeassertIntD = 0x27,
  voPCIeMsg_ErrCor = 0x30,
  voPCIeMsg_ErrNonFatal = 0x31,
  voPCIeMsg_ErrFatal = 0x33
};

/// Implemented by a PCI Express bridge ("PCIExpressBridgeIface").
struct PCIExpressBridgeIface {
  void (*raiseReset)(void *Bridge);
  void (*lowerReset)(void *Bridge);
  void (*connect)(void *Bridge, vorn_Object *Device);
  void (*disconnect)(void *Bridge, vorn_Object *Device);
  void (*receiveMessage)(void *Bridge, vorn_PCIeMessageTypes Type,
                         void *Payload);
  void (*reserved)(void *Bridge);
};

} // namespace vorn

#endif
