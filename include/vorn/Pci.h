//===- Pci.h - PCI configuration space helpers ------------------*- C++ -*-===//
//
// PCI and PCI Express device models keep their configuration space as an
// array of 32-bit host-order words with the PCI byte lanes: byte offset o
// lies in word o / 4 at bit (o mod 4) * 8. These helpers read and write
// fields of such a space, apply the write rules of the standard header to
// configuration writes coming from the bus, and register the properties
// that PCI Express devices, bridges and buses share.
//
// The register and registration helpers rely on a fixed start of the
// model's record after the vorn_Object header:
//   device: vorn_PCIConfig; primary bus (vorn_Object *)
//   bridge: vorn_PCIConfig; primary bus, secondary bus (vorn_Object *);
//           primary, secondary and subordinate bus id (uint8_t each)
//   bus:    bus id (uint8_t); parent bridge (vorn_Object *);
//           attached devices (vorn_IfaceRefArray)
//
// An access outside the space is a fault of the model and stops the
// process with a fatal log message.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PCI_H
#define VORN_PCI_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/// A configuration space, passed by value.
typedef struct vorn_PCIConfig {
  uint64_t Size;   ///< In bytes.
  uint32_t *Words; ///< Size / 4 words.
} vorn_PCIConfig;

/// The Size bytes (0 to 4) at Offset, in the low bits of the result. The
/// field is taken from the word holding Offset only.
VORN_API uint32_t vorn_pciGetConfig(vorn_PCIConfig Cfg, uint32_t Offset,
                                    uint32_t Size);
/// Replaces the Size bytes (0 to 4) at Offset by Value; the other bytes of
/// the word keep their values. Bits of Value beyond Size bytes are ignored.
VORN_API void vorn_pciSetConfig(vorn_PCIConfig Cfg, uint32_t Offset,
                                uint32_t Size, uint32_t Value);

/// The word holding Offset, shifted right to the byte at Offset, as a
/// voTY_U32 value. Dev is a device or bridge record as above.
VORN_API vorn_Propval vorn_readPCIeConfigRegister(vorn_Object *Dev,
                                                  uint32_t Offset);
/// A configuration write from the bus, under the write rules of the
/// standard header; illegal writes are logged in the "target" category.
VORN_API void vorn_writePCIeConfigRegister(vorn_Object *Dev, uint32_t Offset,
                                           uint32_t Value);

/// Adds "primaryBus".
VORN_API void vorn_pciExpressDeviceRegister(vorn_Class *Cls);
/// Adds "primaryBus", "primBusId", "secBusId", "subBusId", "secondaryBus".
VORN_API void vorn_pciExpressBridgeRegister(vorn_Class *Cls);
/// Adds "busId", "pcieDevices", "parentBridge".
VORN_API void vorn_pciExpressBusRegister(vorn_Class *Cls);

VORN_EXTERN_C_END

#endif
