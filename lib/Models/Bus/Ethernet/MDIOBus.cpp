//===- MDIOBus.cpp - A management bus of 32 PHY addresses -----------------===//
//
// Register accesses at PHY address 0 to 31 go to the MDIOIface wired at
// "phyDevices" there; any other address, or one with nothing wired, answers
// -1. "macDevice" names the controller for configuration only: the bus
// never calls it.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"

#include <cstddef>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr uint32_t PhyAddresses = 32;

struct MDIOBus {
  vorn_Object Super;
  vorn_IfaceRef PhyDevices[PhyAddresses]; ///< "phyDevices", MDIOIface
  vorn_IfaceRef MacDevice;                ///< "macDevice", MACIface
};

MDIOBus *self(void *Obj) { return static_cast<MDIOBus *>(Obj); }

/// The PHY wired at \p Addr, or null.
const vorn_IfaceRef *phyAt(MDIOBus *Bus, uint32_t Addr) {
  if (Addr >= PhyAddresses)
    return nullptr;
  const vorn_IfaceRef &ref = Bus->PhyDevices[Addr];
  return ref.Obj && ref.Iface ? &ref : nullptr;
}

int readMIIReg(void *Obj, uint32_t Addr, uint16_t Reg) {
  const vorn_IfaceRef *phy = phyAt(self(Obj), Addr);
  if (!phy)
    return -1;
  return static_cast<MDIOIface *>(phy->Iface)->readMIIReg(phy->Obj, Addr, Reg);
}

int writeMIIReg(void *Obj, uint32_t Addr, uint16_t Reg, uint16_t Value) {
  const vorn_IfaceRef *phy = phyAt(self(Obj), Addr);
  if (!phy)
    return -1;
  static_cast<MDIOIface *>(phy->Iface)->writeMIIReg(phy->Obj, Addr, Reg, Value);
  return 0;
}

const MDIOIface BusTable = {readMIIReg, writeMIIReg};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new MDIOBus())->Super;
}

void dispose(void *Obj) { delete self(Obj); }

} // namespace

void registerMIIBus() {
  vorn_Class *cls = vorn_registerClass("MDIOBus", create, dispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "phyDevices",
                             VORN_OFFSETOF(MDIOBus, PhyDevices),
                             "vorn::MDIOIface", int(PhyAddresses), 0, nullptr,
                             nullptr, "MDIO interface of PHYs.");
  vorn_addInterfaceReference(cls, "macDevice", VORN_OFFSETOF(MDIOBus, MacDevice),
                             "vorn::MACIface", 1, 0, nullptr, nullptr,
                             "MAC controller.");
  vorn_addInterface(cls, "MDIOIface", "vorn::MDIOIface",
                    const_cast<MDIOIface *>(&BusTable), 0, "");
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
