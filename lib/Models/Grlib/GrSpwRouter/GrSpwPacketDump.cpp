//===- GrSpwPacketDump.cpp - Info-level dump of a SpaceWire packet --------===//
//
// The packet's type and length, then its bytes sixteen to a line.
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

void spwLogPacket(GrSpwRouter *R, const vorn_SpwPacket *Pkt) {
  uint32_t n = vorn_buffLen(&Pkt->Data);
  const uint8_t *bytes = vorn_buffReadableData(&Pkt->Data);
  vorn_logInfo(R, "Packet type %u, %u bytes", unsigned(Pkt->PacketType),
               unsigned(n));
  std::string line;
  for (uint32_t i = 0; i < n; ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", unsigned(bytes[i]));
    line += line.empty() ? "" : " ";
    line += text;
    if (i % 16 == 15 || i + 1 == n) {
      vorn_logInfo(R, "%04x: %s", unsigned(i & ~15u), line.c_str());
      line.clear();
    }
  }
}

} // namespace spw
} // namespace grlib
} // namespace vorn
