//===- FpscrTest.cpp - Summary bits, library flags and result class -------===//

#include "Target/PowerPC/Common/FpscrHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace e500test {
namespace {

using namespace powerpc::fpscr;

// Calls the PowerPC FPSCR helpers directly on a cpu_t, running no instruction, and compares the
// register with expected values written out by hand. Each fixture test starts with FPSCR and MSR
// at zero and follows how cause bits, enables and result flags drive the summary bits FX, VX and
// FEX. Steps within a test share that one register, so their order matters wherever a case does
// not first overwrite it. The last test needs no CPU and classifies raw single-precision patterns.
class E500Fpscr : public ::testing::Test {
protected:
  void SetUp() override {
    Storage = std::make_unique<cpu_t>();
    Cpu = Storage.get();
    Cpu->fpscr = 0;
    Cpu->msr = 0;
  }
  std::unique_ptr<cpu_t> Storage;
  cpu_t *Cpu = nullptr;
};

TEST_F(E500Fpscr, AnInvalidCauseSetsTheSummaryOnce) {
  // Bit numbers count from the least significant end, so 24 is the mask 0x01000000.
  emu__ppc_setFpscrBit(Cpu, 24, 1); // VXSNAN
  EXPECT_EQ(Cpu->fpscr, FX | VX | VXSNAN);
  // With FX cleared by hand, the next check can tell whether a second invalid cause raises it
  // again.
  Cpu->fpscr &= ~FX;
  emu__ppc_setFpscrBit(Cpu, 23, 1); // VXISI: VX was already set
  EXPECT_EQ(Cpu->fpscr, VX | VXSNAN | VXISI);
  EXPECT_EQ(emu__ppc_getFpscrBit(Cpu, 23), 1u);
}

TEST_F(E500Fpscr, EnabledExceptionSummary) {
  struct Case {
    uint32_t Bits;
    bool Fex;
  } cases[] = {
      {VXCVI | VE, true}, {VXCVI, false},   {OX | OE, true},
      {OX | UE, false},   {UX | UE, true},  {ZX | ZE, true},
      {XX | XE, true},    {OX | UX | ZX | XX | VXSOFT, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Bits);
    emu__ppc_setFpscrReg(Cpu, c.Bits);
    EXPECT_EQ((Cpu->fpscr & FEX) != 0, c.Fex);
    // FEX alone does not trigger: the helper also needs an MSR enable, so the same FPSCR gives 0
    // once the MSR is cleared.
    Cpu->msr = MsrFE0;
    EXPECT_EQ(emu__ppc_isFpuExceptionTriggered(Cpu), c.Fex ? 1u : 0u);
    Cpu->msr = 0;
    EXPECT_EQ(emu__ppc_isFpuExceptionTriggered(Cpu), 0u);
  }
}

TEST_F(E500Fpscr, FieldsByNibble) {
  // The four values run from the field's high bit down, so 0,1,0,0 reads back as 0x4. FX stays
  // clear here although VX is new, unlike the last call below, which passes false.
  ppc_setFpscrFieldNibble(Cpu, 5, 0, 1, 0, 0, true); // VXSOFT
  EXPECT_EQ(Cpu->fpscr, VX | VXSOFT);
  EXPECT_EQ(ppc_getFpscrFieldNibble(Cpu, 5), 0x4u);
  ppc_setFpscrFieldNibbleHW(Cpu, 7, 0xB, false); // XE and RN 3
  EXPECT_EQ(emu__ppc_getFpscr_rn(Cpu), 3u);
  EXPECT_EQ(ppc_getFpscrFieldNibble(Cpu, 7), 0xBu);
  // Dropping VXSOFT takes VX with it; otherwise setting VE next would raise FEX at once.
  ppc_setFpscrFieldNibbleHW(Cpu, 5, 0, false);
  ppc_setFpscrFieldNibbleHW(Cpu, 6, 0x8, false); // VE, nothing pending
  EXPECT_EQ(Cpu->fpscr & (FEX | VX | FX), 0u);
  ppc_setFpscrFieldNibbleHW(Cpu, 5, 0x1, false); // VXCVI
  EXPECT_EQ(Cpu->fpscr & (FEX | VX | FX), FEX | VX | FX);
}

TEST_F(E500Fpscr, ClearingAFieldClearsItsExceptionBits) {
  struct Case {
    unsigned Field;
    uint32_t Cleared;
  } cases[] = {
      {0, FX | OX},
      {1, UX | ZX | XX | VXSNAN},
      {2, VXISI | VXIDI | VXZDZ | VXIMZ},
      {3, VXVC},
      {4, 0},
      {5, VXSOFT | VXSQRT | VXCVI},
      {7, 0},
  };
  const uint32_t all = FX | OX | UX | ZX | XX | VXAny | FR | FI | C | FL |
                       FG | FE | FU | XE;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Field);
    // FEX is left out of the start value, so finding it afterwards shows that the summary was
    // recomputed. Clearing field 1 removes XX, the one cause with its enable set, and FEX stays 0.
    Cpu->fpscr = all | VX;
    ppc_clearFpscrExceptionBitsInField(Cpu, c.Field);
    uint32_t left = all & ~c.Cleared;
    bool vx = left & VXAny;
    bool fex = (left & XX) != 0; // XE is the only enable set
    EXPECT_EQ(Cpu->fpscr, left | (vx ? VX : 0) | (fex ? FEX : 0));
  }
}

TEST_F(E500Fpscr, LibraryFlagsMerge) {
  emu__setFpscrFromSoftFloatException(Cpu, 0x01);
  EXPECT_EQ(Cpu->fpscr, FX | XX | FI);
  Cpu->fpscr &= ~FX;
  emu__setFpscrFromSoftFloatException(Cpu, 0x01);
  EXPECT_EQ(Cpu->fpscr, XX | FI);
  // FI describes only the latest operation and drops without the inexact flag, while XX is sticky
  // and stays.
  emu__setFpscrFromSoftFloatException(Cpu, 0x10);
  EXPECT_EQ(Cpu->fpscr, XX);
  emu__setFpscrFromSoftFloatException(Cpu, 0x0E);
  EXPECT_EQ(Cpu->fpscr, FX | OX | UX | ZX | XX);
}

TEST_F(E500Fpscr, FexFollowsNewFlagsOnlyAtTheNextEvaluation) {
  Cpu->fpscr = OE;
  emu__setFpscrFromSoftFloatException(Cpu, 0x08);
  EXPECT_EQ(Cpu->fpscr, OE | FX | OX);
  ppc_evalFpscrSummaryFields(Cpu, false);
  EXPECT_EQ(Cpu->fpscr, OE | FX | OX | FEX);
}

TEST_F(E500Fpscr, ResultClass) {
  struct Case {
    uint64_t Bits;
    bool Double;
    // For example, negative infinity is FL and FU, 0x09. The signaling patterns 0x7F800001 and
    // 0xFF800001 expect 0x04 and 0x08, the same as normal numbers of their sign.
    uint32_t Fprf; ///< C FL FG FE FU
  } cases[] = {
      {0x7FC00000, false, 0x11},         {0xFF800000, false, 0x09},
      {0xBF800000, false, 0x08},         {0x80000001, false, 0x18},
      {0x80000000, false, 0x12},         {0x00000000, false, 0x02},
      {0x00000001, false, 0x14},         {0x3F800000, false, 0x04},
      {0x7F800000, false, 0x05},         {0x7F800001, false, 0x04},
      {0xFF800001, false, 0x08},
      {0x7FF8000000000000, true, 0x11},  {0xFFF0000000000000, true, 0x09},
      {0x8000000000000001, true, 0x18},  {0x8000000000000000, true, 0x12},
      {0x000FFFFFFFFFFFFF, true, 0x14},  {0x0010000000000000, true, 0x04},
      {0x7FF0000000000000, true, 0x05},  {0x7FF0000000000001, true, 0x04},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Bits);
    // FX and XE lie outside the five class bits, 0x1F000, and must survive the update.
    Cpu->fpscr = FX | XE;
    if (c.Double)
      emu__setFpscrResultFlag64(Cpu, c.Bits);
    else
      emu__setFpscrResultFlag32(Cpu, uint32_t(c.Bits));
    EXPECT_EQ((Cpu->fpscr >> 12) & 0x1F, c.Fprf);
    EXPECT_EQ(Cpu->fpscr & ~0x1F000u, FX | XE);
  }
}

TEST(E500FloatClasses, BitPatterns) {
  struct Case {
    uint32_t Bits;
    uint32_t Nan, QNan, Inf, Zero, Denorm, Sign;
  } cases[] = {
      {0x7FC00000, 1, 1, 0, 0, 0, 0}, {0x7F800001, 1, 0, 0, 0, 0, 0},
      {0xFF800000, 0, 0, 1, 0, 0, 1}, {0x80000000, 0, 0, 0, 1, 0, 1},
      {0x007FFFFF, 0, 0, 0, 0, 1, 0}, {0x00800000, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Bits);
    EXPECT_EQ(f32_isNan(c.Bits), c.Nan);
    // Quiet needs the top fraction bit, 0x00400000, so 0x7F800001 is a NaN but not a quiet one.
    EXPECT_EQ(f32_isqNan(c.Bits), c.QNan);
    EXPECT_EQ(f32_isInf(c.Bits), c.Inf);
    EXPECT_EQ(f32_isZero(c.Bits), c.Zero);
    EXPECT_EQ(f32_isDenorm(c.Bits), c.Denorm);
    EXPECT_EQ(f32_sign(c.Bits), c.Sign);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
