//===- FrameChecks.cpp - Ethernet check sequence and Internet checksums ---===//

#include "FrameChecks.h"

#include <array>

namespace vorn {
namespace greth {
namespace {

std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

} // namespace

uint32_t frameCrc32(const uint8_t *Data, size_t Len) {
  static const std::array<uint32_t, 256> Table = makeCrcTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < Len; ++i)
    crc = Table[(crc ^ Data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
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

uint16_t foldChecksum(uint32_t Sum) {
  while (Sum >> 16)
    Sum = (Sum & 0xFFFF) + (Sum >> 16);
  return uint16_t(Sum);
}

uint32_t pseudoHeaderSum(const uint8_t *IpHeader, uint8_t Protocol,
                         uint32_t UpperLength) {
  uint32_t sum = addChecksumWords(0, IpHeader + 12, 8);
  return sum + Protocol + (UpperLength & 0xFFFF) + (UpperLength >> 16);
}

uint16_t checksumWithout(uint32_t Sum, const uint8_t *Data, size_t Len,
                         size_t FieldOffset) {
  // The field is an even, whole word inside the data: sum around it.
  uint32_t sum = addChecksumWords(Sum, Data, FieldOffset);
  if (FieldOffset + 2 < Len)
    sum = addChecksumWords(sum, Data + FieldOffset + 2, Len - FieldOffset - 2);
  return uint16_t(~foldChecksum(sum));
}

} // namespace greth
} // namespace vorn
