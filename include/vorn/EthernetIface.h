//===- EthernetIface.h - Ethernet frames, links, PHYs, MACs, MDIO -*- C++ -*-===//
//
// An Ethernet controller model (the MAC side) talks to a PHY; the PHY talks
// to a link; the link hands each frame, inside the sender's call, to the PHY
// or PHYs that should see it, and that PHY hands it to its MAC. Management
// accesses reach a PHY's registers through an MDIO bus.
//
// A frame record and its Data buffer belong to the sender for the duration
// of the call: a receiver that keeps the frame takes its own reference with
// vorn_buffCopy. Data holds the bytes from the destination address through
// the 4-byte frame check sequence, in IEEE 802.3 layout.
//
// MAC addresses travel as u64 with the 48-bit address in bits 47..0, the
// first byte on the wire in bits 47..40; all ones is broadcast.
//
// The records cross plug-in borders: field and operation order are frozen.
// The delay table of a link is vorn_EthDelayIface (vorn/EthDelayIface.h).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_ETHERNETIFACE_H
#define VORN_ETHERNETIFACE_H

#include "vorn/Assert.h"
#include "vorn/Buffer.h"
#include "vorn/Object.h"

#include <stddef.h>
#include <stdint.h>

namespace vorn {
struct EthernetIface;
struct PHYIface;
struct MACIface;
struct MDIOIface;
} // namespace vorn

extern "C" {

/// One Ethernet frame. Flags, Preamble and Sfd travel with the frame; the
/// link neither reads nor sets them, and frames built by the bus models
/// carry zeros there.
typedef struct vorn_EthFrame {
  uint32_t Flags;
  vorn_Buff Data;
  uint8_t Preamble[15];
  uint8_t Sfd;
} vorn_EthFrame;

/// A link: the object and its EthernetIface table.
typedef struct vorn_EthernetIfaceRef {
  vorn_Object *Obj;
  vorn::EthernetIface *Iface;
} vorn_EthernetIfaceRef;

/// A PHY (or anything standing in for one): the object and its PHYIface
/// table. Two references are equal when both members are.
typedef struct vorn_PHYIfaceRef {
  vorn_Object *Obj;
  vorn::PHYIface *Iface;
} vorn_PHYIfaceRef;

} // extern "C"

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(vorn_EthFrame, Data) == 8, "vorn_EthFrame");
VORN_STATIC_ASSERT(offsetof(vorn_EthFrame, Preamble) == 24, "vorn_EthFrame");
VORN_STATIC_ASSERT(offsetof(vorn_EthFrame, Sfd) == 39, "vorn_EthFrame");
VORN_STATIC_ASSERT(sizeof(vorn_EthFrame) == 40, "vorn_EthFrame");
VORN_STATIC_ASSERT(sizeof(vorn_PHYIfaceRef) == 16, "vorn_PHYIfaceRef");
VORN_STATIC_ASSERT(sizeof(vorn_EthernetIfaceRef) == 16,
                   "vorn_EthernetIfaceRef");
#endif

namespace vorn {

/// The broadcast MAC address.
constexpr uint64_t EthBroadcastMAC = 0xFFFFFFFFFFFFull;

/// Implemented by a link ("EthernetIface"); Obj is the link.
struct EthernetIface {
  /// Calls the PHY's connected with this link, then its up.
  void (*connect)(void *Obj, vorn_PHYIfaceRef Phy);
  /// Drops the PHY from the promiscuous list, then calls its down and its
  /// disconnected.
  void (*disconnect)(void *Obj, vorn_PHYIfaceRef Phy);
  /// Routes frames for Mac to Phy, taking the address from an earlier
  /// owner.
  void (*addMAC)(void *Obj, vorn_PHYIfaceRef Phy, uint64_t Mac);
  /// Forgets the route for Mac, whoever owns it.
  void (*removeMAC)(void *Obj, vorn_PHYIfaceRef Phy, uint64_t Mac);
  /// Non-zero appends Phy to the promiscuous list; zero removes every copy.
  void (*setPromiscuous)(void *Obj, vorn_PHYIfaceRef Phy, int Enable);
  /// Narrows the offered capabilities by every PHY's answer, then tells
  /// each the agreed set; returns it.
  uint32_t (*autoNegotiate)(void *Obj, uint32_t Capabilities);
  /// Delivers one frame within the call: 1 when it reached a PHY by its
  /// destination (or a promiscuous one), 0 otherwise (broadcast included).
  int (*send)(void *Obj, vorn_EthFrame *Frame);
};

/// Implemented by PHYs, delay objects and bridges ("PHYIface"); Obj is the
/// implementing object.
struct PHYIface {
  /// The link attached the PHY: it remembers Link and registers the
  /// address(es) behind it with addMAC.
  void (*connected)(void *Obj, vorn_EthernetIfaceRef Link);
  /// The link detached the PHY: it withdraws its address(es) and forgets
  /// Link.
  void (*disconnected)(void *Obj, vorn_EthernetIfaceRef Link);
  /// Link status up or down, passed on to the MAC.
  void (*up)(void *Obj);
  void (*down)(void *Obj);
  /// From the MAC side: passes the frame to the link's send.
  int (*send)(void *Obj, vorn_EthFrame *Frame);
  /// From the link: passes the frame to the MAC.
  int (*receive)(void *Obj, vorn_EthFrame *Frame);
  /// The subset of the offered capabilities that this PHY supports.
  uint32_t (*autoNegotiate)(void *Obj, uint32_t Capabilities);
  /// The agreed capability set, after every PHY answered.
  void (*autoNegotiateDone)(void *Obj, uint32_t Capabilities);
};

/// Implemented by Ethernet controller models ("MACIface"), called by PHYs.
struct MACIface {
  void (*connected)(void *Obj);
  void (*disconnected)(void *Obj);
  void (*up)(void *Obj);
  void (*down)(void *Obj);
  int (*receive)(void *Obj, vorn_EthFrame *Frame);
  /// The controller's address.
  uint64_t (*getMAC)(void *Obj);
  void (*setMAC)(void *Obj, uint64_t Mac);
};

/// Implemented by MDIO buses and PHYs ("MDIOIface").
struct MDIOIface {
  /// The 16-bit register value, or -1 when there is no such PHY or
  /// register.
  int (*readMIIReg)(void *Obj, uint32_t PhyAddr, uint16_t Reg);
  /// 0, or -1 when there is no such PHY or register.
  int (*writeMIIReg)(void *Obj, uint32_t PhyAddr, uint16_t Reg,
                     uint16_t Value);
};

} // namespace vorn

inline bool operator==(const vorn_PHYIfaceRef &A, const vorn_PHYIfaceRef &B) {
  return A.Obj == B.Obj && A.Iface == B.Iface;
}
inline bool operator!=(const vorn_PHYIfaceRef &A, const vorn_PHYIfaceRef &B) {
  return !(A == B);
}

#endif
