//===- EthFrameCheckTest.cpp - CRC-32 and the frame check sequence --------===//
//
// Expected values are Python's zlib.crc32 of the same bytes.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/EthFrameCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::bus::ethernet;

namespace {

std::vector<uint8_t> bytesOf(const std::string &Text) {
  return std::vector<uint8_t>(Text.begin(), Text.end());
}

TEST(EthFrameCheckTest, Crc32MatchesZlib) {
  std::vector<uint8_t> counting(256);
  for (size_t i = 0; i < counting.size(); ++i)
    counting[i] = uint8_t(i);
  struct Case {
    const char *What;
    std::vector<uint8_t> Data;
    uint32_t Crc;
  };
  const Case cases[] = {
      {"empty", {}, 0x00000000u},
      {"one byte", bytesOf("a"), 0xe8b7be43u},
      {"check string", bytesOf("123456789"), 0xcbf43926u},
      {"sentence", bytesOf("The quick brown fox jumps over the lazy dog"),
       0x414fa339u},
      {"bytes 0 to 255", counting, 0x29058c73u},
      {"46 zeros", std::vector<uint8_t>(46, 0), 0x037f08ebu},
      {"64 ones bytes", std::vector<uint8_t>(64, 0xFF), 0x0f6187bau},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Crc, crc32(c.Data.data(), c.Data.size()));
  }
}

TEST(EthFrameCheckTest, SequenceIsStoredLeastSignificantByteFirst) {
  std::vector<uint8_t> frame = bytesOf("123456789");
  frame.insert(frame.end(), 4, 0xEE);
  writeFrameCheckSequence(frame.data(), frame.size());
  EXPECT_EQ((std::vector<uint8_t>{0x26, 0x39, 0xf4, 0xcb}),
            std::vector<uint8_t>(frame.end() - 4, frame.end()));
  // A frame with its check sequence leaves the CRC residue.
  EXPECT_EQ(0x2144df1cu, crc32(frame.data(), frame.size()));
}

TEST(EthFrameCheckTest, TooShortForASequenceIsLeftAlone) {
  std::vector<uint8_t> frame = {1, 2, 3};
  writeFrameCheckSequence(frame.data(), frame.size());
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), frame);
  // Exactly four bytes: the sequence of nothing.
  std::vector<uint8_t> four(4, 0x55);
  writeFrameCheckSequence(four.data(), four.size());
  EXPECT_EQ((std::vector<uint8_t>(4, 0)), four);
}

} // namespace
