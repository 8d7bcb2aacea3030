//===- SpwRouter.h - A 32-port SpaceWire switch -----------------*- C++ -*-===//
//
// Every packet that reaches a port leaves through the port that the routing
// table gives for its first byte, which is removed on the way. Each port
// keeps a minimal link state, enough for the node at its other end to bring
// its link up. No time, no flow control, no time-code distribution.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_SPW_SPWROUTER_H
#define VORN_MODELS_BUS_SPW_SPWROUTER_H

#include "vorn/SpwPortIface.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace spw {

constexpr unsigned RouterPorts = 32;

struct SpwRouter {
  vorn_Object Super;
  uint8_t routingTable[256];            ///< output port per first byte
  vorn_SpwPortIfaceRef ports[RouterPorts]; ///< peer of each port
  int32_t linkState[RouterPorts];       ///< a vorn_SpwLinkState per port
};

} // namespace spw
} // namespace bus
} // namespace vorn

#endif
