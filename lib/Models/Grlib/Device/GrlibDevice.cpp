//===- GrlibDevice.cpp - Access checks and registration of GRLIB devices --===//

#include "GrlibDevice.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"

#include <string>

namespace vorn {
namespace grlib {

// Shared helpers for GRLIB device models: register access checks, class registration and plug and
// play setup. A model's bus handler can return as soon as a check gives false, because the message
// is logged by then and voMT_Failed is set, with the transaction's other flags kept. The
// registration functions add a record's byte offset in the device object to the field's offset in
// the record, so they work wherever a model places its record.
bool checkWordRead(void *Dev, vorn_MemTransaction *Mt) {
  if (isWordAccess(Mt))
    return true;
  vorn_logTargetError(Dev, "register (offset = %d) read of invalid algnment / size (%d)",
                int(Mt->Offset), int(Mt->Size & 3));
  Mt->Flags |= voMT_Failed;
  return false;
}

bool checkWordWrite(void *Dev, vorn_MemTransaction *Mt) {
  if (isWordAccess(Mt))
    return true;
  // The size printed is the two-bit code, not a byte count: a byte write shows 0 and a half-word
  // write shows 1.
  vorn_logTargetError(Dev,
                "register (offset = %d) write of invalid algnment / size (%d)",
                int(Mt->Offset), int(Mt->Size & 3));
  Mt->Flags |= voMT_Failed;
  return false;
}

void addApbPnpProperties(vorn_Class *Cls, int Offset, const char *Prefix,
                         bool WithDocs) {
  std::string prefix = Prefix;
  vorn_addProperty(Cls, (prefix + "config").c_str(),
                   Offset + VORN_OFFSETOF(vorn_ApbPnp, Config), voTY_U32, 1,
                   nullptr, nullptr,
                   WithDocs ? "AMBA plug and play config word" : "");
  vorn_addProperty(Cls, (prefix + "bar").c_str(),
                   Offset + VORN_OFFSETOF(vorn_ApbPnp, Bar), voTY_U32, 1,
                   nullptr, nullptr,
                   WithDocs ? "AMBA plug and play base address register" : "");
}

void addAhbPnpProperties(vorn_Class *Cls, int Offset, const char *Ident,
                         const char *User, const char *Bar, bool WithDocs) {
  vorn_addProperty(Cls, Ident, Offset + VORN_OFFSETOF(vorn_AhbPnp, Ident),
                   voTY_U32, 1, nullptr, nullptr,
                   WithDocs ? "AMBA plug and play config word" : "");
  vorn_addProperty(Cls, User, Offset + VORN_OFFSETOF(vorn_AhbPnp, User),
                   voTY_U32, 3, nullptr, nullptr,
                   WithDocs ? "AMBA plug and play user words" : "");
  vorn_addProperty(Cls, Bar, Offset + VORN_OFFSETOF(vorn_AhbPnp, Bar),
                   voTY_U32, 4, nullptr, nullptr,
                   WithDocs ? "AMBA plug and play base address register" : "");
}

void addApbDeviceInterfaces(vorn_Class *Cls, const StandardInterfaces &Ifaces,
                            bool WithDocs) {
  vorn_addInterface(Cls, "MemAccessIface", "MemAccessIface", Ifaces.Access, 0,
                    WithDocs ? "Memory access interface." : "");
  vorn_addInterface(Cls, "DeviceIface", "DeviceIface", Ifaces.Device, 0,
                    WithDocs ? "Device interface." : "");
  vorn_addInterface(Cls, "ApbIface", "ApbIface", Ifaces.Apb, 0,
                    WithDocs ? "AMBA plug and play interface." : "");
  vorn_addInterface(Cls, "ResetIface", "ResetIface", Ifaces.Reset, 0,
                    WithDocs ? "Reset interface." : "");
}

void initMemoryControllerPnp(vorn_AhbPnp &Ahb, vorn_ApbPnp &Apb,
                             uint32_t Ident) {
  // Bar[3] and the user words are not written, so they read as 0 only if the caller passes a
  // zeroed record.
  Ahb.Ident = Ident;
  Ahb.Bar[0] = 0x0003E002; // PROM, prefetchable and cacheable
  Ahb.Bar[1] = 0x2000E002; // I/O
  Ahb.Bar[2] = 0x4003C002; // RAM, prefetchable and cacheable
  Apb.Config = Ident;
  // The low 20 bits survive apbBarAt, which replaces bits 31:20 at mapping time: at address
  // 0x80000300 this becomes 0x0030FFF1.
  Apb.Bar = 0x0000FFF1;
}

const vorn_MemAccessCapabilities *registerWindowCapabilities(void *) {
  // One constant table serves every caller, so the object argument is ignored and the pointer
  // stays valid after the return.
  static const vorn_MemAccessCapabilities capabilities = {0x0440, 0, voMK_MMIO,
                                                          voME_BigEndian};
  return &capabilities;
}

// Only logs: the value is dropped and the object stays as it was.
void refuseMemoryProperty(void *Obj, vorn_Propval, int) {
  vorn_logConfigError(Obj,
                      "The 'memory' property has been removed as of VORN 3. "
                      "Use the 'memAccess' property with a 'MemAccessIface' "
                      "instead.");
}

} // namespace grlib
} // namespace vorn
