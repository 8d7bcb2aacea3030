//===- MilStd1553Bus.h - The MIL-STD-1553 bus model ------------*- C++ -*-===//
//
// One dual-channel bus: a bus controller and 32 terminal slots (31 being
// the broadcast address). Every word group of a transfer is one call of
// send, checked against the transfer formats and handed, inside that call,
// to the device that must see it; the bus models no timing. A sequence
// that breaks the formats is a protocol error: logged on the bus and on the
// sender, the transfer abandoned and its words not counted.
//
// The record's named fields are the class's properties; writing one
// changes the field and tells no device.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_MILBUS_MILSTD1553BUS_H
#define VORN_MODELS_BUS_MILBUS_MILSTD1553BUS_H

#include "vorn/Mil1553Iface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace milbus {

constexpr int TerminalSlots = 32;

/// Where the bus stands in the current transfer.
enum TransferState : uint32_t {
  Idle = 0,
  ReceiveCommanded = 1,
  TransmitCommanded = 2,
  AwaitingStatus = 3,
  AwaitingData = 4,
  ModeAwaitingBcData = 5,
  ModeAwaitingStatus = 6,
  ModeAwaitingRtData = 7,
  ModeAwaitingRtStatus = 8
};

/// The two counters the statistics notification hands over, in this order.
struct WordStats {
  uint64_t lastReportSentWords; ///< sentWords at the last report
  uint64_t sentWords;           ///< words carried since creation
};

struct MilStd1553Bus {
  vorn_Object Super;
  vorn_Mil1553DevIfaceRef bc;
  vorn_Mil1553DevIfaceRef devices[TerminalSlots];
  uint16_t lastCmd; ///< the command that opened the current transfer
  int8_t transmitterRT; ///< -1 when none
  int8_t receiverRT;    ///< -1 when none
  int64_t statNotification;
  WordStats stats;
  uint32_t state; ///< a TransferState
  uint8_t inhibitChA;
  uint8_t inhibitChB;
  int64_t sendNotification; ///< 0 while send notifications are off
};

/// A data word follows the mode command (mode codes 16 and above).
bool vorn_mil1553RequiresData(uint16_t mc);
/// Mode codes 0, 2, 16, 18 and 19 must not be broadcast.
bool vorn_mil1553BroadCastAllowed(uint16_t mc);

/// The table the class publishes as "Mil1553BusIface".
vorn_Mil1553BusIface *busIface();

} // namespace milbus
} // namespace bus
} // namespace vorn

#endif
