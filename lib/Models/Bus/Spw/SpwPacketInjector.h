//===- SpwPacketInjector.h - Hand-written SpaceWire packets -----*- C++ -*-===//
//
// An end node: its "inject" command sends packets given as hexadecimal
// text to the node on "uplink", and every packet that reaches it is logged
// as hexadecimal text. It answers the link start-up with a reduced state
// machine.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_SPW_SPWPACKETINJECTOR_H
#define VORN_MODELS_BUS_SPW_SPWPACKETINJECTOR_H

#include "vorn/SpwPortIface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace bus {
namespace spw {

struct SpwInjector {
  vorn_Object Super;
  vorn_SpwPortIfaceRef uplink;
  vorn_SpwLinkState LinkState;
};

/// The bytes of \p Text, two hexadecimal digits each (either case; a
/// character that is no digit counts as 0); false for an odd length.
bool bytesFromHex(const char *Text, std::vector<uint8_t> &Bytes);

/// \p Data as two lowercase hexadecimal digits per byte.
std::string hexText(const uint8_t *Data, uint32_t Length);

} // namespace spw
} // namespace bus
} // namespace vorn

#endif
