//===- GrSpwRouterAmbaPort.cpp - The router's AMBA ports ------------------===//
//
// AMBA port index i is router port SpwPortsNum + 1 + i. An AMBA port is
// always available as an output. Its register writes through the
// configuration window use the masks of the SpaceWire ports, without link
// state. The DMA engine that stores received packets is not built yet: a
// packet routed to an AMBA port is dropped with a debug message.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace spw {

void grSpwRouterAmbaPortForward(GrSpwRouter *R, unsigned Port,
                                vorn_SpwPacket *) {
  unsigned index = Port - R->SpwPortsNum - 1;
  vorn_logDebugFunc(R, "AmbaPort %u (interface %u): Received packet", Port,
                    index);
}

bool grSpwRouterAmbaPortIsPortAvailable(GrSpwRouter *, unsigned) { return true; }

void grSpwRouterAmbaPortPortCtrlRegWr(GrSpwRouter *R, unsigned Port,
                                      uint32_t V) {
  R->PortCtrl[Port] = (R->PortCtrl[Port] & PortCtrlKept) | (V & PortCtrlWritable);
}

void grSpwRouterAmbaPortPortStatusRegWr(GrSpwRouter *R, unsigned Port,
                                        uint32_t V) {
  R->PortStatus[Port] &= ~(V & PortStatusClearable);
}

void grSpwRouterAmbaPortReset(GrSpwRouter *R) {
  vorn_logDebugFunc(R, "Resetting all AMBA ports");
}

void grSpwRouterAmbaPortCreate(GrSpwRouter *R) {
  for (unsigned i = 0; i < GRSPWROUTER_MAX_AMBA_PORT; ++i)
    R->AmbaPorts[i].Index = uint8_t(i);
}

void grSpwRouterAmbaPortDispose(GrSpwRouter *) {}
void grSpwRouterAmbaPortRegister(vorn_Class *) {}

} // namespace spw
} // namespace grlib
} // namespace vorn
