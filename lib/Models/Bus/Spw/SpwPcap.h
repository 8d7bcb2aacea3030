//===- SpwPcap.h - Capturing SpaceWire traffic to PCAPNG ---------*- C++ -*-===//
//
// A capture object sits between two SpaceWire nodes, passes everything
// through unchanged and writes every packet, with its direction, to a
// PCAPNG file of link type 147.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_SPW_SPWPCAP_H
#define VORN_MODELS_BUS_SPW_SPWPCAP_H

#include "vorn/SpwPortIface.h"

#include <cstdint>
#include <cstdio>

namespace vorn {
namespace bus {
namespace spw {

/// The link type of SpaceWire capture files: the first user-defined one.
constexpr uint16_t SpwPcapLinkType = 147;

struct SpwPcap {
  vorn_Object Super;
  vorn_SpwPortIfaceRef out; ///< receives the outbound traffic
  vorn_SpwPortIfaceRef in;  ///< receives the inbound traffic
  std::FILE *File;          ///< null when no file could be opened
  bool WarnedNoClock;
};

} // namespace spw
} // namespace bus
} // namespace vorn

#endif
