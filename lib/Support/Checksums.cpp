//===- Checksums.cpp - CRC-32 and the Internet checksum -------------------===//
//
// CRC-32 in its table-driven form: one lookup per byte, the table built at
// compile time.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Checksums.h"

#include <array>

namespace vorn {
namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcTable = makeCrcTable();

} // namespace

uint32_t crc32(const void *Data, size_t Len) {
  const auto *bytes = static_cast<const uint8_t *>(Data);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < Len; ++i)
    crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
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
