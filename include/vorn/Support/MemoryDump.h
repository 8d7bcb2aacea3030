//===- MemoryDump.h - Hexadecimal and character dump of bytes ---*- C++ -*-===//
//
// The text that "memory-read" prints for a block of memory: rows of 16
// bytes, each the row's address (9 hexadecimal digits at least), the bytes
// in hexadecimal in groups of four, then the same bytes as characters with
// anything outside the printable ASCII range shown as ".":
//
//   040000000:  48656c6c 6f2c2077 6f726c64 21000000 : Hello, world!...
//
// A short last row is not padded. No bytes give an empty text.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_MEMORYDUMP_H
#define VORN_SUPPORT_MEMORYDUMP_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

/// The dump of \p size bytes at \p bytes, the first of them at \p address.
VORN_API std::string formatMemoryDump(uint64_t address, const uint8_t *bytes,
                                      size_t size);

} // namespace vorn

#endif
