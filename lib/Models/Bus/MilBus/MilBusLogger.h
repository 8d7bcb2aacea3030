//===- MilBusLogger.h - Capture of a 1553 bus's traffic ----------*- C++ -*-===//
//
// A MilStd1553BusLogger watches one bus through its notifications and
// never sends on it. Attached in the csv, pcap or pcapng format it keeps a
// capture file named after the bus in the current directory; the log
// format writes no file and only reports the bus's word statistics.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_MILBUS_MILBUSLOGGER_H
#define VORN_MODELS_BUS_MILBUS_MILBUSLOGGER_H

#include "vorn/Object.h"

#include <cstdint>
#include <cstdio>

namespace vorn {
namespace bus {
namespace milbus {
namespace logger {

enum Format : uint32_t { Log = 0, Csv = 1, Pcap = 2, Pcapng = 3 };

/// The header of the next classic-PCAP record.
struct PcapRecordHeader {
  uint32_t Seconds;
  uint32_t Micros;
  uint32_t CapturedLength;
  uint32_t OriginalLength;
};

struct MilBusLogger {
  vorn_Object Super;
  vorn_Object *bus; ///< the monitored bus; null when detached
  int64_t statEvent;
  double statPeriod; ///< seconds; reports are scheduled while positive
  uint32_t format;   ///< a Format
  FILE *file;        ///< the capture file; null when none
  PcapRecordHeader pcapHeader;
  uint8_t transmitFlag; ///< bit 10 of the last command word
  uint16_t lastCmd;
  uint16_t lastStatus;
  /// Whose notifications the handlers are subscribed to: the bus, or null
  /// for every bus. Kept apart from bus, which the object system clears
  /// when the bus is disposed.
  vorn_Object *subscribedTo;
  bool subscribed;
};

} // namespace logger
} // namespace milbus
} // namespace bus
} // namespace vorn

#endif
