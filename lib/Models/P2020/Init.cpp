//===- Init.cpp - Entry of the P2020 device plug-in ------------------------===//

#include "ETSEC.h"
#include "P2020Device.h"
#include "PCIe.h"

#include "vorn/Plugin.h"

namespace vorn {
namespace p2020 {

// Attaches the three interfaces of a register block to its class, and on plug-in load calls the
// init function of each device namespace in turn. The tables are passed on by pointer.
void addRegisterBlockInterfaces(vorn_Class *Cls, vorn_MemAccessIface *Access,
                                vorn_ResetIface *Reset,
                                vorn_DeviceIface *Device,
                                const char *AccessDoc, const char *ResetDoc,
                                const char *DeviceDoc) {
  vorn_addInterface(Cls, "MemAccessIface", "MemAccessIface", Access, 0,
                    AccessDoc);
  vorn_addInterface(Cls, "ResetIface", "ResetIface", Reset, 0, ResetDoc);
  vorn_addInterface(Cls, "DeviceIface", "DeviceIface", Device, 0, DeviceDoc);
}

} // namespace p2020
} // namespace vorn

// The init functions return nothing, so a block that gives up on registration does not stop the
// ones after it.
void vorn_pluginInit(void) {
  using namespace vorn::p2020;
  coherency::init();
  ddr::init();
  dma::init();
  duart::init();
  espi::init();
  eth::init();
  gpio::init();
  l2::init();
  pcie::init();
  pic::init();
  ccsrgu::init();
  guts::init();
  boot::init();
  spirom::init();
}
