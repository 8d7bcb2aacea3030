//===- MulAddMpfrTest.cpp - Fused multiply-add against MPFR ---------------===//
//
// a * b + c and a * b - c with one rounding must agree with mpfr_fma and
// mpfr_fms (rounded to 24 or 53 bits, subnormals by mpfr_subnormalize) in
// every bit and flag, in all four modes: a fixed-seed random sample whose
// addends lie near the product (so that cancellation and carries happen),
// and directed cases. The 750's NaN order is checked by hand.
//
//===----------------------------------------------------------------------===//
#include "MpfrReference.h"

#include "vorn/Target/HostFloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <random>

using namespace vorn::softfloat;
using namespace vorn::softfloat::reference;

namespace {

namespace ppc = vorn::softfloat::ppc750;

constexpr RoundingMode FmaModes[] = {RoundNearestEven, RoundTowardZero, RoundUp, RoundDown};
constexpr uint64_t FmaRandomPerFormat = 1000000;

struct FmaCase {
  uint64_t a, b, c;
};

Outcome fmaExpected(const FormatInfo &f, RoundingMode rm, FmaCase k, bool subtract) {
  mpfr_t x, y, z;
  mpfr_inits2(64, x, y, z, nullptr);
  setFrom(x, f, k.a);
  setFrom(y, f, k.b);
  setFrom(z, f, k.c);
  Outcome out = roundInto(f, rm, [&](mpfr_t r, mpfr_rnd_t rnd) {
    return subtract ? mpfr_fms(r, x, y, z, rnd) : mpfr_fma(r, x, y, z, rnd);
  });
  if (f.isNaN(out.bits) || out.flags & FlagInvalid)
    out.bits = f.precision == 24 ? 0x7FC00000u : 0x7FF8000000000000ull;
  mpfr_clears(x, y, z, nullptr);
  return out;
}

Outcome fmaActual(const FormatInfo &f, RoundingMode rm, FmaCase k, bool subtract) {
  ppc::sf_ctxt_t s{0, uint8_t(rm)};
  Outcome out;
  if (f.precision == 24)
    out.bits = subtract ? ppc::f32_mulSub(&s, uint32_t(k.a), uint32_t(k.b), uint32_t(k.c))
                        : ppc::f32_mulAdd(&s, uint32_t(k.a), uint32_t(k.b), uint32_t(k.c));
  else
    out.bits = subtract ? ppc::f64_mulSub(&s, k.a, k.b, k.c) : ppc::f64_mulAdd(&s, k.a, k.b, k.c);
  out.flags = s.exceptionFlags;
  return out;
}

/// Counts the disagreements and reports the first few.
uint64_t fmaCompare(const FormatInfo &f, const std::vector<FmaCase> &cases, RoundingMode rm,
                    bool subtract) {
  uint64_t bad = 0;
  for (const FmaCase &k : cases) {
    Outcome want = fmaExpected(f, rm, k, subtract), got = fmaActual(f, rm, k, subtract);
    if (want == got)
      continue;
    if (++bad <= 5)
      ADD_FAILURE() << std::hex << (subtract ? "fms" : "fma") << " a=0x" << k.a << " b=0x" << k.b
                    << " c=0x" << k.c << " mode " << modeName(rm) << ": want 0x" << want.bits
                    << " flags 0x" << int(want.flags) << ", got 0x" << got.bits << " flags 0x"
                    << int(got.flags);
  }
  return bad;
}

/// A finite value: random sign and significand, biased exponent from `exp`
/// clamped into the format (0 gives a subnormal or zero).
uint64_t makeValue(const FormatInfo &f, std::mt19937_64 &rng, int exp) {
  int maxExp = (1 << f.expBits) - 2;
  exp = exp < 0 ? 0 : exp > maxExp ? maxExp : exp;
  uint64_t frac = rng() & ((uint64_t(1) << f.fracBits) - 1);
  // Short significands now and then, so that exact results and ties occur.
  if (rng() % 4 == 0)
    frac &= ~((uint64_t(1) << (rng() % f.fracBits)) - 1);
  uint64_t sign = rng() & 1;
  return sign << (f.expBits + f.fracBits) | uint64_t(exp) << f.fracBits | frac;
}

std::vector<FmaCase> randomCases(const FormatInfo &f, uint64_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  int bias = (1 << (f.expBits - 1)) - 1, range = 1 << f.expBits;
  std::vector<FmaCase> cases;
  cases.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    int ea, eb;
    switch (rng() % 4) {
    case 0: // anywhere: overflow, underflow and huge exponent gaps
      ea = int(rng() % range);
      eb = int(rng() % range);
      break;
    case 1: // products near the bottom of the range
      ea = int(rng() % (bias / 2)) + 1;
      eb = bias - int(rng() % (bias / 2)) - bias / 4;
      break;
    default: // ordinary magnitudes
      ea = bias + int(rng() % 40) - 20;
      eb = bias + int(rng() % 40) - 20;
      break;
    }
    // The addend within a few binades of the product, or anywhere.
    int ec = rng() % 8 == 0 ? int(rng() % range) : ea + eb - bias + int(rng() % (2 * f.precision + 6)) - f.precision - 3;
    cases.push_back({makeValue(f, rng, ea), makeValue(f, rng, eb), makeValue(f, rng, ec)});
    // Now and then the exact negation of the product as addend (f64 only
    // when the product is exact in the format: one short factor).
    if (rng() % 16 == 0) {
      FmaCase &k = cases.back();
      k.b = (k.b >> f.fracBits) << f.fracBits; // power of two
      uint64_t signMask = uint64_t(1) << (f.expBits + f.fracBits);
      ppc::sf_ctxt_t s{0, 0};
      uint64_t p = f.precision == 24 ? ppc::f32_mul(&s, uint32_t(k.a), uint32_t(k.b))
                                     : ppc::f64_mul(&s, k.a, k.b);
      if (!s.exceptionFlags)
        k.c = p ^ signMask;
    }
  }
  return cases;
}

std::vector<FmaCase> directed64() {
  return {
      // Exact cancellation: +0, or -0 toward -infinity.
      {0x3FF8000000000000, 0x4000000000000000, 0xC008000000000000},
      // (1 + 2^-52)(1 - 2^-52) - 1 = -2^-104: two roundings would give 0.
      {0x3FF0000000000001, 0x3FEFFFFFFFFFFFFE, 0xBFF0000000000000},
      // Halfway: 1 + 2^-53 exactly, ties to even; then just above half.
      {0x3FF0000000000000, 0x3FF0000000000000, 0x3CA0000000000000},
      {0x3FF0000000000001, 0x3FF0000000000000, 0x3CA0000000000000},
      {0x3FF0000000000000, 0x3FF0000000000000, 0x3CA0000000000001},
      // Overflow of the product, and a product beyond range brought back by
      // the addend is still one rounding of the exact value.
      {0x7FEFFFFFFFFFFFFF, 0x4000000000000000, 0x0000000000000000},
      {0x7FEFFFFFFFFFFFFF, 0x3FF0000000000001, 0xFFEFFFFFFFFFFFFF},
      // Underflow before rounding: tiny exact results, subnormal operands.
      {0x0010000000000000, 0x3FEFFFFFFFFFFFFF, 0x0000000000000000},
      {0x0010000000000001, 0x3FE0000000000000, 0x8000000000000001},
      {0x0000000000000001, 0x3FE0000000000000, 0x0000000000000000},
      {0x0000000000000003, 0x3FE0000000000000, 0x8000000000000000},
      {0x2000000000000000, 0x2000000000000000, 0x0010000000000000},
      // A tiny product next to a large addend: only the sticky bit counts.
      {0x0000000000000001, 0x0000000000000001, 0x3FF0000000000000},
      {0x0000000000000001, 0x0000000000000001, 0xBFF0000000000000},
      // Normal factors whose product lies far below the smallest subnormal.
      {0x0100000000000000, 0x0100000000000000, 0x3FF0000000000000},
      {0x0100000000000000, 0x8100000000000000, 0x3FF0000000000000},
      // Zeros and infinities without NaN operands.
      {0x0000000000000000, 0x8000000000000000, 0x0000000000000000},
      {0x8000000000000000, 0x3FF0000000000000, 0x8000000000000000},
      {0x7FF0000000000000, 0x3FF0000000000000, 0xFFF0000000000000},
      {0x7FF0000000000000, 0x0000000000000000, 0x3FF0000000000000},
      {0x3FF0000000000000, 0x3FF0000000000000, 0xFFF0000000000000},
  };
}

std::vector<FmaCase> directed32() {
  return {
      {0x3FC00000, 0x40000000, 0xC0400000}, {0x3F800001, 0x3F7FFFFF, 0xBF800000},
      {0x3F800000, 0x3F800000, 0x33800000}, {0x3F800001, 0x3F800000, 0x33800000},
      {0x7F7FFFFF, 0x40000000, 0x00000000}, {0x7F7FFFFF, 0x3F800001, 0xFF7FFFFF},
      {0x00800000, 0x3F7FFFFF, 0x00000000}, {0x00800001, 0x3F000000, 0x80000001},
      {0x00000001, 0x3F000000, 0x00000000}, {0x00000003, 0x3F000000, 0x80000000},
      {0x1F800000, 0x20000000, 0x00800000}, {0x00000001, 0x00000001, 0x3F800000},
      {0x00000001, 0x00000001, 0xBF800000}, {0x00000000, 0x80000000, 0x00000000},
      {0x7F800000, 0x00000000, 0x3F800000}, {0x3F800000, 0x3F800000, 0xFF800000},
  };
}

/// A value of the format: sign, unbiased exponent, fraction bits.
uint64_t valueOf(const FormatInfo &f, bool negative, int exp, uint64_t frac) {
  int bias = (1 << (f.expBits - 1)) - 1;
  return uint64_t(negative) << (f.expBits + f.fracBits) | uint64_t(exp + bias) << f.fracBits | frac;
}

/// Operands at the edges of the aligned sum: exact cancellation with the
/// product on either scale, the product or the addend shifted by each count
/// around the points where bits start to be lost and where the shift is
/// clamped, results at the overflow and underflow thresholds, subnormal
/// operands and results, and sums where only the sticky bit decides.
std::vector<FmaCase> boundaryCases(const FormatInfo &f) {
  int bias = (1 << (f.expBits - 1)) - 1, p = f.precision;
  uint64_t allOnes = (uint64_t(1) << f.fracBits) - 1, half = uint64_t(1) << (f.fracBits - 1);
  uint64_t one = valueOf(f, false, 0, 0), onePlus = one + 1, oneAndHalf = one | half;
  uint64_t maxFinite = valueOf(f, false, bias, allOnes), minNormal = valueOf(f, false, 1 - bias, 0);
  std::vector<FmaCase> cases = {
      {oneAndHalf, valueOf(f, false, 1, 0), valueOf(f, true, 1, half)},     // 1.5 * 2 - 3
      {oneAndHalf, oneAndHalf, valueOf(f, true, 1, half >> 2)},            // 1.5 * 1.5 - 2.25
      {onePlus, onePlus, valueOf(f, true, 0, 2)},                          // 2^-2(p-1) left
      {onePlus, valueOf(f, false, -1, allOnes - 1), valueOf(f, true, 0, 0)}, // -2^-2(p-1)
      {valueOf(f, false, bias, 0), valueOf(f, false, 1, 0), valueOf(f, true, bias, 0)},
      {maxFinite, one, valueOf(f, false, bias - p, 0)},                    // half an ulp up
      {maxFinite, one, valueOf(f, false, bias - p, 1)},
      {maxFinite, one, valueOf(f, false, bias - p - 1, 0)},
      {maxFinite, onePlus, valueOf(f, true, bias, allOnes - 1)},
      {valueOf(f, false, 2 - bias, 0), valueOf(f, false, -1, allOnes), valueOf(f, true, 1 - bias, 0)},
      {minNormal + 3, oneAndHalf, minNormal | (uint64_t(1) << (f.expBits + f.fracBits))},
      {minNormal, valueOf(f, false, -1, allOnes), 0},                      // rounds up to normal
      {minNormal, valueOf(f, false, -1, allOnes), minNormal},
      {valueOf(f, false, 1 - bias + p / 2, 7), valueOf(f, false, -p, 3), minNormal + 1},
      {1, valueOf(f, false, f.fracBits, 0), valueOf(f, true, 1 - bias, 0)}, // subnormal operands
      {allOnes, onePlus, 1},
      {minNormal, valueOf(f, false, -1, 0), allOnes | (uint64_t(1) << (f.expBits + f.fracBits))},
      {1, 1, one}, // a product below every subnormal
      {valueOf(f, false, -3 * p, 0), valueOf(f, false, -3 * p, 1), one},
      {one, one, valueOf(f, false, -4 * p, 0)},
  };
  // A product exactly halfway between two neighbours, odd (1.5 * (1 + u))
  // and even (1.5 * (1 + 3u)), and an addend that only breaks the tie, from
  // just below the rounding position to far below.
  for (int gap : {p + 1, 62, 63, 64, 2 * p, 3 * p})
    for (uint64_t factor : {onePlus, one + 3}) {
      cases.push_back({oneAndHalf, factor, valueOf(f, false, -gap, 0)});
      cases.push_back({oneAndHalf, factor, valueOf(f, false, -gap, 1)});
    }
  // The addend shifted right by each count around the product's scale, and
  // the product by each count around the addend's: an addend with its lowest
  // bit set, a product with low bits from both factors.
  for (int gap : {1, 2, p - 1, p, p + 1, 62, 63, 64, 73, 74, 124, 126, 127, 128, 129, 200}) {
    if (gap >= bias)
      continue;
    cases.push_back({onePlus, one + 7, valueOf(f, false, -gap, allOnes)});
    cases.push_back({onePlus, one + 7, valueOf(f, false, -gap, 1)});
    cases.push_back({onePlus, one + 7, valueOf(f, false, gap, allOnes)});
    cases.push_back({onePlus, one + 7, valueOf(f, false, gap, 1)});
  }
  return cases;
}

TEST(MulAddMpfr, AlignmentBoundariesAgreeInEveryMode) {
  for (const FormatInfo *f : {&Binary32, &Binary64}) {
    SCOPED_TRACE(f->precision);
    uint64_t signBit = uint64_t(1) << (f->expBits + f->fracBits);
    std::vector<FmaCase> cases;
    for (const FmaCase &k : boundaryCases(*f))
      for (uint64_t signs = 0; signs < 4; ++signs)
        cases.push_back({k.a ^ (signs & 1 ? signBit : 0), k.b, k.c ^ (signs & 2 ? signBit : 0)});
    for (RoundingMode rm : FmaModes) {
      SCOPED_TRACE(modeName(rm));
      for (bool subtract : {false, true})
        EXPECT_EQ(fmaCompare(*f, cases, rm, subtract), 0u);
    }
  }
}

TEST(MulAddMpfr, DirectedCasesAgreeInEveryMode) {
  for (RoundingMode rm : FmaModes) {
    SCOPED_TRACE(modeName(rm));
    for (bool subtract : {false, true}) {
      EXPECT_EQ(fmaCompare(Binary64, directed64(), rm, subtract), 0u);
      EXPECT_EQ(fmaCompare(Binary32, directed32(), rm, subtract), 0u);
    }
  }
}

TEST(MulAddMpfr, RandomCasesAgreeInEveryMode) {
  for (const FormatInfo *f : {&Binary32, &Binary64}) {
    SCOPED_TRACE(f->precision);
    for (RoundingMode rm : FmaModes) {
      SCOPED_TRACE(modeName(rm));
      for (bool subtract : {false, true}) {
        uint64_t seed = 0xF3A0000u + f->precision * 8 + rm * 2 + subtract;
        std::vector<FmaCase> cases = randomCases(*f, FmaRandomPerFormat / 8, seed);
        EXPECT_EQ(fmaCompare(*f, cases, rm, subtract), 0u);
      }
    }
  }
}

// The host's fused multiply-add keeps exactly the results with a biased
// exponent in [2, max - 1], each MPFR's in bits and flags.
TEST(MulAddMpfr, HostFastPathKeepsExactlyThePlainResults) {
  if (!host::hasFusedMultiplyAdd())
    GTEST_SKIP() << "no FMA on this host";
  for (const FormatInfo *f : {&Binary32, &Binary64}) {
    SCOPED_TRACE(f->precision);
    unsigned max = (1u << f->expBits) - 1;
    for (RoundingMode rm : FmaModes) {
      SCOPED_TRACE(modeName(rm));
      for (bool subtract : {false, true}) {
        std::vector<FmaCase> cases =
            randomCases(*f, FmaRandomPerFormat / 32, 0xFA570u + f->precision * 8 + rm * 2 + subtract);
        std::vector<FmaCase> more = f->precision == 24 ? directed32() : directed64();
        cases.insert(cases.end(), more.begin(), more.end());
        uint64_t taken = 0, bad = 0;
        for (const FmaCase &k : cases) {
          Outcome want = fmaExpected(*f, rm, k, subtract), got;
          bool kept;
          if (f->precision == 24) {
            uint32_t r = 0;
            kept = host::mulAdd(uint32_t(k.a), uint32_t(k.b), uint32_t(k.c), subtract, rm, r,
                                got.flags);
            got.bits = r;
          } else {
            kept = host::mulAdd(k.a, k.b, k.c, subtract, rm, got.bits, got.flags);
          }
          unsigned e = unsigned(want.bits >> f->fracBits) & max;
          bool mustKeep = e >= 2 && e <= max - 2;
          taken += kept;
          if (kept == mustKeep && (!kept || got == want))
            continue;
          if (++bad <= 5)
            ADD_FAILURE() << std::hex << "a=0x" << k.a << " b=0x" << k.b << " c=0x" << k.c
                          << ": want 0x" << want.bits << " flags 0x" << int(want.flags)
                          << (mustKeep ? " kept" : " declined") << ", got 0x" << got.bits
                          << " flags 0x" << int(got.flags) << (kept ? " kept" : " declined");
        }
        EXPECT_EQ(bad, 0u);
        EXPECT_GT(taken, cases.size() / 4);
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
      }
    }
  }
}

TEST(MulAddMpfr, OneRoundingWhereTwoWouldLoseTheResult) {
  ppc::sf_ctxt_t s{0, RoundNearestEven};
  EXPECT_EQ(ppc::f64_mulAdd(&s, 0x3FF0000000000001, 0x3FEFFFFFFFFFFFFE, 0xBFF0000000000000),
            0xB970000000000000u); // -2^-104
  EXPECT_EQ(s.exceptionFlags, 0);
  EXPECT_EQ(ppc::f64_mulSub(&s, 0x3FF8000000000000, 0x4000000000000000, 0x4008000000000000), 0u);
  s.roundingMode = RoundDown;
  EXPECT_EQ(ppc::f64_mulSub(&s, 0x3FF8000000000000, 0x4000000000000000, 0x4008000000000000),
            0x8000000000000000u);
}

TEST(MulAddNaNRules, OrderIsFirstFactorThenAddendThenSecondFactor) {
  const uint64_t qa = 0x7FF8000000000001, qb = 0xFFF8000000000002, qc = 0x7FF8000000000003;
  const uint64_t sb = 0x7FF0000000000002, inf = 0x7FF0000000000000, one = 0x3FF0000000000000;
  struct Case {
    uint64_t a, b, c, result;
  } cases[] = {
      {qa, qb, qc, qa},
      {one, qb, qc, qc},
      {one, qb, one, qb},
      {one, sb, one, sb | 0x0008000000000000}, // quieted
      {inf, 0, qc, qc},                        // the addend wins over inf * 0
      {inf, 0, one, 0x7FF8000000000000},       // the default NaN
  };
  for (const Case &k : cases) {
    ppc::sf_ctxt_t s{0, 0};
    EXPECT_EQ(ppc::f64_mulAdd(&s, k.a, k.b, k.c), k.result) << std::hex << k.a << " " << k.b;
    EXPECT_EQ(s.exceptionFlags, FlagInvalid);
  }
  ppc::sf_ctxt_t s{0, 0};
  EXPECT_EQ(ppc::f32_mulSub(&s, 0x3F800000, 0x7F800001, 0xFFC00005), 0xFFC00005u);
  EXPECT_EQ(ppc::f32_mulAdd(&s, 0x7F800000, 0x80000000, 0x3F800000), 0x7FC00000u);
}

TEST(Ppc750Conversions, IntegerResultsAreRegisterImages) {
  struct Case {
    uint64_t in;
    bool towardZero;
    uint64_t out;
    uint8_t flags;
  } cases[] = {
      {0x7FF8000000000000, false, 0x0000000080000000, FlagInvalid},
      {0x7FF8000000000000, true, 0x0000000080000000, FlagInvalid},
      {0x41E0000000000000, false, 0x000000007FFFFFFF, FlagInvalid}, // 2^31
      {0xC1E65A0BC0000000, false, 0xFFFFFFFF80000000, FlagInvalid}, // -3e9
      {0xC1E65A0BC0000000, true, 0x0000000080000000, FlagInvalid},
      {0xC1E0000000000000, true, 0xFFFFFFFF80000000, 0},            // -2^31
      {0xC005A00000000000, true, 0xFFFFFFFFFFFFFFFE, FlagInexact},  // -2.7
      {0x4004000000000000, false, 2, FlagInexact},                  // 2.5
      {0x400C000000000000, false, 4, FlagInexact},                  // 3.5
  };
  for (const Case &k : cases) {
    ppc::sf_ctxt_t s{0, 0};
    uint64_t r = k.towardZero ? ppc::f64_to_i32_r_minMag(&s, k.in, true)
                              : ppc::f64_to_i32(&s, k.in, 0, true);
    EXPECT_EQ(r, k.out) << std::hex << k.in;
    EXPECT_EQ(s.exceptionFlags, k.flags) << std::hex << k.in;
  }
}

} // namespace
