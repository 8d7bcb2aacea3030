//===- GrSpwPacketDump.cpp - Info-level dump of a SpaceWire packet --------===//
//
// Three lines: the packet type, the CRC error flags, and the payload as
// lower-case hexadecimal bytes separated by blanks.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Buffer.h"
#include "vorn/Logging.h"

#include <cstdio>
#include <string>

namespace vorn {
namespace grlib {
namespace spw {

const char *spwPktTypeToStr(uint32_t Type) {
  switch (Type) {
  case voSPT_Data:
    return "Data";
  case voSPT_EarlyEndPacket:
    return "Early End Packet";
  case voSPT_TimeCode:
    return "TimeCode";
  default:
    return "Unknown";
  }
}

void spwLogPacket(void *Obj, const vorn_SpwPacket *Pkt) {
  uint32_t n = vorn_buffLen(&Pkt->Data);
  const uint8_t *bytes = vorn_buffReadableData(&Pkt->Data);
  std::string text;
  for (uint32_t i = 0; i < n; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", unsigned(bytes[i]));
    if (i)
      text += ' ';
    text += hex;
  }
  vorn_logInfo(Obj, "Type: %s", spwPktTypeToStr(Pkt->PacketType));
  vorn_logInfo(Obj, "Crc Error Flags: Header=%u Data=%u",
               unsigned(Pkt->Flags & 1u), unsigned((Pkt->Flags >> 1) & 1u));
  vorn_logInfo(Obj, "Data (%u char): %s", unsigned(n), text.c_str());
}

} // namespace spw
} // namespace grlib
} // namespace vorn
