//===- EthFrameCheck.cpp - The IEEE 802.3 frame check sequence ------------===//

#include "Ethernet/EthFrameCheck.h"

namespace vorn {
namespace bus {
namespace ethernet {

void writeFrameCheckSequence(uint8_t *Frame, size_t Len) {
  if (Len < 4)
    return;
  uint32_t fcs = crc32(Frame, Len - 4);
  for (int i = 0; i < 4; ++i)
    Frame[Len - 4 + size_t(i)] = uint8_t(fcs >> (8 * i));
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
