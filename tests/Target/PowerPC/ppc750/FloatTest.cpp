//===- FloatTest.cpp - The 750's floating-point loads, stores and moves ---===//
//
// lfs puts a word into a register as the binary64 value of the same
// number, stfs stores the register truncated to binary32; the doubleword
// forms copy bits. The moves touch only the sign, the FPSCR moves copy
// fields. Computational instructions first check MSR[FP]; the arithmetic
// that is not implemented is then an illegal instruction.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

namespace vorn {
namespace ppc750test {
namespace {

constexpr uint32_t MsrFP = 0x2000, MsrFE0 = 0x800;

class Ppc750Float : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    flatBats();
  }
  /// Runs the lines from 0x2000 for one step each.
  void run(const std::vector<std::string> &lines, uint32_t msr = MsrFP) {
    load(0x2000, lines);
    setMsr(msr);
    setPc(0x2000);
    step(lines.size());
  }
  uint64_t peek64(uint32_t a) { return (uint64_t(peek(a)) << 32) | peek(a + 4); }
};

TEST_F(Ppc750Float, LoadSingleGivesTheSameNumberInBinary64) {
  struct Case {
    uint32_t Single;
    uint64_t Double;
  } cases[] = {
      {0x3F800000, 0x3FF0000000000000}, // 1.0
      {0xC0490FDB, 0xC00921FB60000000}, // -pi
      {0x00000001, 0x36A0000000000000}, // smallest subnormal, 2^-149
      {0x80400000, 0xB800000000000000}, // -2^-127
      {0x7F800000, 0x7FF0000000000000}, // +infinity
      {0x7FC00001, 0x7FF8000020000000}, // quiet NaN
      {0xFF800001, 0xFFF0000020000000}, // signalling NaN stays signalling
      {0x80000000, 0x8000000000000000}, // -0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Single);
    poke(0x5000, c.Single);
    setReg(3, 0x5000);
    run({"lfs f1, 0(r3)", "stfd f1, 8(r3)"});
    EXPECT_EQ(Cpu->fpr[1], c.Double);
    EXPECT_EQ(peek64(0x5008), c.Double);
  }
}

TEST_F(Ppc750Float, StoreSingleTruncatesTowardZero) {
  struct Case {
    uint64_t Double;
    uint32_t Single;
  } cases[] = {
      {0x3FF0000000000000, 0x3F800000}, // 1.0
      {0x3FF0000004000000, 0x3F800000}, // 1 + 2^-30 loses its low bit
      {0xBFFFFFFFFFFFFFFF, 0xBFFFFFFF}, // rounded toward zero, not up
      {0x7E37E43C8800759C, 0x7F7FFFFF}, // 1e300: the largest finite value
      {0xFE37E43C8800759C, 0xFF7FFFFF},
      {0x3800000000000000, 0x00400000}, // 2^-127: a subnormal
      {0x0000000000000001, 0x00000000}, // far below: zero
      {0x7FF0000000000001, 0x7F800000}, // signalling NaN, no kept bits
      {0x7FF8000020000000, 0x7FC00001}, // quiet NaN
      {0xFFF0000000000000, 0xFF800000}, // -infinity
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Double);
    Cpu->fpr[2] = c.Double;
    setReg(3, 0x5000);
    run({"stfs f2, 0(r3)"});
    EXPECT_EQ(peek(0x5000), c.Single);
  }
}

TEST_F(Ppc750Float, LoadsAndStoresByForm) {
  poke(0x5000, 0x11223344);
  poke(0x5004, 0x55667788);
  Cpu->fpr[4] = 0xCAFEF00DDEADBEEF;
  setReg(3, 0x4FF8);
  setReg(5, 8);
  setReg(6, 0x6000);
  setReg(0, 0);
  run({"lfdu f1, 8(r3)",        // r3 = 0x5000
       "lfdx f2, r3, r0",       // rA field r3, rB r0 = 0
       "stfdux f4, r6, r5",     // r6 = 0x6008
       "stfiwx f4, r6, r5",     // low word at 0x6010
       "stfsu f1, 0x20(r6)"});  // r6 = 0x6028
  EXPECT_EQ(Cpu->fpr[1], 0x1122334455667788u);
  EXPECT_EQ(Cpu->fpr[2], 0x1122334455667788u);
  EXPECT_EQ(reg(3), 0x5000u);
  EXPECT_EQ(peek64(0x6008), 0xCAFEF00DDEADBEEFu);
  EXPECT_EQ(peek(0x6010), 0xDEADBEEFu);
  EXPECT_EQ(reg(6), 0x6028u);
  EXPECT_EQ(pc(), 0x2014u);
}

TEST_F(Ppc750Float, UnalignedAccessesGoByBytes) {
  poke(0x5004, 0x01020304);
  poke(0x5008, 0x05060708);
  setReg(3, 0x5004);
  Cpu->fpr[3] = 0x1112131415161718;
  run({"lfd f1, 0(r3)", "lfs f2, 1(r3)", "stfd f3, 0x103(r3)"});
  EXPECT_EQ(Cpu->fpr[1], 0x0102030405060708u);
  EXPECT_EQ(Cpu->fpr[2], 0x38406080A0000000u); // 0x02030405 as binary64
  EXPECT_EQ(peek(0x5104), 0x00000011u);
  EXPECT_EQ(peek(0x5108), 0x12131415u);
  EXPECT_EQ(peek(0x510C), 0x16171800u);
}

TEST_F(Ppc750Float, UpdateFormWithRaZeroIsIllegal) {
  setReg(0, 0x5000);
  Cpu->fpr[1] = 7;
  run({"lfsu f1, 0(r0)"}, MsrFP);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000, 0x00080000u);
  EXPECT_EQ(Cpu->fpr[1], 7u);
  EXPECT_EQ(reg(0), 0x5000u);
}

TEST_F(Ppc750Float, MovesChangeOnlyTheSign) {
  Cpu->fpr[1] = 0x7FF0000000000001; // signalling NaN
  Cpu->fpscr = 0x00020000;          // FI
  run({"fmr f2, f1", "fneg f3, f1", "fabs f4, f3", "fnabs f5, f1"});
  EXPECT_EQ(Cpu->fpr[2], 0x7FF0000000000001u);
  EXPECT_EQ(Cpu->fpr[3], 0xFFF0000000000001u);
  EXPECT_EQ(Cpu->fpr[4], 0x7FF0000000000001u);
  EXPECT_EQ(Cpu->fpr[5], 0xFFF0000000000001u);
  EXPECT_EQ(Cpu->fpscr, 0u);
}

TEST_F(Ppc750Float, RecordFormsCopyFpscrFieldZeroToCrOne) {
  Cpu->fpscr = 0x92000000; // FX, OX, XX
  Cpu->cr = 0xFFFFFFFF;
  run({"fmr. f2, f1"});
  EXPECT_EQ(Cpu->cr, 0xF9FFFFFFu);
  Cpu->cr = 0;
  run({"mffs. f6"});
  EXPECT_EQ(Cpu->fpr[6], 0x92000000u);
  EXPECT_EQ(Cpu->cr, 0x09000000u);
}

TEST_F(Ppc750Float, MtfsfRestoresWhatMffsRead) {
  // FX, XX and the enables XE: FEX and VX come from the summary.
  Cpu->fpscr = 0x82000008 | 0x60000000 | 0x00000002;
  run({"mffs f1", "mtfsf 0xff, f1"});
  EXPECT_EQ(Cpu->fpscr, 0xC200000Au); // FEX kept (XX and XE), VX cleared
  Cpu->fpr[1] = 0x00000000F0000003;
  Cpu->fpscr = 0;
  run({"mtfsf 0x81, f1"});          // fields 0 and 7
  EXPECT_EQ(Cpu->fpscr, 0x90000003u); // FX and OX written; VX, FEX recomputed
}

TEST_F(Ppc750Float, ComputationalInstructionsNeedMsrFp) {
  struct Case {
    const char *Text;
    uint32_t Msr, Pc, Srr1Cause;
  } cases[] = {
      {"fmr f2, f1", 0, 0x800, 0},
      {"fadd f2, f1, f1", 0, 0x800, 0},
      {"fcmpu 1, f1, f1", 0, 0x800, 0},
      // With MSR[FP] the arithmetic that is not implemented is illegal.
      {"fadd f2, f1, f1", MsrFP, 0x700, 0x00080000},
      {"fmul. f2, f1, f1", MsrFP, 0x700, 0x00080000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->fpr[2] = 5;
    run({c.Text}, c.Msr);
    EXPECT_EQ(pc(), c.Pc);
    EXPECT_EQ(Cpu->srr[0], 0x2000u);
    EXPECT_EQ(Cpu->srr[1] & 0x001F0000, c.Srr1Cause);
    EXPECT_EQ(Cpu->fpr[2], 5u);
  }
}

TEST_F(Ppc750Float, FpscrMovesLoadsAndStoresRunWithoutMsrFp) {
  Cpu->fpscr = 0x00000004;
  Cpu->fpr[1] = 0x0123456789ABCDEF;
  setReg(3, 0x5000);
  run({"mffs f2", "stfd f1, 0(r3)", "lfd f3, 0(r3)"}, 0);
  EXPECT_EQ(Cpu->fpr[2], 4u);
  EXPECT_EQ(Cpu->fpr[3], 0x0123456789ABCDEFu);
  EXPECT_EQ(pc(), 0x200Cu);
}

TEST_F(Ppc750Float, EnabledExceptionRaisedAfterTheMove) {
  Cpu->fpscr = 0x42000008; // FEX from XX with XE
  Cpu->fpr[1] = 0x4000000000000000;
  run({"fmr f2, f1"}, MsrFP | MsrFE0);
  EXPECT_EQ(Cpu->fpr[2], 0x4000000000000000u);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000, 0x00100000u);
}

} // namespace
} // namespace ppc750test
} // namespace vorn
