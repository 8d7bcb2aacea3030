//===- PcapngTestSupport.h - Reading back written capture files -----------===//
//
// Writes blocks into a memory stream and splits a capture into its blocks,
// checking the framing of each (both lengths equal, padded to 4 bytes).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_PCAPNGTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_PCAPNGTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pcapng_test {

using Bytes = std::vector<uint8_t>;

/// Runs \p write on a memory stream and returns what it wrote.
template <typename Fn> Bytes written(Fn write) {
  char *data = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&data, &size);
  write(file);
  fclose(file);
  Bytes bytes(data, data + size);
  free(data);
  return bytes;
}

inline uint32_t u32(const Bytes &b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

inline uint16_t u16(const Bytes &b, size_t at) {
  uint16_t v;
  std::memcpy(&v, &b[at], 2);
  return v;
}

struct Block {
  uint32_t Type;
  Bytes Raw; // the whole block
};

inline std::vector<Block> blocks(const Bytes &file) {
  std::vector<Block> result;
  size_t at = 0;
  while (at + 12 <= file.size()) {
    uint32_t type = u32(file, at), length = u32(file, at + 4);
    EXPECT_EQ(0u, length % 4);
    if (length < 12 || at + length > file.size()) {
      ADD_FAILURE() << "block at " << at << " runs past the end";
      break;
    }
    EXPECT_EQ(length, u32(file, at + length - 4));
    result.push_back(
        {type, Bytes(file.begin() + at, file.begin() + at + length)});
    at += length;
  }
  EXPECT_EQ(file.size(), at) << "trailing bytes";
  return result;
}

/// One enhanced packet block.
struct Packet {
  uint64_t Timestamp;
  uint32_t Flags;
  std::string Data;
};

inline std::vector<Packet> packets(const Bytes &file) {
  std::vector<Packet> result;
  for (const Block &block : blocks(file)) {
    if (block.Type != 6)
      continue;
    const Bytes &b = block.Raw;
    uint32_t captured = u32(b, 20);
    size_t padded = (captured + 3) & ~size_t(3);
    Packet p;
    p.Timestamp = (uint64_t(u32(b, 12)) << 32) | u32(b, 16);
    p.Data.assign(b.begin() + 28, b.begin() + 28 + captured);
    EXPECT_EQ(2u, u16(b, 28 + padded));
    p.Flags = u32(b, 32 + padded);
    result.push_back(p);
  }
  return result;
}

inline Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
}

} // namespace pcapng_test

#endif
