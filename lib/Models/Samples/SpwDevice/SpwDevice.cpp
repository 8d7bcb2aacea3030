//===- SpwDevice.cpp - A SpaceWire node that answers the link handshake ---===//
//
// The smallest SpaceWire port: it tracks the state its peer reports, answers
// Connecting with Run and a fallback to Ready with Connecting, and logs the
// packets it is handed without looking at them. The transmission time is
// the packet length divided by "config.linkRate" (bytes per nanosecond),
// which is never 0.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SpwPortIface.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace samples {
namespace {

// Implements one end of a SpaceWire link as callbacks around a single stored link state.
// Connecting stores Connecting and announces it to the peer; each later report from the peer is
// matched against the stored state, and an accepted one yields a new state that is both stored and
// sent back as the answer. Replies go out through uplink, which disconnecting clears.
constexpr int32_t DefaultLinkRate = 1;

struct SpwDevice {
  // Has to stay first: self() and destroy() take the object pointer as the address of the whole
  // structure.
  vorn_Object Super;
  int32_t linkRate;
  int32_t otherSideLinkState; // a vorn_SpwLinkState
  vorn_SpwPortIfaceRef uplink;
};

SpwDevice *self(void *obj) { return static_cast<SpwDevice *>(obj); }

bool connected(const vorn_SpwPortIfaceRef &ref) { return ref.Obj && ref.Iface; }

void signalUplink(SpwDevice *dev, vorn_SpwLinkState state) {
  if (connected(dev->uplink) && dev->uplink.Iface->signalLinkStateChange)
    dev->uplink.Iface->signalLinkStateChange(dev->uplink.Obj, state);
}

void spwPortIfaceReceive0(void *obj, void *, vorn_SpwPacket *) {
  vorn_logInfo(obj, "Received SpaceWire packet");
}

// Pairs of report and stored state outside the branches below change nothing and get no reply,
// which is what ends the exchange. With two such nodes both at Connecting, a Connecting report
// gives Run, the Run sent back takes the other node to Run, and its Run reply finds Run already
// stored and is dropped.
void spwPortIfaceSignalLinkStateChange0(void *obj, vorn_SpwLinkState state) {
  SpwDevice *dev = self(obj);
  vorn_logInfo(obj, "Other side link state changed");
  const int32_t tracked = dev->otherSideLinkState;
  int32_t next = tracked;
  if (state == voSLS_Ready && tracked == voSLS_Run)
    next = voSLS_Connecting;
  else if (state == voSLS_Connecting &&
           (tracked == voSLS_Connecting || tracked == voSLS_Ready))
    next = voSLS_Run;
  else if (state == voSLS_Run && tracked == voSLS_Connecting)
    next = voSLS_Run;
  else
    return;
  // Stored before replying, so a peer that answers from inside the call meets the new state and
  // not the old one.
  dev->otherSideLinkState = next;
  signalUplink(dev, static_cast<vorn_SpwLinkState>(next));
}

vorn_SpwLinkState spwPortIfaceGetOtherSideLinkState0(void *obj) {
  return static_cast<vorn_SpwLinkState>(self(obj)->otherSideLinkState);
}

void spwPortIfaceConnect0(void *obj, vorn_SpwPortIfaceRef peer) {
  SpwDevice *dev = self(obj);
  dev->uplink = peer;
  dev->otherSideLinkState = voSLS_Connecting;
  signalUplink(dev, voSLS_Connecting);
}

void spwPortIfaceDisconnect0(void *obj) {
  SpwDevice *dev = self(obj);
  // No branch of the state change callback accepts ErrorReset as the stored state, so reports are
  // ignored until a connect stores Connecting.
  dev->otherSideLinkState = voSLS_ErrorReset;
  dev->uplink = vorn_SpwPortIfaceRef{nullptr, nullptr};
}

// Whole nanoseconds, rounded down: 7 bytes at rate 2 take 3, and 1 byte takes 0. A rate of at
// least 1 is required, as a negative one would become a huge unsigned divisor.
uint64_t spwPortIfaceTimeToSendPacketNs0(void *obj, uint64_t bytes) {
  return bytes / static_cast<uint64_t>(self(obj)->linkRate);
}

const vorn_SpwPortIface PortIface = {
    spwPortIfaceReceive0,           spwPortIfaceSignalLinkStateChange0,
    spwPortIfaceGetOtherSideLinkState0, spwPortIfaceConnect0,
    spwPortIfaceDisconnect0,        spwPortIfaceTimeToSendPacketNs0};

/// A rate below 1 would make the transmission time meaningless.
void writeLinkRate(void *obj, vorn_Propval val, int) {
  // A refused value leaves the earlier rate in force.
  if (val.i32 < 1) {
    vorn_logError(obj, "Link rate must be at least 1, not %d", val.i32);
    return;
  }
  self(obj)->linkRate = val.i32;
}

vorn_Propval readLinkRate(void *obj, int) {
  vorn_Propval val = {};
  val.Typ = voTY_I32;
  val.i32 = self(obj)->linkRate;
  return val;
}

vorn_Object *create(const char *name, int32_t, const vorn_CreateArg *) {
  SpwDevice *dev = static_cast<SpwDevice *>(std::calloc(1, sizeof(SpwDevice)));
  if (!dev)
    return nullptr;
  // calloc leaves the rate at 0, which would divide by zero if a time were asked for before the
  // property is set.
  dev->linkRate = DefaultLinkRate;
  std::printf("Creating Object '%s'\n", name ? name : "");
  std::fflush(stdout);
  return &dev->Super;
}

void destroy(void *obj) { std::free(obj); }

} // namespace
} // namespace samples
} // namespace vorn

using namespace vorn::samples;

#define FIELD(Name) VORN_OFFSETOF(SpwDevice, Name)

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("SpwDevice", create, destroy);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "Uplink", FIELD(uplink), "SpwPortIface", 1,
                             0, nullptr, nullptr, "Other end port interface");
  vorn_addInterface(cls, "SpwPortIface", "SpwPortIface",
                    const_cast<vorn_SpwPortIface *>(&PortIface), 0,
                    "SpaceWire port interface");
  vorn_addProperty(cls, "config.linkRate", FIELD(linkRate), voTY_I32, 1,
                   writeLinkRate, readLinkRate,
                   "Link rate in bytes per nanosecond, at least 1");
}
