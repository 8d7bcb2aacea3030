//===- FloatViewsTest.cpp - The single view and store against the library -===//
//
// The bit moves between the formats' normal ranges must give what the
// library's conversion gives (toward zero, flags dropped, a signalling NaN
// kept signalling) for every exponent of either format, with random
// fractions and signs and the fraction edges; the values outside those
// ranges (subnormals, overflow, infinities, NaNs) too.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/FloatViews.h"

#include "vorn/Target/SoftFloat.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace sf = vorn::softfloat::ppc750;

uint32_t libraryView(uint64_t d) {
  sf::sf_ctxt_t s{0, vorn::softfloat::RoundTowardZero};
  uint32_t v = sf::f64_to_f32(&s, d);
  bool signalling = (d & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull && !(d >> 51 & 1);
  return signalling ? v & 0xFFBFFFFFu : v;
}

uint64_t libraryStore(uint32_t w) {
  sf::sf_ctxt_t s{0, vorn::softfloat::RoundTowardZero};
  uint64_t v = sf::f32_to_f64(&s, w);
  bool signalling = (w & 0x7FFFFFFFu) > 0x7F800000u && !(w >> 22 & 1);
  return signalling ? v & 0xFFF7FFFFFFFFFFFFull : v;
}

TEST(FloatViews, SingleViewIsTheLibrarysTowardZeroConversion) {
  std::mt19937_64 rng(0x51E);
  const uint64_t fractionEdges[] = {0, 1, 0x1FFFFFFF, 0x20000000, 0xFFFFFFFFFFFFFull,
                                    0x8000000000000ull, 0xFFFFFE0000000ull};
  for (uint64_t e = 0; e <= 0x7FF; ++e)
    for (uint64_t sign : {0ull, 1ull}) {
      for (uint64_t f : fractionEdges) {
        uint64_t d = sign << 63 | e << 52 | f;
        EXPECT_EQ(vorn::powerpc::singleView(d), libraryView(d)) << std::hex << d;
      }
      for (int i = 0; i < 20; ++i) {
        uint64_t d = sign << 63 | e << 52 | (rng() & 0xFFFFFFFFFFFFFull);
        EXPECT_EQ(vorn::powerpc::singleView(d), libraryView(d)) << std::hex << d;
      }
    }
}

TEST(FloatViews, SingleStoreIsTheLibrarysWidening) {
  std::mt19937 rng(0x5702E);
  const uint32_t fractionEdges[] = {0, 1, 0x3FFFFF, 0x400000, 0x7FFFFF};
  for (uint32_t e = 0; e <= 0xFF; ++e)
    for (uint32_t sign : {0u, 1u}) {
      for (uint32_t f : fractionEdges) {
        uint32_t w = sign << 31 | e << 23 | f;
        EXPECT_EQ(vorn::powerpc::singleStore(w), libraryStore(w)) << std::hex << w;
      }
      for (int i = 0; i < 20; ++i) {
        uint32_t w = sign << 31 | e << 23 | (rng() & 0x7FFFFF);
        EXPECT_EQ(vorn::powerpc::singleStore(w), libraryStore(w)) << std::hex << w;
      }
    }
}

} // namespace
