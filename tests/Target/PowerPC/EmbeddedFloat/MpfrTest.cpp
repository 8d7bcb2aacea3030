//===- MpfrTest.cpp - The embedded-float arithmetic against MPFR ----------===//
//
// A fixed-seed sample of normal operands for every operation in each of the
// four rounding modes must agree in every bit and flag with MPFR's correctly
// rounded result under the unit's rules (E500MpfrReference.h).
//
//===----------------------------------------------------------------------===//
#include "E500MpfrReference.h"

#include <gtest/gtest.h>

using namespace vorn::powerpc::e500;
using namespace vorn::powerpc::e500::testing;

namespace {

// The survey further down draws this many pairs too, from the seed the comparison uses in nearest
// mode, so it inspects operands that were really compared. A much smaller sample may miss a rare
// edge and fail the survey.
constexpr uint64_t SamplePerOperationAndMode = 20000;

// A new operation is compared only once it is listed here as well as in the enum.
constexpr Op Operations[] = {
    Op::Add32, Op::Sub32, Op::Mul32, Op::Div32, Op::Add64, Op::Sub64, Op::Mul64, Op::Div64,
    Op::I32ToF32, Op::UI32ToF32, Op::I32ToF64, Op::UI32ToF64, Op::F32ToF64, Op::F64ToF32,
    Op::F32ToI32, Op::F32ToUI32, Op::F64ToI32, Op::F64ToUI32,
    Op::F32ToI32MinMag, Op::F32ToUI32MinMag, Op::F64ToI32MinMag, Op::F64ToUI32MinMag,
    Op::Eq32, Op::Le32, Op::Lt32, Op::Eq64, Op::Le64, Op::Lt64,
};

class EmbeddedFloatMpfr : public ::testing::TestWithParam<Op> {};

TEST_P(EmbeddedFloatMpfr, AgreesInBitsAndFlags) {
  // Indexed by the mode's numeric value, so the names follow the constants' values, not the order
  // of the loop.
  static const char *const modeNames[] = {"nearest", "zero", "up", "down"};
  for (uint8_t mode : {RoundNearEven, RoundTowardZero, RoundTowardPlusInfinity,
                       RoundTowardMinusInfinity}) {
    SCOPED_TRACE(modeNames[mode]);
    std::vector<Mismatch> firstFew;
    // Four consecutive seeds per operation keep the samples apart: Mul32 has value 2 and takes
    // 0xE5000008 to 0xE500000B, and Div32 starts at 0xE500000C.
    uint64_t seed = 0xE5000000u + uint64_t(GetParam()) * 4 + mode;
    // A non-fatal check, so the kept mismatches are still printed and the remaining modes still
    // run.
    EXPECT_EQ(compareWithMpfr(GetParam(), mode, SamplePerOperationAndMode, seed, &firstFew), 0u);
    for (const Mismatch &m : firstFew)
      ADD_FAILURE() << describe(m);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the strings in opName().
INSTANTIATE_TEST_SUITE_P(AllOperations, EmbeddedFloatMpfr, ::testing::ValuesIn(Operations),
                         [](const ::testing::TestParamInfo<Op> &info) {
                           return std::string(opName(info.param));
                         });

// The sample must reach the cases the unit's rules are about, or the
// comparison above proves little.
TEST(EmbeddedFloatMpfrSample, ReachesTheEdgesOfTheRange) {
  struct Seen {
    int underflow = 0, overflow = 0, topBinade = 0, carry = 0, denormal = 0, zero = 0;
  };
  auto survey = [](Op op) {
    Seen seen;
    OperandSource source(0xE5000000u + uint64_t(op) * 4);
    // Selects the double masks and limits; surveying another operation with a double result means
    // adding it here.
    bool wide = op == Op::Mul64 || op == Op::Sub64;
    for (uint64_t i = 0; i < SamplePerOperationAndMode; ++i) {
      auto [a, b] = source.next(op);
      Outcome o = expected(op, RoundNearEven, a, b);
      uint64_t magnitude = o.bits & (wide ? 0x7FFFFFFFFFFFFFFFull : 0x7FFFFFFFull);
      seen.underflow += (o.flags & FlagUnderflow) != 0;
      // In single precision this also counts an inexact result that rounds to the largest finite
      // value without leaving the range, as both carry the same bits and flags. The top-binade
      // count therefore leaves that pattern out.
      seen.overflow += o.flags == (FlagOverflow | FlagInexact) &&
                       magnitude == (wide ? 0x7FEFFFFFFFFFFFFFull : 0x7F7FFFFFull);
      seen.topBinade += (o.flags & FlagOverflow) && !wide && magnitude != 0x7F7FFFFF;
      seen.carry += (o.flags & FlagRoundCarry) != 0;
      seen.denormal += magnitude != 0 && magnitude < (wide ? 0x0010000000000000ull : 0x00800000u);
      seen.zero += magnitude == 0 && o.flags == 0;
    }
    return seen;
  };
  Seen mul32 = survey(Op::Mul32);
  EXPECT_GT(mul32.underflow, 0);
  EXPECT_GT(mul32.overflow, 0);
  EXPECT_GT(mul32.topBinade, 0);
  EXPECT_GT(mul32.carry, 0);
  EXPECT_GT(mul32.denormal, 0);
  Seen sub64 = survey(Op::Sub64);
  EXPECT_GT(sub64.underflow, 0);
  EXPECT_GT(sub64.denormal, 0);
  EXPECT_GT(sub64.zero, 0);
  // Carry and top-binade flags are modelled for single precision only, and a denormal double only
  // for differences, so neither is expected of this product.
  Seen mul64 = survey(Op::Mul64);
  EXPECT_GT(mul64.underflow, 0);
  EXPECT_GT(mul64.overflow, 0);
}

// The reference applies the unit's rules where they differ from IEEE.
TEST(EmbeddedFloatMpfrReference, ModelsTheUnitsDepartures) {
  struct Case {
    Op op;
    uint8_t mode;
    uint64_t a, b;
    Outcome expected;
  };
  // Worked values: 2^127 * 2 reaches 2^128 and saturates; half of 0x00800001 falls between two
  // denormals and is flushed, while half of 0x00800000 is exactly 0x00400000. The same halving
  // gives zero with underflow in double, and zero without a flag as a single division. In the
  // carry case, 2 - 2^-23 plus 2^-24 is a tie that goes to the even 2.0, one binade up.
  const Case cases[] = {
      {Op::Mul32, RoundNearEven, 0x7F000000, 0x40000000, {0x7F7FFFFF, FlagOverflow | FlagInexact}},
      {Op::Mul32, RoundNearEven, 0x00800001, 0x3F000000, {0, FlagUnderflow}},
      {Op::Mul32, RoundNearEven, 0x00800000, 0x3F000000, {0x00400000, 0}},
      {Op::Mul64, RoundNearEven, 0x0010000000000000, 0x3FE0000000000000, {0, FlagUnderflow}},
      {Op::Div32, RoundNearEven, 0x00800000, 0x40000000, {0, 0}},
      {Op::Add32, RoundNearEven, 0x7F000000, 0x3F800000, {0x7F000000, FlagInexact | FlagOverflow}},
      {Op::Add32, RoundNearEven, 0x3FFFFFFF, 0x33800000, {0x40000000, FlagInexact | FlagRoundCarry}},
      {Op::Sub32, RoundNearEven, 0xBF800000, 0xBF800000, {0x80000000, 0}},
      {Op::Sub64, RoundNearEven, 0x0018000000000000, 0x0010000000000001, {0x0007FFFFFFFFFFFF, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(opName(c.op));
    // Checks the reference alone; apply() is not called, so a failure here points at the modelled
    // rules.
    EXPECT_EQ(expected(c.op, c.mode, c.a, c.b), c.expected);
  }
}

} // namespace
