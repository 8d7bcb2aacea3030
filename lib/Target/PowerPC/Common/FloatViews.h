//===- FloatViews.h - An FPR's binary64 image read and written as binary32 ===//
//
// FPRs hold binary64 images. The single view reads one as binary32: toward
// zero, a finite value beyond the range as the largest finite value, a
// signalling NaN still signalling (or an infinity when its leading payload
// bits are zero). The single store widens a binary32 value exactly and
// keeps a signalling NaN signalling.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_FLOATVIEWS_H
#define VORN_TARGET_POWERPC_COMMON_FLOATVIEWS_H

#include "Target/PowerPC/Common/FpscrHelpers.h"

#include "vorn/Target/SoftFloat.h"

#include <cstdint>

namespace vorn {
namespace powerpc {

// Between the two formats' normal ranges (and for zeros) the conversions
// are bit moves: toward zero drops the 29 low fraction bits, widening
// appends them as zeros. Every other value goes through the library.

VORN_PPC_INLINE uint32_t singleView(uint64_t d) {
  unsigned e = unsigned(d >> 52) & 0x7FF; // binary32 exponent e - 896
  if (e - 897 < 254)
    return uint32_t(d >> 32 & 0x80000000u) | (e - 896) << 23 |
           (uint32_t(d >> 29) & 0x7FFFFFu);
  if (uint64_t(d << 1) == 0)
    return uint32_t(d >> 32);
  softfloat::ppc750::sf_ctxt_t boundary{0, softfloat::RoundTowardZero};
  uint32_t s = softfloat::ppc750::f64_to_f32(&boundary, d);
  if (f64_isNan(d) && !f64_isqNan(d))
    s &= 0xFFBFFFFFu;
  return s;
}

VORN_PPC_INLINE uint64_t singleStore(uint32_t s) {
  unsigned e = (s >> 23) & 0xFF;
  if (e - 1 < 254)
    return uint64_t(s & 0x80000000u) << 32 | uint64_t(e + 896) << 52 |
           uint64_t(s & 0x7FFFFFu) << 29;
  if (uint32_t(s << 1) == 0)
    return uint64_t(s) << 32;
  softfloat::ppc750::sf_ctxt_t boundary{0, softfloat::RoundTowardZero};
  uint64_t d = softfloat::ppc750::f32_to_f64(&boundary, s);
  if (f32_isNan(s) && !f32_isqNan(s))
    d &= 0xFFF7FFFFFFFFFFFFull;
  return d;
}

} // namespace powerpc
} // namespace vorn

#endif
