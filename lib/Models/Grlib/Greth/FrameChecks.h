//===- FrameChecks.h - The IPv4 pseudo-header sum --------------*- C++ -*-===//
//
// The frame check sequence and the Internet checksum sums come from
// vorn/Support/Checksums.h; the pseudo-header of the upper-layer protocols
// (RFC 768, RFC 793) is summed here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GRETH_FRAMECHECKS_H
#define VORN_MODELS_GRLIB_GRETH_FRAMECHECKS_H

#include "vorn/Support/Checksums.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace greth {

/// The sum of the IPv4 pseudo-header of an upper-layer segment: source and
/// destination address (bytes 12-19 of the IP header), protocol, length.
uint32_t pseudoHeaderSum(const uint8_t *IpHeader, uint8_t Protocol,
                         uint32_t UpperLength);

} // namespace greth
} // namespace vorn

#endif
