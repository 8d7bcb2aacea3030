//===- SoftFloatMpfrTest.cpp - The arithmetic against MPFR ----------------===//
//
// A fixed-seed sample of every operation in every rounding mode must agree
// with MPFR in every bit and flag; bench/SoftFloatSweep runs millions.
//
//===----------------------------------------------------------------------===//
#include "MpfrReference.h"

#include <gtest/gtest.h>

using namespace vorn::softfloat;
using namespace vorn::softfloat::reference;

namespace {

constexpr uint64_t SamplePerOperationAndMode = 10000;

class SoftFloatMpfr : public testing::TestWithParam<Op> {};

TEST_P(SoftFloatMpfr, AgreesInBitsAndFlags) {
  const RoundingMode modes[] = {RoundNearestEven, RoundTowardZero, RoundUp, RoundDown};
  for (RoundingMode rm : modes) {
    SCOPED_TRACE(modeName(rm));
    std::vector<Mismatch> firstFew;
    uint64_t seed = 0x5EED0000u + uint64_t(GetParam()) * 4 + rm;
    EXPECT_EQ(compareWithMpfr(GetParam(), rm, SamplePerOperationAndMode, seed, &firstFew), 0u);
    for (const Mismatch &m : firstFew)
      ADD_FAILURE() << describe(m);
  }
}

INSTANTIATE_TEST_SUITE_P(AllOperations, SoftFloatMpfr, testing::ValuesIn(AllOps),
                         [](const testing::TestParamInfo<Op> &info) {
                           return std::string(opName(info.param));
                         });

// The reference itself must see the cases the Part of the sample is for.
TEST(SoftFloatMpfrReference, FlagsTininessAndOverflowLikeTheStandard) {
  Outcome tiny = expected(Op::Mul32, RoundNearestEven, 0x3F7FFFFF, 0x00800000);
  EXPECT_EQ(tiny.bits, 0x00800000u);
  EXPECT_EQ(tiny.flags, FlagUnderflow | FlagInexact);
  Outcome over = expected(Op::Mul64, RoundTowardZero, 0x7FEFFFFFFFFFFFFF, 0x4000000000000000);
  EXPECT_EQ(over.bits, 0x7FEFFFFFFFFFFFFFu);
  EXPECT_EQ(over.flags, FlagOverflow | FlagInexact);
  Outcome byZero = expected(Op::Div32, RoundNearestEven, 0xBF800000, 0);
  EXPECT_EQ(byZero.bits, 0xFF800000u);
  EXPECT_EQ(byZero.flags, FlagDivByZero);
  Outcome invalid = expected(Op::Sqrt64, RoundNearestEven, 0xBFF0000000000000, 0);
  EXPECT_EQ(invalid.bits, DefaultNaN64);
  EXPECT_EQ(invalid.flags, FlagInvalid);
}

} // namespace
