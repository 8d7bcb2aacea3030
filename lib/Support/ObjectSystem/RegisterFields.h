//===- RegisterFields.h - Bit arithmetic of register fields ---------------===//
//
// A field is a mask over a register value; its value is the masked bits
// moved down to bit 0. An empty mask has no lowest bit, so every helper
// treats it on its own instead of shifting by 64.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_REGISTERFIELDS_H
#define VORN_LIB_SUPPORT_REGISTERFIELDS_H

#include <cstdint>

namespace vorn {
namespace registers {

/// The index of the lowest set bit of \p mask; 64 for an empty mask.
inline unsigned lowestBit(uint64_t mask) {
  return mask ? static_cast<unsigned>(__builtin_ctzll(mask)) : 64u;
}

/// All ones over \p bits bits (64 and above: every bit).
inline uint64_t widthMask(unsigned bits) {
  return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

/// (value AND mask) moved down to bit 0; 0 for an empty mask.
inline uint64_t extractField(uint64_t value, uint64_t mask) {
  return mask ? (value & mask) >> lowestBit(mask) : 0;
}

/// \p value with the bits of \p mask replaced by \p field moved up to the
/// mask's lowest bit; an empty mask leaves \p value as it is.
inline uint64_t mergeField(uint64_t value, uint64_t mask, uint64_t field) {
  if (!mask)
    return value;
  return (value & ~mask) | ((field << lowestBit(mask)) & mask);
}

} // namespace registers
} // namespace vorn

#endif
