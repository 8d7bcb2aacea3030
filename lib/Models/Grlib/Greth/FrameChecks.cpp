//===- FrameChecks.cpp - The IPv4 pseudo-header sum -----------------------===//

#include "FrameChecks.h"

namespace vorn {
namespace greth {

uint32_t pseudoHeaderSum(const uint8_t *IpHeader, uint8_t Protocol,
                         uint32_t UpperLength) {
  uint32_t sum = addChecksumWords(0, IpHeader + 12, 8);
  return sum + Protocol + (UpperLength & 0xFFFF) + (UpperLength >> 16);
}

} // namespace greth
} // namespace vorn
