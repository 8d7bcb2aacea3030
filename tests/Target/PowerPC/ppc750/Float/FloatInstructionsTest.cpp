//===- FloatInstructionsTest.cpp - The 750's floating-point instructions --===//
//
// One instruction at a time on a 750 over RAM: its result register, the
// whole FPSCR afterwards (sticky and summary bits, FI, FPRF) and CR, for
// the special operands of each family; the FPSCR moves; loads and stores
// through the single view and the single store; FP unavailable and the
// enabled-exception program interrupt.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/ppc750/Board.h"

#include "vorn/Target/SoftFloat.h"

#include <random>
#include <string>

namespace vorn {
namespace ppc750test {
namespace {

// Runs one instruction at a time on the Board fixture and compares what it leaves in f1, the
// FPSCR, CR, memory and the save registers with expected values. The path of a test is to build an
// instruction word, pass it with operands and a starting FPSCR to run(), and then read the state
// through Own and Cpu. Hand-written tables pin down the special cases, while the oracle namespace
// derives expectations for pseudo-random operands from the SoftFloat library. General registers
// and memory survive from one run() to the next within a test, so base registers are set before
// the loops that use them.
constexpr uint32_t At = 0x1000;
constexpr uint32_t MsrFp = 0x2000, MsrFe0 = 0x800, MsrMe = 0x1000;

// Instruction words: frD is f1, frA f2, frB f3, frC f4 throughout.
constexpr uint32_t aForm(uint32_t op, uint32_t xo, uint32_t a, uint32_t b, uint32_t c,
                         uint32_t rc = 0) {
  // The 1 << 21 fixes the destination at f1. Fadd works out as 63 << 26 | 1 << 21 | 2 << 16 | 3 <<
  // 11 | 21 << 1 = 0xFC22182A. Arguments are not masked, so a value wider than its field would
  // spill into the next one.
  return op << 26 | 1u << 21 | a << 16 | b << 11 | c << 6 | xo << 1 | rc;
}
constexpr uint32_t xForm(uint32_t op, uint32_t d, uint32_t a, uint32_t b, uint32_t xo,
                         uint32_t rc = 0) {
  // Unlike in aForm, the destination field is a parameter, because it does not always name a
  // register: compares pass a CR field number shifted left by 2, and the single-bit FPSCR moves
  // pass a bit number counted from the most significant end.
  return op << 26 | d << 21 | a << 16 | b << 11 | xo << 1 | rc;
}
constexpr uint32_t dForm(uint32_t op, uint32_t d, uint32_t a, uint32_t disp) {
  // The mask keeps a negative displacement from spreading its sign bits over rA and the opcode.
  return op << 26 | d << 21 | a << 16 | (disp & 0xFFFF);
}

// The register numbers must match the operand placement in run(): a goes to f2, b to f3, c to f4.
// The multiply takes its second factor from frC, so Fmuls leaves the frB field zero. Both compares
// target CR field 3.
constexpr uint32_t Fadd = aForm(63, 21, 2, 3, 0), FaddDot = aForm(63, 21, 2, 3, 0, 1),
                   Fdiv = aForm(63, 18, 2, 3, 0), Fmadd = aForm(63, 29, 2, 3, 4),
                   Fnmadd = aForm(63, 31, 2, 3, 4), Fnmsub = aForm(63, 30, 2, 3, 4),
                   Fadds = aForm(59, 21, 2, 3, 0), Fmuls = aForm(59, 25, 2, 0, 4),
                   Fsqrt = aForm(63, 22, 0, 3, 0), Fre = aForm(63, 24, 0, 3, 0),
                   Frsqrte = aForm(63, 26, 0, 3, 0), Fsel = aForm(63, 23, 2, 3, 4),
                   Frsp = xForm(63, 1, 0, 3, 12), Fctiw = xForm(63, 1, 0, 3, 14),
                   Fctiwz = xForm(63, 1, 0, 3, 15), Fmr = xForm(63, 1, 0, 3, 72),
                   Fcmpu = xForm(63, 3 << 2, 2, 3, 0), Fcmpo = xForm(63, 3 << 2, 2, 3, 32),
                   Mffs = xForm(63, 1, 0, 0, 583);

// Register images.
constexpr uint64_t One = 0x3FF0000000000000, MinusOne = 0xBFF0000000000000,
                   Zero = 0, MinusZero = 0x8000000000000000, Inf = 0x7FF0000000000000,
                   MinusInf = 0xFFF0000000000000, DefaultNaN = 0x7FF8000000000000,
                   QNaN = 0x7FF8000000000005, SNaN = 0x7FF4000000000000;

// FPSCR bits.
constexpr uint32_t FX = 0x80000000, FEX = 0x40000000, VX = 0x20000000, ZX = 0x04000000,
                   XX = 0x02000000, VXSNAN = 0x01000000, VXISI = 0x00800000,
                   VXIDI = 0x00400000, VXZDZ = 0x00200000, VXIMZ = 0x00100000,
                   VXVC = 0x00080000, FI = 0x00020000, VXSQRT = 0x00000200,
                   VXCVI = 0x00000100, VE = 0x80, XE = 0x08;
// FPRF classes.
constexpr uint32_t ClassQNaN = 0x11000, ClassMinusInf = 0x09000, ClassPlusInf = 0x05000,
                   ClassPlusNormal = 0x04000, ClassPlusSubnormal = 0x14000,
                   ClassMinusZero = 0x12000, ClassPlusZero = 0x02000;

class Ppc750Float : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    flatBats();
  }
  /// Runs \p word at At with the MSR; FPRs 2, 3, 4 = a, b, c.
  void run(uint32_t word, uint64_t a, uint64_t b, uint64_t c, uint32_t fpscr,
           uint32_t msr = MsrFp | MsrMe | MsrIR | MsrDR) {
    // A recognisable pattern in the destination shows whether the instruction wrote it; the
    // interrupt tests expect to find it unchanged.
    Own->fpr[1] = 0xDEADBEEFDEADBEEFull;
    Own->fpr[2] = a;
    Own->fpr[3] = b;
    Own->fpr[4] = c;
    // The value goes straight into the state without passing through an FPSCR move, so a test may
    // start from summary bits that do not agree with their causes.
    Cpu->fpscr = fpscr;
    // With CR cleared first, the tests can compare the whole register and so also notice bits set
    // in a field that the instruction should not touch.
    Cpu->cr = 0;
    poke(At, word);
    setMsr(msr);
    setPc(At);
    // One step covers either outcome: pc is At + 4 after normal completion, or already the vector
    // (0x700 or 0x800) when the instruction interrupts.
    step(1);
  }
};

// A, B and C follow the register fields, not the order of the arithmetic. A multiply-add computes
// A * C + B, so the row for inf*0 + 1 has A = Inf, B = One, C = Zero.
struct Case {
  const char *What;
  uint32_t Word;
  uint64_t A, B, C;
  uint32_t FpscrIn;
  uint64_t Result;
  uint32_t FpscrOut;
};

TEST_F(Ppc750Float, ComputationalEdgeCases) {
  // In the mode 2 and 3 rows the addend 0x3C30000000000000 is 2^-60, far below half a unit in the
  // last place of 1. Mode 2 still moves up to 0x3FF0000000000001 while mode 3 returns 1, and both
  // are inexact. The fmuls row gives 2^-126 * 2^-1 = 2^-127, classed as subnormal because binary32
  // is the result format; frsp of that same value is expected to report normal. Out-of-range fctiw
  // and fctiwz differ in the upper word of the image.
  const Case cases[] = {
      {"fadd +inf -inf", Fadd, Inf, MinusInf, 0, 0, DefaultNaN, FX | VX | VXISI | ClassQNaN},
      {"fadd quiet NaN clears FI", Fadd, QNaN, One, 0, FI, QNaN, ClassQNaN},
      {"fadd signalling NaN", Fadd, SNaN, One, 0, 0, 0x7FFC000000000000,
       FX | VX | VXSNAN | ClassQNaN},
      {"fadd mode 2 rounds up", Fadd, One, 0x3C30000000000000, 0, 2, 0x3FF0000000000001,
       FX | XX | FI | ClassPlusNormal | 2},
      {"fadd mode 3 rounds down", Fadd, One, 0x3C30000000000000, 0, 3, One,
       FX | XX | FI | ClassPlusNormal | 3},
      {"exact fadd clears FI, keeps XX", Fadd, One, One, 0, XX | FI, 0x4000000000000000,
       XX | ClassPlusNormal},
      {"fdiv 1/+0", Fdiv, One, Zero, 0, 0, Inf, FX | ZX | ClassPlusInf},
      {"fdiv 0/0", Fdiv, Zero, Zero, 0, 0, DefaultNaN, FX | VX | VXZDZ | ClassQNaN},
      {"fdiv inf/inf", Fdiv, Inf, Inf, 0, 0, DefaultNaN, FX | VX | VXIDI | ClassQNaN},
      {"fmadd inf*0 + quiet NaN", Fmadd, Inf, QNaN, Zero, 0, QNaN, FX | VX | VXIMZ | ClassQNaN},
      {"fmadd inf*0 + 1", Fmadd, Inf, One, Zero, 0, DefaultNaN, FX | VX | VXIMZ | ClassQNaN},
      {"fmadd inf*1 - inf", Fmadd, Inf, MinusInf, One, 0, DefaultNaN,
       FX | VX | VXISI | ClassQNaN},
      {"fmadd NaN order a, b, c", Fmadd, One, 0x7FF8000000000002, 0x7FF8000000000003, 0,
       0x7FF8000000000002, ClassQNaN},
      {"fnmadd 1*1 + -1 mode 0", Fnmadd, One, MinusOne, One, 0, MinusZero, ClassMinusZero},
      {"fnmadd 1*1 + -1 mode 1", Fnmadd, One, MinusOne, One, 1, MinusZero, ClassMinusZero | 1},
      {"fnmadd 1*1 + -1 mode 2", Fnmadd, One, MinusOne, One, 2, MinusZero, ClassMinusZero | 2},
      {"fnmadd 1*1 + -1 mode 3", Fnmadd, One, MinusOne, One, 3, MinusZero, ClassMinusZero | 3},
      {"fnmsub 1*1 - 1", Fnmsub, One, One, One, 0, MinusZero, ClassMinusZero},
      {"fnmadd keeps a NaN's sign", Fnmadd, 0xFFF8000000000007, One, One, 0,
       0xFFF8000000000007, ClassQNaN},
      {"fadds on truncated views", Fadds, 0x3FF0000000400000, Zero, 0, 0, One, ClassPlusNormal},
      {"fmuls binary32 subnormal", Fmuls, 0x3810000000000000, 0, 0x3FE0000000000000, 0,
       0x3800000000000000, ClassPlusSubnormal},
      {"frsp of the same is normal", Frsp, 0, 0x3800000000000000, 0, 0, 0x3800000000000000,
       ClassPlusNormal},
      {"frsp of 1e300 overflows", Frsp, 0, 0x7E37E43C8800759C, 0, 0, Inf,
       FX | 0x10000000 | XX | FI | ClassPlusInf},
      {"fsqrt -0", Fsqrt, 0, MinusZero, 0, 0, MinusZero, ClassMinusZero},
      {"fsqrt -1", Fsqrt, 0, MinusOne, 0, 0, DefaultNaN, FX | VX | VXSQRT | ClassQNaN},
      {"fsqrt negative quiet NaN", Fsqrt, 0, 0xFFF8000000000000, 0, 0, 0xFFF8000000000000,
       FX | VX | VXSQRT | ClassQNaN},
      {"fre +0 leaves XX and FI", Fre, 0, Zero, 0, XX | FI, Inf,
       FX | ZX | XX | FI | ClassPlusInf},
      {"fre 3", Fre, 0, 0x4008000000000000, 0, 0, 0x3FD5555555555555, ClassPlusNormal},
      {"frsqrte 4", Frsqrte, 0, 0x4010000000000000, 0, 0, 0x3FE0000000000000, ClassPlusNormal},
      {"frsqrte +inf", Frsqrte, 0, Inf, 0, 0, Zero, ClassPlusZero},
      {"frsqrte -0", Frsqrte, 0, MinusZero, 0, 0, MinusInf, FX | ZX | ClassMinusInf},
      {"frsqrte -2", Frsqrte, 0, 0xC000000000000000, 0, 0, DefaultNaN,
       FX | VX | VXSQRT | ClassQNaN},
      {"fsel -0 takes frC", Fsel, MinusZero, One, 0x4000000000000000, FI, 0x4000000000000000, 0},
      {"fsel NaN takes frB", Fsel, QNaN, One, 0x4000000000000000, 0, One, 0},
      {"fctiw 2.5", Fctiw, 0, 0x4004000000000000, 0, 0, 2, FX | XX | FI},
      {"fctiw 3.5", Fctiw, 0, 0x400C000000000000, 0, 0, 4, FX | XX | FI},
      {"fctiwz -2.7", Fctiwz, 0, 0xC00599999999999A, 0, 0, 0xFFFFFFFFFFFFFFFE, FX | XX | FI},
      {"fctiw quiet NaN", Fctiw, 0, QNaN, 0, 0, 0x0000000080000000, FX | VX | VXCVI},
      {"fctiw signalling NaN", Fctiw, 0, SNaN, 0, 0, 0x0000000080000000,
       FX | VX | VXSNAN | VXCVI},
      {"fctiw -3e9", Fctiw, 0, 0xC1E65A0BC0000000, 0, 0, 0xFFFFFFFF80000000, FX | VX | VXCVI},
      {"fctiwz -3e9", Fctiwz, 0, 0xC1E65A0BC0000000, 0, 0, 0x0000000080000000, FX | VX | VXCVI},
      {"fmr clears FI only", Fmr, 0, SNaN, 0, FI | XX, SNaN, XX},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.What);
    run(k.Word, k.A, k.B, k.C, k.FpscrIn);
    // Rows that raise an exception must also complete normally, since their enable bits and
    // MSR[FE0] and MSR[FE1] are clear.
    EXPECT_EQ(pc(), At + 4);
    EXPECT_EQ(Own->fpr[1], k.Result) << std::hex << Own->fpr[1];
    EXPECT_EQ(Cpu->fpscr, k.FpscrOut) << std::hex << Cpu->fpscr;
  }
}

TEST_F(Ppc750Float, RecordFormCopiesFpscrFieldZeroToCr1) {
  run(FaddDot, Inf, MinusInf, 0, 0);
  // The FPSCR ends as 0xA0811000; its top four bits, 0xA, land in CR field 1, which starts 24 bits
  // up.
  EXPECT_EQ(Cpu->cr, 0x0A000000u); // FX and VX
}

// Cond uses 8 for less, 4 for greater, 2 for equal and 1 for unordered. The same four bits appear
// in the FPSCR shifted left by 12, so less gives 0x8000. The class bit 0x10000 above them is not
// part of a compare's result and has to survive. For a signalling NaN, fcmpo adds VXVC when VE is
// clear but leaves it out when VE is set.
TEST_F(Ppc750Float, ComparesSetFpccAndTheCrField) {
  struct Compare {
    const char *What;
    uint32_t Word;
    uint64_t A, B;
    uint32_t FpscrIn, Cond, FpscrOut;
  } cases[] = {
      {"fcmpu quiet NaN", Fcmpu, QNaN, One, FI, 1, 0x1000},
      {"fcmpo quiet NaN", Fcmpo, QNaN, One, 0, 1, FX | VX | VXVC | 0x1000},
      {"fcmpo signalling NaN, VE", Fcmpo, SNaN, One, VE, 1, FX | FEX | VX | VXSNAN | VE | 0x1000},
      {"fcmpo signalling NaN", Fcmpo, SNaN, One, 0, 1, FX | VX | VXSNAN | VXVC | 0x1000},
      {"fcmpu +0 -0", Fcmpu, Zero, MinusZero, 0, 2, 0x2000},
      {"fcmpu less keeps C", Fcmpu, MinusOne, One, 0x10000, 8, 0x18000},
      {"fcmpu greater", Fcmpu, One, MinusInf, 0, 4, 0x4000},
  };
  for (const Compare &k : cases) {
    SCOPED_TRACE(k.What);
    run(k.Word, k.A, k.B, 0, k.FpscrIn);
    // Field n of CR starts at bit 28 - 4n from the low end, which is 16 for field 3.
    EXPECT_EQ(Cpu->cr, k.Cond << 16); // CR field 3
    EXPECT_EQ(Cpu->fpscr, k.FpscrOut) << std::hex << Cpu->fpscr;
  }
}

TEST_F(Ppc750Float, FpscrMoves) {
  // mtfsb1 of FEX or VX changes nothing; mtfsb0 0 clears FX.
  run(xForm(63, 1, 0, 0, 38), 0, 0, 0, 0);
  // Bit number 1 is FEX, a summary that follows from other bits, so asking to set it has no
  // effect.
  EXPECT_EQ(Cpu->fpscr, 0u);
  run(xForm(63, 2, 0, 0, 38, 1), 0, 0, 0, FX);
  EXPECT_EQ(Cpu->fpscr, FX);
  // The record form copies the FPSCR after the move: FX alone is 8 in CR field 1.
  EXPECT_EQ(Cpu->cr, 0x08000000u);
  run(xForm(63, 0, 0, 0, 70), 0, 0, 0, FX | XX);
  EXPECT_EQ(Cpu->fpscr, XX);
  // mtfsb1 of XE with XX set raises FEX.
  run(xForm(63, 28, 0, 0, 38), 0, 0, 0, XX);
  // Bit number 28 is 0x80000000 >> 28 = 0x08, which is XE. FX stays clear because enabling an
  // exception that is already recorded is not a new exception.
  EXPECT_EQ(Cpu->fpscr, FEX | XX | XE);
  // mcrfs from field 1 copies and clears UX ZX XX VXSNAN; field 4 clears nothing.
  run(xForm(63, 5 << 2, 1 << 2, 0, 64), 0, 0, 0, FX | VX | ZX | VXSNAN | 0x1000);
  // The source is 0xA5001000, whose field 1 is 5 (ZX and VXSNAN). Destination field 5 starts at
  // bit 28 - 20 = 8.
  EXPECT_EQ(Cpu->cr, 0x5u << 8);
  // VX disappears along with VXSNAN, its sole cause here, while FX is sticky and stays.
  EXPECT_EQ(Cpu->fpscr, FX | 0x1000u);
  run(xForm(63, 0, 4 << 2, 0, 64), 0, 0, 0, 0x5000);
  EXPECT_EQ(Cpu->cr, 0x50000000u);
  EXPECT_EQ(Cpu->fpscr, 0x5000u);
  // mtfsfi writes FX as given and recomputes FEX and VX.
  run(xForm(63, 0, 0, 0xF << 1, 134), 0, 0, 0, 0); // field 0 = 0b1111
  // The four ones aim at FX, FEX, VX and the overflow bit 0x10000000. FEX and VX drop out because
  // no enabled or invalid cause is set.
  EXPECT_EQ(Cpu->fpscr, FX | 0x10000000u);
  // mffs, then mtfsf 0xFF of the same register, restores all but FEX/VX.
  const uint32_t saved = FX | FEX | VX | XX | FI | 0x40000 | ClassPlusNormal | 0x3;
  run(Mffs, 0, 0, 0, saved);
  EXPECT_EQ(Own->fpr[1], uint64_t(saved));
  // The saved image is read from f1 as the argument is evaluated, before run() overwrites f1 with
  // its pattern. It arrives in f2, which is why the word names register 2 in its frB field. The
  // 0xFF mask selects all eight fields.
  run(63u << 26 | 0xFFu << 17 | 2u << 11 | 711u << 1, Own->fpr[1], 0, 0, 0);
  // FEX and VX were set in the saved image without an enable bit or an invalid cause, so
  // recomputing them clears both.
  EXPECT_EQ(Cpu->fpscr, FX | XX | FI | 0x40000u | ClassPlusNormal | 0x3);
}

TEST_F(Ppc750Float, LoadsAndStoresUseTheSingleViewAndStore) {
  // The base register is set once for both loops, which holds because none of their instructions
  // is an update form.
  setReg(5, 0x8000);
  struct Store {
    const char *What;
    uint32_t Word;
    uint64_t Value;
    uint32_t Addr, High, Low;
  } stores[] = {
      {"stfs 1e300", dForm(52, 2, 5, 0), 0x7E37E43C8800759C, 0x8000, 0x7F7FFFFF, 0},
      {"stfs sNaN low payload", dForm(52, 2, 5, 0), 0x7FF0000000000001, 0x8000, 0x7F800000, 0},
      {"stfs 1 + 2^-40", dForm(52, 2, 5, 0), 0x3FF0000000001000, 0x8000, 0x3F800000, 0},
      {"stfiwx low word", xForm(31, 2, 0, 5, 983), 0xFFF8000012345678, 0x8000, 0x12345678, 0},
      {"stfd at 4 mod 8", dForm(54, 2, 5, 4), 0x0123456789ABCDEF, 0x8004, 0x01234567,
       0x89ABCDEF},
  };
  for (const Store &k : stores) {
    SCOPED_TRACE(k.What);
    // Both words are cleared so that the Low check also proves that the four-byte stores leave the
    // following word alone.
    poke(k.Addr, 0);
    poke(k.Addr + 4, 0);
    run(k.Word, k.Value, 0, 0, 0);
    EXPECT_EQ(peek(k.Addr), k.High);
    EXPECT_EQ(peek(k.Addr + 4), k.Low);
    // Stores raise no flags, even where 1e300 is cut down to the largest finite single or 1 +
    // 2^-40 loses its low bit.
    EXPECT_EQ(Cpu->fpscr, 0u);
  }
  struct Load {
    const char *What;
    uint32_t Word, Addr, High, Low;
    uint64_t Result;
  } loads[] = {
      {"lfs sNaN", dForm(48, 1, 5, 0), 0x8000, 0x7FA00000, 0, 0x7FF4000000000000},
      {"lfs smallest subnormal", dForm(48, 1, 5, 0), 0x8000, 0x00000001, 0, 0x36A0000000000000},
      {"lfs negative quiet NaN", dForm(48, 1, 5, 0), 0x8000, 0xFFC00001, 0, 0xFFF8000020000000},
      {"lfd at 4 mod 8", dForm(50, 1, 5, 4), 0x8004, 0x01234567, 0x89ABCDEF,
       0x0123456789ABCDEF},
  };
  for (const Load &k : loads) {
    SCOPED_TRACE(k.What);
    poke(k.Addr, k.High);
    poke(k.Addr + 4, k.Low);
    run(k.Word, 0, 0, 0, 0);
    EXPECT_EQ(Own->fpr[1], k.Result) << std::hex << Own->fpr[1];
  }
  // lfdu updates rA after the access.
  poke(0x8010, 0x3FF00000);
  poke(0x8014, 0);
  // This changes r5 from 0x8000 to 0x8010, so it has to come after the loops that address memory
  // through r5.
  run(dForm(51, 1, 5, 0x10), 0, 0, 0, 0);
  EXPECT_EQ(Own->fpr[1], One);
  EXPECT_EQ(reg(5), 0x8010u);
}

TEST_F(Ppc750Float, UpdateFormWithRaZeroIsIllegal) {
  run(dForm(49, 1, 0, 0), 0, 0, 0, 0);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[0], At);
  // The mask isolates the cause bits of SRR1. Here 0x00080000 marks an illegal instruction, as
  // opposed to 0x00100000 for an enabled floating-point exception.
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000u, 0x00080000u);
  EXPECT_EQ(Own->fpr[1], 0xDEADBEEFDEADBEEFull);
}

TEST_F(Ppc750Float, FpUnavailableChangesNothing) {
  const uint32_t msr = MsrMe | MsrIR | MsrDR;
  run(Fmr, 0, One, 0, FI, msr);
  EXPECT_EQ(pc(), 0x800u);
  EXPECT_EQ(Cpu->srr[0], At);
  EXPECT_EQ(Own->fpr[1], 0xDEADBEEFDEADBEEFull);
  // A completed fmr clears FI, so finding FI still set shows that the instruction was stopped
  // before it touched the FPSCR.
  EXPECT_EQ(Cpu->fpscr, FI);
  // The FPSCR moves and the loads and stores run whatever MSR[FP] holds.
  run(Mffs, 0, 0, 0, XX, msr);
  EXPECT_EQ(pc(), At + 4);
  EXPECT_EQ(Own->fpr[1], uint64_t(XX));
  setReg(5, 0x8000);
  run(dForm(54, 3, 5, 0), 0, One, 0, 0, msr);
  EXPECT_EQ(pc(), At + 4);
  EXPECT_EQ(peek(0x8000), 0x3FF00000u);
}

TEST_F(Ppc750Float, EnabledExceptionsInterruptAfterTheResult) {
  // An inexact addition with XE and FE0.
  const uint32_t msr = MsrFp | MsrMe | MsrFe0 | MsrIR | MsrDR;
  run(Fadd, One, 0x3C30000000000000, 0, XE, msr);
  EXPECT_EQ(pc(), 0x700u);
  // SRR0 holds the address of the interrupting instruction itself and not the next one, although
  // its result has already been written.
  EXPECT_EQ(Cpu->srr[0], At);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000u, 0x00100000u);
  EXPECT_EQ(Own->fpr[1], One);
  EXPECT_EQ(Cpu->fpscr, FX | FEX | XX | FI | XE | ClassPlusNormal);
  // Taking the interrupt clears both FE0 and FE1 (0x100) in the MSR, so run() has to set the MSR
  // again for the next case.
  EXPECT_EQ(Cpu->msr & (MsrFe0 | 0x100), 0u);
  // An earlier XX with XE: even fmr interrupts, after copying.
  run(Fmr, 0, One, 0, FEX | XX | XE, msr);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Own->fpr[1], One);
  // Without FE0/FE1 only the bits are set.
  run(Fadd, One, 0x3C30000000000000, 0, XE, msr & ~MsrFe0);
  EXPECT_EQ(pc(), At + 4);
  EXPECT_EQ(Cpu->fpscr, FX | FEX | XX | FI | XE | ClassPlusNormal);
  // A signalling NaN with VE and FE1.
  run(Fadd, SNaN, One, 0, VE, MsrFp | MsrMe | 0x100 | MsrIR | MsrDR);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->fpscr, FX | FEX | VX | VXSNAN | VE | ClassQNaN);
}

} // namespace
} // namespace ppc750test
} // namespace vorn

namespace vorn {
namespace ppc750test {
namespace {

// These accessors are called directly, with no instruction executed. Reading narrows by
// truncation: 0x3FF0000000001000 has only fraction bit 12 set, below the 23 fraction bits a single
// keeps, and so reads as 1.0. Writing widens exactly: 0x00000001, which is 2^-149, becomes
// 0x36A0000000000000.
TEST_F(Ppc750Float, CpuInterfaceReadsTheSingleViewAndWritesTheSingleStore) {
  struct View {
    uint64_t Reg;
    uint32_t Single;
  } views[] = {
      {0x3FF0000000001000, 0x3F800000}, // 1 + 2^-40, truncated
      {0x7E37E43C8800759C, 0x7F7FFFFF}, // 1e300
      {0xFE37E43C8800759C, 0xFF7FFFFF}, // -1e300
      {0x7FF0000000000000, 0x7F800000},
      {0x7FF4000000000000, 0x7FA00000}, // signalling stays signalling
      {0x7FF0000000000001, 0x7F800000},
  };
  for (const View &v : views) {
    Own->fpr[7] = v.Reg;
    EXPECT_EQ(iface().getFpr32(Cpu, 7), v.Single) << std::hex << v.Reg;
  }
  struct Store {
    uint32_t Single;
    uint64_t Reg;
  } stores[] = {
      {0x7FA00000, 0x7FF4000000000000},
      {0x00000001, 0x36A0000000000000},
      {0xFFC00001, 0xFFF8000020000000},
  };
  for (const Store &s : stores) {
    iface().setFpr32(Cpu, 7, s.Single);
    EXPECT_EQ(Own->fpr[7], s.Reg) << std::hex << s.Single;
  }
  iface().setFpr64(Cpu, 7, 0x0123456789ABCDEF);
  EXPECT_EQ(iface().getFpr64(Cpu, 7), 0x0123456789ABCDEFu);
}

} // namespace
} // namespace ppc750test
} // namespace vorn

namespace vorn {
namespace ppc750test {
namespace {

// The arithmetic and multiply-add forms on ordinary operands (where the
// host computes them) and on edge values (where the library does), in every
// rounding mode, from varied sticky and enable bits: the register, the whole
// FPSCR and CR1 must be what the library's result and flags give by the
// FPRF, flag-merge and summary rules. Cases the library flags invalid are
// the edge cases' concern and skipped here.
namespace oracle {
namespace sf = softfloat::ppc750;

// The order matters: the arithmetic test treats every kind from MulAdd onward as reading frC, so
// the four multiply-add kinds must stay together at the end.
enum class Kind { Add, Sub, Mul, Div, Sqrt, MulAdd, MulSub, NegMulAdd, NegMulSub };

// Xo serves both precisions; the caller picks primary opcode 63 for double or 59 for single.
struct Form {
  const char *Name;
  uint32_t Xo;
  Kind K;
};
constexpr Form Forms[] = {
    {"add", 21, Kind::Add},         {"sub", 20, Kind::Sub},
    {"mul", 25, Kind::Mul},         {"div", 18, Kind::Div},
    {"sqrt", 22, Kind::Sqrt},       {"madd", 29, Kind::MulAdd},
    {"msub", 28, Kind::MulSub},     {"nmadd", 31, Kind::NegMulAdd},
    {"nmsub", 30, Kind::NegMulSub},
};

// Narrows a register to the single operand an instruction sees. The flags collect in a local
// context and are dropped, because taking the view is not an inexact operation for the FPSCR.
uint32_t viewOf(uint64_t d) {
  sf::sf_ctxt_t s{0, softfloat::RoundTowardZero};
  return sf::f64_to_f32(&s, d);
}

// Arguments are named after the register fields, so the second factor is c and the square root
// reads b. Flags accumulate in s, and the rounding mode comes from it as well.
template <class T> uint64_t compute(Kind k, sf::sf_ctxt_t *s, T a, T b, T c) {
  constexpr bool Wide = sizeof(T) == 8;
  constexpr T Sign = Wide ? T(0x8000000000000000ull) : T(0x80000000u);
  auto add = [&](T x, T y) { return Wide ? sf::f64_add(s, x, y) : sf::f32_add(s, x, y); };
  auto sub = [&](T x, T y) { return Wide ? sf::f64_sub(s, x, y) : sf::f32_sub(s, x, y); };
  auto mul = [&](T x, T y) { return Wide ? sf::f64_mul(s, x, y) : sf::f32_mul(s, x, y); };
  auto div = [&](T x, T y) { return Wide ? sf::f64_div(s, x, y) : sf::f32_div(s, x, y); };
  auto fma = [&](T x, T y, T z, bool minus) {
    // The branch is chosen at compile time, so each instantiation contains just the fused
    // operation of its own width.
    if constexpr (Wide)
      return minus ? sf::f64_mulSub(s, x, y, z) : sf::f64_mulAdd(s, x, y, z);
    else
      return minus ? sf::f32_mulSub(s, x, y, z) : sf::f32_mulAdd(s, x, y, z);
  };
  switch (k) {
  case Kind::Add: return add(a, b);
  case Kind::Sub: return sub(a, b);
  case Kind::Mul: return mul(a, c);
  case Kind::Div: return div(a, b);
  case Kind::Sqrt: return Wide ? sf::f64_sqrt(s, b) : sf::f32_sqrt(s, b);
  case Kind::MulAdd: return fma(a, c, b, false);
  case Kind::MulSub: return fma(a, c, b, true);
  // Both the product and the addend are negated before the operation, so rounding acts on the
  // negated sum. An exact cancellation such as 1*1 + -1 would come out as +0 in mode 0, and the
  // test for zero turns that into -0; in mode 3 the library already gives -0, which passes
  // through.
  case Kind::NegMulAdd: {
    T r = fma(T(a ^ Sign), c, T(b ^ Sign), false);
    return r == 0 ? Sign : r;
  }
  // NegMulSub rounds first and flips the sign afterwards, the opposite order to NegMulAdd. For
  // inexact results in modes 2 and 3 the two orders choose different neighbours, so the cases
  // cannot share code.
  default: return T(fma(a, c, b, true) ^ Sign);
  }
}

/// C FL FG FE FU of a result, binary64 or binary32.
uint32_t resultClass(uint64_t r, bool wide) {
  // The format must be the one the result was rounded to. The binary32 image 0x00400000 has a zero
  // exponent and is subnormal (0x14000), but widened to 0x3800000000000000 it would be classed as
  // normal (0x04000).
  unsigned expBits = wide ? 11 : 8, fracBits = wide ? 52 : 23;
  bool neg = r >> (expBits + fracBits) & 1;
  uint64_t exp = r >> fracBits & ((1u << expBits) - 1), frac = r & ((uint64_t(1) << fracBits) - 1);
  if (exp == (1u << expBits) - 1)
    return frac ? 0x11000 : neg ? 0x09000 : 0x05000;
  if (exp == 0 && frac == 0)
    return neg ? 0x12000 : 0x02000;
  if (exp == 0)
    return neg ? 0x18000 : 0x14000;
  return neg ? 0x08000 : 0x04000;
}

uint32_t summary(uint32_t v) {
  // The mask 0x01F80700 gathers the invalid causes, which VE enables together. The other four
  // exception bits line up with their enables after a shift by 22: XX is 0x02000000, which becomes
  // 0x08, the position of XE. XX with XE therefore gives FEX.
  bool vx = v & 0x01F80700, fex = (vx && (v & 0x80)) || (v >> 22 & v & 0x78);
  return (v & ~(FEX | VX)) | (fex ? FEX : 0) | (vx ? VX : 0);
}

struct Outcome {
  uint64_t Fr;
  uint32_t Fpscr;
  bool Invalid;
};

Outcome expected(const Form &f, bool single, uint64_t a, uint64_t b, uint64_t c, uint32_t fpscr) {
  // The low two bits of the FPSCR are the rounding mode and are handed to the library unchanged.
  sf::sf_ctxt_t s{0, uint8_t(fpscr & 3)};
  uint64_t r;
  uint32_t cls;
  if (single) {
    // The operands are truncated to single first, then the operation rounds once in binary32.
    // Computing in binary64 and narrowing afterwards could round twice.
    uint32_t r32 = uint32_t(compute<uint32_t>(f.K, &s, viewOf(a), viewOf(b), viewOf(c)));
    // Widening uses its own context so that it cannot add flags to those of the operation.
    sf::sf_ctxt_t widen{0, 0};
    r = sf::f32_to_f64(&widen, r32);
    cls = resultClass(r32, false);
  } else {
    r = compute<uint64_t>(f.K, &s, a, b, c);
    cls = resultClass(r, true);
  }
  // The library's low four flags have the order of the FPSCR's sticky bits: inexact, flag 1,
  // becomes 1 << 25 = 0x02000000, which is XX.
  uint32_t bits = uint32_t(s.exceptionFlags & 0xF) << 25;
  // FX is set for exception bits that were not already standing. An inexact result with XX already
  // set leaves FX as it was, although FI is still set.
  bool fresh = bits & ~fpscr;
  uint32_t v = (fpscr & ~0x1F000u) | cls | bits | (fresh ? FX : 0);
  v = (v & ~FI) | (s.exceptionFlags & 1 ? FI : 0);
  // Without a new exception bit FEX and VX are carried over from the input, so callers must pass
  // an FPSCR whose summaries already agree with its causes.
  if (fresh)
    v = summary(v);
  return {r, v, (s.exceptionFlags & softfloat::FlagInvalid) != 0};
}

/// Mostly ordinary numbers, now and then one with a short significand, an
/// extreme exponent or a special value.
uint64_t operand(std::mt19937_64 &rng) {
  uint64_t sign = rng() & 1, frac = rng() & 0xFFFFFFFFFFFFFull;
  if (rng() % 4 == 0)
    frac &= ~uint64_t(0) << (rng() % 53);
  switch (rng() % 16) {
  case 0: return sign << 63 | frac >> (rng() % 53);                    // subnormal
  case 1: return sign << 63 | uint64_t(1 + rng() % 60) << 52 | frac;    // near the bottom
  case 2: return sign << 63 | uint64_t(0x7FE - rng() % 60) << 52 | frac; // near the top
  case 3: return sign << 63 | uint64_t(0x380 + rng() % 4) << 52 | frac;  // binary32's bottom
  case 4: return sign << 63;                                           // zero
  default: return sign << 63 | uint64_t(1023 - 40 + rng() % 80) << 52 | frac;
  }
}
} // namespace oracle

TEST_F(Ppc750Float, ArithmeticMatchesTheLibraryInEveryModeFromAnyStatus) {
  // A fixed seed makes the sequence repeatable. Adding or removing a draw changes every operand
  // that follows.
  std::mt19937_64 rng(0x750F1A7);
  unsigned compared = 0;
  for (const oracle::Form &f : oracle::Forms)
    for (bool single : {false, true})
      for (uint32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(std::string("f") + f.Name + (single ? "s" : "") + " mode " +
                     std::to_string(mode));
        // Fields a form does not read are zero.
        bool usesC = f.K == oracle::Kind::Mul || f.K >= oracle::Kind::MulAdd;
        uint32_t fa = f.K == oracle::Kind::Sqrt ? 0 : 2, fb = f.K == oracle::Kind::Mul ? 0 : 3;
        for (int i = 0; i < 300; ++i) {
          uint64_t a = oracle::operand(rng), b = oracle::operand(rng), c = oracle::operand(rng);
          if (i % 3 == 0) // an addend that cancels much of the product
            b = c ^ 0x8000000000000000ull;
          // Sticky, enable and FPRF bits at random, summaries consistent.
          uint32_t in = oracle::summary((uint32_t(rng()) & 0x9FFFF0F8u) | mode);
          // Clearing FX in some of the inputs without summary bits lets a newly raised exception
          // be seen setting it.
          if (!(in & FEX) && !(in & VX) && rng() % 2)
            in &= ~FX;
          uint32_t rc = i % 2;
          uint32_t word = aForm(single ? 59 : 63, f.Xo, fa, fb, usesC ? 4 : 0, rc);
          // The expectation is computed before the instruction runs, so an invalid case, such as
          // the square root of a negative number, is skipped without touching the machine.
          oracle::Outcome want = oracle::expected(f, single, a, b, c, in);
          if (want.Invalid)
            continue;
          run(word, a, b, c, in);
          ++compared;
          // Enable bits are random, so FEX may well be set, but the default MSR has FE0 and FE1
          // clear and execution must simply continue. The assertion ends the test because the
          // register checks mean little if the instruction did not complete.
          ASSERT_EQ(pc(), At + 4) << std::hex << a << " " << b << " " << c;
          EXPECT_EQ(Own->fpr[1], want.Fr) << std::hex << a << " " << b << " " << c;
          EXPECT_EQ(Cpu->fpscr, want.Fpscr) << std::hex << a << " " << b << " " << c << " in " << in;
          EXPECT_EQ(Cpu->cr, rc ? (want.Fpscr >> 28) << 24 : 0u);
        }
      }
  // The loops generate 9 * 2 * 4 * 300 = 21600 cases. Requiring more than half of them guards
  // against the invalid filter quietly emptying the test.
  EXPECT_GT(compared, 9u * 2 * 4 * 150);
}

// fcmpu orders every pair of numbers as the library's comparisons do:
// subnormals, zeros of either sign, infinities, equal and negated values.
TEST_F(Ppc750Float, CompareOrdersNumbersLikeTheLibrary) {
  std::mt19937_64 rng(0xFC3B);
  for (int i = 0; i < 3000; ++i) {
    uint64_t a = oracle::operand(rng), b = oracle::operand(rng);
    if (i % 4 == 1)
      b = a;
    else if (i % 4 == 2)
      b = a ^ 0x8000000000000000ull;
    else if (i % 8 == 3)
      a = (i & 16 ? MinusInf : Inf);
    softfloat::ppc750::sf_ctxt_t s{0, 0};
    // Neither operand can be a NaN, so failing less-or-equal means greater, and the unordered
    // result 1 is not needed.
    uint32_t want = softfloat::ppc750::f64_lt(&s, a, b)    ? 8
                    : !softfloat::ppc750::f64_le(&s, a, b) ? 4
                                                           : 2;
    // FI goes in set and is absent from the expected FPSCR, so each comparison also checks that it
    // is cleared.
    run(Fcmpu, a, b, 0, FI);
    EXPECT_EQ(Cpu->cr, want << 16) << std::hex << a << " " << b;
    EXPECT_EQ(Cpu->fpscr, want << 12) << std::hex << a << " " << b;
  }
}

// fctiwz gives the library's register image and flags for values on both
// sides of every power of two up to 2^34 (the invalid conversions beyond
// the range too), fractions, zeros and subnormals; the sticky XX sets FX
// only when new.
TEST_F(Ppc750Float, ConvertTowardZeroMatchesTheLibrary) {
  std::mt19937_64 rng(0xC71);
  for (int i = 0; i < 4000; ++i) {
    uint64_t sign = rng() & 1, frac = rng() & 0xFFFFFFFFFFFFFull;
    if (i % 3 == 0)
      frac &= ~uint64_t(0) << (rng() % 53);
    // Every eighth value has an exponent below 1023 and thus a magnitude under 1, possibly
    // subnormal. The rest run from 2^-4 to just below 2^34, crossing the limit of a signed 32-bit
    // integer.
    uint64_t e = i % 8 == 0 ? rng() % 1023 : 1023 - 4 + rng() % 38;
    uint64_t b = sign << 63 | e << 52 | frac;
    softfloat::ppc750::sf_ctxt_t s{0, 1};
    // The final argument asks the library to report discarded fraction bits as inexact: 2.5 yields
    // 2 with that flag raised.
    uint64_t want = softfloat::ppc750::f64_to_i32_r_minMag(&s, b, true);
    uint32_t in = i % 2 ? XX : 0;
    uint32_t out = s.exceptionFlags ? (in ? XX | FI : FX | XX | FI) : in;
    // This has to follow the inexact calculation and override it, since the line above treats any
    // raised flag as inexact. An invalid conversion sets no FI and leaves XX as it was on entry.
    if (s.exceptionFlags & softfloat::FlagInvalid) // beyond the range
      out = in | FX | VX | VXCVI;
    run(Fctiwz, 0, b, 0, in);
    EXPECT_EQ(Own->fpr[1], want) << std::hex << b;
    EXPECT_EQ(Cpu->fpscr, out) << std::hex << b;
  }
}

// Words of opcodes 59 and 63 that no form has, SPE words and primary
// opcode 4 are illegal: the program interrupt, nothing written.
TEST_F(Ppc750Float, UndefinedWordsAreIllegal) {
  for (uint32_t word : {0xFC0000C0u, 0xFC0107C6u, 0xEC000026u, 0xEC0007F6u, 0x10000200u,
                        0x10000000u, 0xFC000006u}) {
    SCOPED_TRACE(word);
    // MSR[FP] is on by default, so the vector 0x700 comes from the word being undefined and not
    // from the unit being unavailable, which would lead to 0x800.
    run(word, One, One, One, 0);
    EXPECT_EQ(pc(), 0x700u);
    EXPECT_EQ(Cpu->srr[0], At);
    EXPECT_EQ(Cpu->srr[1] & 0x001F0000u, 0x00080000u);
    EXPECT_EQ(Own->fpr[1], 0xDEADBEEFDEADBEEFull);
    EXPECT_EQ(Cpu->fpscr, 0u);
  }
}

} // namespace
} // namespace ppc750test
} // namespace vorn
