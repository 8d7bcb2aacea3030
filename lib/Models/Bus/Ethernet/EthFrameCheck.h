//===- EthFrameCheck.h - The IEEE 802.3 frame check sequence --*- C++ -*-===//
//
// Every frame the bus models build ends in a frame check sequence: the
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value all
// ones, final complement) over every byte before it, stored least
// significant byte first.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_ETHFRAMECHECK_H
#define VORN_MODELS_BUS_ETHERNET_ETHFRAMECHECK_H

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace bus {
namespace ethernet {

/// The CRC-32 of \p Len bytes (the value zlib's crc32 gives).
uint32_t crc32(const uint8_t *Data, size_t Len);

/// Fills the last four of \p Len bytes with the check sequence of the bytes
/// before them. A frame shorter than four bytes is left as it is.
void writeFrameCheckSequence(uint8_t *Frame, size_t Len);

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
