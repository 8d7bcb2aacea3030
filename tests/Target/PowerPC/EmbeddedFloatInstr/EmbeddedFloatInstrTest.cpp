//===- EmbeddedFloatInstrTest.cpp - efs, efd and evfs instructions --------===//
//
// Results, SPEFSCR status, sticky and enable handling, the data, round and
// SPE-unavailable interrupts, compares into CR and the flag-free tests and
// conversions, one instruction at a time from r4 (a) and r5 (b) into r3.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Spe/SpeBoard.h"

namespace vorn {
namespace e500test {
namespace {

// SPEFSCR bits.
constexpr uint32_t FG = 0x00002000, FXH = 0x10000000, FINVH = 0x08000000, FDBZH = 0x04000000,
                   FINXS = 0x00200000, FINVS = 0x00100000, FDBZS = 0x00080000,
                   FX = 0x00001000, FINV = 0x00000800, FDBZ = 0x00000400,
                   FINXE = 0x40, FINVE = 0x20, FDBZE = 0x10;
// Values of the rounding mode in the low bits of SPEFSCR; 0 is rounding to nearest. Being plain
// register bits, they remain set afterwards, so a case that passes RoundDown has to list it in its
// expected status too.
constexpr uint32_t RoundTowardZero = 1, RoundUp = 2, RoundDown = 3;

// Operands are combined from these: QNaN | MinusZero is the negative quiet NaN 0xFFC00000. SNaN is
// signaling because bit 22 is clear while the fraction is not zero.
constexpr uint32_t One = 0x3F800000, Two = 0x40000000, Three = 0x40400000,
                   PlusInf = 0x7F800000, QNaN = 0x7FC00000, SNaN = 0x7FA00000,
                   PlusMax = 0x7F7FFFFF, MinusZero = 0x80000000;
// Placed in the upper word of r3 before a run. Instructions with a single-precision or word result
// must leave it alone, so their expected values OR it in, while double and vector results replace
// it.
constexpr uint64_t HighKept = 0xABCDEF0100000000ull;
// The address after the instruction at 0x1000. Finding the PC here means that no interrupt was
// taken.
constexpr uint32_t Next = 0x1004;

class EmbeddedFloatInstr : public SpeBoard {
protected:
  // Runs one arithmetic instruction and checks the whole of r3, the whole of SPEFSCR and the PC.
  // fscrOut has to repeat the enable and mode bits passed in fscr. The result is compared even
  // when an interrupt is expected: a division by zero with FDBZE set goes to vector(33) and still
  // leaves PlusMax in r3.
  void check(const char *text, uint64_t a, uint64_t b, uint32_t fscr,
             uint64_t rd, uint32_t fscrOut, uint32_t pcOut) {
    SCOPED_TRACE(text);
    set64(4, a);
    set64(5, b);
    // The low word gets a pattern that no case expects, so an instruction that fails to write its
    // result cannot pass by accident.
    set64(3, HighKept | 0x12345678);
    Own->spefscr = fscr;
    // Cleared so that the value checked after an interrupt must come from this run.
    Own->esr = 0;
    runOne(text);
    EXPECT_EQ(get64(3), rd);
    EXPECT_EQ(Own->spefscr, fscrOut);
    EXPECT_EQ(pc(), pcOut);
    // Any other PC stands for an interrupt, whose saved state is checked as well: the return
    // address is the instruction itself, for vector 33 and vector 34 alike.
    if (pcOut != Next) {
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      EXPECT_EQ(Own->esr, 0x00000080u);
    }
  }
};

// Scalar arithmetic sets the status of the current operation but no sticky bit: an infinite
// operand gives FINV without FINVS. With FINVE, FDBZE or FINXE set, the same status leads to an
// interrupt, the first two through vector 33 and the last through vector 34.
TEST_F(EmbeddedFloatInstr, ScalarArithmetic) {
  struct Case {
    const char *Text;
    // Being 32 bits wide, the operands reach r4 and r5 with a zero upper word.
    uint32_t A, B, Fscr;
    uint32_t Rd, FscrOut, Pc;
  } cases[] = {
      // An infinity is an invalid operand: +max, FINV, no sticky bit.
      {"efsadd r3,r4,r5", PlusInf, One, 0, PlusMax, FINV, Next},
      {"efsadd r3,r4,r5", QNaN | MinusZero, One, FINVE, 0xFF7FFFFF, FINV | FINVE, vector(33)},
      {"efsdiv r3,r4,r5", One, 0, 0, PlusMax, FDBZ, Next},
      {"efsdiv r3,r4,r5", One, 0, FDBZE, PlusMax, FDBZ | FDBZE, vector(33)},
      // An exact result clears both halves' FINV and keeps FX.
      {"efsadd r3,r4,r5", One, One, FINV | FINVH | FX, Two, FX, Next},
      {"efsmul r3,r4,r5", 0x3F8CCCCD, 0x3F8CCCCD, 0, 0x3F9AE148, FX, Next},
      {"efsmul r3,r4,r5", 0x3F8CCCCD, 0x3F8CCCCD, FINXE, 0x3F9AE148, FX | FINXE, vector(34)},
      {"efssub r3,r4,r5", Three, One, 0, Two, 0, Next},
      // Rounding carries into the next binade: FG with FX.
      {"efsadd r3,r4,r5", 0x3FFFFFFF, 0x33800000, 0, Two, FG | FX, Next},
      // Zero sums take their sign from the rounding mode.
      {"efsadd r3,r4,r5", 0, MinusZero, 0, 0, 0, Next},
      {"efsadd r3,r4,r5", 0, MinusZero, RoundTowardZero, 0, RoundTowardZero, Next},
      {"efsadd r3,r4,r5", 0, MinusZero, RoundUp, 0, RoundUp, Next},
      {"efsadd r3,r4,r5", 0, MinusZero, RoundDown, MinusZero, RoundDown, Next},
      {"efssub r3,r4,r5", One, One, 0, 0, 0, Next},
      {"efssub r3,r4,r5", One, One, RoundDown, MinusZero, RoundDown, Next},
      // Single precision: -0 + -0 is +0, and in rounding toward -inf too.
      {"efsadd r3,r4,r5", MinusZero, MinusZero, 0, 0, 0, Next},
      {"efsadd r3,r4,r5", MinusZero, MinusZero, RoundDown, 0, RoundDown, Next},
  };
  // Adds HighKept to each expected result, so every scalar case also proves that the upper word of
  // r3 survives.
  for (const Case &c : cases)
    check(c.Text, c.A, c.B, c.Fscr, HighKept | c.Rd, c.FscrOut, c.Pc);
}

// Vector cases hold two independent singles, the high element in the upper word with status bits
// ending in H. The evfsadd cases add 2^-30 to 1.0 in the high element: it rounds back to 1.0 and
// sets FXH, with FINXS when the interrupt is disabled and without it when FINXE sends the run to
// vector 34.
TEST_F(EmbeddedFloatInstr, DoubleAndVectorArithmetic) {
  struct Case {
    const char *Text;
    uint64_t A, B;
    uint32_t Fscr;
    uint64_t Rd;
    uint32_t FscrOut, Pc;
  } cases[] = {
      {"efdadd r3,r4,r5", 0x3FF0000000000000ull, 0x3FF0000000000000ull, 0, 0x4000000000000000ull, 0, Next},
      {"efdadd r3,r4,r5", 0x8000000000000000ull, 0x8000000000000000ull, 0, 0x8000000000000000ull, 0, Next},
      {"efddiv r3,r4,r5", 0xBFF0000000000000ull, 0, 0, 0xFFEFFFFFFFFFFFFFull, FDBZ, Next},
      // Only the low element divides by zero: FDBZ and, disabled, FDBZS.
      {"evfsdiv r3,r4,r5", 0x3F8000003F800000ull, 0x3F80000000000000ull, 0, 0x3F8000007F7FFFFFull, FDBZ | FDBZS, Next},
      {"evfsdiv r3,r4,r5", 0x3F8000003F800000ull, 0x000000003F800000ull, 0, 0x7F7FFFFF3F800000ull, FDBZH | FDBZS, Next},
      // An inexact high element: FXH and FINXS, or the round interrupt.
      {"evfsadd r3,r4,r5", 0x3F8000003F800000ull, 0x308000003F800000ull, 0, 0x3F80000040000000ull, FXH | FINXS, Next},
      {"evfsadd r3,r4,r5", 0x3F8000003F800000ull, 0x308000003F800000ull, FINXE, 0x3F80000040000000ull, FXH | FINXE, vector(34)},
      {"evfsadd r3,r4,r5", 0x7F8000003F800000ull, 0x3F8000003F800000ull, 0, 0x7F7FFFFF40000000ull, FINVH, Next},
  };
  // Expected results are given in full, without HighKept, because these instructions write all 64
  // bits of r3.
  for (const Case &c : cases)
    check(c.Text, c.A, c.B, c.Fscr, c.Rd, c.FscrOut, c.Pc);
}

// With MSR[SPE] clear, a checked instruction must stop before it has any effect.
TEST_F(EmbeddedFloatInstr, SpeUnavailableChangesNothing) {
  struct Case {
    const char *Text;
    // Whether the instruction takes the unavailable interrupt. The name alone does not decide it:
    // efdcfs and evfststeq run, although efdabs and evfscmpgt do not.
    bool Checks;
  } cases[] = {
      {"efdadd r3,r4,r5", true}, {"evfsadd r3,r4,r5", true},
      {"efdabs r3,r4", true},    {"evfscmpgt 2,r4,r5", true},
      {"efdctsi r3,r5", true},   {"efsadd r3,r4,r5", false},
      {"efdcfs r3,r5", false},   {"evfststeq 2,r4,r5", false},
      {"efscmpgt 2,r4,r5", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // Without this, runOne would set MSR[SPE] again and no case could reach the interrupt.
    KeepMsr = true;
    Cpu->msr = 0x00001000; // ME only; SPE clear
    // CR, SPEFSCR and r3 all start with nonzero patterns, so that clearing them would be noticed
    // as well as writing a result.
    Cpu->cr = 0x11111111;
    Own->spefscr = 0x00000003;
    Own->esr = 0;
    set64(3, 0x0123456789ABCDEFull);
    set64(4, 0x3F8000003F800000ull);
    set64(5, 0x400000003F800000ull);
    runOne(c.Text);
    if (c.Checks) {
      EXPECT_EQ(pc(), vector(32));
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      // SRR1 holds the MSR from before the interrupt.
      EXPECT_EQ(Cpu->srr[1], 0x00001000u);
      EXPECT_EQ(Own->esr, 0x00000080u);
      EXPECT_EQ(get64(3), 0x0123456789ABCDEFull);
      EXPECT_EQ(Cpu->cr, 0x11111111u);
      EXPECT_EQ(Own->spefscr, 0x00000003u);
    } else {
      // The instruction's result belongs to the other tests; here it only has to complete.
      EXPECT_EQ(pc(), Next);
    }
  }
  // The property that waives the test lets the instruction run.
  KeepMsr = true;
  // KeepMsr has to stay true for this run, or MSR[SPE] would be set and the property would not be
  // exercised. The sum 1.0 + 1.0 = 2.0 then shows that the instruction really executed.
  Cpu->msr = 0;
  Own->IgnoreSPEUnavailable = 1;
  set64(4, 0x3FF0000000000000ull);
  set64(5, 0x3FF0000000000000ull);
  runOne("efdadd r3,r4,r5");
  EXPECT_EQ(pc(), Next);
  EXPECT_EQ(get64(3), 0x4000000000000000ull);
}

// Compares update SPEFSCR and, unlike scalar arithmetic here, set the sticky FINVS and leave an
// earlier FINVH in place. With FINVE and a quiet NaN, efdcmplt is expected at vector 33 and
// efdcmpgt at Next, so the two need separate cases.
TEST_F(EmbeddedFloatInstr, ComparesAndTests) {
  struct Case {
    const char *Text;
    uint64_t A, B;
    uint32_t Fscr;
    // The four CR bits as a number. A scalar compare sets 0x4 when true. A vector compare gives,
    // from the top bit down, high, low, either and both: true only in the high element is 0xA,
    // only in the low 0x6, in both 0xF.
    uint32_t Field, FscrOut, Pc;
  } cases[] = {
      {"efscmpgt 2,r4,r5", One, One, 0, 0x0, 0, Next},
      {"efscmpgt 2,r4,r5", Two, One, 0, 0x4, 0, Next},
      {"efscmpgt 2,r4,r5", QNaN, One, FINVH, 0x0, FINVH | FINV | FINVS, Next},
      {"efscmplt 2,r4,r5", One, Two, FDBZ, 0x4, 0, Next},
      {"efscmpeq 2,r4,r5", QNaN, QNaN, 0, 0x0, 0, Next},
      {"efscmpeq 2,r4,r5", SNaN, One, 0, 0x0, FINV | FINVS, Next},
      {"efscmpeq 2,r4,r5", 0, MinusZero, 0, 0x4, 0, Next},
      {"efdcmplt 2,r4,r5", 0x7FF8000000000000ull, 0, FINVE, 0x0, FINV | FINVS | FINVE, vector(33)},
      {"efdcmplt 2,r4,r5", 0x7FF8000000000000ull, 0, 0, 0x0, FINV | FINVS, Next},
      {"efdcmpgt 2,r4,r5", 0x7FF8000000000000ull, 0, FINVE, 0x0, FINV | FINVS | FINVE, Next},
      {"evfscmpgt 2,r4,r5", (uint64_t(Three) << 32) | One, (uint64_t(One) << 32) | One, 0, 0xA, 0, Next},
      {"evfscmpeq 2,r4,r5", (uint64_t(SNaN) << 32) | One, (uint64_t(One) << 32) | One, 0, 0x6, FINVH | FINVS, Next},
      // The tests compare patterns, -0 as +0, and raise nothing.
      {"efststeq 2,r4,r5", 0, MinusZero, 0, 0x4, 0, Next},
      {"efststeq 2,r4,r5", SNaN, SNaN, 0, 0x4, 0, Next},
      {"efststgt 2,r4,r5", QNaN, One, 0, 0x0, 0, Next},
      {"efststlt 2,r4,r5", One, Two, 0, 0x4, 0, Next},
      {"evfststeq 2,r4,r5", (uint64_t(One) << 32) | One, (uint64_t(One) << 32) | Two, 0, 0xA, 0, Next},
      {"evfststeq 2,r4,r5", (uint64_t(One) << 32) | One, (uint64_t(One) << 32) | One, 0, 0xF, 0, Next},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // All ones, so that a false result has to clear its bits actively and any damage to a
    // neighbouring field shows.
    Cpu->cr = 0xFFFFFFFF;
    set64(4, c.A);
    set64(5, c.B);
    Own->spefscr = c.Fscr;
    runOne(c.Text);
    EXPECT_EQ(crField(2), c.Field);
    // The mask fills in field 2, bits 20 to 23, which was checked just before; all other bits must
    // still be ones.
    EXPECT_EQ(Cpu->cr | 0x00F00000u, 0xFFFFFFFFu);
    EXPECT_EQ(Own->spefscr, c.FscrOut);
    EXPECT_EQ(pc(), c.Pc);
  }
}

// Enable bits are set in many cases whose operand is a NaN or is inexact, yet SPEFSCR must come
// out unchanged and the PC must be Next. The rounding mode still counts: 2.5 becomes 2 to nearest
// and 3 with RoundUp, while the z form truncates -3.5 to -3 despite RoundUp.
TEST_F(EmbeddedFloatInstr, ConversionsAndSignOperationsRaiseNoStatus) {
  struct Case {
    const char *Text;
    uint64_t B;
    uint32_t Fscr;
    uint64_t Rd; ///< the whole register; single results keep HighKept
  } cases[] = {
      {"efsctsi r3,r5", QNaN, FINVE, HighKept | 0x80000000},
      {"efsctui r3,r5", QNaN, FINVE, HighKept | 0},
      {"efsctui r3,r5", 0xBF800000, FINVE, HighKept | 0},
      {"efsctsi r3,r5", 0x40200000, FINXE, HighKept | 2},              // 2.5, nearest even
      {"efsctsi r3,r5", 0x40200000, FINXE | RoundUp, HighKept | 3},
      {"efsctsiz r3,r5", 0xC0600000, FINXE | RoundUp, HighKept | 0xFFFFFFFD}, // -3.5
      {"efsctui r3,r5", PlusInf, FINVE, HighKept | 0xFFFFFFFF},
      {"efdctui r3,r5", 0x41E65A0BC0000000ull, FINVE, HighKept | 3000000000u},
      {"efdctsiz r3,r5", 0xC1E0000000000000ull, FINVE, HighKept | 0x80000000},
      {"efscfsi r3,r5", 0xFFFFFFFF, FINXE, HighKept | 0xBF800000},
      {"efscfui r3,r5", 0xFFFFFFFF, FINXE, HighKept | 0x4F800000},
      {"efscfd r3,r5", 0x7FF0000000000000ull, FINVE, HighKept | PlusInf},
      {"efdcfs r3,r5", 0x00000001, FINVE, 0x36A0000000000000ull},
      {"efdcfsi r3,r5", 0xFFFFFFFE, 0, 0xC000000000000000ull},
      {"evfscfsi r3,r5", 0x00000002FFFFFFFFull, 0, 0x40000000BF800000ull},
      {"evfsctuiz r3,r5", 0x40400000BF800000ull, FINVE, 0x0000000300000000ull},
      {"efsabs r3,r5", 0xFFC00000, FINVE, HighKept | QNaN},
      {"efsnabs r3,r5", One, 0, HighKept | 0xBF800000},
      {"efsneg r3,r5", MinusZero, 0, HighKept | 0},
      {"efdneg r3,r5", 0x7FF8000000000001ull, FINVE, 0xFFF8000000000001ull},
      {"evfsneg r3,r5", 0x7FC00000FF800000ull, FINVE, 0xFFC000007F800000ull},
      {"evfsabs r3,r5", 0xFFFFFFFFFFFFFFFFull, 0, 0x7FFFFFFF7FFFFFFFull},
      {"evfsnabs r3,r5", 0, 0, 0x8000000080000000ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    set64(3, HighKept | 0x12345678);
    set64(5, c.B);
    Own->spefscr = c.Fscr;
    // A copy, because the register name may be replaced and the table entry is constant.
    std::string t = c.Text;
    // The sign operations read ra: give them the operand there as well.
    set64(4, c.B);
    // Turns "efsabs r3,r5" into "efsabs r3,r4". The search is by mnemonic, so a new sign operation
    // without "abs" or "neg" in its name would keep r5.
    if (t.find("abs") != std::string::npos || t.find("neg") != std::string::npos)
      t.replace(t.find("r5"), 2, "r4");
    runOne(t);
    EXPECT_EQ(get64(3), c.Rd);
    EXPECT_EQ(Own->spefscr, c.Fscr);
    EXPECT_EQ(pc(), Next);
  }
}

// Conversions to a fraction scale the other way: 0.5 * 2^32 is 0x80000000 unsigned and 0.5 * 2^31
// is 0x40000000 signed. A NaN gives 0 here, where efsctsi gives 0x80000000.
TEST_F(EmbeddedFloatInstr, FractionalConversionsScaleAndLeaveStatus) {
  struct Case {
    const char *Text;
    // Mask selects the part of r3 that is compared: the low word for single and word results, all
    // 64 bits for efdcfsf. Result must have no bits outside it, or the comparison could never
    // succeed.
    uint64_t Source, Result, Mask;
  } Cases[] = {
      // 0x40000000 is one half as a signed fraction, a quarter unsigned.
      {"efscfsf r3,r5", 0x4000000040000000ull, 0x3f000000ull, 0xffffffffull},
      {"efscfuf r3,r5", 0x4000000040000000ull, 0x3e800000ull, 0xffffffffull},
      {"efsctuf r3,r5", 0x3f0000003f000000ull, 0x80000000ull, 0xffffffffull},
      {"efsctsf r3,r5", 0x3f0000003f000000ull, 0x40000000ull, 0xffffffffull},
      {"efsctsf r3,r5", 0x7fc000007fc00000ull, 0, 0xffffffffull},
      {"efdcfsf r3,r5", 0x0000000040000000ull, 0x3fe0000000000000ull, ~0ull},
  };
  for (const Case &k : Cases) {
    SCOPED_TRACE(k.Text);
    set64(3, 0x1122334455667788ull);
    set64(5, k.Source);
    Own->spefscr = 0;
    runOne(k.Text);
    EXPECT_EQ(get64(3) & k.Mask, k.Result);
    // The NaN case leaves SPEFSCR at zero as well, so an invalid source is visible only in the
    // result.
    EXPECT_EQ(Own->spefscr, 0u);
    EXPECT_EQ(pc(), Next);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
