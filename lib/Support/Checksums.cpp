//===- Checksums.cpp - CRC-32 and the Internet checksum -------------------===//
//
// CRC-32 in its table-driven form, eight bytes a step ("slicing by
// eight"): table k gives the CRC of a byte followed by k zero bytes, the
// tables built at compile time.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Checksums.h"

#include <array>

namespace vorn {
namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;
constexpr size_t CrcSlices = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, CrcSlices>;

constexpr CrcTables makeCrcTables() {
  CrcTables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < CrcSlices; ++k)
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t before = tables[k - 1][byte];
      tables[k][byte] = tables[0][before & 0xFF] ^ (before >> 8);
    }
  return tables;
}

constexpr CrcTables Crc = makeCrcTables();

/// Eight bytes at once, the first in the least significant byte as the
/// reflected CRC takes them.
uint32_t crcOfEight(uint32_t crc, const uint8_t *p) {
  uint32_t low = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24;
  uint32_t high = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 |
                  uint32_t(p[7]) << 24;
  low ^= crc;
  return Crc[7][low & 0xFF] ^ Crc[6][(low >> 8) & 0xFF] ^
         Crc[5][(low >> 16) & 0xFF] ^ Crc[4][low >> 24] ^ Crc[3][high & 0xFF] ^
         Crc[2][(high >> 8) & 0xFF] ^ Crc[1][(high >> 16) & 0xFF] ^
         Crc[0][high >> 24];
}

} // namespace

uint32_t crc32(const void *Data, size_t Len) {
  const auto *bytes = static_cast<const uint8_t *>(Data);
  uint32_t crc = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + CrcSlices <= Len; i += CrcSlices)
    crc = crcOfEight(crc, bytes + i);
  for (; i < Len; ++i)
    crc = Crc[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t addChecksumWords(uint32_t Sum, const uint8_t *Data, size_t Len) {
  uint64_t sum = Sum;
  size_t i = 0;
  for (; i + 1 < Len; i += 2)
    sum += uint32_t(Data[i]) << 8 | Data[i + 1];
  if (i < Len)
    sum += uint32_t(Data[i]) << 8;
  while (sum >> 32)
    sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
  return uint32_t(sum);
}

uint16_t checksumWithout(uint32_t Sum, const uint8_t *Data, size_t Len,
                         size_t FieldOffset) {
  uint32_t sum = addChecksumWords(Sum, Data, FieldOffset < Len ? FieldOffset
                                                               : Len);
  if (FieldOffset + 2 < Len)
    sum = addChecksumWords(sum, Data + FieldOffset + 2, Len - FieldOffset - 2);
  return uint16_t(~foldChecksum(sum));
}

} // namespace vorn
