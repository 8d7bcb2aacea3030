//===- PageUnits.h - Big-endian guest units in a host memory page ---------===//
//
// A memory page holds the guest's big-endian words as host 32-bit words;
// a byte or halfword lies at its address with the low bits flipped.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_PAGEUNITS_H
#define VORN_TARGET_COMMON_PAGEUNITS_H

#include <cstdint>

/// The host address of \p addr's unit of 2^size bytes in a page.
inline unsigned char *pageUnit(void *page, uint32_t addr, unsigned size) {
  uint32_t o = addr & 0xfff;
  if (size == 0)
    o ^= 3;
  else if (size == 1)
    o ^= 2;
  return static_cast<unsigned char *>(page) + o;
}

#endif
