//===- MemoryDump.cpp - Hexadecimal and character dump of bytes -----------===//
//
// The whole dump is built in one string so that the caller writes it with a
// single call and no other output can land between its rows.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/MemoryDump.h"

#include <cinttypes>
#include <cstdio>

namespace vorn {

std::string formatMemoryDump(uint64_t address, const uint8_t *bytes,
                             size_t size) {
  static const char Digits[] = "0123456789abcdef";
  constexpr size_t RowBytes = 16;
  std::string text;
  // Address, 16 two-digit bytes with 4 group blanks, separators, 16
  // characters and the line end.
  text.reserve((size + RowBytes - 1) / RowBytes * 80);
  for (size_t offset = 0; offset < size; offset += RowBytes) {
    size_t count = size - offset < RowBytes ? size - offset : RowBytes;
    char head[32];
    std::snprintf(head, sizeof head, "%09" PRIx64 ": ",
                  uint64_t(address + offset));
    text += head;
    for (size_t i = 0; i < count; ++i) {
      if (i % 4 == 0)
        text += ' ';
      uint8_t byte = bytes[offset + i];
      text += Digits[byte >> 4];
      text += Digits[byte & 0xf];
    }
    text += " : ";
    for (size_t i = 0; i < count; ++i) {
      uint8_t byte = bytes[offset + i];
      text += byte >= 0x20 && byte <= 0x7e ? char(byte) : '.';
    }
    text += '\n';
  }
  return text;
}

} // namespace vorn
