//===- EthFrameCheck.cpp - The IEEE 802.3 frame check sequence ------------===//
//
// The table-driven form: one table lookup per byte, the table built once at
// compile time.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/EthFrameCheck.h"

#include <array>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcTable = makeTable();

} // namespace

uint32_t crc32(const uint8_t *Data, size_t Len) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < Len; ++i)
    crc = CrcTable[(crc ^ Data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void writeFrameCheckSequence(uint8_t *Frame, size_t Len) {
  if (Len < 4)
    return;
  uint32_t fcs = crc32(Frame, Len - 4);
  for (int i = 0; i < 4; ++i)
    Frame[Len - 4 + size_t(i)] = uint8_t(fcs >> (8 * i));
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
