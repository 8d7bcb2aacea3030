//===- FrameChecks.h - Ethernet check sequence and Internet checksums -*- C++ -*-===//
//
// The IEEE 802.3 frame check sequence (CRC-32, reflected polynomial
// 0xEDB88320, initial value and final complement all ones; stored least
// significant byte first) and the one's-complement Internet checksum of
// RFC 791, RFC 768 and RFC 793, with the pseudo-header of the upper-layer
// protocols. An odd last byte counts as the high byte of a final word.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GRETH_FRAMECHECKS_H
#define VORN_MODELS_GRLIB_GRETH_FRAMECHECKS_H

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace greth {

/// CRC-32 of Len bytes.
uint32_t frameCrc32(const uint8_t *Data, size_t Len);

/// The 32-bit running one's-complement sum of big-endian 16-bit words,
/// added to Sum; fold it with foldChecksum.
uint32_t addChecksumWords(uint32_t Sum, const uint8_t *Data, size_t Len);

/// The folded 16-bit sum (not complemented).
uint16_t foldChecksum(uint32_t Sum);

/// The sum of the IPv4 pseudo-header of an upper-layer segment: source and
/// destination address (bytes 12-19 of the IP header), protocol, length.
uint32_t pseudoHeaderSum(const uint8_t *IpHeader, uint8_t Protocol,
                         uint32_t UpperLength);

/// The checksum to store in a field at FieldOffset of Len bytes whose sum
/// starts at Sum, the field itself left out.
uint16_t checksumWithout(uint32_t Sum, const uint8_t *Data, size_t Len,
                         size_t FieldOffset);

} // namespace greth
} // namespace vorn

#endif
