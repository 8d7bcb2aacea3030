//===- FloatTest.cpp - The 750's floating-point loads, stores and moves ---===//
//
// lfs puts a word into a register as the binary64 value of the same
// number, stfs stores the register truncated to binary32; the doubleword
// forms copy bits. The moves touch only the sign, the FPSCR moves copy
// fields. Computational instructions first check MSR[FP], then compute,
// set the result class and the exception bits.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace vorn {
namespace ppc750test::float_test {
namespace {

constexpr uint32_t MsrFP = 0x2000, MsrFE0 = 0x800;
constexpr uint64_t PlusInfBits = 0x7FF0000000000000;

class Ppc750FloatAccess : public Board {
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

TEST_F(Ppc750FloatAccess, LoadSingleGivesTheSameNumberInBinary64) {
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
    EXPECT_EQ(Own->fpr[1], c.Double);
    EXPECT_EQ(peek64(0x5008), c.Double);
  }
}

// rA of 0 reads as 0, any other rA as the register, in the D and X forms.
TEST_F(Ppc750FloatAccess, BaseOfR0IsZero) {
  poke(0x5000, 0x3F800000);
  setReg(3, 0x5000);
  setReg(4, 0x10);
  setReg(0, 0x100);
  run({"lfs f1, 0x5000(r0)", "stfd f1, 8(r3)", "lfsx f2, r0, r3",
       "stfdx f2, r3, r4", "stfs f1, 0x5018(r0)"});
  EXPECT_EQ(Own->fpr[1], 0x3FF0000000000000u);
  EXPECT_EQ(Own->fpr[2], 0x3FF0000000000000u);
  EXPECT_EQ(peek64(0x5008), 0x3FF0000000000000u);
  EXPECT_EQ(peek64(0x5010), 0x3FF0000000000000u);
  EXPECT_EQ(peek(0x5018), 0x3F800000u);
}

TEST_F(Ppc750FloatAccess, StoreSingleTruncatesTowardZero) {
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
    Own->fpr[2] = c.Double;
    setReg(3, 0x5000);
    run({"stfs f2, 0(r3)"});
    EXPECT_EQ(peek(0x5000), c.Single);
  }
}

TEST_F(Ppc750FloatAccess, InterfaceSingleAccessorsUseTheSingleFormat) {
  struct View {
    uint64_t Double;
    uint32_t Single;
  } views[] = {
      {0x3FF0000000010000, 0x3F800000}, // 1 + 2^-36 truncated
      {0xFE37E43C8800759C, 0xFF7FFFFF}, // -1e300
      {PlusInfBits, 0x7F800000},
      {0x7FF4000000000000, 0x7FA00000}, // signalling NaN
  };
  for (const View &v : views) {
    SCOPED_TRACE(v.Double);
    Own->fpr[7] = v.Double;
    EXPECT_EQ(iface().getFpr32(Cpu, 7), v.Single);
  }
  struct Store {
    uint32_t Single;
    uint64_t Double;
  } stores[] = {
      {0x7FA00000, 0x7FF4000000000000},
      {0x00000001, 0x36A0000000000000},
      {0xFFC00001, 0xFFF8000020000000},
  };
  for (const Store &st : stores) {
    SCOPED_TRACE(st.Single);
    iface().setFpr32(Cpu, 7, st.Single);
    EXPECT_EQ(Own->fpr[7], st.Double);
    EXPECT_EQ(iface().getFpr64(Cpu, 7), st.Double);
  }
}

TEST_F(Ppc750FloatAccess, LoadsAndStoresByForm) {
  poke(0x5000, 0x11223344);
  poke(0x5004, 0x55667788);
  Own->fpr[4] = 0xCAFEF00DDEADBEEF;
  setReg(3, 0x4FF8);
  setReg(5, 8);
  setReg(6, 0x6000);
  setReg(0, 0);
  run({"lfdu f1, 8(r3)",        // r3 = 0x5000
       "lfdx f2, r3, r0",       // rA field r3, rB r0 = 0
       "stfdux f4, r6, r5",     // r6 = 0x6008
       "stfiwx f4, r6, r5",     // low word at 0x6010
       "stfsu f1, 0x20(r6)"});  // r6 = 0x6028
  EXPECT_EQ(Own->fpr[1], 0x1122334455667788u);
  EXPECT_EQ(Own->fpr[2], 0x1122334455667788u);
  EXPECT_EQ(reg(3), 0x5000u);
  EXPECT_EQ(peek64(0x6008), 0xCAFEF00DDEADBEEFu);
  EXPECT_EQ(peek(0x6010), 0xDEADBEEFu);
  EXPECT_EQ(reg(6), 0x6028u);
  EXPECT_EQ(pc(), 0x2014u);
}

TEST_F(Ppc750FloatAccess, UnalignedAccessesGoByBytes) {
  poke(0x5004, 0x01020304);
  poke(0x5008, 0x05060708);
  setReg(3, 0x5004);
  Own->fpr[3] = 0x1112131415161718;
  run({"lfd f1, 0(r3)", "lfs f2, 1(r3)", "stfd f3, 0x103(r3)"});
  EXPECT_EQ(Own->fpr[1], 0x0102030405060708u);
  EXPECT_EQ(Own->fpr[2], 0x38406080A0000000u); // 0x02030405 as binary64
  EXPECT_EQ(peek(0x5104), 0x00000011u);
  EXPECT_EQ(peek(0x5108), 0x12131415u);
  EXPECT_EQ(peek(0x510C), 0x16171800u);
}

TEST_F(Ppc750FloatAccess, UpdateFormWithRaZeroIsIllegal) {
  setReg(0, 0x5000);
  Own->fpr[1] = 7;
  run({"lfsu f1, 0(r0)"}, MsrFP);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000, 0x00080000u);
  EXPECT_EQ(Own->fpr[1], 7u);
  EXPECT_EQ(reg(0), 0x5000u);
}

TEST_F(Ppc750FloatAccess, MovesChangeOnlyTheSign) {
  Own->fpr[1] = 0x7FF0000000000001; // signalling NaN
  Cpu->fpscr = 0x00020000;          // FI
  run({"fmr f2, f1", "fneg f3, f1", "fabs f4, f3", "fnabs f5, f1"});
  EXPECT_EQ(Own->fpr[2], 0x7FF0000000000001u);
  EXPECT_EQ(Own->fpr[3], 0xFFF0000000000001u);
  EXPECT_EQ(Own->fpr[4], 0x7FF0000000000001u);
  EXPECT_EQ(Own->fpr[5], 0xFFF0000000000001u);
  EXPECT_EQ(Cpu->fpscr, 0u);
}

TEST_F(Ppc750FloatAccess, RecordFormsCopyFpscrFieldZeroToCrOne) {
  Cpu->fpscr = 0x92000000; // FX, OX, XX
  Cpu->cr = 0xFFFFFFFF;
  run({"fmr. f2, f1"});
  EXPECT_EQ(Cpu->cr, 0xF9FFFFFFu);
  Cpu->cr = 0;
  run({"mffs. f6"});
  EXPECT_EQ(Own->fpr[6], 0x92000000u);
  EXPECT_EQ(Cpu->cr, 0x09000000u);
}

TEST_F(Ppc750FloatAccess, MtfsfRestoresWhatMffsRead) {
  // FX, XX and the enables XE: FEX and VX come from the summary.
  Cpu->fpscr = 0x82000008 | 0x60000000 | 0x00000002;
  run({"mffs f1", "mtfsf 0xff, f1"});
  EXPECT_EQ(Cpu->fpscr, 0xC200000Au); // FEX kept (XX and XE), VX cleared
  Own->fpr[1] = 0x00000000F0000003;
  Cpu->fpscr = 0;
  run({"mtfsf 0x81, f1"});          // fields 0 and 7
  EXPECT_EQ(Cpu->fpscr, 0x90000003u); // FX and OX written; VX, FEX recomputed
}

TEST_F(Ppc750FloatAccess, ComputationalInstructionsNeedMsrFp) {
  struct Case {
    const char *Text;
    uint32_t Msr, Pc, Srr1Cause;
  } cases[] = {
      {"fmr f2, f1", 0, 0x800, 0},
      {"fadd f2, f1, f1", 0, 0x800, 0},
      {"fcmpu 1, f1, f1", 0, 0x800, 0},
      {"fnmsubs. f2, f1, f1, f1", 0, 0x800, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Own->fpr[2] = 5;
    run({c.Text}, c.Msr);
    EXPECT_EQ(pc(), c.Pc);
    EXPECT_EQ(Cpu->srr[0], 0x2000u);
    EXPECT_EQ(Cpu->srr[1] & 0x001F0000, c.Srr1Cause);
    EXPECT_EQ(Own->fpr[2], 5u);
  }
}

TEST_F(Ppc750FloatAccess, FpscrMovesLoadsAndStoresRunWithoutMsrFp) {
  Cpu->fpscr = 0x00000004;
  Own->fpr[1] = 0x0123456789ABCDEF;
  setReg(3, 0x5000);
  run({"mffs f2", "stfd f1, 0(r3)", "lfd f3, 0(r3)"}, 0);
  EXPECT_EQ(Own->fpr[2], 4u);
  EXPECT_EQ(Own->fpr[3], 0x0123456789ABCDEFu);
  EXPECT_EQ(pc(), 0x200Cu);
}

TEST_F(Ppc750FloatAccess, EnabledExceptionRaisedAfterTheMove) {
  Cpu->fpscr = 0x42000008; // FEX from XX with XE
  Own->fpr[1] = 0x4000000000000000;
  run({"fmr f2, f1"}, MsrFP | MsrFE0);
  EXPECT_EQ(Own->fpr[2], 0x4000000000000000u);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000, 0x00100000u);
}

double bits(uint64_t v) {
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
uint64_t bitsOf(double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  return v;
}

/// The host's a × c + b in a rounding mode; volatile so that the
/// operation stays between the mode changes.
[[gnu::noinline]] double hostFma(double a, double c, double b, int mode) {
  volatile double x = a, y = c, z = b;
  std::fesetround(mode);
  volatile double r = std::fma(x, y, z);
  std::fesetround(FE_TONEAREST);
  return r;
}

constexpr uint64_t One = 0x3FF0000000000000, MinusOne = 0xBFF0000000000000,
                   PlusInf = 0x7FF0000000000000,
                   MinusInf = 0xFFF0000000000000, QNaN = 0x7FF8000000000001,
                   DefaultNaN = 0x7FF8000000000000;

TEST_F(Ppc750FloatAccess, ArithmeticResultsAndExceptionBits) {
  struct Case {
    const char *Text; // frD f4, frA f1, frB f2, frC f3
    uint64_t A, B, C;
    uint32_t FpscrIn;
    uint64_t Result;
    uint32_t FpscrOut;
  } cases[] = {
      {"fadd f4, f1, f2", PlusInf, MinusInf, 0, 0, DefaultNaN, 0xA0811000},
      {"fadd f4, f1, f2", QNaN, One, 0, 0x00020000, QNaN, 0x00011000},
      {"fadd f4, f1, f2", 0x7FF4000000000000, One, 0, 0, 0x7FFC000000000000,
       0xA1011000},
      {"fsub f4, f1, f2", PlusInf, PlusInf, 0, 0, DefaultNaN, 0xA0811000},
      {"fadd f4, f1, f2", One, 0x3C30000000000000, 0, 0, One, 0x82024000},
      {"fdiv f4, f1, f2", One, 0, 0, 0, PlusInf, 0x84005000},
      {"fdiv f4, f1, f2", 0, 0, 0, 0, DefaultNaN, 0xA0211000},
      {"fdiv f4, f1, f2", PlusInf, MinusInf, 0, 0, DefaultNaN, 0xA0411000},
      {"fmul f4, f1, f3", PlusInf, 0, 0, 0, DefaultNaN, 0xA0111000},
      // Multiply-adds: one rounding; a NaN addend wins over infinity × 0.
      {"fmadd f4, f1, f3, f2", 0x3FF0000000000001, MinusOne,
       0x3FEFFFFFFFFFFFFF, 0, 0x3C9FFFFFFFFFFFFE, 0x00004000},
      {"fmadd f4, f1, f3, f2", PlusInf, QNaN, 0, 0, QNaN, 0xA0111000},
      {"fmsub f4, f1, f3, f2", PlusInf, PlusInf, One, 0, DefaultNaN,
       0xA0811000},
      {"fnmadd f4, f1, f3, f2", One, MinusOne, One, 0, 0x8000000000000000,
       0x00012000},
      {"fnmadd f4, f1, f3, f2", One, MinusOne, One, 3, 0x8000000000000000,
       0x00012003},
      {"fnmsub f4, f1, f3, f2", One, One, One, 0, 0x8000000000000000,
       0x00012000},
      {"fnmadd f4, f1, f3, f2", 0xFFF8000000000001, One, One, 0,
       0xFFF8000000000001, 0x00011000},
      {"fmadds f4, f1, f3, f2", 0x4000000000000000, One, 0x4008000000000000,
       0, 0x401C000000000000, 0x00004000},
      // Single precision works on the truncated single views.
      {"fadds f4, f1, f2", 0x3FF0000004000000, 0, 0, 0, One, 0x00004000},
      // A binary32 subnormal result is reported as subnormal.
      {"fmuls f4, f1, f3", 0x3B90000000000000, 0, 0x3B90000000000000, 0,
       0x3730000000000000, 0x00014000},
      {"frsp f4, f2", 0, 0x3730000000000000, 0, 0, 0x3730000000000000,
       0x00004000},
      {"frsp f4, f2", 0, 0x3FF0000030000000, 0, 0, 0x3FF0000040000000,
       0x82024000}, // nearest: the tie goes to the even neighbour, up
      {"frsp f4, f2", 0, 0x3FF0000010000000, 0, 0, One, 0x82024000}, // down
      {"fsqrt f4, f2", 0, 0x8000000000000000, 0, 0, 0x8000000000000000,
       0x00012000},
      {"fsqrt f4, f2", 0, 0xBFF0000000000000, 0, 0, DefaultNaN, 0xA0011200},
      {"fsqrt f4, f2", 0, 0xFFF8000000000000, 0, 0, 0xFFF8000000000000,
       0xA0011200},
      {"fsqrt f4, f2", 0, 0x4010000000000000, 0, 0, 0x4000000000000000,
       0x00004000},
      // fre of +0: ZX and FX; FI and XX keep their values.
      {"fre f4, f2", 0, 0, 0, 0x02020000, PlusInf, 0x86025000},
      {"fre f4, f2", 0, 0x4008000000000000, 0, 0, 0x3FD5555555555555,
       0x00004000},
      {"frsqrte f4, f2", 0, 0x4010000000000000, 0, 0, 0x3FE0000000000000,
       0x00004000},
      {"frsqrte f4, f2", 0, PlusInf, 0, 0, 0, 0x00002000},
      {"frsqrte f4, f2", 0, 0x8000000000000000, 0, 0, MinusInf, 0x84009000},
      {"frsqrte f4, f2", 0, 0xC000000000000000, 0, 0, DefaultNaN, 0xA0011200},
      // fsel: -0 selects frC, a NaN frB; FI cleared, no result class.
      {"fsel f4, f1, f3, f2", 0x8000000000000000, 5, 6, 0x00020000, 6, 0},
      {"fsel f4, f1, f3, f2", QNaN, 5, 6, 0, 5, 0},
      {"fsel f4, f1, f3, f2", MinusInf, 5, 6, 0, 5, 0},
      {"fctiw f4, f2", 0, 0x4004000000000000, 0, 0, 2, 0x82020000},
      {"fctiw f4, f2", 0, 0x400C000000000000, 0, 0, 4, 0x82020000},
      {"fctiwz f4, f2", 0, 0xC00599999999999A, 0, 0, 0xFFFFFFFFFFFFFFFE,
       0x82020000},
      {"fctiw f4, f2", 0, QNaN, 0, 0, 0x80000000, 0xA0000100},
      {"fctiw f4, f2", 0, 0xC1E0000000200000, 0, 0, 0xFFFFFFFF80000000,
       0xA0000100},
      {"fctiwz f4, f2", 0, 0xC1E0000000200000, 0, 0, 0x80000000, 0xA0000100},
      {"fctiw f4, f2", 0, 0x41E0000000000000, 0, 0, 0x7FFFFFFF, 0xA0000100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    SCOPED_TRACE(c.B);
    Own->fpr[1] = c.A;
    Own->fpr[2] = c.B;
    Own->fpr[3] = c.C;
    Cpu->fpscr = c.FpscrIn;
    run({c.Text});
    EXPECT_EQ(Own->fpr[4], c.Result);
    EXPECT_EQ(Cpu->fpscr, c.FpscrOut);
    EXPECT_EQ(pc(), 0x2004u);
  }
}

TEST_F(Ppc750FloatAccess, FusedMultiplyAddRoundsOnceInEveryMode) {
  // Pseudo-random finite operands, a third of the addends close to minus
  // the product (cancellation), some subnormal; checked against the host's
  // fused multiply-add in the same rounding mode.
  const int hostModes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD,
                            FE_DOWNWARD};
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed;
  };
  auto operand = [&next](int exponentSpread) {
    uint64_t r = next();
    int e = 1023 + int(r >> 54) % (2 * exponentSpread + 1) - exponentSpread;
    if ((r & 0xF) == 0)
      e = 0; // subnormal
    return (r & (1ull << 63)) | (uint64_t(e) << 52) | (next() >> 12);
  };
  load(0x2000, {"fmadd f4, f1, f3, f2"});
  for (int i = 0; i < 4000; ++i) {
    uint32_t rn = uint32_t(i & 3);
    uint64_t a = operand(600), m = operand(600), b;
    double p = bits(a) * bits(m);
    if (i % 3 == 0 && std::isfinite(p))
      b = bitsOf(-p) ^ (next() & 0xFF);
    else
      b = operand(1000);
    double expected = hostFma(bits(a), bits(m), bits(b), hostModes[rn]);
    SCOPED_TRACE(::testing::Message() << std::hex << a << " " << m << " " << b
                                      << " mode " << rn);
    Own->fpr[1] = a;
    Own->fpr[2] = b;
    Own->fpr[3] = m;
    Cpu->fpscr = rn;
    setMsr(MsrFP);
    setPc(0x2000);
    step(1);
    ASSERT_EQ(Own->fpr[4], bitsOf(expected));
  }
}

TEST_F(Ppc750FloatAccess, ComparesSetCrFieldAndFpcc) {
  struct Case {
    const char *Text;
    uint64_t A, B;
    uint32_t FpscrIn, Cr, FpscrOut;
  } cases[] = {
      {"fcmpu 1, f1, f2", QNaN, One, 0, 0x01000000, 0x00001000},
      {"fcmpo 1, f1, f2", QNaN, One, 0, 0x01000000, 0xA0081000},
      // A signalling NaN with VE: VXSNAN only (and FEX from VE).
      {"fcmpo 1, f1, f2", 0x7FF4000000000000, One, 0x80, 0x01000000,
       0xE1001080},
      {"fcmpo 1, f1, f2", 0x7FF4000000000000, One, 0, 0x01000000, 0xA1081000},
      {"fcmpu 7, f1, f2", 0, 0x8000000000000000, 0, 0x00000002, 0x00002000},
      {"fcmpu 0, f1, f2", One, PlusInf, 0x00020000, 0x80000000, 0x00008000},
      {"fcmpu 0, f1, f2", One, 0, 0, 0x40000000, 0x00004000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Own->fpr[1] = c.A;
    Own->fpr[2] = c.B;
    Cpu->fpscr = c.FpscrIn;
    Cpu->cr = 0;
    run({c.Text});
    EXPECT_EQ(Cpu->cr, c.Cr);
    EXPECT_EQ(Cpu->fpscr, c.FpscrOut);
  }
}

TEST_F(Ppc750FloatAccess, RoundingModeFromFpscr) {
  // 1 + 2^-53 exactly halfway: nearest even, toward zero, up, down.
  const uint64_t Half = 0x3CA0000000000000;
  const uint64_t expected[4] = {One, One, 0x3FF0000000000001, One};
  for (uint32_t rn = 0; rn < 4; ++rn) {
    SCOPED_TRACE(rn);
    Own->fpr[1] = One;
    Own->fpr[2] = Half;
    Cpu->fpscr = rn;
    run({"fadd f4, f1, f2"});
    EXPECT_EQ(Own->fpr[4], expected[rn]);
    EXPECT_EQ(Cpu->fpscr, 0x82024000u | rn);
  }
}

TEST_F(Ppc750FloatAccess, InexactAdditionWithXeRaisesAfterWriting) {
  Own->fpr[1] = One;
  Own->fpr[2] = 0x3C30000000000000; // 2^-60
  Cpu->fpscr = 0x00000008;          // XE
  run({"fadd. f4, f1, f2"}, MsrFP | MsrFE0);
  EXPECT_EQ(Own->fpr[4], One);
  EXPECT_EQ(Cpu->fpscr, 0xC2024008u); // FX FEX XX FI, FPRF +normal, XE
  EXPECT_EQ(Cpu->cr >> 24, 0xCu);            // CR1 = FX FEX 0 0
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000, 0x00100000u);
  // Without FE0/FE1 the same addition only sets the bits.
  Cpu->fpscr = 0x00000008;
  run({"fadd f4, f1, f2"}, MsrFP);
  EXPECT_EQ(Cpu->fpscr, 0xC2024008u);
  EXPECT_EQ(pc(), 0x2004u);
}

} // namespace
} // namespace ppc750test::float_test
} // namespace vorn
