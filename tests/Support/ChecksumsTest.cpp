//===- ChecksumsTest.cpp - CRC-32 over every length and alignment ---------===//
//
// The CRC works eight bytes a step with the rest one at a time: every
// length and start offset around those steps must give what the bit-wise
// definition gives, and the standard check value must come out.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Checksums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

/// The reflected CRC-32 one bit at a time, as the standard defines it.
uint32_t bitwiseCrc32(const uint8_t *p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32, CheckValueAndEmptyInput) {
  EXPECT_EQ(vorn::crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(vorn::crc32("", 0), 0u);
}

TEST(Crc32, EveryLengthAndOffsetAsTheBitwiseDefinition) {
  std::vector<uint8_t> data(64 + 8);
  uint32_t seed = 12345;
  for (uint8_t &b : data) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n = 0; n <= 64; ++n) {
      SCOPED_TRACE(testing::Message()
                   << "offset " << offset << " length " << n);
      EXPECT_EQ(vorn::crc32(data.data() + offset, n),
                bitwiseCrc32(data.data() + offset, n));
    }
}

} // namespace
