//===- SimpleCan.h - A broadcast CAN bus ------------------------*- C++ -*-===//
//
// "SimpleCANBus" hands a frame sent by one attached device, inside the
// sender's send, to every other attached device. It counts the bits the
// frames would take on the wire and raises "vorn.canSend" per frame and
// "vorn.canStat" on request; it does no arbitration, filtering, error
// signalling or timing.
//
// The record's fields after the header are in the order the properties
// show them; the statistics notification is handed the two counters as
// they lie here, previous report first.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_CAN_SIMPLECAN_H
#define VORN_MODELS_BUS_CAN_SIMPLECAN_H

#include "vorn/CanIface.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace can {

/// The two counters of a statistics report, in the order subscribers read
/// them.
struct CanBusStats {
  uint64_t lastReportSentBits; ///< sentBits as it stood at the last report
  uint64_t sentBits;           ///< bits sent since creation
};

struct SimpleCanBus {
  vorn_Object Super;
  /// Attached devices (vorn_CanDevIfaceRef layout) in attachment order.
  vorn_IfaceRefArray devices;
  CanBusStats stats;
  int64_t statNotification;
  /// 0 while send notifications are off.
  int64_t sendNotification;
};

/// The bits a frame takes on the wire: 44 for a standard and 64 for an
/// extended frame, plus 8 per data byte of a data frame (at most 8 bytes).
unsigned frameBits(const vorn_CanFrame &Frame);

} // namespace can
} // namespace bus
} // namespace vorn

#endif
