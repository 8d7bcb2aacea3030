//===- GrSpwRouterCfgPort.cpp - Router port 0, the configuration port -----===//
//
// Packets for address 0 reach this port and are dropped: configuration
// goes through the AHB window. Only bit 9 of its control register and the
// write-one-to-clear bits 24 and 18 of its status register are writable.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace spw {

void grSpwRouterCfgPortForward(GrSpwRouter *R, vorn_SpwPacket *) {
  vorn_logDebugFunc(R, "Received packet on configuration port. Configuration "
                       "port not yet implemented.");
}

bool grSpwRouterCfgPortIsPortAvailable(GrSpwRouter *, uint32_t) { return true; }

void grSpwRouterCfgPortPortCtrlRegWr(GrSpwRouter *R, uint32_t, uint32_t V) {
  R->PortCtrl[0] = (R->PortCtrl[0] & ~(1u << 9)) | (V & (1u << 9));
}

void grSpwRouterCfgPortPortStatusRegWr(GrSpwRouter *R, uint32_t, uint32_t V) {
  R->PortStatus[0] &= ~(V & 0x01040000u);
}

void grSpwRouterCfgPortReset(GrSpwRouter *) {}
void grSpwRouterCfgPortCreate(GrSpwRouter *) {}
void grSpwRouterCfgPortDispose(GrSpwRouter *) {}
void grSpwRouterCfgPortRegister(vorn_Class *) {}

} // namespace spw
} // namespace grlib
} // namespace vorn
