//===- SpwDelayObject.h - Delaying SpaceWire packets per direction -*- C++ -*-===//
//
// A delay object sits between two SpaceWire nodes. Packets entering through
// "SpwPortIface1" reach Link1, those entering through "SpwPortIface2" reach
// Link2, each a fixed simulated time after they were sent, in arrival
// order; every other port operation passes straight through.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_SPW_SPWDELAYOBJECT_H
#define VORN_MODELS_BUS_SPW_SPWDELAYOBJECT_H

#include "vorn/Propval.h"
#include "vorn/SpwPortIface.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace spw {

/// The packets of one direction still to be delivered. The lists are one
/// first-in-first-out queue: their n-th elements describe the same packet.
struct SpwDelayQueue {
  vorn_List TimeStamps; ///< i64 due times, absolute nanoseconds
  vorn_List Buffers;    ///< the payloads (shared references)
  vorn_List Flags;      ///< u8 flags bytes
  vorn_List Senders;    ///< the objects that sent them
  vorn_List Types;      ///< u8 packet types (vorn_SpwPacketType)
};

struct SpwDelayObject {
  vorn_Object Super;
  vorn_SpwPortIfaceRef Link[2]; ///< "Link1", "Link2"
  int64_t Event[2];
  double Delay[2]; ///< "delay1", "delay2", seconds
  SpwDelayQueue Queue[2];
  bool WarnedNoClock;
};

} // namespace spw
} // namespace bus
} // namespace vorn

#endif
