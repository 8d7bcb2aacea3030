//===- GrlibDevice.h - What every GRLIB device model shares ------*- C++ -*-===//
//
// The plug-and-play words and their rewriting at mapping time, big-endian
// sub-word extraction, the bus-access checks and their messages, and the
// registration of the plug-and-play properties and standard interfaces.
// Compiled once into a static library that every GRLIB plug-in links.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GRLIBDEVICE_H
#define VORN_MODELS_GRLIB_GRLIBDEVICE_H

#include "vorn/AmbaPnp.h"
#include "vorn/DeviceIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstdint>

namespace vorn {
namespace grlib {

/// Bank address register of the APB form (and the AHB I/O form) after a
/// mapping at Address: bits 19:8 of the address become bits 31:20.
constexpr uint32_t apbBarAt(uint32_t Old, uint64_t Address) {
  return uint32_t((Address << 12) & 0xFFF00000u) | (Old & 0x000FFFFFu);
}

/// Bank address register of the AHB memory form after a mapping at Address:
/// bits 31:20 of the address are kept in place.
constexpr uint32_t ahbMemBarAt(uint32_t Old, uint64_t Address) {
  return uint32_t(Address & 0xFFF00000u) | (Old & 0x000FFFFFu);
}

/// The bytes of a big-endian word that a narrower read at ByteOffset
/// (0 to 3) sees; SizeLog2 is the low two bits of a transaction's Size.
/// Half-words at odd offsets read as the ones at the even offset below.
constexpr uint32_t bigEndianPart(uint32_t Word, unsigned ByteOffset,
                                 unsigned SizeLog2) {
  switch (SizeLog2) {
  case 0:
    return (Word >> (24 - 8 * (ByteOffset & 3))) & 0xFFu;
  case 1:
    return (ByteOffset & 2) ? Word & 0xFFFFu : (Word >> 16) & 0xFFFFu;
  default:
    return Word;
  }
}

/// A 32-bit access at a word-aligned address.
inline bool isWordAccess(const vorn_MemTransaction *Mt) {
  return (Mt->Size & 3) == 2 && (Mt->Pa & 3) == 0;
}

/// Logs the recurring refusal of a read or write of the wrong size or
/// alignment and marks the transaction failed, so that a debugger or a
/// command hears of it; true when the access is a word access and may go
/// on.
bool checkWordRead(void *Dev, vorn_MemTransaction *Mt);
bool checkWordWrite(void *Dev, vorn_MemTransaction *Mt);

/// The "ApbIface" operation and the DeviceIface mapping of an APB device
/// whose record holds its vorn_ApbPnp as the member Pnp.
template <typename Model> vorn_ApbPnp *apbPnpOf(void *Obj) {
  return &static_cast<Model *>(Obj)->Pnp;
}
template <typename Model>
void mapApbDevice(void *Obj, uint64_t Address, uint64_t) {
  vorn_ApbPnp &pnp = static_cast<Model *>(Obj)->Pnp;
  pnp.Bar = apbBarAt(pnp.Bar, Address);
}

/// The "AhbIface" operation and the DeviceIface mapping of an AHB device
/// whose record holds its vorn_AhbPnp as the member Pnp, its registers
/// behind bank address register 0.
template <typename Model> vorn_AhbPnp *ahbPnpOf(void *Obj) {
  return &static_cast<Model *>(Obj)->Pnp;
}
template <typename Model>
void mapAhbDevice(void *Obj, uint64_t Address, uint64_t) {
  vorn_AhbPnp &pnp = static_cast<Model *>(Obj)->Pnp;
  pnp.Bar[0] = ahbMemBarAt(pnp.Bar[0], Address);
}

/// The capabilities a register window publishes to the memory space:
/// memory-mapped I/O, big-endian.
const vorn_MemAccessCapabilities *registerWindowCapabilities(void *Dev);

/// The AHB plug-and-play record of a PROM/SRAM memory controller: its
/// identification and the PROM, I/O and RAM areas at 0x0, 0x20000000 and
/// 0x40000000; its APB record with the same identification.
void initMemoryControllerPnp(vorn_AhbPnp &Ahb, vorn_ApbPnp &Apb,
                             uint32_t Ident);

/// Properties over an APB record at Offset: Prefix "pnp." or "apb.pnp.".
void addApbPnpProperties(vorn_Class *Cls, int Offset, const char *Prefix,
                         bool WithDocs);

/// Properties over an AHB record at Offset with the given three names
/// (identification word, user words, bank address registers).
void addAhbPnpProperties(vorn_Class *Cls, int Offset, const char *Ident,
                         const char *User, const char *Bar,
                         bool WithDocs);

/// The interfaces every APB register device publishes: "MemAccessIface",
/// "DeviceIface", "ApbIface", "ResetIface", with the given docs (null for
/// empty ones).
struct StandardInterfaces {
  vorn_MemAccessIface *Access;
  vorn_DeviceIface *Device;
  vorn_ApbIface *Apb;
  vorn_ResetIface *Reset;
};
void addApbDeviceInterfaces(vorn_Class *Cls, const StandardInterfaces &Ifaces,
                            bool WithDocs);

/// The setter of the removed "memory" reference of a DMA device: setting it
/// is a configuration error that names "memAccess" instead.
void refuseMemoryProperty(void *Obj, vorn_Propval, int);

} // namespace grlib
} // namespace vorn

#endif
