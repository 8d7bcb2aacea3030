//===- GrSpwRouterSpwPort.cpp - The router's SpaceWire ports --------------===//
//
// SpaceWire port index k is router port k + 1. Each port runs the link-state
// machine, mirrors its state into bits 14:12 of its status register, and
// tells the device at the other end about every change through an event on
// the stack queue of the router's time source, never by a direct call: the
// handler reports the state current when it runs. Packets travel
// synchronously and are accepted only in Run; one that arrives from a
// router goes on as a pass of its chain of routers, not as a nested call.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"
#include "vorn/SpwLinkStateMachine.h"
#include "vorn/SpwRouterHops.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Implements the SpaceWire side of the router as one interface table per port, each built from
// templates that fix the port index K. Incoming packets are checked for an existing port in Run
// and then routed; outgoing ones go to the uplink's receive. Connecting, disconnecting, a peer's
// signal and control register writes all meet in grSpwRouterSpwPortLinkStateUpdate, which runs the
// state machine on the control bits, the uplink and the peer's state. These must therefore be
// stored before it is called. SpwLinkState is the shared result that both packet paths test.
GrSpwRouter *self(void *Obj) { return static_cast<GrSpwRouter *>(Obj); }

bool portExists(const GrSpwRouter *R, unsigned K) { return K < R->SpwPortsNum; }

const char *const Rule = "==================================================";

void logPacket(GrSpwRouter *R, unsigned K, const char *What,
               const vorn_SpwPacket *Pkt) {
  vorn_logInfo(R, "%s", Rule);
  vorn_logInfo(R, "(SpaceWire port %u) SpaceWire Packet %s:", K, What);
  spwLogPacket(R, Pkt);
  vorn_logInfo(R, "%s", Rule);
}

// Posts at most one notification per port at a time. The pending flag covers the stack queue and
// vorn_eventIsScheduled the rest, so several changes before the handler runs merge into one
// report. Without a time source nothing is posted.
void postLinkStateEvent(GrSpwRouter *R, unsigned K) {
  if (!R->Super.TimeSource || R->SpwLinkStateEventPending[K] ||
      vorn_eventIsScheduled(R->SpwLinkStateEvent[K]))
    return;
  R->SpwLinkStateEventPending[K] = 1;
  vorn_eventPostStack(R->Super.TimeSource, R->SpwLinkStateEvent[K], voSE_Cpu);
}

void spwPortIfaceReceive(void *Obj, void *, vorn_SpwPacket *Pkt, unsigned K) {
  GrSpwRouter *R = self(Obj);
  // Logging comes before the checks, so a packet dropped further down still appears in the log.
  if (R->SpwPacketLog[K].LogRx)
    logPacket(R, K, "received", Pkt);
  if (!portExists(R, K)) {
    vorn_logError(R, "(SpaceWire port %u) Received packet on a not existent port",
                  K);
    return;
  }
  if (R->SpwLinkState[K] != voSLS_Run) {
    vorn_logTargetWarning(R,
                          "(SpaceWire port %u) Received packet while not in run "
                          "state. Packet discarded.",
                          K);
    return;
  }
  vorn_logDebugFunc(R, "(SpaceWire port %u) Received packet", K);
  grSpwRouterRoute(R, int(K + 1), Pkt);
}

/// One pass of a chain of routers; Port is the router port, K + 1.
void receivePass(void *Obj, unsigned Port, void *Sender, vorn_SpwPacket *P) {
  // Undoes the K + 1 of receiveK: index 4 travels as port 5 and becomes 4 again.
  spwPortIfaceReceive(Obj, Sender, P, Port - 1);
}

template <unsigned K> void receiveK(void *Obj, void *Sender, vorn_SpwPacket *P) {
  vorn_spwRouterReceive(Obj, K + 1, Sender, P, receivePass);
}

template <unsigned K>
void signalLinkStateChangeK(void *Obj, vorn_SpwLinkState State) {
  GrSpwRouter *R = self(Obj);
  if (!portExists(R, K)) {
    vorn_logError(R,
                  "(SpaceWire port %u) Notify link state change on a not "
                  "existent port",
                  K);
    return;
  }
  // A resulting change of this side is reported back through the posted event, so two connected
  // routers answering each other do not nest their calls.
  grSpwRouterSpwPortLinkStateUpdate(R, K + 1, State);
}

template <unsigned K> vorn_SpwLinkState getOtherSideLinkStateK(void *Obj) {
  GrSpwRouter *R = self(Obj);
  if (!portExists(R, K)) {
    vorn_logError(R,
                  "(SpaceWire port %u) Attempt to get link state from a not "
                  "existent port",
                  K);
    // ErrorReset also stands in elsewhere in this file for a peer that is absent or cannot report
    // its state.
    return voSLS_ErrorReset;
  }
  return vorn_SpwLinkState(R->SpwLinkState[K]);
}

template <unsigned K> void connectK(void *Obj, vorn_SpwPortIfaceRef Peer) {
  GrSpwRouter *R = self(Obj);
  if (!portExists(R, K)) {
    vorn_logError(R,
                  "(SpaceWire port %u) Attempt to connect a SpaceWire device "
                  "on a not existent port",
                  K);
    return;
  }
  vorn_logInfo(R, "(SpaceWire port %u) SpaceWire device connected", K);
  // The uplink is stored before the update, because the state machine is told whether the port is
  // connected by looking at SpwUplink.
  R->SpwUplink[K] = Peer;
  vorn_SpwLinkState s = voSLS_ErrorReset;
  // The peer's state is fetched once here; later changes arrive through signalLinkStateChange.
  if (vorn_spwIsConnected(Peer) && Peer.Iface->getOtherSideLinkState)
    s = Peer.Iface->getOtherSideLinkState(Peer.Obj);
  grSpwRouterSpwPortLinkStateUpdate(R, K + 1, s);
}

template <unsigned K> void disconnectK(void *Obj) {
  GrSpwRouter *R = self(Obj);
  if (!portExists(R, K)) {
    vorn_logError(R,
                  "(SpaceWire port %u) Attempt to disconnect a SpaceWire device "
                  "from a not existent port",
                  K);
    return;
  }
  vorn_logInfo(R, "(SpaceWire port %u) SpaceWire device disconnected", K);
  // Cleared before the update so that the state machine sees no connection. The event that may
  // follow then finds no peer and notifies nobody.
  R->SpwUplink[K] = {nullptr, nullptr};
  grSpwRouterSpwPortLinkStateUpdate(R, K + 1, voSLS_ErrorReset);
}

template <unsigned K> void linkStateNotifyChangeEvHandlerK(vorn_Event *Ev) {
  GrSpwRouter *R = self(Ev->Obj);
  // Cleared before the peer is called: its answer may change this link again at once, and with the
  // flag still set that change would not be posted.
  R->SpwLinkStateEventPending[K] = 0;
  vorn_logDebugFunc(R, "Notifying new link state on SpaceWire interface (%u)",
                    K);
  vorn_SpwPortIfaceRef &up = R->SpwUplink[K];
  // The state is read now and not when the event was posted, so the peer learns the latest one
  // even if several changes were merged.
  if (vorn_spwIsConnected(up) && up.Iface->signalLinkStateChange)
    up.Iface->signalLinkStateChange(up.Obj,
                                    vorn_SpwLinkState(R->SpwLinkState[K]));
}

template <unsigned... K>
constexpr std::array<vorn_SpwPortIface, sizeof...(K)>
makeTables(std::integer_sequence<unsigned, K...>) {
  // The entries are positional and must follow the member order of vorn_SpwPortIface. The element
  // position equals K, so interface index 0 serves router port 1.
  return {{{receiveK<K>, signalLinkStateChangeK<K>, getOtherSideLinkStateK<K>,
            connectK<K>, disconnectK<K>, nullptr}...}};
}
template <unsigned... K>
constexpr std::array<vorn_EventFunc, sizeof...(K)>
makeHandlers(std::integer_sequence<unsigned, K...>) {
  return {{linkStateNotifyChangeEvHandlerK<K>...}};
}

/// One table per SpaceWire port, contiguous so that they are registered as
/// one interface array.
std::array<vorn_SpwPortIface, GRSPWROUTER_MAX_SPW_PORT> InSpwPortIf =
    makeTables(std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_SPW_PORT>());
const std::array<vorn_EventFunc, GRSPWROUTER_MAX_SPW_PORT>
    GrSpwRouterLinkStateChangeEventHandlers = makeHandlers(
        std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_SPW_PORT>());

} // namespace

// Runs one step of the link-state machine for a router port, with Peer as the state of the other
// end. On a change it updates the status register and posts the notification; otherwise both are
// left alone.
void grSpwRouterSpwPortLinkStateUpdate(GrSpwRouter *R, uint32_t Port,
                                       vorn_SpwLinkState Peer) {
  unsigned k = Port - 1;
  uint32_t c = R->PortCtrl[Port];
  // The machine works on an enum through a pointer while the field is an int32_t, so the state
  // goes through a local and is stored back.
  vorn_SpwLinkState state = vorn_SpwLinkState(R->SpwLinkState[k]);
  int changed = vorn_spwLsmUpdate(&state, (c >> 2) & 1u, (c >> 1) & 1u, c & 1u,
                                  R->SpwUplink[k].Obj != nullptr, Peer);
  R->SpwLinkState[k] = state;
  if (!changed) {
    vorn_logDebugFunc(R, "(SpaceWire port %u) Link state stays: %s", k,
                      vorn_spwLinkStateToStr(state));
    return;
  }
  vorn_logDebugFunc(R, "(SpaceWire port %u) Link state moves to: %s", k,
                    vorn_spwLinkStateToStr(state));
  // Only the three state bits are replaced, which preserves the port type and the error bits: a
  // state of value 5 puts 0x5000 into the field.
  R->PortStatus[Port] =
      (R->PortStatus[Port] & ~0x7000u) | (uint32_t(state) & 7u) << 12;
  postLinkStateEvent(R, k);
}

void grSpwRouterSpwPortForward(GrSpwRouter *R, uint32_t Port,
                               vorn_SpwPacket *Pkt) {
  unsigned k = Port - 1;
  if (R->SpwPacketLog[k].LogTx)
    logPacket(R, k, "sent", Pkt);
  // Adaptive routing has tested this already, but packet distribution and direct static routes
  // arrive without a test, so the check here is the one that covers all callers.
  if (R->SpwLinkState[k] != voSLS_Run) {
    vorn_logTargetWarning(R,
                          "(SpaceWire port %u) Packet to be sent while not in "
                          "run state. Packet Discarded.",
                          k);
    return;
  }
  vorn_logDebugFunc(R, "(SpaceWire port %u) Sending packet", k);
  vorn_SpwPortIfaceRef &up = R->SpwUplink[k];
  // Without a connected peer that can receive, the packet is dropped silently. The router passes
  // itself as the sender.
  if (vorn_spwIsConnected(up) && up.Iface->receive)
    up.Iface->receive(up.Obj, R, Pkt);
}

bool grSpwRouterSpwPortIsPortAvailable(GrSpwRouter *R, uint32_t Port) {
  return R->SpwLinkState[Port - 1] == voSLS_Run;
}

void grSpwRouterSpwPortPortCtrlRegWr(GrSpwRouter *R, uint32_t Port,
                                     uint32_t V) {
  unsigned k = Port - 1;
  uint32_t old = R->PortCtrl[Port];
  // The two masks are complementary, so each bit comes either from the old value or from V. This
  // store must come before the link update below, which reads its control bits from PortCtrl.
  R->PortCtrl[Port] = (old & PortCtrlKept) | (V & PortCtrlWritable);
  // Writing bit 1 or 2 as one asks for an update even if the value is unchanged, whereas bit 0
  // counts when it flips: old 1 and new 0 trigger one, old 1 and new 1 alone do not.
  bool update = (V & 2u) || (V & 4u) || ((V ^ old) & 1u);
  // With nothing connected the bits are merely stored; connectK runs the update later and picks
  // them up.
  if (!update || !R->SpwUplink[k].Obj)
    return;
  vorn_SpwPortIfaceRef &up = R->SpwUplink[k];
  vorn_SpwLinkState s = voSLS_ErrorReset;
  if (up.Iface && up.Iface->getOtherSideLinkState)
    s = up.Iface->getOtherSideLinkState(up.Obj);
  grSpwRouterSpwPortLinkStateUpdate(R, Port, s);
}

void grSpwRouterSpwPortPortStatusRegWr(GrSpwRouter *R, uint32_t Port,
                                       uint32_t V) {
  R->PortStatus[Port] &= ~(V & PortStatusClearable);
}

// Sets the initial state directly instead of going through the link update, so the notification
// has to be posted here explicitly.
void grSpwRouterSpwPortReset(GrSpwRouter *R) {
  for (unsigned k = 0; k < R->SpwPortsNum; ++k) {
    vorn_SpwLinkState state;
    vorn_spwLsmInit(&state);
    R->SpwLinkState[k] = state;
    postLinkStateEvent(R, k);
  }
}

void grSpwRouterSpwPortCreate(GrSpwRouter *R) {
  // Covers all 31 possible ports, not just the configured ones, so a valid event exists whatever
  // SpwPortsNum is.
  for (unsigned k = 0; k < GRSPWROUTER_MAX_SPW_PORT; ++k) {
    std::string name = "GrSpwRouter.spwLinkStateChange" + std::to_string(k);
    R->SpwLinkStateEvent[k] = vorn_eventPublish(
        name.c_str(), R, GrSpwRouterLinkStateChangeEventHandlers[k]);
  }
}

void grSpwRouterSpwPortDispose(GrSpwRouter *) {}

void grSpwRouterSpwPortRegister(vorn_Class *Cls) {
  vorn_addInterfaceArray(Cls, "SpwPortIface", "SpwPortIface",
                         InSpwPortIf.data(), InSpwPortIf.size(),
                         sizeof(vorn_SpwPortIface), "SpaceWire ports interfaces");
  vorn_addInterfaceReference(Cls, "spwUplink",
                             VORN_OFFSETOF(GrSpwRouter, SpwUplink),
                             "SpwPortIface", GRSPWROUTER_MAX_SPW_PORT, 0,
                             nullptr, nullptr,
                             "SpaceWire devices connected to the port");
  vorn_addProperty(Cls, "internal.spwSpwLinkState",
                   VORN_OFFSETOF(GrSpwRouter, SpwLinkState), voTY_I32,
                   GRSPWROUTER_MAX_SPW_PORT, nullptr, nullptr,
                   "Link state of the SpaceWire port");
  // The bound is the length of SpwPacketLog, 32 records, one more than there are SpaceWire port
  // indices.
  for (unsigned k = 0; k < 32; ++k) {
    std::string base = "spwPort" + std::to_string(k) + ".config.";
    // Offset of record k inside the router object. A record is two bytes with LogRx first, so for
    // k = 3 the receive flag lies 6 bytes into the array and the transmit flag 7.
    int at = int(offsetof(GrSpwRouter, SpwPacketLog) +
                 k * sizeof(GrSpwRouterPacketLog));
    vorn_addProperty(Cls, (base + "logTxPkt").c_str(),
                     at + VORN_OFFSETOF(GrSpwRouterPacketLog, LogTx), voTY_U8, 1,
                     nullptr, nullptr, "Log Packet transmitted from port");
    vorn_addProperty(Cls, (base + "logRxPkt").c_str(),
                     at + VORN_OFFSETOF(GrSpwRouterPacketLog, LogRx), voTY_U8, 1,
                     nullptr, nullptr, "Log Packet received by the port");
  }
}

} // namespace spw
} // namespace grlib
} // namespace vorn
