//===- GpioBus.cpp - A shared set of 64 general-purpose lines -------------===//
//
// Controllers change lines under a mask; when any line changed, every
// client (the one that made the change included) is told the new level and
// the mask of the lines that changed. The level is updated before the
// clients are told, so a client may change lines again from its call.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/GpioBusIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace bus {
namespace gpio {

namespace {

struct GpioBus {
  vorn_Object Super;
  uint64_t Bits;              ///< "Bits"
  vorn_IfaceRefArray Clients; ///< "Clients", GpioClientIface
};

GpioBus *self(void *Obj) { return static_cast<GpioBus *>(Obj); }

void tellClients(GpioBus *Bus, uint64_t Changed) {
  if (!Changed)
    return;
  // A client may connect another from its call: the size is read anew.
  for (uint32_t i = 0; i < Bus->Clients.Size; ++i) {
    vorn_IfaceRef ref = Bus->Clients.Ifaces[i];
    auto *client = static_cast<vorn_GpioClientIface *>(ref.Iface);
    if (ref.Obj && client && client->gpioBitsChanged)
      client->gpioBitsChanged(ref.Obj, Bus->Bits, Changed);
  }
}

void setGpioBits(void *Obj, uint64_t Value, uint64_t Mask) {
  GpioBus *bus = self(Obj);
  uint64_t changed = (bus->Bits ^ Value) & Mask;
  bus->Bits ^= changed;
  tellClients(bus, changed);
}

uint64_t getGpioBits(void *Obj, uint64_t Mask) { return self(Obj)->Bits & Mask; }

const vorn_GpioBusIface BusTable = {setGpioBits, getGpioBits};

void writeBits(void *Obj, vorn_Propval Val, int) {
  GpioBus *bus = self(Obj);
  uint64_t changed = bus->Bits ^ Val.u64;
  bus->Bits = Val.u64;
  tellClients(bus, changed);
}

vorn_Propval readBits(void *Obj, int) {
  vorn_Propval v = {};
  v.Typ = voTY_U64;
  v.u64 = self(Obj)->Bits;
  return v;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  GpioBus *bus = new GpioBus();
  bus->Clients = vorn_ifaceRefArrayAlloc(8);
  return &bus->Super;
}

void dispose(void *Obj) {
  vorn_ifaceRefArrayDispose(&self(Obj)->Clients);
  delete self(Obj);
}

} // namespace

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("GpioBus", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "Bits", VORN_OFFSETOF(GpioBus, Bits), voTY_U64, 1,
                   writeBits, readBits, "");
  vorn_addProperty(cls, "Clients", VORN_OFFSETOF(GpioBus, Clients),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "");
  vorn_addInterface(cls, "GpioBusIface", "GpioBusIface",
                    const_cast<vorn_GpioBusIface *>(&BusTable), 0, "");
}

} // namespace gpio
} // namespace bus
} // namespace vorn
