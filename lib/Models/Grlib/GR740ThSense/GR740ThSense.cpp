//===- GR740ThSense.cpp - The GR740 temperature sensor, as a placeholder --===//
//
// Control, status and threshold registers that measure nothing and raise
// no interrupt: software reads what it or the user (through the register
// properties, unmasked) put there. Bus writes apply the hardware's write
// masks, and reading the status clears its bit 9, as reading the real
// sensor acknowledges an alarm. Every access is reported as a target
// warning so that a user sees when software depends on the sensor.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "PlaceholderAccess.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterSlot;
using vorn::device::RegisterSpec;

constexpr uint32_t StatusClearedByRead = 1u << 9;
constexpr uint32_t StatusWriteEnable = 1u << 10;

struct ThSense {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint32_t Ctrl;
  uint32_t Status;
  uint32_t Thres;
};

ThSense *self(void *Obj) { return static_cast<ThSense *>(Obj); }

void writeCtrl(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Ctrl = V & 0x03FF01FFu;
}
/// Only a write with bit 10 set changes the status.
void writeStatus(void *Obj, unsigned, uint32_t V) {
  if (V & StatusWriteEnable)
    self(Obj)->Status = V & 0x7F7F0000u;
}
void writeThres(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Thres = V & 0x7Fu;
}

#define FIELD(Name) VORN_OFFSETOF(ThSense, Name)

// The register docs are the ones the sensor's register bank has always
// carried.
constexpr RegisterSpec Registers[] = {
    {"CTRL", "Counter value register", 0x00, 1, 4, FIELD(Ctrl), nullptr,
     writeCtrl, true, 0, nullptr},
    {"STATUS", "Counter control register", 0x04, 1, 4, FIELD(Status), nullptr,
     writeStatus, true, 0x007F0000, nullptr},
    {"THRES", "Counter max/latch register", 0x08, 1, 4, FIELD(Thres), nullptr,
     writeThres, true, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  const RegisterSlot *slot =
      vorn::device::placeholderRead(Obj, Mt, Table::map(), "GR740THSENS");
  // Only a bus read acknowledges; tools read the register unchanged.
  if (slot && slot->Spec->Storage == FIELD(Status))
    self(Obj)->Status &= ~StatusClearedByRead;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  vorn::device::placeholderWrite(Obj, Mt, Table::map(), "GR740THSENS");
}

void reset(void *Obj, int) { Table::map().reset(Obj, /*Warm=*/false); }

vorn_MemAccessIface AccessIface = {nullptr,
                                   memRead,
                                   memWrite,
                                   nullptr,
                                   vorn::grlib::mapApbDevice<ThSense>,
                                   vorn::grlib::registerWindowCapabilities,
                                   nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<ThSense>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<ThSense>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ThSense *dev = static_cast<ThSense *>(std::calloc(1, sizeof(ThSense)));
  if (!dev)
    return nullptr;
  // The bank address register has no mask and no type: once mapped it
  // holds only the address.
  dev->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x099, 0, 0);
  reset(dev, 0);
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("GR740THSENS", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  Table::publish(cls);
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
}
