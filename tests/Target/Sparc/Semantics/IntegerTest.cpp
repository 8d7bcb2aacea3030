//===- IntegerTest.cpp - Arithmetic, logic, shift, multiply and divide ----===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace integer_test {
namespace {

constexpr unsigned L0 = 16, L1 = 17, L2 = 18;
constexpr uint32_t Untouched = 0xDEADBEEF;

/// One instruction: rs1 = %l0, the second operand in %l1 or simm13, rd =
/// %l2 (kept at Untouched by the %g0 forms and on traps).
struct AluCase {
  NamedForm F;
  uint32_t A, B;
  uint32_t IccIn, YIn;
  uint32_t Result, Icc, Y, Trap;
};

class IntegerTest : public SemanticsTest {
protected:
  void check(const AluCase &k) {
    const char *name = sparc::instructionForm(k.F.form).name;
    setReg(L0, k.A);
    setReg(L1, k.B);
    setReg(L2, Untouched);
    setIcc(cpu(), k.IccIn);
    emu__sparcSetY(cpu(), k.YIn);
    uint32_t w = opWord(k.F.form, L2, L0, immediateForm(k.F.form) ? k.B : L1);
    EXPECT_EQ(run(k.F, w), k.Trap) << name;
    EXPECT_EQ(reg(L2), k.Result) << name;
    EXPECT_EQ(icc(cpu()), k.Icc) << name;
    EXPECT_EQ(emu__sparcGetY32(cpu()), k.Y) << name;
    EXPECT_EQ(reg(L0), k.A) << name;
  }
};

// icc as NZVC.
constexpr uint32_t N = 8, Z = 4, V = 2, C = 1;

TEST_F(IntegerTest, AddAndSubtractSetTheConditionCodes) {
  const AluCase cases[] = {
      {VORN_NAMED_FORM(add_rr), 1, 2, N | Z | V | C, 0, 3, N | Z | V | C, 0, 0},
      {VORN_NAMED_FORM(add_ri), 5, uint32_t(-1), 0, 0, 4, 0, 0, 0},
      {VORN_NAMED_FORM(add_ri_g0), 5, 7, 0, 0, Untouched, 0, 0, 0},
      {VORN_NAMED_FORM(addcc_rr), 0x7fffffff, 1, 0, 0, 0x80000000, N | V, 0, 0},
      {VORN_NAMED_FORM(addcc_rr), 0xffffffff, 1, 0, 0, 0, Z | C, 0, 0},
      {VORN_NAMED_FORM(addcc_ri), 0x80000000, 0x1000 /* -4096 */, 0, 0, 0x7ffff000,
       V | C, 0, 0},
      {VORN_NAMED_FORM(addcc_rr_g0), 0xffffffff, 1, 0, 0, Untouched, Z | C, 0, 0},
      {VORN_NAMED_FORM(addcc_ri_g0), 1, 1, Z, 0, Untouched, 0, 0, 0},
      {VORN_NAMED_FORM(addx_rr), 1, 2, C, 0, 4, C, 0, 0},
      {VORN_NAMED_FORM(addx_ri), 1, 2, 0, 0, 3, 0, 0, 0},
      {VORN_NAMED_FORM(addxcc_rr), 0xffffffff, 0, C, 0, 0, Z | C, 0, 0},
      {VORN_NAMED_FORM(addxcc_rr), 0x7fffffff, 0, C, 0, 0x80000000, N | V, 0, 0},
      {VORN_NAMED_FORM(addxcc_ri_g0), 0xfffffffe, 1, C, 0, Untouched, Z | C, 0, 0},
      {VORN_NAMED_FORM(sub_rr), 1, 2, 0, 0, 0xffffffff, 0, 0, 0},
      {VORN_NAMED_FORM(sub_ri), 10, 3, C, 0, 7, C, 0, 0},
      {VORN_NAMED_FORM(subcc_rr), 1, 2, 0, 0, 0xffffffff, N | C, 0, 0},
      {VORN_NAMED_FORM(subcc_rr), 2, 2, 0, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(subcc_rr), 0x80000000, 1, 0, 0, 0x7fffffff, V, 0, 0},
      {VORN_NAMED_FORM(subcc_ri), 0x7fffffff, 0x1fff /* -1 */, 0, 0, 0x80000000,
       N | V | C, 0, 0},
      // The compare: only icc changes.
      {VORN_NAMED_FORM(subcc_rr_g0), 3, 3, N | C, 0, Untouched, Z, 0, 0},
      {VORN_NAMED_FORM(subcc_ri_g0), 3, 4, 0, 0, Untouched, N | C, 0, 0},
      {VORN_NAMED_FORM(subx_rr), 5, 2, C, 0, 2, C, 0, 0},
      {VORN_NAMED_FORM(subx_ri), 5, 2, 0, 0, 3, 0, 0, 0},
      {VORN_NAMED_FORM(subxcc_rr), 0, 0, C, 0, 0xffffffff, N | C, 0, 0},
      {VORN_NAMED_FORM(subxcc_rr), 1, 0, C, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(subxcc_rr_g0), 0, 0xffffffff, C, 0, Untouched, Z | C, 0, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

/// icc of a + b + cin (Subtract: a - b - cin) from the definitions: N and
/// Z of the result, V the signed overflow, C the carry out (the borrow).
uint32_t referenceIcc(bool subtract, uint32_t a, uint32_t b, uint32_t cin) {
  int64_t sa = int32_t(a), sb = int32_t(b);
  int64_t exact = subtract ? sa - sb - cin : sa + sb + cin;
  uint32_t r = uint32_t(exact);
  bool carry = subtract ? uint64_t(a) < uint64_t(b) + cin
                        : (uint64_t(a) + b + cin) >> 32 != 0;
  return (r >> 31 ? N : 0) | (r == 0 ? Z : 0) |
         (exact != int64_t(int32_t(r)) ? V : 0) | (carry ? C : 0);
}

// The carry-in forms and the plain ones take icc by different paths; both
// against the definitions, on operands near every boundary and at random,
// with no other host flag left in HostFlags.
TEST_F(IntegerTest, AddAndSubtractIccMatchTheDefinitionsOnManyOperands) {
  const uint32_t edges[] = {0,          1,          2,          0x7ffffffe,
                            0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe,
                            0xffffffff, 0x12345678};
  std::vector<std::pair<uint32_t, uint32_t>> operands;
  for (uint32_t a : edges)
    for (uint32_t b : edges)
      operands.push_back({a, b});
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    operands.push_back({uint32_t(seed >> 32), uint32_t(seed)});
  }
  struct Stem {
    NamedForm F;
    bool Subtract, CarryIn;
  };
  const Stem stems[] = {{VORN_NAMED_FORM(addcc_rr), false, false},
                        {VORN_NAMED_FORM(addxcc_rr), false, true},
                        {VORN_NAMED_FORM(subcc_rr_g0), true, false},
                        {VORN_NAMED_FORM(subxcc_rr), true, true}};
  for (const Stem &s : stems)
    for (uint32_t iccIn : {0u, N | Z | V | C, C, N | V})
      for (auto [a, b] : operands) {
        SCOPED_TRACE(testing::Message() << s.F.name << std::hex << " a=" << a
                                        << " b=" << b << " icc=" << iccIn);
        setReg(L0, a);
        setReg(L1, b);
        setIcc(cpu(), iccIn);
        uint32_t cin = s.CarryIn ? (iccIn & C) : 0;
        ASSERT_EQ(run(s.F, opWord(s.F.form, L2, L0, L1)), 0u);
        ASSERT_EQ(icc(cpu()), referenceIcc(s.Subtract, a, b, cin));
        ASSERT_EQ(cpu()->Super.HostFlags & ~(HostFlagN | HostFlagZ |
                                             HostFlagV | HostFlagC),
                  0u);
      }
}

TEST_F(IntegerTest, LogicAndShifts) {
  const AluCase cases[] = {
      {VORN_NAMED_FORM(and_rr), 0xff00ff00, 0x0ff00ff0, 0, 0, 0x0f000f00, 0, 0, 0},
      {VORN_NAMED_FORM(and_ri), 0xffffffff, 0x1000, C, 0, 0xfffff000, C, 0, 0},
      {VORN_NAMED_FORM(andcc_rr), 0xf0, 0x0f, N | V | C, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(andcc_ri_g0), 0x80000000, 0x1fff, 0, 0, Untouched, N, 0, 0},
      {VORN_NAMED_FORM(andn_rr), 0xff, 0x0f, 0, 0, 0xf0, 0, 0, 0},
      {VORN_NAMED_FORM(andncc_ri), 0xff, 0x1fff, 0, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(or_rr), 0xf0, 0x0f, 0, 0, 0xff, 0, 0, 0},
      {VORN_NAMED_FORM(or_ri), 0, 0x1fff, 0, 0, 0xffffffff, 0, 0, 0},
      {VORN_NAMED_FORM(or_rr_g0), 1, 1, 0, 0, Untouched, 0, 0, 0},
      {VORN_NAMED_FORM(orcc_rr), 0x80000000, 0, Z | V | C, 0, 0x80000000, N, 0, 0},
      {VORN_NAMED_FORM(orn_rr), 0, 0xfffffff0, 0, 0, 0xf, 0, 0, 0},
      {VORN_NAMED_FORM(orncc_ri), 0, 0, 0, 0, 0xffffffff, N, 0, 0},
      {VORN_NAMED_FORM(xor_rr), 0xff, 0x0f, 0, 0, 0xf0, 0, 0, 0},
      {VORN_NAMED_FORM(xorcc_rr), 0x55, 0x55, 0, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(xnor_ri), 0, 0, 0, 0, 0xffffffff, 0, 0, 0},
      {VORN_NAMED_FORM(xnoxcc_rr), 0x12345678, 0x12345678, 0, 0, 0xffffffff, N, 0, 0},
      {VORN_NAMED_FORM(xnoxcc_rr_g0), 0xffffffff, 0, C, 0, Untouched, Z, 0, 0},
      {VORN_NAMED_FORM(sll_rr), 1, 31, 0, 0, 0x80000000, 0, 0, 0},
      {VORN_NAMED_FORM(sll_rr), 1, 33, 0, 0, 2, 0, 0, 0}, // low 5 bits of the count
      {VORN_NAMED_FORM(sll_ri), 0x12345678, 4, 0, 0, 0x23456780, 0, 0, 0},
      {VORN_NAMED_FORM(srl_rr), 0x80000000, 31, 0, 0, 1, 0, 0, 0},
      {VORN_NAMED_FORM(srl_ri), 0x80000000, 0, 0, 0, 0x80000000, 0, 0, 0},
      {VORN_NAMED_FORM(sra_rr), 0x80000000, 31, 0, 0, 0xffffffff, 0, 0, 0},
      {VORN_NAMED_FORM(sra_ri), 0x40000000, 32 + 30, 0, 0, 1, 0, 0, 0},
      {VORN_NAMED_FORM(sra_ri_g0), 0x80000000, 1, N, 0, Untouched, N, 0, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

TEST_F(IntegerTest, SethiWritesTheUpperBitsAndIsTheNopWithG0) {
  setReg(L2, Untouched);
  EXPECT_EQ(run(VORN_NAMED_FORM(sethi), opWord(sparc::FormId::sethi, L2, 0) | 0x3fffff), 0u);
  EXPECT_EQ(reg(L2), 0xfffffc00u);
  EXPECT_EQ(run(VORN_NAMED_FORM(sethi), opWord(sparc::FormId::sethi, L2, 0) | 1), 0u);
  EXPECT_EQ(reg(L2), 0x400u);
  EXPECT_EQ(run(VORN_NAMED_FORM(sethi), opWord(sparc::FormId::sethi, 0, 0) | 0x12345), 0u);
  EXPECT_EQ(reg(0), 0u);
}

TEST_F(IntegerTest, RegisterG0ReadsZeroAsAnOperand) {
  setReg(L1, 7);
  uint32_t w = opWord(sparc::FormId::add_rr, L2, 0, L1);
  EXPECT_EQ(run(VORN_NAMED_FORM(add_rr), w), 0u);
  EXPECT_EQ(reg(L2), 7u);
}

TEST_F(IntegerTest, MultiplyWritesTheProductToYAndRd) {
  const AluCase cases[] = {
      {VORN_NAMED_FORM(umul_rr), 0xffffffff, 0xffffffff, 0, 0, 0x00000001, 0, 0xfffffffe, 0},
      {VORN_NAMED_FORM(umul_ri), 0x80000000, 2, N | Z | V | C, 0, 0, N | Z | V | C, 1, 0},
      {VORN_NAMED_FORM(smul_rr), 0xffffffff, 0xffffffff, 0, 0, 1, 0, 0, 0},
      {VORN_NAMED_FORM(smul_ri), 3, 0x1ffe /* -2 */, 0, 0, 0xfffffffa, 0, 0xffffffff, 0},
      {VORN_NAMED_FORM(umulcc_rr), 0x10000, 0x10000, N | V | C, 0, 0, Z, 1, 0},
      {VORN_NAMED_FORM(umulcc_ri), 0x40000000, 2, V | C, 0, 0x80000000, N, 0, 0},
      {VORN_NAMED_FORM(smulcc_rr), 0x7fffffff, 0x7fffffff, 0, 0, 1, 0, 0x3fffffff, 0},
      {VORN_NAMED_FORM(smulcc_ri), 0, 0x1fff, N, 5, 0, Z, 0, 0},
      // The %g0 forms still write Y and icc.
      {VORN_NAMED_FORM(umul_rr_g0), 0x80000000, 4, 0, 0, Untouched, 0, 2, 0},
      {VORN_NAMED_FORM(smulcc_ri_g0), 0xffffffff, 1, 0, 0, Untouched, N, 0xffffffff, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

TEST_F(IntegerTest, MulsccIsOneStepOfTheShiftAndAddMultiply) {
  const AluCase cases[] = {
      // Y bit 0 set: operand 2 added to rs1 >> 1 with N xor V on top.
      {VORN_NAMED_FORM(mulscc_rr), 0x00000003, 0x10, 0, 1, 0x11, 0, 0x80000000, 0},
      {VORN_NAMED_FORM(mulscc_ri), 0x00000002, 0x10, N, 1, 0x80000011, N, 0, 0},
      {VORN_NAMED_FORM(mulscc_rr), 0x00000002, 0x10, N | V, 1, 0x11, 0, 0, 0},
      // Y bit 0 clear: nothing added.
      {VORN_NAMED_FORM(mulscc_rr), 0x00000001, 0x10, 0, 2, 0, Z, 0x80000001, 0},
      {VORN_NAMED_FORM(mulscc_ri), 0xfffffffe, 0x1fff, V, 3, 0xfffffffe,
       N | C, 1, 0},
      {VORN_NAMED_FORM(mulscc_rr_g0), 0x00000003, 0x10, 0, 1, Untouched, 0, 0x80000000, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

TEST_F(IntegerTest, DivideSaturatesAndReportsItInV) {
  const AluCase cases[] = {
      {VORN_NAMED_FORM(udiv_rr), 100, 7, 0, 0, 14, 0, 0, 0},
      {VORN_NAMED_FORM(udiv_ri), 0, 1, 0, 1, 0xffffffff, 0, 1, 0},
      {VORN_NAMED_FORM(udivcc_ri), 0, 1, 0, 1, 0xffffffff, N | V, 1, 0},
      {VORN_NAMED_FORM(udivcc_rr), 0, 2, N | Z | V | C, 1, 0x80000000, N, 1, 0},
      {VORN_NAMED_FORM(udivcc_rr), 5, 7, 0, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(sdiv_rr), uint32_t(-100), 7, 0, 0xffffffff, uint32_t(-14), 0,
       0xffffffff, 0},
      {VORN_NAMED_FORM(sdiv_ri), 0, 0x1fff /* -1 */, 0, 0x80000000, 0x7fffffff, 0,
       0x80000000, 0},
      {VORN_NAMED_FORM(sdivcc_ri), 0, 0x1fff, 0, 0x80000000, 0x7fffffff, V, 0x80000000, 0},
      {VORN_NAMED_FORM(sdivcc_rr), 0, 1, 0, 0xfffffffe, 0x80000000, N | V, 0xfffffffe, 0},
      {VORN_NAMED_FORM(sdivcc_rr), 0x80000000, 1, 0, 0xffffffff, 0x80000000, N,
       0xffffffff, 0},
      {VORN_NAMED_FORM(sdivcc_rr), 0, 2, 0, 1, 0x7fffffff, V, 1, 0},
      {VORN_NAMED_FORM(sdivcc_ri), 7, 0x1ffe /* -2 */, 0, 0, 0xfffffffd, N, 0, 0},
      {VORN_NAMED_FORM(udivcc_ri_g0), 0, 1, 0, 1, Untouched, N | V, 1, 0},
      {VORN_NAMED_FORM(udiv_ri_g0), 9, 3, N, 0, Untouched, N, 0, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

TEST_F(IntegerTest, DivisionByZeroTrapsBeforeAnyChangeAlsoInTheG0Forms) {
  const NamedForm forms[] = {
      VORN_NAMED_FORM(udiv_rr),   VORN_NAMED_FORM(udiv_ri),      VORN_NAMED_FORM(udiv_rr_g0),
      VORN_NAMED_FORM(udiv_ri_g0), VORN_NAMED_FORM(udivcc_rr),   VORN_NAMED_FORM(udivcc_ri_g0),
      VORN_NAMED_FORM(sdiv_rr),   VORN_NAMED_FORM(sdiv_ri_g0),   VORN_NAMED_FORM(sdivcc_ri),
      VORN_NAMED_FORM(sdivcc_rr_g0),
  };
  for (const NamedForm &f : forms)
    check({f, 5, 0, N | C, 3, Untouched, N | C, 3, TrapDivisionByZero});
}

TEST_F(IntegerTest, MultiplyAccumulateWrapsAtFortyBits) {
  struct Case {
    NamedForm F;
    uint32_t A, B, YIn, AccIn, Result, Y;
  } cases[] = {
      // Y's low 8 bits and ASR 18 are the accumulator; a product of 1 wraps.
      {VORN_NAMED_FORM(umac_rr), 1, 1, 0xff, 0xffffffff, 0, 0},
      {VORN_NAMED_FORM(umac_ri), 0x0001ffff, 0x0fff, 0, 0, 0xffff * 0xfff, 0},
      {VORN_NAMED_FORM(umac_rr), 0xffffffff, 0xffffffff, 0, 0xffffffff, 0xfffe0000, 1},
      {VORN_NAMED_FORM(umac_rr), 2, 3, 0xabcdef01, 10, 16, 0x01}, // upper Y bits drop
      {VORN_NAMED_FORM(smac_rr), 0xffff /* -1 */, 2, 0, 10, 8, 0},
      {VORN_NAMED_FORM(smac_ri), 0x8000 /* -32768 */, 1, 0, 0, 0xffff8000, 0xff},
      {VORN_NAMED_FORM(smac_rr), 0xffff, 1, 0xffffff00, 0, 0xffffffff, 0xff},
      {VORN_NAMED_FORM(smac_rr), 0xffff, 0xffff, 0xffffffff, 0xffffffff, 0, 0},
      {VORN_NAMED_FORM(smac_ri_g0), 3, 3, 0, 1, 10, 0},
  };
  for (const Case &k : cases) {
    const char *name = sparc::instructionForm(k.F.form).name;
    bool g0 = sparc::instructionForm(k.F.form).mask & 0x3e000000;
    setReg(L0, k.A);
    setReg(L1, k.B);
    setReg(L2, Untouched);
    setIcc(cpu(), Z | C);
    emu__sparcSetY(cpu(), k.YIn);
    cpu()->asr[18] = k.AccIn;
    uint32_t w = opWord(k.F.form, L2, L0, immediateForm(k.F.form) ? k.B : L1);
    EXPECT_EQ(run(k.F, w), 0u) << name;
    EXPECT_EQ(reg(L2), g0 ? Untouched : k.Result) << name;
    EXPECT_EQ(cpu()->asr[18], k.Result) << name;
    EXPECT_EQ(emu__sparcGetY32(cpu()), k.Y) << name;
    EXPECT_EQ(icc(cpu()), Z | C) << name;
  }
}

TEST_F(IntegerTest, TaggedArithmeticSetsVOnTagBitsAndTheTvFormsTrap) {
  const AluCase cases[] = {
      {VORN_NAMED_FORM(taddcc_rr), 1, 2, 0, 0, 3, V, 0, 0},
      {VORN_NAMED_FORM(taddcc_ri), 4, 8, N | Z | V | C, 0, 12, 0, 0, 0},
      {VORN_NAMED_FORM(taddcc_rr), 0x7ffffffc, 4, 0, 0, 0x80000000, N | V, 0, 0},
      {VORN_NAMED_FORM(taddcc_rr), 0xfffffffc, 4, 0, 0, 0, Z | C, 0, 0},
      {VORN_NAMED_FORM(taddcc_rr_g0), 1, 2, 0, 0, Untouched, V, 0, 0},
      {VORN_NAMED_FORM(taddcctv_rr), 1, 2, C, 0, Untouched, C, 0, TrapTagOverflow},
      {VORN_NAMED_FORM(taddcctv_ri), 0x7ffffffc, 4, C, 0, Untouched, C, 0,
       TrapTagOverflow},
      {VORN_NAMED_FORM(taddcctv_rr), 8, 4, N | V, 0, 12, 0, 0, 0},
      {VORN_NAMED_FORM(taddcctv_ri_g0), 2, 0, 0, 0, Untouched, 0, 0, TrapTagOverflow},
      {VORN_NAMED_FORM(tsubcc_rr), 8, 4, 0, 0, 4, 0, 0, 0},
      {VORN_NAMED_FORM(tsubcc_rr), 4, 8, 0, 0, 0xfffffffc, N | C, 0, 0},
      {VORN_NAMED_FORM(tsubcc_ri), 8, 1, 0, 0, 7, V, 0, 0},
      {VORN_NAMED_FORM(tsubcc_rr), 0x80000000, 4, 0, 0, 0x7ffffffc, V, 0, 0},
      {VORN_NAMED_FORM(tsubcctv_rr), 0x80000000, 4, Z, 0, Untouched, Z, 0,
       TrapTagOverflow},
      {VORN_NAMED_FORM(tsubcctv_ri), 9, 4, Z, 0, Untouched, Z, 0, TrapTagOverflow},
      {VORN_NAMED_FORM(tsubcctv_rr), 4, 4, 0, 0, 0, Z, 0, 0},
      {VORN_NAMED_FORM(tsubcctv_rr_g0), 4, 8, 0, 0, Untouched, N | C, 0, 0},
  };
  for (const AluCase &k : cases)
    check(k);
}

} // namespace
} // namespace integer_test
