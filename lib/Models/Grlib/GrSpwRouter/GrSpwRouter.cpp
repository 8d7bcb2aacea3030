//===- GrSpwRouter.cpp - Router object, configuration and reset -----------===//
//
// The class registration with every property and interface, the property
// writers of the configuration, creation, the full router reset and
// disposal. Property writes of the plain register arrays store the value
// unchanged; the masked writes are those of the configuration window.
//
// Router port numbers run to 31 only, so a configuration with more than 31
// SpaceWire and AMBA ports together is refused and the counts stay.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Casts the object pointer straight back to the router, so it must be the same address that
// grSpwRouterCreate returned and Super must stay at the start of the structure.
GrSpwRouter *self(void *Obj) { return static_cast<GrSpwRouter *>(Obj); }

vorn_Propval u32Value(uint32_t V) { return vorn_unsignedPropval(voTY_U32, V); }

/// Total router ports a configuration would need, beyond which AMBA ports
/// would have no router port number.
bool refuseTotal(GrSpwRouter *R, unsigned Spw, unsigned Amba) {
  // The two counts share one limit, so raising one may require lowering the other first. With 4
  // AMBA ports, 27 SpaceWire ports are accepted (31 in all) and 28 are refused.
  if (Spw + Amba <= GRSPWROUTER_MAX_SPW_PORT)
    return false;
  vorn_logError(R,
                "Failed to configure with %u SpaceWire and %u AMBA ports. "
                "Maximum %u ports in all.",
                Spw, Amba, GRSPWROUTER_MAX_SPW_PORT);
  return true;
}

void grSpwRouterCfgSpwPortNumChangeWr(void *Obj, vorn_Propval Val, int) {
  GrSpwRouter *R = self(Obj);
  uint64_t v = vorn_asUnsigned(Val);
  // The range is tested on the full 64-bit value, before the conversions below could cut a huge
  // number down to one that seems valid.
  if (v > GRSPWROUTER_MAX_SPW_PORT) {
    vorn_logError(R, "Failed to configure with %d SpaceWire ports. Maximum %d ports.",
                  int(v), int(GRSPWROUTER_MAX_SPW_PORT));
    return;
  }
  if (refuseTotal(R, unsigned(v), R->AmbaPortsNum))
    return;
  R->SpwPortsNum = uint8_t(v);
  vorn_logInfo(R, "Configured with %u SpaceWire ports", unsigned(v));
  // Port types and the count fields of the configuration register are derived from the port counts
  // in the reset, so a new count takes effect only through it. The reset also happens when the
  // count written equals the present one.
  grSpwRouterReset(R, 0);
}

// Follows the same steps as the SpaceWire count: its own limit, then the shared total, then the
// store and a full reset. A refused value changes nothing and causes no reset.
void grSpwRouterCfgAhbPortNumChangeWr(void *Obj, vorn_Propval Val, int) {
  GrSpwRouter *R = self(Obj);
  uint64_t v = vorn_asUnsigned(Val);
  if (v > GRSPWROUTER_MAX_AMBA_PORT) {
    vorn_logError(R, "Failed to configure with %d AMBA ports. Maximum %d ports.",
                  int(v), int(GRSPWROUTER_MAX_AMBA_PORT));
    return;
  }
  if (refuseTotal(R, R->SpwPortsNum, unsigned(v)))
    return;
  R->AmbaPortsNum = uint8_t(v);
  vorn_logInfo(R, "Configured with %u AMBA ports", unsigned(v));
  grSpwRouterReset(R, 0);
}

/// Stores one version byte and puts it into its field of the
/// version/instance-ID register at Shift.
void storeVersionByte(GrSpwRouter *R, uint8_t &Field, unsigned Shift,
                      vorn_Propval Val) {
  // The byte is kept in its own field as well, because the reset rebuilds the register from these
  // fields. Writing 2 with Shift 24 turns 0x00010203 into 0x02010203.
  Field = uint8_t(vorn_asUnsigned(Val));
  R->VersionInstanceId = (R->VersionInstanceId & ~(0xFFu << Shift)) |
                         uint32_t(Field) << Shift;
}
void grSpwRouterCfgMajorVerWr(void *Obj, vorn_Propval Val, int) {
  storeVersionByte(self(Obj), self(Obj)->MajorVersion, 24, Val);
}
void grSpwRouterCfgMinorVerWr(void *Obj, vorn_Propval Val, int) {
  storeVersionByte(self(Obj), self(Obj)->MinorVersion, 16, Val);
}
void grSpwRouterCfgPatchWr(void *Obj, vorn_Propval Val, int) {
  storeVersionByte(self(Obj), self(Obj)->Patch, 8, Val);
}
void grSpwRouterCfgInstanceIdWr(void *Obj, vorn_Propval Val, int) {
  storeVersionByte(self(Obj), self(Obj)->InstanceId, 0, Val);
}

void grSpwRouterPortSetupWr(void *Obj, vorn_Propval Val, int I) {
  // The bound matches the 255 elements registered for this property. An index outside it is
  // ignored silently.
  if (I < 0 || I > 254)
    return;
  uint32_t v = uint32_t(vorn_asUnsigned(Val));
  // Entries 1 to 31 always keep the bit of their own port set, a rule the reset enforces too.
  // Writing 0 to entry 3 stores 0x8, while entry 0 and those from 32 up take the value as written.
  if (I >= 1 && I <= 31)
    v |= 1u << I;
  self(Obj)->PortSetup[I] = v;
}
vorn_Propval grSpwRouterPortSetupRd(void *Obj, int I) {
  return u32Value(I >= 0 && I <= 254 ? self(Obj)->PortSetup[I] : 0);
}

void grSpwRouterRoutingTableEntryWr(void *Obj, vorn_Propval Val, int I) {
  if (I < 0 || I > 222)
    return;
  uint32_t &e = self(Obj)->RoutingTable[I];
  // Only the low three bits can be written; the others keep their value. Writing 0xFF over 0
  // stores 7.
  e = (e & ~7u) | (uint32_t(vorn_asUnsigned(Val)) & 7u);
}
vorn_Propval grSpwRouterRoutingTableEntryRd(void *Obj, int I) {
  return u32Value(I >= 0 && I <= 222 ? self(Obj)->RoutingTable[I] : 0);
}

// Accepts port 0 and the ports configured at the moment, so the valid range moves with the port
// counts. The sign is tested first, since a negative index would become a large unsigned number.
// The second bound protects the array itself.
bool timerReloadIndexValid(GrSpwRouter *R, int I) {
  if (I >= 0 && unsigned(I) <= portCount(R) &&
      unsigned(I) < GRSPWROUTER_ROUTER_PORTS)
    return true;
  vorn_logError(R, "Access to an invalid port %u", unsigned(I));
  return false;
}
void grSpwRouterTimerReloadWr(void *Obj, vorn_Propval Val, int I) {
  GrSpwRouter *R = self(Obj);
  if (!timerReloadIndexValid(R, I))
    return;
  uint32_t &t = R->TimerReload[I];
  // The reload value is 10 bits wide: writing 0x1234 stores 0x234 and leaves the upper 22 bits
  // alone.
  t = (t & ~0x3FFu) | (uint32_t(vorn_asUnsigned(Val)) & 0x3FFu);
}
vorn_Propval grSpwRouterTimerReloadRd(void *Obj, int I) {
  GrSpwRouter *R = self(Obj);
  // An invalid index reads as 0, after the check has logged an error.
  return u32Value(timerReloadIndexValid(R, I) ? R->TimerReload[I] : 0);
}

// Goes through the register write function, so setting this property can clear the status bit or
// reset the whole router.
void grSpwRouterConfigStatWr(void *Obj, vorn_Propval Val, int) {
  grSpwRouterConfigStatWrite(self(Obj), uint32_t(vorn_asUnsigned(Val)));
}
vorn_Propval grSpwRouterConfigStatRd(void *Obj, int) {
  return u32Value(self(Obj)->RouterCfgSt);
}
void grSpwRouterVerInstIdWr(void *Obj, vorn_Propval Val, int) {
  uint32_t &r = self(Obj)->VersionInstanceId;
  // Only the instance ID in the low byte can be written here. The InstanceId field is not updated,
  // so the next reset brings back the configured value.
  r = (r & ~0xFFu) | (uint32_t(vorn_asUnsigned(Val)) & 0xFFu);
}
vorn_Propval grSpwRouterVerInstIdRd(void *Obj, int) {
  return u32Value(self(Obj)->VersionInstanceId);
}
void grSpwRouterCfgWriteEnableWr(void *Obj, vorn_Propval Val, int) {
  uint32_t &r = self(Obj)->CfgWriteEnable;
  // Bit 0 is the only writable bit, and a reset sets it again.
  r = (r & ~1u) | (uint32_t(vorn_asUnsigned(Val)) & 1u);
}
vorn_Propval grSpwRouterCfgWriteEnableRd(void *Obj, int) {
  return u32Value(self(Obj)->CfgWriteEnable);
}

/// Vendor 0x01, device 0x08B, version 0 in the identification word; the
/// base address and an AHB I/O bank of 1 MiB in the first bank register.
void updateWindowPnp(GrSpwRouter *R) {
  // The mask 0xC1F keeps bits 0 to 4, 10 and 11 and clears the rest, including the version in bits
  // 5 to 9. Vendor 0x01 lands in bits 24 to 31 and device 0x08B in bits 12 to 23.
  R->AhbCfgPnp.Ident = (R->AhbCfgPnp.Ident & 0x00000C1Fu) | 0x0108B000u;
  // The low 20 bits of the base address are dropped: 0xFFA12345 gives 0xFFA0FFF3.
  R->AhbCfgPnp.Bar[0] = (R->AhbCfgBaseAddr & 0xFFF00000u) | 0x0000FFF3u;
  vorn_logInfo(R, "AHB configuration port enabled at 0x%x", R->AhbCfgBaseAddr);
}
void grSpwRouterCfgAhbCfgPortEnabledWr(void *Obj, vorn_Propval Val, int) {
  GrSpwRouter *R = self(Obj);
  uint8_t b = vorn_asUnsigned(Val) != 0;
  // Any nonzero value counts as 1, so writing 5 to an enabled port is no change. Disabling keeps
  // the plug and play words as they are.
  if (b == R->AhbCfgEnabled)
    return;
  R->AhbCfgEnabled = b;
  if (b)
    updateWindowPnp(R);
}
void grSpwRouterCfgAhbCfgPortBaseAddrWr(void *Obj, vorn_Propval Val, int) {
  GrSpwRouter *R = self(Obj);
  uint32_t v = uint32_t(vorn_asUnsigned(Val));
  if (v == R->AhbCfgBaseAddr)
    return;
  R->AhbCfgBaseAddr = v;
  // While the port is disabled the address is only stored; enabling the port later puts it into
  // the bank register. The two properties can therefore be set in either order.
  if (R->AhbCfgEnabled)
    updateWindowPnp(R);
}
void grSpwRouterStaticRoutingEnabledWr(void *Obj, vorn_Propval Val, int) {
  GrSpwRouter *R = self(Obj);
  uint8_t b = vorn_asUnsigned(Val) != 0;
  if (b == R->StaticRoutingEnabled)
    return;
  R->StaticRoutingEnabled = b;
  // Bit 15 of the configuration register mirrors this field. Both must change together, because
  // the reset derives the bit from the field again.
  R->RouterCfgSt = (R->RouterCfgSt & ~(1u << 15)) | uint32_t(b) << 15;
}
// Warns, then hands over to the writer of the current spelling, so both names act on the same
// field in the same way.
void grSpwRouterStaticRoutingEnabledOldSpellingWr(void *Obj, vorn_Propval Val,
                                                  int I) {
  vorn_logConfigWarning(Obj, "Deprecated spelling used, property will be "
                             "removed in favour of config.staticRoutingEnabled "
                             "in VORN 5");
  grSpwRouterStaticRoutingEnabledWr(Obj, Val, I);
}

vorn_AhbPnp *ahbConfigPortAhbPnpIfaceGetPnp(void *Obj) {
  return &self(Obj)->AhbCfgPnp;
}

// Both the device and the reset interface lead to the same full router reset, which ignores its
// second argument.
vorn_DeviceIface grSpwRouterDeviceIface = {grSpwRouterReset, nullptr};
vorn_ResetIface grSpwRouterResetIface = {grSpwRouterReset};
vorn_MemAccessIface ahbConfigPortMemIface = {
    nullptr, ahbConfigPortMemIfaceRead, ahbConfigPortMemIfaceWrite, nullptr,
    nullptr, nullptr, nullptr};
vorn_AhbIface ahbConfigPortAhbPnpIface = {ahbConfigPortAhbPnpIfaceGetPnp};

// Builds a zeroed router with 4 SpaceWire and 4 AMBA ports. The counts must be set and the ports
// created before the reset, which derives register values from the counts and resets each group of
// ports.
vorn_Object *grSpwRouterCreate(const char *, int32_t, const vorn_CreateArg *) {
  auto *R = static_cast<GrSpwRouter *>(std::calloc(1, sizeof(GrSpwRouter)));
  if (!R)
    return nullptr;
  R->SpwPortsNum = 4;
  R->AmbaPortsNum = 4;
  grSpwRouterCfgPortCreate(R);
  grSpwRouterSpwPortCreate(R);
  grSpwRouterAmbaPortCreate(R);
  grSpwRouterReset(R, 0);
  return &R->Super;
}

// The port groups are given the router itself for their disposal, so its memory can be released
// only after all three calls.
void grSpwRouterDispose(void *Obj) {
  GrSpwRouter *R = self(Obj);
  grSpwRouterSpwPortDispose(R);
  grSpwRouterAmbaPortDispose(R);
  grSpwRouterCfgPortDispose(R);
  std::free(R);
}

#define FIELD(F) VORN_OFFSETOF(GrSpwRouter, F)

} // namespace

// Applies a write as the register defines it: bits 3 to 7 are stored, writing 1 to bit 2 clears
// that bit, and writing 1 to bit 7 resets the router. The remaining bits ignore the write.
void grSpwRouterConfigStatWrite(GrSpwRouter *R, uint32_t Value) {
  R->RouterCfgSt = (R->RouterCfgSt & ~0xF8u) | (Value & 0xF8u);
  // Writing 0 here leaves the bit as it is, so other fields can be changed without losing it.
  if (Value & 4u)
    R->RouterCfgSt &= ~4u;
  // The reset comes last and rebuilds the register without bits 2 to 7. Bit 7 thus clears itself,
  // and values written to bits 3 to 6 along with it are lost.
  if (Value & 0x80u)
    grSpwRouterReset(R, 0);
}

// Brings the registers to the state that follows from the configuration, then resets the three
// groups of ports. What it does not assign itself, such as the routing table and the setup entries
// of logical addresses, is not changed in this function.
void grSpwRouterReset(void *Obj, int) {
  GrSpwRouter *R = self(Obj);
  vorn_logDebugFunc(R, "Resetting");
  // The bit is added with |= so that a port's other setup bits survive the reset.
  for (unsigned a = 1; a <= 31; ++a)
    R->PortSetup[a] |= 1u << a;
  R->PortCtrl[0] = 0;
  // Bits 21 to 23 survive the reset, and every other bit returns to the fixed pattern 0x2C. Port 0
  // is cleared completely above.
  for (unsigned p = 1; p < GRSPWROUTER_ROUTER_PORTS; ++p)
    R->PortCtrl[p] = (R->PortCtrl[p] & 0x00E00000u) | 0x0000002Cu;
  R->PortStatus[0] = 0;
  for (unsigned p = 1; p < GRSPWROUTER_ROUTER_PORTS; ++p) {
    // Ports are numbered with SpaceWire first, then AMBA, and FIFO for the rest. With 4 SpaceWire
    // ports, ports 1 to 4 get the SpaceWire type and port 5 starts the AMBA range. The type
    // occupies the top two bits of the status.
    uint32_t type = p <= R->SpwPortsNum  ? PortTypeSpw
                    : p <= portCount(R) ? PortTypeAmba
                                        : PortTypeFifo;
    R->PortStatus[p] = 0x00008000u | type << 30;
  }
  // The counts go into two 5-bit fields, which is enough for 31. Four ports of each kind give
  // 0x20000000 | 0x01000000 = 0x21000000, to which bit 16 is carried over from the old value and
  // bit 15 comes from the static routing setting.
  R->RouterCfgSt = uint32_t(R->SpwPortsNum) << 27 |
                   (uint32_t(R->AmbaPortsNum) & 0x1Fu) << 22 |
                   (R->RouterCfgSt & 0x00010000u) |
                   uint32_t(R->StaticRoutingEnabled) << 15;
  R->CfgWriteEnable = 1;
  // Rebuilt from the configured bytes, which undoes an instance ID written through the register.
  R->VersionInstanceId = uint32_t(R->MajorVersion) << 24 |
                         uint32_t(R->MinorVersion) << 16 |
                         uint32_t(R->Patch) << 8 | R->InstanceId;
  grSpwRouterSpwPortReset(R);
  grSpwRouterAmbaPortReset(R);
  grSpwRouterCfgPortReset(R);
}

void registerGrSpwRouterClass() {
  vorn_Class *cls =
      vorn_registerClass("GrSpwRouter", grSpwRouterCreate, grSpwRouterDispose);
  // If the class could not be registered there is nothing to attach properties to, so the function
  // ends without adding any.
  if (!cls)
    return;
  // One row describes one property. Offset, Kind and Count must agree with the declaration of the
  // field, since nothing here checks them against it; a null Wr or Rd means that this class
  // supplies no function for that direction.
  struct Prop {
    const char *Name;
    int Offset;
    vorn_Type Kind;
    int Count;
    vorn_PropWriter Wr;
    vorn_PropReader Rd;
    const char *Doc;
  };
  // Where a writer or reader takes an index, its bounds must follow the Count given here: 255
  // setup entries match the limit 254, and 223 routing entries match 222.
  const Prop props[] = {
      {"config.spwPortsNum", FIELD(SpwPortsNum), voTY_U8, 1,
       grSpwRouterCfgSpwPortNumChangeWr, nullptr, "Number of SpaceWire ports"},
      {"config.ambaPortsNum", FIELD(AmbaPortsNum), voTY_U8, 1,
       grSpwRouterCfgAhbPortNumChangeWr, nullptr, "Number of AMBA ports"},
      {"config.majorVersion", FIELD(MajorVersion), voTY_U8, 1,
       grSpwRouterCfgMajorVerWr, nullptr,
       "Value of major version field in Version/InstanceId register"},
      {"config.minorVersion", FIELD(MinorVersion), voTY_U8, 1,
       grSpwRouterCfgMinorVerWr, nullptr,
       "Value of minor version field in Version/InstanceId register"},
      {"config.patch", FIELD(Patch), voTY_U8, 1, grSpwRouterCfgPatchWr, nullptr,
       "Value of patch field in Version/InstanceId register"},
      {"config.instanceId", FIELD(InstanceId), voTY_U8, 1,
       grSpwRouterCfgInstanceIdWr, nullptr,
       "Value of Instance-ID field in Version/InstanceId register"},
      {"regs.portSetup", FIELD(PortSetup), voTY_U32, 255,
       grSpwRouterPortSetupWr, grSpwRouterPortSetupRd,
       "Port setup registers for ports [1-31] and logical addresses [32-255]"},
      {"regs.routingTable", FIELD(RoutingTable), voTY_U32, 223,
       grSpwRouterRoutingTableEntryWr, grSpwRouterRoutingTableEntryRd,
       "Routing table entry registers for logical addresses [32-255]"},
      {"regs.portCtrl", FIELD(PortCtrl), voTY_U32, 32, nullptr, nullptr,
       "Port control registers for ports [0-31]"},
      {"regs.portStatus", FIELD(PortStatus), voTY_U32, 32, nullptr, nullptr,
       "Port status registers for ports [0-31]"},
      {"regs.timerReload", FIELD(TimerReload), voTY_U32, 32,
       grSpwRouterTimerReloadWr, grSpwRouterTimerReloadRd,
       "Timer reload registers for ports [0-31]"},
      {"regs.portCtrl2", FIELD(PortCtrl2), voTY_U32, 32, nullptr, nullptr,
       "Port control 2 registers for ports [0-31]"},
      {"regs.routerCfgSt", FIELD(RouterCfgSt), voTY_U32, 1,
       grSpwRouterConfigStatWr, grSpwRouterConfigStatRd,
       "Router configuration/status register"},
      {"regs.timeCode", FIELD(TimeCode), voTY_U32, 1, nullptr, nullptr,
       "Time code register"},
      {"regs.versionInstanceId", FIELD(VersionInstanceId), voTY_U32, 1,
       grSpwRouterVerInstIdWr, grSpwRouterVerInstIdRd,
       "Version / Instance Id register"},
      {"regs.initDiv", FIELD(InitDiv), voTY_U32, 1, nullptr, nullptr,
       "Initialization divisor register"},
      {"regs.cfgWriteEnable", FIELD(CfgWriteEnable), voTY_U32, 1,
       grSpwRouterCfgWriteEnableWr, grSpwRouterCfgWriteEnableRd,
       "Configuration write enable register"},
      {"regs.timerPrescalerReload", FIELD(TimerPrescalerReload), voTY_U32, 1,
       nullptr, nullptr, "Timer prescaler reload register"},
      {"regs.outCharCount", FIELD(OutCharCount), voTY_U32, 31, nullptr, nullptr,
       "Outgoing character count register"},
      {"regs.incCharCount", FIELD(IncCharCount), voTY_U32, 31, nullptr, nullptr,
       "Incoming character count register"},
      {"regs.outPktCount", FIELD(OutPktCount), voTY_U32, 31, nullptr, nullptr,
       "Outgoing packet count register"},
      {"regs.incPktCount", FIELD(IncPktCount), voTY_U32, 31, nullptr, nullptr,
       "Incoming packet count register"},
  };
  for (const Prop &p : props)
    vorn_addProperty(cls, p.Name, p.Offset, p.Kind, p.Count, p.Wr, p.Rd, p.Doc);

  vorn_addInterface(cls, "ahbConfigPortMemAccessIf", "MemAccessIface",
                    &ahbConfigPortMemIface, 0,
                    "AHB configuration port memory access interface");
  vorn_addInterface(cls, "ahbConfigPortAhbIface", "AhbIface",
                    &ahbConfigPortAhbPnpIface, 0,
                    "AHB configuration port AHB interface");

  // Both spellings of the static routing property point at the same field and differ only in their
  // writer.
  const Prop windowProps[] = {
      {"config.ahbCfgEnabled", FIELD(AhbCfgEnabled), voTY_U8, 1,
       grSpwRouterCfgAhbCfgPortEnabledWr, nullptr,
       "Ahb configuration port enabled"},
      {"config.ahbCfgBaseAddr", FIELD(AhbCfgBaseAddr), voTY_U32, 1,
       grSpwRouterCfgAhbCfgPortBaseAddrWr, nullptr,
       "Base address of the AHB configuration port"},
      {"config.staticRountingEnabled", FIELD(StaticRoutingEnabled), voTY_U8, 1,
       grSpwRouterStaticRoutingEnabledOldSpellingWr, nullptr,
       "Static routing enabled (deprecated spelling)"},
      {"config.staticRoutingEnabled", FIELD(StaticRoutingEnabled), voTY_U8, 1,
       grSpwRouterStaticRoutingEnabledWr, nullptr, "Static routing enabled"},
      {"internal.ahbConfigPort.pnp.ident", FIELD(AhbCfgPnp.Ident), voTY_U32, 1,
       nullptr, nullptr,
       "Pnp identification region word for the AHB configuration port"},
      {"internal.ahbConfigPort.pnp.user", FIELD(AhbCfgPnp.User), voTY_U32, 3,
       nullptr, nullptr, "Pnp user defined words for the AHB configuration port"},
      {"internal.ahbConfigPort.pnp.bar", FIELD(AhbCfgPnp.Bar), voTY_U32, 4,
       nullptr, nullptr, "Pnp BAR for the AHB configuration port"},
  };
  for (const Prop &p : windowProps)
    vorn_addProperty(cls, p.Name, p.Offset, p.Kind, p.Count, p.Wr, p.Rd, p.Doc);

  // Each port group adds its own entries to the same class, so names must stay distinct across all
  // of them.
  grSpwRouterCfgPortRegister(cls);
  grSpwRouterSpwPortRegister(cls);
  grSpwRouterAmbaPortRegister(cls);

  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &grSpwRouterDeviceIface,
                    0, "Device interface");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &grSpwRouterResetIface, 0,
                    "Reset interface");
}

} // namespace spw
} // namespace grlib
} // namespace vorn

// Defined outside the namespaces, hence the fully qualified call to the registration.
void vorn_pluginInit(void) {
  vorn::grlib::spw::registerGrSpwRouterClass();
}
