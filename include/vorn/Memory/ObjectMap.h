//===- ObjectMap.h - One device mapping of a page ---------------*- C++ -*-===//
//
// What a page (and a memory space's lazily made region) records for a mapped
// device: where the mapping starts, the object and its access interfaces,
// the mapping flags and what the device can take in one access.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_OBJECTMAP_H
#define VORN_MEMORY_OBJECTMAP_H

#include "vorn/MemAccess.h"
#include "vorn/Object.h"

#include <stdint.h>

namespace vorn {

namespace memory {
/// What the page assumes of a mapped object without getCapabilities.
inline constexpr vorn_MemAccessCapabilities defaultCaps = {
    0x0ff0, 0, voMK_MMIO, voME_UnspecifiedEndian};
} // namespace memory

/// The memory kind of a mapped word; Unmapped marks a word that was
/// unmapped again.
enum class DeviceType : uint8_t {
  RAM = 0,
  ROM = 1,
  MMIO = 2,
  MemSpace = 4,
  Unmapped = 5
};

/// One device mapping as the page holds it.
struct ObjectMap {
  /// First address of the whole mapping: the device offset of an access is
  /// its address minus Base.
  uint64_t Base;
  vorn_Object *Object;
  vorn_MemAccessIface *Iface;
  vorn_MemoryIface *MemIface; ///< may be null
  uint64_t Reserved[4];
  /// The mapping flags (voMT_* layout); voMT_LittleEndian marks a
  /// little-endian device.
  uint32_t Flags;
  vorn_MemAccessCapabilities Caps;
  DeviceType Type;
};

} // namespace vorn

#endif
