//===- MemCopyTest.cpp - Copies in and out of host-word-ordered memory ----===//

#include "vorn/Memory/MemCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vorn::memory;

namespace {

/// Two host words 0x11223344 and 0x55667788: simulated memory reads
/// 11 22 33 44 55 66 77 88.
std::vector<uint8_t> storage() {
  uint32_t words[2] = {0x11223344u, 0x55667788u};
  std::vector<uint8_t> bytes(8);
  std::memcpy(bytes.data(), words, 8);
  return bytes;
}

TEST(MemCopyTest, ReadCopiesByUnit) {
  struct Case {
    int Unit;
    uint64_t SrcOffset, Count;
    std::vector<uint8_t> Expected; // destination bytes; 0xee untouched
  } cases[] = {
      // Bytes in simulated order, also across the word boundary.
      {0, 0, 5, {0x11, 0x22, 0x33, 0x44, 0x55, 0xee, 0xee, 0xee}},
      {0, 1, 3, {0x22, 0x33, 0x44, 0xee, 0xee, 0xee, 0xee, 0xee}},
      {0, 3, 4, {0x44, 0x55, 0x66, 0x77, 0xee, 0xee, 0xee, 0xee}},
      // Half-words in host order; an odd count leaves the last byte.
      {1, 0, 3, {0x22, 0x11, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}},
      {1, 2, 4, {0x44, 0x33, 0x66, 0x55, 0xee, 0xee, 0xee, 0xee}},
      // Words copied as they lie; a partial word is not copied.
      {2, 0, 7, {0x44, 0x33, 0x22, 0x11, 0xee, 0xee, 0xee, 0xee}},
      // A double-word with its halves exchanged: the word at the lower
      // address becomes the high half.
      {3, 0, 8, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
      {3, 0, 7, {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}},
  };
  std::vector<uint8_t> src = storage();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.Unit << " offset "
                                    << c.SrcOffset << " count " << c.Count);
    std::vector<uint8_t> dst(8, 0xee);
    memcpySzRd(dst.data(), src.data(), 0, c.SrcOffset, c.Count, c.Unit);
    EXPECT_EQ(dst, c.Expected);
  }
}

TEST(MemCopyTest, WriteIsTheInverseOfRead) {
  std::vector<uint8_t> buffer(64);
  for (size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = uint8_t(i * 7 + 1);
  for (int unit = 0; unit <= 3; ++unit)
    for (uint64_t offset : {0u, 8u, 16u}) {
      SCOPED_TRACE(testing::Message() << "unit " << unit << " at " << offset);
      std::vector<uint8_t> mem(96, 0), back(40, 0);
      memcpySzWr(mem.data(), buffer.data(), offset, 0, 40, unit);
      memcpySzRd(back.data(), mem.data(), 0, offset, 40, unit);
      EXPECT_EQ(back, std::vector<uint8_t>(buffer.begin(), buffer.begin() + 40));
    }
}

TEST(MemCopyTest, ByteWritesLandAtTheSwizzledOffsets) {
  std::vector<uint8_t> mem(8, 0);
  const uint8_t bytes[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  memcpySzWr(mem.data(), bytes, 1, 0, 5, 0);
  uint32_t words[2];
  std::memcpy(words, mem.data(), 8);
  EXPECT_EQ(words[0], 0x00112233u);
  EXPECT_EQ(words[1], 0x44550000u);
}

TEST(MemCopyTest, ByteCopiesOfEveryLengthAndAlignmentMirrorEachByte) {
  // Long enough for several blocks of each wide copy (16 and 32 bytes)
  // and every ragged end: storage byte o lies at host byte o ^ 3 whatever
  // the length.
  std::vector<uint8_t> mem(208);
  for (size_t i = 0; i < mem.size(); ++i)
    mem[i] = uint8_t(i * 13 + 5);
  for (uint64_t at = 0; at < 4; ++at)
    for (uint64_t bufAt = 0; bufAt < 2; ++bufAt)
      for (uint64_t count = 0; count + at <= 200; ++count) {
        SCOPED_TRACE(testing::Message() << "storage offset " << at
                                        << " buffer offset " << bufAt
                                        << " count " << count);
        std::vector<uint8_t> read(208, 0xee), expected(208, 0xee);
        memcpySzRd(read.data(), mem.data(), bufAt, at, count, 0);
        for (uint64_t k = 0; k < count; ++k)
          expected[bufAt + k] = mem[(at + k) ^ 3];
        ASSERT_EQ(read, expected);
        std::vector<uint8_t> written(208, 0xee), want(208, 0xee);
        memcpySzWr(written.data(), mem.data(), at, bufAt, count, 0);
        for (uint64_t k = 0; k < count; ++k)
          want[(at + k) ^ 3] = mem[bufAt + k];
        ASSERT_EQ(written, want);
      }
}

TEST(MemCopyDeathTest, AnInvalidUnitStops) {
  uint8_t a[8] = {}, b[8] = {};
  EXPECT_DEATH(memcpySzRd(a, b, 0, 0, 4, 4), "invalid memcopy word-size");
  EXPECT_DEATH(memcpySzWr(a, b, 0, 0, 4, -1), "invalid memcopy word-size");
}

} // namespace
