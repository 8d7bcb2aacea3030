//===- SoftFloatTableTest.cpp - Fixed cases of the SPARC arithmetic -------===//
//
// The cases a reference library cannot judge (NaN bit patterns and their
// propagation) and the ones the floating-point unit relies on by name.
//
//===----------------------------------------------------------------------===//
#include "vorn/Target/SoftFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace vorn::softfloat;

namespace {

// The array lists the modes by name, but the per-mode tables below (rounded, expected, flags) are
// indexed by the enumerator's value: 0 nearest, 1 toward zero, 2 up, 3 down. Renumbering
// RoundingMode would silently pair results with the wrong mode.
constexpr RoundingMode AllModes[] = {RoundNearestEven, RoundTowardZero, RoundUp, RoundDown};

constexpr float32 One32 = 0x3F800000, Zero32 = 0, Inf32 = 0x7F800000;
// Bit 0x00400000 separates the two kinds: set in the quiet NaN, clear in the signaling one. The
// payloads differ (1 and 2), so a result shows which operand it came from: a quieted SNaN32 is
// 0x7FC00002, never QNaN32.
constexpr float32 QNaN32 = 0x7FC00001, SNaN32 = 0x7F800002;
constexpr float64 One64 = 0x3FF0000000000000;

struct Binary32Case {
  const char *name;
  // Add, subtract, multiply and divide share this signature, so one loop can run them all. Square
  // root takes a single operand and is tested apart.
  float32 (*op)(float32, float32, RoundingMode, uint8_t *);
  float32 a, b;
  RoundingMode rm;
  float32 expected;
  // The whole flag byte, compared for equality, so a flag raised needlessly fails the case just as
  // a missing one does.
  uint8_t flags;
};

TEST(SoftFloatTable, Binary32Cases) {
  // The last group has a NaN in every row, and there the NaN decides before the operation does:
  // snan1/0 raises invalid but not division by zero. In snan1+qnan2 the signaling operand wins
  // although the quiet one is rs2, giving 0x7F800002 | 0x00400000 = 0x7FC00002. Invalid comes only
  // from a signaling operand; two quiet NaNs raise nothing.
  const Binary32Case cases[] = {
      {"1/0", f32Div, One32, Zero32, RoundNearestEven, Inf32, FlagDivByZero},
      {"-1/0", f32Div, 0xBF800000, Zero32, RoundNearestEven, 0xFF800000, FlagDivByZero},
      {"0/0", f32Div, Zero32, Zero32, RoundNearestEven, DefaultNaN32, FlagInvalid},
      {"inf/inf", f32Div, Inf32, 0xFF800000, RoundTowardZero, DefaultNaN32, FlagInvalid},
      {"inf*0", f32Mul, Inf32, 0x80000000, RoundUp, DefaultNaN32, FlagInvalid},
      {"inf-inf", f32Sub, Inf32, Inf32, RoundDown, DefaultNaN32, FlagInvalid},
      {"x-x near", f32Sub, One32, One32, RoundNearestEven, 0x00000000, 0},
      {"x-x down", f32Sub, One32, One32, RoundDown, 0x80000000, 0},
      {"-0+-0", f32Add, 0x80000000, 0x80000000, RoundNearestEven, 0x80000000, 0},
      {"+0+-0 down", f32Add, 0, 0x80000000, RoundDown, 0x80000000, 0},
      // Tininess before rounding: (1 - 2^-24) * 2^-126 rounds up to the
      // smallest normal but was tiny, and inexact, so underflow is flagged.
      {"tiny before rounding", f32Mul, 0x3F7FFFFF, 0x00800000, RoundNearestEven, 0x00800000,
       FlagUnderflow | FlagInexact},
      // An exact subnormal result is not an underflow.
      {"exact subnormal", f32Mul, 0x3F000000, 0x00800000, RoundNearestEven, 0x00400000, 0},
      {"max*2 near", f32Mul, 0x7F7FFFFF, 0x40000000, RoundNearestEven, Inf32,
       FlagOverflow | FlagInexact},
      {"max*2 zero", f32Mul, 0x7F7FFFFF, 0x40000000, RoundTowardZero, 0x7F7FFFFF,
       FlagOverflow | FlagInexact},
      {"-max*2 up", f32Mul, 0xFF7FFFFF, 0x40000000, RoundUp, 0xFF7FFFFF,
       FlagOverflow | FlagInexact},
      {"-max*2 down", f32Mul, 0xFF7FFFFF, 0x40000000, RoundDown, 0xFF800000,
       FlagOverflow | FlagInexact},
      {"1/3 up", f32Div, One32, 0x40400000, RoundUp, 0x3EAAAAAB, FlagInexact},
      {"1/3 zero", f32Div, One32, 0x40400000, RoundTowardZero, 0x3EAAAAAA, FlagInexact},
      // NaN propagation: signaling rs2, signaling rs1, quiet rs2, quiet rs1.
      {"qnan1+snan2", f32Add, QNaN32, SNaN32, RoundNearestEven, SNaN32 | 0x00400000, FlagInvalid},
      {"snan1+qnan2", f32Add, SNaN32, 0xFFC00005, RoundNearestEven, SNaN32 | 0x00400000,
       FlagInvalid},
      {"snan1+snan2", f32Mul, 0x7F800009, SNaN32, RoundNearestEven, SNaN32 | 0x00400000,
       FlagInvalid},
      {"qnan1+qnan2", f32Div, QNaN32, 0xFFC00005, RoundNearestEven, 0xFFC00005, 0},
      {"qnan1+1", f32Sub, QNaN32, One32, RoundNearestEven, QNaN32, 0},
      {"1-qnan2", f32Sub, One32, 0xFFC00005, RoundNearestEven, 0xFFC00005, 0},
      {"snan1/0", f32Div, SNaN32, Zero32, RoundNearestEven, SNaN32 | 0x00400000, FlagInvalid},
  };
  for (const Binary32Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The operations OR into this byte, so it must start at zero for each case or flags of earlier
    // rows would leak in.
    uint8_t flags = 0;
    EXPECT_EQ(c.op(c.a, c.b, c.rm, &flags), c.expected);
    EXPECT_EQ(flags, c.flags);
  }
}

// The byte starts with a flag that 1/3 does not raise. An operation that assigned its flags
// instead of adding them would lose the overflow and leave only inexact.
TEST(SoftFloatTable, FlagsAccumulateIntoTheByte) {
  uint8_t flags = FlagOverflow;
  f32Div(One32, 0x40400000, RoundNearestEven, &flags);
  EXPECT_EQ(flags, FlagOverflow | FlagInexact);
}

TEST(SoftFloatTable, InvalidSquareRootsGiveTheDefaultNaN) {
  for (RoundingMode rm : AllModes) {
    uint8_t flags = 0;
    // The operands are -1 and -infinity. No operand is a NaN, so there is no payload to pass on
    // and the result is the default NaN.
    EXPECT_EQ(f32Sqrt(0xBF800000, rm, &flags), DefaultNaN32);
    EXPECT_EQ(f64Sqrt(0xFFF0000000000000, rm, &flags), DefaultNaN64);
    EXPECT_EQ(flags, FlagInvalid);
    flags = 0;
    // Negative zero is the one negative operand with a valid root: it returns itself, sign
    // included.
    EXPECT_EQ(f64Sqrt(0x8000000000000000, rm, &flags), 0x8000000000000000u);
    // A NaN operand is quieted and keeps its payload, unlike the default NaN made from a negative
    // number.
    EXPECT_EQ(f32Sqrt(SNaN32, rm, &flags), SNaN32 | 0x00400000);
    EXPECT_EQ(flags, FlagInvalid);
  }
  uint8_t flags = 0;
  EXPECT_EQ(f64Div(0, 0, RoundNearestEven, &flags), DefaultNaN64);
  EXPECT_EQ(flags, FlagInvalid);
}

TEST(SoftFloatTable, TruncatingConversionIgnoresTheModeTheRoundedOneFollows) {
  uint8_t flags = 0;
  EXPECT_EQ(f32ToI32RoundToZero(0x402CCCCD /* 2.7 */, &flags), 2);
  EXPECT_EQ(flags, FlagInexact);
  flags = 0;
  // The negative value tells truncation from rounding down, which would give -3.
  EXPECT_EQ(f64ToI32RoundToZero(0xC00599999999999A /* -2.7 */, &flags), -2);
  EXPECT_EQ(flags, FlagInexact);
  // 2.7 becomes 3 to nearest and upward, 2 toward zero and downward.
  const int32_t rounded[4] = {3, 2, 3, 2};
  for (RoundingMode rm : AllModes) {
    SCOPED_TRACE(int(rm));
    EXPECT_EQ(f32ToI32(0x402CCCCD, rm, &flags), rounded[rm]);
  }
}

struct ToIntCase {
  float64 value;
  RoundingMode rm;
  int32_t expected;
  uint8_t flags;
};

TEST(SoftFloatTable, DoubleToIntegerLimits) {
  // The range is checked on the rounded integer, not on the operand. 2^31-0.5 ties to the even
  // 2^31 in nearest mode, which does not fit, so it saturates with invalid alone; toward zero it
  // becomes 2^31-1, which fits and is merely inexact. Likewise -2^31-0.5 fits toward zero but not
  // downward. Infinities saturate by sign, while a NaN gives the largest integer even with its
  // sign bit set.
  const ToIntCase cases[] = {
      {0x41DFFFFFFFC00000 /* 2^31-1 */, RoundNearestEven, 0x7FFFFFFF, 0},
      {0x41DFFFFFFFE00000 /* 2^31-0.5 */, RoundNearestEven, 0x7FFFFFFF, FlagInvalid},
      {0x41DFFFFFFFE00000, RoundTowardZero, 0x7FFFFFFF, FlagInexact},
      {0xC1E0000000000000 /* -2^31 */, RoundNearestEven, int32_t(0x80000000), 0},
      {0xC1E0000000100000 /* -2^31-0.5 */, RoundTowardZero, int32_t(0x80000000), FlagInexact},
      {0xC1E0000000100000, RoundDown, int32_t(0x80000000), FlagInvalid},
      {0x7FF0000000000000, RoundNearestEven, 0x7FFFFFFF, FlagInvalid},
      {0xFFF0000000000000, RoundNearestEven, int32_t(0x80000000), FlagInvalid},
      {0xFFF8000000000000 /* negative NaN */, RoundNearestEven, 0x7FFFFFFF, FlagInvalid},
      {0x3FE0000000000000 /* 0.5 */, RoundNearestEven, 0, FlagInexact},
      {0x3FF8000000000000 /* 1.5 */, RoundNearestEven, 2, FlagInexact},
      {0xBFE0000000000000 /* -0.5 */, RoundDown, -1, FlagInexact},
      {0x0000000000000001, RoundUp, 1, FlagInexact},
  };
  for (const ToIntCase &c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t flags = 0;
    EXPECT_EQ(f64ToI32(c.value, c.rm, &flags), c.expected);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(SoftFloatTable, DoubleToSingleOverflowFollowsTheMode) {
  struct Case {
    float64 value;
    float32 expected[4]; // by rounding mode
    uint8_t flags;
  };
  // Overflow is flagged even where the mode stops at the largest finite value. Rounding toward
  // zero does so for both signs, upward only for negative values and downward only for positive
  // ones.
  const Case cases[] = {
      // 2^128, just above the largest single: an overflow in every mode.
      {0x47F0000000000000, {Inf32, 0x7F7FFFFF, Inf32, 0x7F7FFFFF}, FlagOverflow | FlagInexact},
      {0xC7F0000000000000,
       {0xFF800000, 0xFF7FFFFF, 0xFF7FFFFF, 0xFF800000},
       FlagOverflow | FlagInexact},
  };
  for (const Case &c : cases)
    for (RoundingMode rm : AllModes) {
      SCOPED_TRACE(int(rm));
      uint8_t flags = 0;
      EXPECT_EQ(f64ToF32(c.value, rm, &flags), c.expected[rm]);
      EXPECT_EQ(flags, c.flags);
    }
  // One ulp of a double above the largest single overflows only upward.
  const float32 expected[4] = {0x7F7FFFFF, 0x7F7FFFFF, Inf32, 0x7F7FFFFF};
  // The operand lies barely above 0x7F7FFFFF, so nearest, toward zero and downward all land on
  // that value and are only inexact. Upward must go to the next step, which is beyond the format,
  // so that mode alone overflows.
  const uint8_t flags[4] = {FlagInexact, FlagInexact, FlagOverflow | FlagInexact, FlagInexact};
  for (RoundingMode rm : AllModes) {
    SCOPED_TRACE(int(rm));
    uint8_t got = 0;
    EXPECT_EQ(f64ToF32(0x47EFFFFFE0000001, rm, &got), expected[rm]);
    EXPECT_EQ(got, flags[rm]);
  }
}

TEST(SoftFloatTable, WidthConversionsOfNaNs) {
  uint8_t flags = 0;
  // Sign and payload survive the change of width: the fraction moves by 29 bits, so payload 1
  // becomes 0x20000000 and payload 2 becomes 0x40000000. Narrowing shifts them back.
  EXPECT_EQ(f32ToF64(0xFFC00001, &flags), 0xFFF8000020000000u);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(f32ToF64(SNaN32, &flags), 0x7FF8000040000000u);
  EXPECT_EQ(flags, FlagInvalid);
  flags = 0;
  EXPECT_EQ(f64ToF32(0x7FF0000040000000, RoundNearestEven, &flags), 0x7FC00002u);
  EXPECT_EQ(flags, FlagInvalid);
  // FsMULd's widening: nothing raised, a signaling NaN stays signaling.
  EXPECT_EQ(f32WidenKeepNaN(SNaN32), 0x7FF0000040000000u);
  // The smallest single subnormal, 2^-149, is a normal double with biased exponent 1023 - 149 =
  // 0x36A. Widening is always exact, so this function needs neither a mode nor a flag byte.
  EXPECT_EQ(f32WidenKeepNaN(0x00000001), 0x36A0000000000000u);
  flags = 0;
  // The multiplication is where the NaN gets quieted and invalid raised. Had the widening quieted
  // it already, this product would see a quiet NaN and the flag would be lost.
  EXPECT_EQ(f64Mul(f32WidenKeepNaN(SNaN32), One64, RoundNearestEven, &flags),
            0x7FF8000040000000u);
  EXPECT_EQ(flags, FlagInvalid);
}

TEST(SoftFloatTable, QuietAndSignalingComparesOfAQuietNaN) {
  uint8_t flags = 0;
  EXPECT_FALSE(f32Eq(QNaN32, One32, &flags));
  EXPECT_FALSE(f32LtQuiet(QNaN32, One32, &flags));
  EXPECT_FALSE(f32LtQuiet(One32, QNaN32, &flags));
  EXPECT_EQ(flags, 0);
  EXPECT_FALSE(f32EqSignaling(QNaN32, One32, &flags));
  EXPECT_EQ(flags, FlagInvalid);
  flags = 0;
  // Even the quiet equality raises invalid when the NaN itself is signaling.
  EXPECT_FALSE(f64Eq(0x7FF0000000000001, One64, &flags));
  EXPECT_EQ(flags, FlagInvalid);
  flags = 0;
  // The zeros differ in bits but are equal in value, so equal and less-or-equal hold and less does
  // not.
  EXPECT_TRUE(f64Eq(0x8000000000000000, 0, &flags));
  EXPECT_TRUE(f64Le(0x8000000000000000, 0, &flags));
  EXPECT_FALSE(f64Lt(0x8000000000000000, 0, &flags));
  // -1 is below the tiny negative subnormal although its encoding is the larger unsigned number;
  // between two negatives the order of the bit patterns is reversed.
  EXPECT_TRUE(f32Lt(0xBF800000, 0x80000001, &flags));
  EXPECT_FALSE(f32LeQuiet(0x80000001, 0xBF800000, &flags));
  EXPECT_EQ(flags, 0);
}

TEST(SoftFloatTable, IntegerToFloat) {
  uint8_t flags = 0;
  // A double's 53-bit significand holds every int32, hence no mode or flags here. A single has 24
  // bits, so 2^31-1 below rounds to 2^31 or, toward zero, to 2^31-128.
  EXPECT_EQ(i32ToF64(int32_t(0x80000000)), 0xC1E0000000000000u);
  EXPECT_EQ(i32ToF32(0x7FFFFFFF, RoundNearestEven, &flags), 0x4F000000u);
  EXPECT_EQ(flags, FlagInexact);
  flags = 0;
  EXPECT_EQ(i32ToF32(0x7FFFFFFF, RoundTowardZero, &flags), 0x4EFFFFFFu);
  // -(2^24+1) needs 25 bits; rounding up moves it toward zero, to -2^24.
  EXPECT_EQ(i32ToF32(-16777217, RoundUp, &flags), 0xCB800000u);
  // Integer zero gives +0 even when rounding down, unlike an exact x-x.
  EXPECT_EQ(i32ToF32(0, RoundDown, &flags), 0u);
  EXPECT_EQ(flags, FlagInexact);
}

struct CompareCase {
  const char *name;
  float64 a, b;
  // When true, any NaN operand raises invalid; when false, only a signaling one does. The relation
  // is unordered either way.
  bool signaling;
  Relation expected;
  uint8_t flags;
};

// One pass gives what the equality and the two orderings give: the fcc of
// SPARC's fcmp, and invalid as the compare's kind asks.
TEST(SoftFloatTable, CompareRelations) {
  constexpr float64 Two = 0x4000000000000000, MinusOne = 0xBFF0000000000000;
  constexpr float64 Denormal = 0x0000000000000001, Inf = 0x7FF0000000000000;
  constexpr float64 QNaN = 0x7FF8000000000001, SNaN = 0x7FF0000000000001;
  // Pairs such as -2<-1 and -1>-2 catch a comparison that forgets to reverse the order for
  // negatives. A signaling NaN counts in either position, even behind a quiet one, and a NaN is
  // unordered with its own identical bits.
  const CompareCase cases[] = {
      {"1=1", One64, One64, false, RelationEqual, 0},
      {"-0=+0", 0x8000000000000000, 0, true, RelationEqual, 0},
      {"1<2", One64, Two, false, RelationLess, 0},
      {"2>1", Two, One64, true, RelationGreater, 0},
      {"-1<1", MinusOne, One64, false, RelationLess, 0},
      {"-1<-0", MinusOne, 0x8000000000000000, false, RelationLess, 0},
      {"-2<-1", 0xC000000000000000, MinusOne, false, RelationLess, 0},
      {"-1>-2", MinusOne, 0xC000000000000000, false, RelationGreater, 0},
      {"denormal>0", Denormal, 0, false, RelationGreater, 0},
      {"-denormal<+0", Denormal | 0x8000000000000000, 0, false, RelationLess, 0},
      {"inf>max", Inf, 0x7FEFFFFFFFFFFFFF, false, RelationGreater, 0},
      {"-inf<-max", Inf | 0x8000000000000000, 0xFFEFFFFFFFFFFFFF, true, RelationLess, 0},
      {"inf=inf", Inf, Inf, true, RelationEqual, 0},
      {"qnan quiet", QNaN, One64, false, RelationUnordered, 0},
      {"qnan rs2 quiet", One64, QNaN, false, RelationUnordered, 0},
      {"qnan signaling", One64, QNaN, true, RelationUnordered, FlagInvalid},
      {"snan quiet", SNaN, One64, false, RelationUnordered, FlagInvalid},
      {"snan rs2 quiet", QNaN, SNaN, false, RelationUnordered, FlagInvalid},
      {"nan=nan quiet", QNaN, QNaN, false, RelationUnordered, 0},
  };
  for (const CompareCase &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t flags = 0;
    EXPECT_EQ(f64Compare(c.a, c.b, c.signaling, &flags), c.expected);
    EXPECT_EQ(flags, c.flags);
  }
  const struct {
    const char *name;
    float32 a, b;
    bool signaling;
    Relation expected;
    uint8_t flags;
  } singles[] = {
      {"-0=+0", 0x80000000, Zero32, false, RelationEqual, 0},
      {"-1<-denormal", 0xBF800000, 0x80000001, false, RelationLess, 0},
      {"inf>1", Inf32, One32, true, RelationGreater, 0},
      {"qnan quiet", QNaN32, One32, false, RelationUnordered, 0},
      {"qnan signaling", One32, QNaN32, true, RelationUnordered, FlagInvalid},
      {"snan quiet", One32, SNaN32, false, RelationUnordered, FlagInvalid},
  };
  for (const auto &c : singles) {
    SCOPED_TRACE(c.name);
    uint8_t flags = 0;
    EXPECT_EQ(f32Compare(c.a, c.b, c.signaling, &flags), c.expected);
    EXPECT_EQ(flags, c.flags);
  }
}

// Every int32 has an exact double, which the host's conversion gives too.
TEST(SoftFloatTable, IntegerToDoubleIsExact) {
  // A fixed seed, and a generator whose sequence the C++ standard defines, make a failure
  // repeatable on any host.
  std::mt19937 random(7);
  std::vector<int32_t> values = {0, 1, -1, 2, -2, 3, 0x7FFFFFFF, int32_t(0x80000000),
                                 int32_t(0x80000001), 0x40000000, -0x40000000, 0x00FFFFFF,
                                 0x01000001};
  // Powers of two and their neighbours, in both signs, are where the leading bit and so the
  // exponent changes. The shift stops at 30 so that the negation cannot overflow; -2^31 is in the
  // list above.
  for (int shift = 0; shift < 31; ++shift)
    for (int32_t delta : {-1, 0, 1})
      values.push_back(int32_t((1u << shift) + delta)), values.push_back(-int32_t(1u << shift) + delta);
  for (int k = 0; k < 100000; ++k)
    values.push_back(int32_t(random()));
  for (int32_t v : values) {
    // This conversion is exact, so the host's rounding mode cannot affect the expected bits.
    double host = v;
    float64 bits;
    std::memcpy(&bits, &host, sizeof bits);
    // ASSERT ends the test at the first mismatch, so a broken conversion does not report a hundred
    // thousand failures.
    ASSERT_EQ(i32ToF64(v), bits) << v;
  }
}

} // namespace
