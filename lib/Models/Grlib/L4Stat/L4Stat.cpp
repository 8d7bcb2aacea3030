//===- L4Stat.cpp - The LEON4 statistics unit, as a placeholder -----------===//
//
// Sixteen counters' value, control and max/latch registers and a timestamp
// register that count nothing: software reads what it or the user (through
// the register properties) put there. Every access is reported as a target
// warning so that a user sees when software depends on the unit. The
// control registers' bits 31:18 describe the hardware's configuration and
// cannot be written from the bus; property writes are not masked.
//
// A reset restores the control registers' configuration bits and their
// writable bits other than 12, clears the timestamp and keeps the counters.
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

using vorn::device::RegisterSpec;

constexpr unsigned Counters = 16;

struct L4Stat {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint32_t CounterValue[Counters];
  uint32_t CounterControl[Counters];
  uint32_t CounterMax[Counters];
  uint32_t Timestamp;
};

#define FIELD(Name) VORN_OFFSETOF(L4Stat, Name)

constexpr uint32_t All = 0xFFFFFFFFu;

constexpr RegisterSpec Registers[] = {
    {"CVAL", "Counter value register", 0x000, Counters, 4, FIELD(CounterValue),
     nullptr, nullptr, true, 0, nullptr, All, 0, 0, true},
    {"CCTRL", "Counter control register", 0x080, Counters, 4,
     FIELD(CounterControl), nullptr, nullptr, true, 0x37FC0000, nullptr,
     0x0003FFFFu, 0, 0x0003EFFFu},
    {"CSVAL", "Counter max/latch register", 0x100, Counters, 4,
     FIELD(CounterMax), nullptr, nullptr, true, 0, nullptr, All, 0, 0, true},
    {"TSTAMP", "Timestamp register", 0x180, 1, 4, FIELD(Timestamp), nullptr,
     nullptr, true, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  vorn::device::placeholderRead(Obj, Mt, Table::map(), "L4STAT");
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  vorn::device::placeholderWrite(Obj, Mt, Table::map(), "L4STAT");
}

/// Both kinds alike, through the warm path's kept bits.
void reset(void *Obj, int) { Table::map().reset(Obj, /*Warm=*/true); }

vorn_MemAccessIface AccessIface = {nullptr,
                                   memRead,
                                   memWrite,
                                   nullptr,
                                   vorn::grlib::mapApbDevice<L4Stat>,
                                   vorn::grlib::registerWindowCapabilities,
                                   nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<L4Stat>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<L4Stat>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  L4Stat *dev = static_cast<L4Stat *>(std::calloc(1, sizeof(L4Stat)));
  if (!dev)
    return nullptr;
  // The bank address register has no mask and no type: once mapped it
  // holds only the address.
  dev->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x048, 0, 0);
  Table::map().reset(dev, /*Warm=*/false);
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("L4STAT", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  Table::publish(cls);
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
}
