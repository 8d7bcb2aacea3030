//===- MemoryDumpTest.cpp - Hexadecimal and character dump of bytes -------===//

#include "vorn/Support/MemoryDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

// Checks the text that formatMemoryDump returns: rows of up to 16 bytes with an address,
// hexadecimal groups of four bytes and one character per byte. One test compares whole dumps, the
// other cuts the character column out of the rows and checks it for all 256 byte values.
std::vector<uint8_t> bytesOf(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(MemoryDumpTest, RowsAndCharacters) {
  struct Case {
    const char *Name;
    uint64_t Address;
    std::vector<uint8_t> Bytes;
    std::string Expected;
  };
  // The explicit length of 16 keeps the three zero bytes after the 13 characters; without it the
  // string would end at the first zero.
  std::vector<uint8_t> twenty = bytesOf(std::string("Hello, world!\0\0\0", 16));
  for (uint8_t b : {0x1f, 0x20, 0x7e, 0x7f})
    twenty.push_back(b);
  const Case cases[] = {
      {"no bytes", 0x40000000, {}, ""},
      {"one full row", 0x40000000,
       bytesOf(std::string("Hello, world!\0\0\0", 16)),
       "040000000:  48656c6c 6f2c2077 6f726c64 21000000 : Hello, world!...\n"},
      {"a short last row is not padded", 0x40000000, twenty,
       "040000000:  48656c6c 6f2c2077 6f726c64 21000000 : Hello, world!...\n"
       "040000010:  1f207e7f : . ~.\n"},
      {"a ragged group",
       0,
       {0x00, 0xff, 0x80, 0x41, 0x0a},
       "000000000:  00ff8041 0a : ...A.\n"},
      {"addresses beyond 9 digits",
       0x123456789a,
       {0x61},
       "123456789a:  61 : a\n"},
      {"each row's address", 0xfff8, std::vector<uint8_t>(17, 0x2e),
       "00000fff8:  2e2e2e2e 2e2e2e2e 2e2e2e2e 2e2e2e2e : ................\n"
       "000010008:  2e : .\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(formatMemoryDump(c.Address, c.Bytes.data(), c.Bytes.size()),
              c.Expected);
  }
}

TEST(MemoryDumpTest, EveryByteHasOneCharacter) {
  std::vector<uint8_t> all(256);
  for (unsigned i = 0; i < 256; ++i)
    all[i] = uint8_t(i);
  std::string dump = formatMemoryDump(0, all.data(), all.size());
  std::string shown;
  size_t at = 0;
  for (int row = 0; row < 16; ++row) {
    // The colon after the address has no space before it, so the first " : " of a row is the one
    // in front of the characters. Byte 0x0a is shown as '.', so the next line feed ends the row.
    size_t colon = dump.find(" : ", at);
    size_t end = dump.find('\n', colon);
    shown += dump.substr(colon + 3, end - colon - 3);
    at = end + 1;
  }
  ASSERT_EQ(shown.size(), 256u);
  for (unsigned i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i], i >= 0x20 && i <= 0x7e ? char(i) : '.');
  }
}

} // namespace
