//===- GrSpwRouterAmbaPort.cpp - The router's hooks for its AMBA ports ----===//
//
// AMBA port index i is router port SpwPortsNum + 1 + i. An AMBA port is
// always available as an output; its router port control and status
// registers take the masks of the SpaceWire ports, without link state.
// The 16 port records exist whatever the configured count, and each has
// its send and time-code events on the router's time source.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <array>
#include <string>
#include <utility>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Adapts the AMBA port records to the routing core in both directions. A packet routed to such a
// port is turned into a record index and handed to ambaPortReceivePkt, while a packet that a
// record sends returns through its Send callback and enters grSpwRouterRoute like one arriving
// from a link. Create has to run first, since it installs the callbacks, the events and the reply
// list that the records work with.
GrSpwRouter *self(void *Obj) { return static_cast<GrSpwRouter *>(Obj); }

// Installed as the Send callback. It reverses the index calculation of grSpwRouterAmbaPortForward:
// with 8 SpaceWire ports, record 1 enters the router as port 8 + 1 + 1 = 10.
void grSpwAmbaPortSendSpwPacket(GrSpwRouter *R, GrAmbaPort *P,
                                vorn_SpwPacket *Pkt) {
  grSpwRouterRoute(R, int(R->SpwPortsNum + 1 + P->Index), Pkt);
}

void resetPort(GrSpwRouter *R, GrAmbaPort *P) {
  vorn_logDebugFunc(R, "Resetting AMBA port %u", unsigned(P->Index));
  ambaPortResetRegisters(P);
}

void grSpwAmbaPortReset(GrSpwRouter *R, GrAmbaPort *P) { resetPort(R, P); }

// The event yields the router through Obj but no port number, so the index is fixed in the
// function as N and every port gets its own instance.
template <unsigned N> void sendScheduledPacket(vorn_Event *Ev) {
  GrSpwRouter *R = self(Ev->Obj);
  ambaPortSendScheduledPacket(R, &R->AmbaPorts[N]);
}
template <unsigned N> void sendScheduledTimecode(vorn_Event *Ev) {
  GrSpwRouter *R = self(Ev->Obj);
  ambaPortSendScheduledTimecode(R, &R->AmbaPorts[N]);
}

using Handlers = std::array<vorn_EventFunc, GRSPWROUTER_MAX_AMBA_PORT>;
template <unsigned... N>
std::pair<Handlers, Handlers> makeHandlers(std::integer_sequence<unsigned, N...>) {
  // Both arrays have the same type, so swapping them would still compile and would cross the send
  // and time-code events published in create.
  return {{{sendScheduledPacket<N>...}}, {{sendScheduledTimecode<N>...}}};
}
const std::pair<Handlers, Handlers> EventHandlers = makeHandlers(
    std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_AMBA_PORT>());

} // namespace

void grSpwRouterAmbaPortForward(GrSpwRouter *R, unsigned Port,
                                vorn_SpwPacket *Pkt) {
  unsigned index = Port - R->SpwPortsNum - 1;
  vorn_logDebugFunc(R, "AmbaPort %u (interface %u): Received packet", Port,
                    index);
  // The index is unsigned, so a port at or below SpwPortsNum wraps to a huge value and is dropped
  // here too: with 8 SpaceWire ports, port 10 gives 1 and port 8 gives 0xFFFFFFFF.
  if (index >= GRSPWROUTER_MAX_AMBA_PORT)
    return;
  ambaPortReceivePkt(R, &R->AmbaPorts[index], nullptr, Pkt);
}

// Group-adaptive selection therefore stops at the first AMBA port in the setup mask whose output
// is not disabled.
bool grSpwRouterAmbaPortIsPortAvailable(GrSpwRouter *, unsigned) { return true; }

void grSpwRouterAmbaPortPortCtrlRegWr(GrSpwRouter *R, unsigned Port,
                                      uint32_t V) {
  R->PortCtrl[Port] = (R->PortCtrl[Port] & PortCtrlKept) | (V & PortCtrlWritable);
}

void grSpwRouterAmbaPortPortStatusRegWr(GrSpwRouter *R, unsigned Port,
                                        uint32_t V) {
  // Write one to clear: status bits 0x11 written with 0x10 leave 0x01. The mask excludes bits
  // 31:30, so no write can change the port type.
  R->PortStatus[Port] &= ~(V & PortStatusClearable);
}

void grSpwRouterAmbaPortReset(GrSpwRouter *R) {
  vorn_logDebugFunc(R, "Resetting all AMBA ports");
  for (GrAmbaPort &p : R->AmbaPorts)
    resetPort(R, &p);
}

void grSpwRouterAmbaPortCreate(GrSpwRouter *R) {
  for (unsigned i = 0; i < GRSPWROUTER_MAX_AMBA_PORT; ++i) {
    GrAmbaPort &p = R->AmbaPorts[i];
    p.Index = uint8_t(i);
    p.Send = grSpwAmbaPortSendSpwPacket;
    p.Reset = grSpwAmbaPortReset;
    p.InfiniteSpeed = 0;
    p.NsPerByte = 10;
    p.Mt.Initiator = &R->Super;
    p.Mt.InitiatorType = voIT_Device;
    p.RmapReplies = vorn_listCreate(voTY_Buffer);
  }
  for (unsigned i = 0; i < GRSPWROUTER_MAX_AMBA_PORT; ++i) {
    std::string base = "router.ambaPort" + std::to_string(i);
    R->AmbaPorts[i].SendEvent = vorn_eventPublish(
        (base + ".sendPacket").c_str(), R, EventHandlers.first[i]);
    R->AmbaPorts[i].TimecodeEvent = vorn_eventPublish(
        (base + ".sendTimecode").c_str(), R, EventHandlers.second[i]);
  }
}

void grSpwRouterAmbaPortDispose(GrSpwRouter *R) {
  for (GrAmbaPort &p : R->AmbaPorts) {
    vorn_listDispose(&p.RmapReplies);
    spwPayloadDispose(p.TxPayload);
  }
}

void grSpwRouterAmbaPortRegister(vorn_Class *Cls) {
  ambaPortRegisterProperties(Cls);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
