//===- SingleFormat.h - binary32 values in the 750's registers -*- C++ -*-===//
//
// The 750 keeps every floating-point register as a binary64 pattern. A
// binary32 value goes in through the single store (the same number, exact)
// and comes out through the single view (truncated toward zero, the
// largest finite value beyond the range), both bit operations; a
// signalling NaN stays signalling either way.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_SINGLEFORMAT_H
#define VORN_TARGET_POWERPC_PPC750_SINGLEFORMAT_H

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace interp {

/// binary32 pattern to the binary64 pattern of the same value; a NaN keeps
/// its sign and signalling state, its fraction moved to bits 50 to 29.
inline uint64_t singleStore(uint32_t s) {
  uint64_t sign = uint64_t(s >> 31) << 63;
  uint32_t e = (s >> 23) & 0xFF, f = s & 0x7FFFFF;
  if (e == 0xFF)
    return sign | (uint64_t(0x7FF) << 52) | (uint64_t(f) << 29);
  if (e == 0) {
    if (f == 0)
      return sign;
    int x = -126;
    while (!(f & 0x800000)) {
      f <<= 1;
      --x;
    }
    return sign | (uint64_t(x + 1023) << 52) | (uint64_t(f & 0x7FFFFF) << 29);
  }
  return sign | (uint64_t(e - 127 + 1023) << 52) | (uint64_t(f) << 29);
}

/// binary64 pattern to binary32, truncated toward zero; beyond the range
/// the largest finite value; a signalling NaN stays signalling (or becomes
/// an infinity when its kept fraction bits are zero).
inline uint32_t singleView(uint64_t d) {
  uint32_t sign = uint32_t(d >> 63) << 31;
  int e = int((d >> 52) & 0x7FF);
  uint64_t f = d & 0xFFFFFFFFFFFFFull;
  if (e == 0x7FF)
    return sign | 0x7F800000u | uint32_t(f >> 29);
  if (e == 0)
    return sign; // zeros and binary64 subnormals
  int x = e - 1023;
  if (x > 127)
    return sign | 0x7F7FFFFFu;
  if (x >= -126)
    return sign | (uint32_t(x + 127) << 23) | uint32_t(f >> 29);
  unsigned shift = 29 + unsigned(-126 - x);
  return shift >= 64 ? sign : sign | uint32_t(((1ull << 52) | f) >> shift);
}

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif
