//===- MemoryAttrNames.h - Names of the memory attribute bits ---*- C++ -*-===//
//
// The eight bits of a memory attribute byte by name, from bit value 1
// ("Break") up to 128 ("User3"), as log lines and listings show them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_MEMORYATTRNAMES_H
#define VORN_MEMORY_MEMORYATTRNAMES_H

#include "vorn/Compiler.h"

namespace vorn {
namespace memory {

constexpr unsigned AttrBitCount = 8;

/// The name of bit number \p bit (0 to 7); "" beyond.
VORN_API const char *attrBitName(unsigned bit);

/// The name of the lowest attribute bit set in \p attr ("" for none).
VORN_API const char *attrName(unsigned attr);

} // namespace memory
} // namespace vorn

#endif
