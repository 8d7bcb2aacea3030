//===- SpwRouter.cpp - A 32-port SpaceWire switch -------------------------===//
//
// Port N's table is the set of common operations with N fixed; the 32
// tables are built from one template. Routing looks only at the first
// byte: the router ignores the packet type, the flags, the link states and
// the input port, so a packet may leave through the port it came in on.
// A packet that reaches another router's port goes on as a pass of the
// chain that vorn_spwRouterReceive runs, not as a nested call.
//
//===----------------------------------------------------------------------===//

#include "Spw/SpwRouter.h"

#include "BusRegistration.h"

#include "vorn/Buffer.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SpwRouterHops.h"

#include <cstddef>
#include <cstring>
#include <array>
#include <utility>

namespace vorn {
namespace bus {
namespace spw {

namespace {

SpwRouter *self(void *Obj) { return static_cast<SpwRouter *>(Obj); }

void setLinkState(SpwRouter *Router, unsigned Port, int32_t State) {
  vorn_logDebugFunc(Router, "Link on port %d changed to state %d", int(Port),
                    int(State));
  Router->linkState[Port] = State;
}

void route(SpwRouter *Router, unsigned Port, void *Sender,
           vorn_SpwPacket *Pkt) {
  vorn_logDebugFunc(Router, "Packet received on port %d.", int(Port));
  if (vorn_buffLen(&Pkt->Data) <= 1) {
    vorn_logDebugFunc(Router, "Packet to small, dropped.");
    return;
  }
  unsigned out = Router->routingTable[vorn_buffReadableData(&Pkt->Data)[0]];
  if (out >= RouterPorts) {
    vorn_logDebugFunc(Router, "Cannot forward to port %d.", int(out));
    return;
  }
  vorn_SpwPortIfaceRef peer = Router->ports[out];
  if (!peer.Obj)
    return;
  vorn_buffRemoveHead(&Pkt->Data, 1);
  vorn_logDebugFunc(Router, "Forwarding to port %d.", int(out));
  if (peer.Iface && peer.Iface->receive)
    peer.Iface->receive(peer.Obj, Sender, Pkt);
}

void routePass(void *Router, unsigned Port, void *Sender,
               vorn_SpwPacket *Pkt) {
  route(self(Router), Port, Sender, Pkt);
}

void peerStateChanged(SpwRouter *Router, unsigned Port,
                      vorn_SpwLinkState Peer) {
  int32_t own = Router->linkState[Port];
  int32_t next = own;
  if (Peer == voSLS_Ready && own == voSLS_Run)
    next = voSLS_Connecting;
  else if ((Peer == voSLS_Started || Peer == voSLS_Connecting) &&
           own == voSLS_Ready)
    // A peer that has started waits for this port to answer before it
    // leaves Started; the port has no Started state of its own.
    next = voSLS_Connecting;
  else if (Peer == voSLS_Connecting && own == voSLS_Connecting)
    next = voSLS_Run;
  else if (Peer == voSLS_Run && own == voSLS_Connecting)
    next = voSLS_Run;
  if (next == own)
    return;
  setLinkState(Router, Port, next);
  vorn_SpwPortIfaceRef peer = Router->ports[Port];
  if (vorn_spwIsConnected(peer))
    peer.Iface->signalLinkStateChange(peer.Obj, vorn_SpwLinkState(next));
}

void connectPort(SpwRouter *Router, unsigned Port, vorn_SpwPortIfaceRef Peer) {
  Router->ports[Port] = Peer;
  if (Router->linkState[Port] == voSLS_Ready)
    return;
  setLinkState(Router, Port, voSLS_Ready);
  if (vorn_spwIsConnected(Peer))
    Peer.Iface->signalLinkStateChange(Peer.Obj, voSLS_Ready);
}

void disconnectPort(SpwRouter *Router, unsigned Port) {
  Router->ports[Port] = {nullptr, nullptr};
  if (Router->linkState[Port] != voSLS_ErrorReset)
    setLinkState(Router, Port, voSLS_ErrorReset);
}

template <unsigned N>
void spwPortIfaceReceive(void *Obj, void *Sender, vorn_SpwPacket *Pkt) {
  vorn_spwRouterReceive(Obj, N, Sender, Pkt, routePass);
}
template <unsigned N>
void spwPortIfaceSignalLinkStateChange(void *Obj, vorn_SpwLinkState State) {
  peerStateChanged(self(Obj), N, State);
}
template <unsigned N> vorn_SpwLinkState spwPortIfaceGetOtherSideLinkState(void *Obj) {
  return vorn_SpwLinkState(self(Obj)->linkState[N]);
}
template <unsigned N>
void spwPortIfaceConnect(void *Obj, vorn_SpwPortIfaceRef Peer) {
  connectPort(self(Obj), N, Peer);
}
template <unsigned N> void spwPortIfaceDisconnect(void *Obj) {
  disconnectPort(self(Obj), N);
}

template <unsigned... N>
constexpr std::array<vorn_SpwPortIface, sizeof...(N)>
portTables(std::integer_sequence<unsigned, N...>) {
  return {{{spwPortIfaceReceive<N>, spwPortIfaceSignalLinkStateChange<N>,
            spwPortIfaceGetOtherSideLinkState<N>, spwPortIfaceConnect<N>,
            spwPortIfaceDisconnect<N>, nullptr}...}};
}

std::array<vorn_SpwPortIface, RouterPorts> PortTables =
    portTables(std::make_integer_sequence<unsigned, RouterPorts>());

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SpwRouter *router = new SpwRouter();
  std::memset(static_cast<void *>(router), 0, sizeof(*router));
  return &router->Super;
}

void dispose(void *Obj) { delete self(Obj); }

} // namespace

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("SpwRouter", create, dispose);
  if (cls) {
    vorn_addProperty(cls, "routingTable", VORN_OFFSETOF(SpwRouter, routingTable),
                     voTY_U8, 256, nullptr, nullptr,
                     "Configure packet-address/forwarding-port mapping");
    vorn_addInterfaceArray(cls, "SpwPortIface", "SpwPortIface",
                           PortTables.data(), PortTables.size(),
                           sizeof(vorn_SpwPortIface),
                           "Input spacewire ports interfaces");
    vorn_addInterfaceReference(cls, "ports", VORN_OFFSETOF(SpwRouter, ports),
                               "SpwPortIface", int(RouterPorts), 0, nullptr,
                               nullptr, "Connected SpaceWire devices.");
    vorn_addProperty(cls, "internal.linkState",
                     VORN_OFFSETOF(SpwRouter, linkState), voTY_I32,
                     int(RouterPorts), nullptr, nullptr,
                     "Holds the link state of the ports");
  }
  registerAdapter();
  registerSpwDelayObject();
}

} // namespace spw
} // namespace bus
} // namespace vorn
