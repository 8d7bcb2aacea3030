//===- Checksums.h - CRC-32 and the Internet checksum ------------*- C++ -*-===//
//
// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value
// and final complement all ones), the value zlib's crc32 gives: Ethernet
// frame check sequences, translated-code and register-map checks. And the
// one's-complement sum of big-endian 16-bit words behind the IPv4, UDP and
// TCP checksums (RFC 1071); an odd last byte is the high byte of a word.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_CHECKSUMS_H
#define VORN_SUPPORT_CHECKSUMS_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

/// The CRC-32 of \p Len bytes at \p Data (0 for none).
VORN_API uint32_t crc32(const void *Data, size_t Len);

/// \p Sum plus the one's-complement sum of the words of \p Len bytes, the
/// carries out of bit 31 added back in.
VORN_API uint32_t addChecksumWords(uint32_t Sum, const uint8_t *Data,
                                   size_t Len);

/// \p Sum folded to 16 bits (not complemented).
inline uint16_t foldChecksum(uint32_t Sum) {
  while (Sum >> 16)
    Sum = (Sum & 0xFFFF) + (Sum >> 16);
  return uint16_t(Sum);
}

/// The checksum to store in the 16-bit field at the even \p FieldOffset of
/// \p Len bytes, the sum starting at \p Sum and the field itself left out.
VORN_API uint16_t checksumWithout(uint32_t Sum, const uint8_t *Data,
                                  size_t Len, size_t FieldOffset);

} // namespace vorn

#endif
