//===- GrSpwRouter.h - The GRLIB SpaceWire router ---------------*- C++ -*-===//
//
// A packet switch with up to 31 SpaceWire ports, up to 16 AMBA ports and a
// configuration port, configured through an AHB window. Router port 0 is
// the configuration port, ports 1 to SpwPortsNum the SpaceWire ports
// (SpaceWire port index k is router port k + 1), the next AmbaPortsNum ports
// the AMBA ports. Bits 31:30 of each port's status register hold its port
// type, on which every per-port decision dispatches.
//
// Each port kind offers the core the same operations: forward a routed
// packet, availability, port control and status writes, reset, create,
// dispose and register.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MODELS_GRLIB_GRSPWROUTER_GRSPWROUTER_H
#define VORN_LIB_MODELS_GRLIB_GRSPWROUTER_GRSPWROUTER_H

#include "GrSpwRouter/GrAmbaPort.h"
#include "vorn/AmbaPnp.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"
#include "vorn/SpwPacket.h"
#include "vorn/SpwPortIface.h"

#include <cstdint>

namespace vorn {
namespace grlib {
namespace spw {

constexpr unsigned GRSPWROUTER_MAX_SPW_PORT = 31;
constexpr unsigned GRSPWROUTER_MAX_AMBA_PORT = 16;
constexpr unsigned GRSPWROUTER_ROUTER_PORTS = 32;

/// Port types of bits 31:30 of a port status register.
enum GrSpwRouterPortType : uint32_t {
  PortTypeSpw = 0,
  PortTypeAmba = 1,
  PortTypeFifo = 2,
  PortTypeNone = 3
};

struct GrSpwRouterPacketLog {
  uint8_t LogRx;
  uint8_t LogTx;
};

struct GrSpwRouter {
  vorn_Object Super;
  uint8_t SpwPortsNum;
  uint8_t AmbaPortsNum;
  uint8_t MajorVersion;
  uint8_t MinorVersion;
  uint8_t Patch;
  uint8_t InstanceId;
  uint32_t PortSetup[256];    ///< by address
  uint32_t RoutingTable[224]; ///< by logical address - 32
  uint32_t PortCtrl[GRSPWROUTER_ROUTER_PORTS];
  uint32_t PortStatus[GRSPWROUTER_ROUTER_PORTS];
  uint32_t TimerReload[GRSPWROUTER_ROUTER_PORTS];
  uint32_t PortCtrl2[GRSPWROUTER_ROUTER_PORTS];
  uint32_t RouterCfgSt;
  uint32_t TimeCode;
  uint32_t VersionInstanceId;
  uint32_t InitDiv;
  uint32_t CfgWriteEnable;
  uint32_t TimerPrescalerReload;
  uint32_t OutCharCount[31];
  uint32_t IncCharCount[31];
  uint32_t OutPktCount[31];
  uint32_t IncPktCount[31];
  vorn_AhbPnp AhbCfgPnp;
  uint8_t AhbCfgEnabled;
  uint32_t AhbCfgBaseAddr;
  uint8_t StaticRoutingEnabled;
  vorn_SpwPortIfaceRef SpwUplink[GRSPWROUTER_MAX_SPW_PORT];
  int32_t SpwLinkState[GRSPWROUTER_MAX_SPW_PORT];
  int64_t SpwLinkStateEvent[GRSPWROUTER_MAX_SPW_PORT];
  GrSpwRouterPacketLog SpwPacketLog[32];
  GrAmbaPort AmbaPorts[GRSPWROUTER_MAX_AMBA_PORT];
  /// A link-state event waits on the stack queue, which
  /// vorn_eventIsScheduled does not see.
  uint8_t SpwLinkStateEventPending[GRSPWROUTER_MAX_SPW_PORT];
};

inline uint32_t portType(const GrSpwRouter *R, unsigned Port) {
  return R->PortStatus[Port] >> 30;
}
/// SpwPortsNum + AmbaPortsNum: the highest router port with a port.
inline unsigned portCount(const GrSpwRouter *R) {
  return unsigned(R->SpwPortsNum) + R->AmbaPortsNum;
}

// --- Core ---------------------------------------------------------------
void registerGrSpwRouterClass();
void grSpwRouterReset(void *Obj, int Kind);
void grSpwRouterRoute(GrSpwRouter *R, int InPort, vorn_SpwPacket *Pkt);
void grSpwRouterStaticRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt, uint8_t InPort);
void grSpwRoutePacketWithRtpmap(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                uint8_t Address);
void grSpwRouterGroupAdaptiveRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                   uint8_t Address);
bool grSpwRouterGroupAdaptiveSelectFreePort(GrSpwRouter *R, uint32_t Address,
                                            uint8_t &Port);
void grSpwRouterPacketDistributionRoute(GrSpwRouter *R, vorn_SpwPacket *Pkt,
                                        uint8_t Address);
void grSpwRouterForwardToPort(GrSpwRouter *R, uint32_t Port,
                              vorn_SpwPacket *Pkt);
/// The configuration/status write rule shared by window and property.
void grSpwRouterConfigStatWrite(GrSpwRouter *R, uint32_t Value);
/// Info-level dump of a packet to the log of Obj.
void spwLogPacket(void *Obj, const vorn_SpwPacket *Pkt);
/// "Data", "Early End Packet", "TimeCode" or "Unknown".
const char *spwPktTypeToStr(uint32_t Type);

// --- AHB configuration window -------------------------------------------
void ahbConfigPortMemIfaceRead(void *Obj, vorn_MemTransaction *Mt);
void ahbConfigPortMemIfaceWrite(void *Obj, vorn_MemTransaction *Mt);

// --- Configuration port ---------------------------------------------------
void grSpwRouterCfgPortForward(GrSpwRouter *R, vorn_SpwPacket *Pkt);
bool grSpwRouterCfgPortIsPortAvailable(GrSpwRouter *R, uint32_t Port);
void grSpwRouterCfgPortPortCtrlRegWr(GrSpwRouter *R, uint32_t Port, uint32_t V);
void grSpwRouterCfgPortPortStatusRegWr(GrSpwRouter *R, uint32_t Port,
                                       uint32_t V);
void grSpwRouterCfgPortReset(GrSpwRouter *R);
void grSpwRouterCfgPortCreate(GrSpwRouter *R);
void grSpwRouterCfgPortDispose(GrSpwRouter *R);
void grSpwRouterCfgPortRegister(vorn_Class *Cls);

// --- SpaceWire ports --------------------------------------------------------
void grSpwRouterSpwPortForward(GrSpwRouter *R, uint32_t Port,
                               vorn_SpwPacket *Pkt);
bool grSpwRouterSpwPortIsPortAvailable(GrSpwRouter *R, uint32_t Port);
void grSpwRouterSpwPortPortCtrlRegWr(GrSpwRouter *R, uint32_t Port, uint32_t V);
void grSpwRouterSpwPortPortStatusRegWr(GrSpwRouter *R, uint32_t Port,
                                       uint32_t V);
void grSpwRouterSpwPortReset(GrSpwRouter *R);
void grSpwRouterSpwPortCreate(GrSpwRouter *R);
void grSpwRouterSpwPortDispose(GrSpwRouter *R);
void grSpwRouterSpwPortRegister(vorn_Class *Cls);
void grSpwRouterSpwPortLinkStateUpdate(GrSpwRouter *R, uint32_t Port,
                                       vorn_SpwLinkState Peer);

// --- AMBA ports -------------------------------------------------------------
void grSpwRouterAmbaPortForward(GrSpwRouter *R, unsigned Port,
                                vorn_SpwPacket *Pkt);
bool grSpwRouterAmbaPortIsPortAvailable(GrSpwRouter *R, unsigned Port);
void grSpwRouterAmbaPortPortCtrlRegWr(GrSpwRouter *R, unsigned Port,
                                      uint32_t V);
void grSpwRouterAmbaPortPortStatusRegWr(GrSpwRouter *R, unsigned Port,
                                        uint32_t V);
void grSpwRouterAmbaPortReset(GrSpwRouter *R);
void grSpwRouterAmbaPortCreate(GrSpwRouter *R);
void grSpwRouterAmbaPortDispose(GrSpwRouter *R);
void grSpwRouterAmbaPortRegister(vorn_Class *Cls);

/// Bits that a port control write of a SpaceWire or AMBA port changes.
constexpr uint32_t PortCtrlWritable = 0xFF207FEFu;
constexpr uint32_t PortCtrlKept = 0x00DF8010u;
/// Write-one-to-clear bits of a SpaceWire or AMBA port status register.
constexpr uint32_t PortStatusClearable = 0x0006001Fu;

} // namespace spw
} // namespace grlib
} // namespace vorn

#endif
