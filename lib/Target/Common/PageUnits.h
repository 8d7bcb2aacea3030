//===- PageUnits.h - Big-endian guest units in a host memory page ---------===//
//
// A memory page holds the guest's big-endian words as host 32-bit words;
// a byte or halfword lies at its address with the low bits flipped.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_PAGEUNITS_H
#define VORN_TARGET_COMMON_PAGEUNITS_H

#include <cstdint>

/// What the low address bits of a unit of 2^size bytes are flipped by to
/// find it in a page's words.
constexpr uint32_t unitSwap(unsigned size) {
  return size == 0 ? 3 : size == 1 ? 2 : 0;
}

/// The host address of \p addr's unit of 2^size bytes in a page.
inline unsigned char *pageUnit(void *page, uint32_t addr, unsigned size) {
  return static_cast<unsigned char *>(page) +
         ((addr & 0xfff) ^ unitSwap(size));
}

#endif
