//===- GrSpwRouterRouting.cpp - Choosing the output ports of a packet -----===//
//
// Every packet is routed at once inside the call that delivers it: path
// addresses 1 to 31 lose their header byte, logical addresses 32 to 255 go
// through the routing table, address 0 reaches the configuration port, and
// a port may route statically through its port control 2 register. Output
// ports come from the port setup register of the address: the first free
// one (group-adaptive) or all of them (packet distribution). A packet that
// cannot be delivered is dropped.
//
// Time codes are never routed as data, since their byte would be read as
// an address: they go to every SpaceWire port in Run and every AMBA port
// except the one they came from.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Buffer.h"
#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Takes a packet from its input port to its output ports in one chain of calls. grSpwRouterRoute
// checks the packet, settles whether the header byte stays, and passes the original address on;
// the setup mask of that address then picks adaptive or distribution routing, and both end in
// grSpwRouterForwardToPort, which dispatches on the port type. Static routing enters this chain
// further down and so skips the address checks. The code reads the register arrays as the
// configuration window left them and keeps no state between packets, apart from the discard bit in
// the status registers.
constexpr uint32_t CtrlStaticRouting = 1u << 21;
constexpr uint32_t CtrlDisableOutput = 1u << 10; // di
constexpr uint32_t CtrlConfigAccess = 1u << 3;   // ce
constexpr uint32_t CfgSelfAddressing = 1u << 4;  // sa
constexpr uint32_t StatusDiscarded = 1u << 4;

// The bit is sticky: on a SpaceWire or AMBA port it stays set until a status write with bit 4 set
// clears it.
void discard(GrSpwRouter *R, unsigned InPort) {
  R->PortStatus[InPort] |= StatusDiscarded;
}

void invalidPortType(GrSpwRouter *R, unsigned Port) {
  if (portType(R, Port) == PortTypeNone)
    vorn_logDebugFunc(R,
                      "Unexpeted field value %u in register PortStatus[%u].pt "
                      "field",
                      3u, Port);
  vorn_logError(R, "Invalid port type for port (%u)", Port);
}

// Needs a packet with at least one byte, which grSpwRouterRoute has checked. The same packet
// object goes to every port and no byte is removed from it.
void distributeTimeCode(GrSpwRouter *R, unsigned InPort, vorn_SpwPacket *Pkt) {
  vorn_logDebugFunc(R, "Distributing time code 0x%02x from port %u",
                    unsigned(vorn_buffReadableData(&Pkt->Data)[0]), InPort);
  for (unsigned p = 1; p <= portCount(R); ++p) {
    if (p == InPort)
      continue;
    if (portType(R, p) == PortTypeSpw) {
      // Forwarding to a link that is not in Run would log a warning, so idle links are skipped
      // quietly here.
      if (grSpwRouterSpwPortIsPortAvailable(R, p))
        grSpwRouterSpwPortForward(R, p, Pkt);
    } else if (portType(R, p) == PortTypeAmba) {
      grSpwRouterAmbaPortForward(R, p, Pkt);
    }
  }
}

} // namespace

void grSpwRouterRoute(GrSpwRouter *R, int InPort, vorn_SpwPacket *Pkt) {
  uint32_t n = vorn_buffLen(&Pkt->Data);
  // Both the time code and the address are read from byte 0, so an empty packet has to stop here.
  if (n == 0) {
    vorn_logWarning(R, "Packet without any byte received on port %d. Packet "
                       "discarded.",
                    InPort);
    return;
  }
  unsigned in = unsigned(InPort);
  // The register arrays have 32 entries. A negative port becomes a huge unsigned value and is
  // caught by the same comparison.
  if (in >= GRSPWROUTER_ROUTER_PORTS) {
    vorn_logError(R, "Packet received on invalid port %d", InPort);
    return;
  }
  // This has to precede the address read and the static route, or the time code's byte would be
  // used for routing.
  if (Pkt->PacketType == voSPT_TimeCode) {
    distributeTimeCode(R, in, Pkt);
    return;
  }
  uint8_t a = vorn_buffReadableData(&Pkt->Data)[0];
  vorn_logDebugFunc(R, "Routing packet (logical-address: %u, size: %u)",
                    unsigned(a), unsigned(n));
  // Tested before the address is interpreted, so on a statically routed port a first byte of 0
  // does not lead to the configuration port and no header byte is removed.
  if (in != 0 && (R->PortCtrl[in] & CtrlStaticRouting)) {
    grSpwRouterStaticRoute(R, Pkt, uint8_t(in));
    return;
  }
  if (a == 0) {
    if (R->PortCtrl[in] & CtrlConfigAccess) {
      grSpwRouterCfgPortForward(R, Pkt);
      return;
    }
    vorn_logWarning(R,
                    "Received packet directed to configuration port (logical "
                    "address 0) on port (%u), but CE bit is unset. Packet will "
                    "be discarded",
                    in);
    return;
  }
  // The input port is below 32, so this can match a path address but not a logical one. With the
  // sa bit set, the packet goes on and may leave through the port it came from.
  if (a == in && !(R->RouterCfgSt & CfgSelfAddressing)) {
    vorn_logWarning(R,
                    "Packet discarded: the packet is directed to the same port "
                    "it arrives (port %u), but self addressing (sa) bit in "
                    "router configuration status register is unset",
                    in);
    discard(R, in);
    return;
  }
  if (a <= 31) {
    vorn_logDebugFunc(R, "Stripping header for logical address (%u)",
                      unsigned(a));
    vorn_buffRemoveHead(&Pkt->Data, 1);
  } else {
    // Entry 0 belongs to logical address 32, so address 35 uses entry 3. Bit 2 enables the entry.
    uint32_t e = R->RoutingTable[a - 32];
    if (!(e & 4u)) {
      vorn_logDebugFunc(R,
                        "Packet discarded: routing table entry register (index "
                        "%u) for logical address (%u) not enabled",
                        unsigned(a - 32), unsigned(a));
      discard(R, in);
      return;
    }
    // An empty mask would otherwise reach adaptive routing, find no port and be dropped without
    // the discard bit being set.
    if (R->PortSetup[a] == 0) {
      vorn_logWarning(R, "Packet discarded: routing table entry enabled but "
                         "port setup register not initialized");
      discard(R, in);
      return;
    }
    if (e & 1u) {
      vorn_logDebugFunc(R, "Stripping header for logical address (%u)",
                        unsigned(a));
      vorn_buffRemoveHead(&Pkt->Data, 1);
    }
  }
  // The saved address is passed along because the header byte may already be gone; byte 0 could
  // now belong to the rest of the packet.
  grSpwRoutePacketWithRtpmap(R, Pkt, a);
}

void grSpwRouterStaticRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                            uint8_t InPort) {
  uint32_t c = R->PortCtrl2[InPort];
  // Bits 5:1 hold the target and bit 0 tells how to use it. 0x0B gives 5 with bit 0 set, so the
  // setup mask of address 5 chooses the outputs; 0x0A sends straight to port 5.
  uint8_t q = uint8_t((c >> 1) & 0x1Fu);
  if (c & 1u) {
    vorn_logDebugFunc(R, "Static routing: using routing table of port %u",
                      unsigned(q));
    grSpwRoutePacketWithRtpmap(R, Pkt, q);
    return;
  }
  vorn_logDebugFunc(R, "Static routing: forward to port %u", unsigned(q));
  grSpwRouterForwardToPort(R, q, Pkt);
}

void grSpwRoutePacketWithRtpmap(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                uint8_t Address) {
  // Bit 0 can serve as the mode flag because both routing loops start at port 1. A mask of 0x0C
  // means the first free port of 2 and 3, while 0x0D means both.
  if (R->PortSetup[Address] & 1u)
    grSpwRouterPacketDistributionRoute(R, Pkt, Address);
  else
    grSpwRouterGroupAdaptiveRoute(R, Pkt, Address);
}

// Searches upwards, so the lowest usable port wins: with mask 0x0C and port 2 not in Run, port 3
// is returned. Port is set to 0 when the result is false.
bool grSpwRouterGroupAdaptiveSelectFreePort(GrSpwRouter *R, uint32_t Address,
                                            uint8_t &Port) {
  Port = 0;
  uint32_t m = R->PortSetup[Address & 0xFFu];
  vorn_logDebugFunc(R, "Group adaptive routing: port setup is 0x%x", m);
  for (unsigned p = 1; p <= portCount(R); ++p) {
    if (!(m & (1u << p)) || (R->PortCtrl[p] & CtrlDisableOutput))
      continue;
    switch (portType(R, p)) {
    case PortTypeSpw:
      if (!grSpwRouterSpwPortIsPortAvailable(R, p))
        continue;
      break;
    case PortTypeAmba:
      if (!grSpwRouterAmbaPortIsPortAvailable(R, p))
        continue;
      break;
    default:
      invalidPortType(R, p);
      // A selected port of a type that cannot forward ends the search; higher ports in the mask
      // are not tried.
      return false;
    }
    Port = uint8_t(p);
    return true;
  }
  return false;
}

void grSpwRouterGroupAdaptiveRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                   uint8_t Address) {
  vorn_logDebugFunc(R,
                    "Using group adaptive routing for packet (logical-address: "
                    "%u, size: %u)",
                    unsigned(Address), unsigned(vorn_buffLen(&Pkt->Data)));
  uint8_t port;
  if (!grSpwRouterGroupAdaptiveSelectFreePort(R, Address, port)) {
    vorn_logDebugFunc(R, "No port available");
    return;
  }
  vorn_logDebugFunc(R, "Group adaptive routing selected port %u",
                    unsigned(port));
  grSpwRouterForwardToPort(R, port, Pkt);
}

// Hands the same packet object to each selected port in rising order. A disabled output is skipped
// and the remaining ports are still served, and availability is left to the forward hook, which
// drops the packet if the link is not in Run.
void grSpwRouterPacketDistributionRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                        uint8_t Address) {
  vorn_logDebugFunc(R,
                    "Using packet distribution routing for packet "
                    "(logical-address: %u, size: %u)",
                    unsigned(Address), unsigned(vorn_buffLen(&Pkt->Data)));
  uint32_t m = R->PortSetup[Address];
  for (unsigned p = 1; p <= portCount(R); ++p) {
    if (!(m & (1u << p)))
      continue;
    if (R->PortCtrl[p] & CtrlDisableOutput) {
      vorn_logWarning(R,
                      "Packet distribution configured to transfer on port (%u) "
                      "but the port is disabled (di bit in port control "
                      "register)",
                      p);
      continue;
    }
    grSpwRouterForwardToPort(R, p, Pkt);
  }
}

void grSpwRouterForwardToPort(GrSpwRouter *R, uint32_t Port,
                              vorn_SpwPacket *Pkt) {
  // Static routing can arrive with a target of 0, so this also keeps such a packet from reaching
  // the configuration port.
  if (Port == 0 || Port >= GRSPWROUTER_ROUTER_PORTS) {
    vorn_logError(R, "Invalid port type for port (%u)", Port);
    return;
  }
  switch (portType(R, Port)) {
  case PortTypeSpw:
    grSpwRouterSpwPortForward(R, Port, Pkt);
    return;
  case PortTypeAmba:
    grSpwRouterAmbaPortForward(R, Port, Pkt);
    return;
  default:
    invalidPortType(R, Port);
  }
}

} // namespace spw
} // namespace grlib
} // namespace vorn
