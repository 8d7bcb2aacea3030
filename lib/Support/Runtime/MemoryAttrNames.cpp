//===- MemoryAttrNames.cpp - Names of the memory attribute bits -----------===//

#include "vorn/Memory/MemoryAttrNames.h"

namespace vorn {
namespace memory {

const char *attrBitName(unsigned bit) {
  static const char *const names[AttrBitCount] = {
      "Break", "WatchRead", "WatchWrite", "Upset",
      "Faulty", "User1",    "User2",      "User3"};
  return bit < AttrBitCount ? names[bit] : "";
}

const char *attrName(unsigned attr) {
  for (unsigned bit = 0; bit < AttrBitCount; ++bit)
    if (attr & (1u << bit))
      return attrBitName(bit);
  return "";
}

} // namespace memory
} // namespace vorn
