//===- PcapngTest.cpp - The capture-file block writers --------------------===//

#include "../PcapngTestSupport.h"

#include "vorn/Pcapng.h"

#include <gtest/gtest.h>

using namespace pcapng_test;

namespace {

// Spells out the low byte first, whatever the host's byte order: 40 becomes 28 00 00 00 in hex.
Bytes le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PcapngTest, SectionHeaderBytes) {
  Bytes vorn = written([](FILE *f) { pcapng_shb_write(f, "vorn"); });
  // The total length stands at both ends of the block and counts everything: 24 bytes up to the
  // options, 4 of option header, 4 of name, 4 for the end of options and 4 for the closing length
  // make 40.
  EXPECT_EQ(cat({le32(0x0A0D0D0A),
                 le32(40),
                 le32(0x1A2B3C4D),
                 {1, 0, 0, 0},
                 Bytes(8, 0xFF),
                 {4, 0, 4, 0},
                 {'v', 'o', 'r', 'n'},
                 le32(0),
                 le32(40)}),
            vorn);
  // The name is padded; an empty one gives the 36-byte header.
  struct Case {
    const char *Name;
    uint32_t Total;
  } cases[] = {{"", 36}, {"a", 40}, {"abcd", 40}, {"abcde", 44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes b = written([&](FILE *f) { pcapng_shb_write(f, c.Name); });
    ASSERT_EQ(c.Total, b.size());
    EXPECT_EQ(c.Total, u32(b, 4));
    // The option's length field holds the unpadded size, 5 for "abcde", though the name takes 8
    // bytes. An empty name still writes its option header, with length 0.
    EXPECT_EQ(strlen(c.Name), u16(b, 26));
    EXPECT_EQ(0u, u32(b, c.Total - 8)); // end of options
  }
}

TEST(PcapngTest, InterfaceDescriptionBytes) {
  Bytes uart = written(
      [](FILE *f) { pcapng_idb_write(f, 147, 0x10000, "uart0_pcap", 9); });
  // The name option's length of 11 is ten characters and the NUL, padded to 12 bytes.
  EXPECT_EQ(cat({le32(1),
                 le32(48),
                 {147, 0, 0, 0},
                 le32(0x10000),
                 {2, 0, 11, 0},
                 {'u', 'a', 'r', 't', '0', '_', 'p', 'c', 'a', 'p', 0, 0},
                 {9, 0, 1, 0, 9, 0, 0, 0},
                 le32(0),
                 le32(48)}),
            uart);
  struct Case {
    const char *Name;
    uint32_t Total;
    uint16_t OptionLength;
  } cases[] = {{"", 40, 1}, {"abc", 40, 4}, {"abcd", 44, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes b = written([&](FILE *f) { pcapng_idb_write(f, 0, 0, c.Name, 9); });
    ASSERT_EQ(c.Total, b.size());
    // Here the NUL is counted, unlike in the section header: "abcd" gives 5, which pads to 8 and
    // moves the next option to offset 28.
    EXPECT_EQ(c.OptionLength, u16(b, 18));
    // The NUL and the padding are zero bytes up to if_tsresol.
    size_t padded = (c.OptionLength + 3u) & ~3u;
    for (size_t i = 20 + strlen(c.Name); i < 20 + padded; ++i)
      EXPECT_EQ(0, b[i]) << i;
    EXPECT_EQ(9u, u16(b, 20 + padded));
  }
}

TEST(PcapngTest, EnhancedPacketBytes) {
  const uint8_t data[] = {'h', 'e', 'l', 'l', 'o'};
  Bytes hello = written([&](FILE *f) {
    pcapng_epb_write(f, 0, 0x123456789ull, 5, 5, data, voPCAP_Outbound);
  });
  // The 64-bit timestamp is split into two words, high one first: 0x1, then 0x23456789. Each word
  // is itself little-endian.
  EXPECT_EQ(cat({le32(6),
                 le32(52),
                 le32(0),
                 le32(0x1),
                 le32(0x23456789),
                 le32(5),
                 le32(5),
                 {'h', 'e', 'l', 'l', 'o', 0, 0, 0},
                 {2, 0, 4, 0},
                 le32(2),
                 le32(0),
                 le32(52)}),
            hello);
  // With length 0 the data may be null; the flags value then sits at offset 32, right after the 28
  // fixed bytes and the option header.
  Bytes empty =
      written([](FILE *f) { pcapng_epb_write(f, 0, 7, 0, 0, nullptr, 1); });
  ASSERT_EQ(44u, empty.size());
  EXPECT_EQ(1u, u32(empty, 32));
  // Every length pads to the next multiple of four.
  for (uint32_t n = 0; n <= 9; ++n) {
    Bytes payload(n, 'x');
    Bytes b = written([&](FILE *f) {
      pcapng_epb_write(f, 0, 0, n, n + 100, payload.data(), 0);
    });
    EXPECT_EQ(44u + ((n + 3) & ~3u), b.size()) << n;
    // The original length is stored as given, while the captured length alone sets the block size:
    // n = 5 gives 44 + 8 = 52 bytes.
    EXPECT_EQ(n + 100, u32(b, 24));
  }
}

TEST(PcapngTest, PacketBlocksAreFlushed) {
  char path[] = "/tmp/vorn-pcapng-XXXXXX";
  // Replaces the X's in path with the name of the file it creates, so path must be a writable
  // array.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *file = fdopen(fd, "w");
  pcapng_shb_write(file, "vorn");
  pcapng_idb_write(file, 0, 0, "if", 9);
  const uint8_t data[] = {'o', 'k'};
  EXPECT_EQ(0, pcapng_epb_write(file, 0, 1, 2, 2, data, 1));
  // Readable while the stream is still open.
  std::vector<Block> seen = blocks(readFile(path));
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(6u, seen[2].Type);
  // Closes the descriptor from mkstemp too, as fdopen handed it to the stream.
  fclose(file);
  unlink(path);
}

} // namespace
