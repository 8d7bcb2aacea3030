//===- EmbeddedFloatTest.cpp - Embedded floating-point instructions -------===//

#include "Board.h"

namespace vorn {
namespace e500test::embedded_float {
namespace {

// The cast has to come before the shift, because shifting a 32-bit value by 32 is undefined.
// pair(One, 0) gives 0x3F80000000000000, with the first argument as the high element of a vector
// operand.
uint64_t pair(uint32_t hi, uint32_t lo) { return (uint64_t(hi) << 32) | lo; }

// Part of the default MSR in run1. A test that wants the unit disabled passes MsrME alone.
constexpr uint32_t MsrSPE = 0x02000000;
// Bit patterns of single-precision values. Max is the largest finite number, one below Inf as an
// integer. Tiny is 2^-30, far less than half a unit in the last place of 1.0, so One + Tiny rounds
// back to One and is inexact.
constexpr uint32_t One = 0x3F800000, Two = 0x40000000, Three = 0x40400000,
                   Inf = 0x7F800000, QNaN = 0x7FC00000, SNaN = 0x7FA00000,
                   Max = 0x7F7FFFFF, Tiny = 0x30800000;
constexpr uint64_t DOne = 0x3FF0000000000000ull, DTwo = 0x4000000000000000ull,
                   DQNaN = 0x7FF8000000000000ull;
// FINVH and FXH are FINV and FX shifted left by 16 and belong to the high element of a vector. The
// names ending in S are sticky bits, and those ending in E enable an interrupt.
constexpr uint32_t FINV = 0x800, FINVH = 0x08000000, FX = 0x1000,
                   FXH = 0x10000000, FDBZ = 0x400, FDBZS = 0x80000,
                   FINXS = 0x200000, FINVS = 0x100000, FINXE = 0x40,
                   FINVE = 0x20, FDBZE = 0x10;
constexpr uint32_t Vectors = 0x00080000;

// Fixture for tests that run one instruction at a time. Each test passes operands and a starting
// SPEFSCR to run1, then reads pc, r3, CR and SPEFSCR to see whether the instruction completed or
// went to a vector.
class E500EmbeddedFloat : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors;
    // Each of the entries 0 to 18 gets its own offset, so pc alone tells which interrupt was
    // taken. The tests here rely on 16, 17 and 18, which lie past the range the execution tests
    // set up.
    for (unsigned i = 0; i < 19; ++i)
      Own->ivor[i] = 0x100 * i;
  }
  /// Runs one instruction at 0x1000 on r3 = D, r4 = A, r5 = B.
  void run1(const std::string &line, uint64_t a, uint64_t b, uint64_t d,
            uint32_t spefscr, uint32_t msr = MsrME | MsrSPE) {
    // The cases of a table share one board, so all the state they compare is set again here.
    // Without this a flag, CR field or saved address from one case could satisfy the checks of the
    // next.
    Cpu->msr = msr;
    Own->spefscr = spefscr;
    Cpu->cr = 0;
    Own->esr = 0;
    Cpu->srr[0] = 0;
    set64(3, d);
    set64(4, a);
    set64(5, b);
    load(0x1000, {line});
    setPc(0x1000);
    step(1);
  }
};

// The whole 64 bits of r3 are compared. A scalar single result must keep 0xDEADBEEF in the high
// word, while double and vector results replace it.
TEST_F(E500EmbeddedFloat, ArithmeticResultsAndStatus) {
  struct Case {
    const char *Line;
    uint64_t A, B;
    uint32_t Before;
    uint64_t D;
    // The whole SPEFSCR is compared, so a flag too many fails as well. The inexact product 1.1 *
    // 1.1 leaves FX alone, while the inexact high element of 1.0 + 2^-30 leaves FXH and FINXS.
    uint32_t After;
  } cases[] = {
      // An infinite operand: the largest value, FINV, high word kept.
      {"efsadd r3,r4,r5", Inf, One, 0, pair(0xDEADBEEF, Max), FINV},
      // An exact result clears both invalid bits and keeps FX.
      {"efsadd r3,r4,r5", One, Two, FINV | FINVH | FX,
       pair(0xDEADBEEF, Three), FX},
      {"efsdiv r3,r4,r5", One, 0, 0, pair(0xDEADBEEF, Max), FDBZ},
      {"efsmul r3,r4,r5", 0x3F8CCCCD, 0x3F8CCCCD, 0,
       pair(0xDEADBEEF, 0x3F9AE148), FX},
      {"efdadd r3,r4,r5", DOne, DTwo, FINV, 0x4008000000000000ull, 0},
      {"efdmul r3,r4,r5", DTwo, DTwo, 0, 0x4010000000000000ull, 0},
      // Only the low element divides by zero.
      {"evfsdiv r3,r4,r5", pair(One, One), pair(One, 0), 0, pair(One, Max),
       FDBZ | FDBZS},
      {"evfsadd r3,r4,r5", pair(One, One), pair(Tiny, One), 0,
       pair(One, Two), FXH | FINXS},
      {"evfssub r3,r4,r5", pair(Three, Two), pair(Two, One), 0,
       pair(One, One), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    run1(c.Line, c.A, c.B, pair(0xDEADBEEF, 0x12345678), c.Before);
    // An interrupt would make the register and status checks meaningless, so the assertion leaves
    // the test at once instead of going on to them.
    ASSERT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.D);
    EXPECT_EQ(Own->spefscr, c.After);
  }
}

// The result and the status flags must already be written when the interrupt is taken. Invalid
// operands and division by zero go to vector 17, inexact results to vector 18.
TEST_F(E500EmbeddedFloat, EnabledFlagsInterruptAfterWriting) {
  struct Case {
    const char *Line;
    uint64_t A, B;
    // Used as the complete starting SPEFSCR, which is why the same enable bit appears again in
    // After.
    uint32_t Enables;
    unsigned Ivor;
    // The compare does not write r3, so its 0 is just the value run1 put there.
    uint64_t D;
    uint32_t After;
    uint32_t Cr;
  } cases[] = {
      {"efsadd r3,r4,r5", QNaN, One, FINVE, 17, Max, FINV | FINVE, 0},
      {"efsmul r3,r4,r5", 0x3F8CCCCD, 0x3F8CCCCD, FINXE, 18, 0x3F9AE148,
       FX | FINXE, 0},
      {"efsdiv r3,r4,r5", One, 0, FDBZE, 17, Max, FDBZ | FDBZE, 0},
      // The round interrupt of a vector sets no sticky bit.
      {"evfsadd r3,r4,r5", pair(One, One), pair(Tiny, One), FINXE, 18,
       pair(One, Two), FXH | FINXE, 0},
      // The one compare that interrupts writes CR and SPEFSCR first.
      {"efdcmplt 1,r4,r5", DQNaN, DOne, FINVE, 17, 0, FINV | FINVS | FINVE,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    run1(c.Line, c.A, c.B, 0, c.Enables);
    // Vector 17 gives 0x80000 + 0x1100 = 0x81100.
    EXPECT_EQ(pc(), Vectors + 0x100 * c.Ivor);
    // The saved address is that of the instruction itself, not the next one, although its result
    // has been written. A plain return would run it again.
    EXPECT_EQ(Cpu->srr[0], 0x1000u);
    EXPECT_EQ(Cpu->srr[1], MsrME | MsrSPE);
    EXPECT_EQ(Own->esr, 0x80u);
    EXPECT_EQ(get64(3), c.D);
    EXPECT_EQ(Own->spefscr, c.After);
    EXPECT_EQ(Cpu->cr, c.Cr);
  }
  // Without the enable the same compare completes.
  run1("efdcmplt 1,r4,r5", DQNaN, DOne, 0, 0);
  // The flags come out as in the interrupting case, less the enable bit, so the enable decides
  // just the interrupt and not the status.
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(Own->spefscr, FINV | FINVS);
}

// The check does not follow the operand type, so the table has to list instructions singly: efdcfs
// and evfststeq run with MSR[SPE] clear, while efdcfsi's relatives such as efdctsi, and evfststlt,
// do not.
TEST_F(E500EmbeddedFloat, SpeUnavailableOnlyWhereChecked) {
  struct Case {
    const char *Line;
    bool Checked;
  } cases[] = {
      {"efdadd r3,r4,r5", true},   {"efdneg r3,r4", true},
      {"evfsadd r3,r4,r5", true},  {"efdcmpeq 1,r4,r5", true},
      {"efdtsteq 1,r4,r5", true}, {"efdctsi r3,r5", true},
      {"evfsctsi r3,r5", true},    {"evfststlt 1,r4,r5", true},
      {"efsadd r3,r4,r5", false},  {"efdcfs r3,r5", false},
      {"efdcfsf r3,r5", false},    {"evfststeq 1,r4,r5", false},
      {"evfststgt 1,r4,r5", false}, {"efscmpgt 1,r4,r5", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    // The start values reveal an instruction that ran when it should not. An efdadd of 1.0 + 1.0
    // would replace 0x55 in r3 and, being exact, clear FINV.
    run1(c.Line, DOne, DOne, 0x55, FINV, MsrME);
    if (c.Checked) {
      // Offset 0x1000 is entry 16 of the table set in SetUp.
      EXPECT_EQ(pc(), Vectors + 0x1000);
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      EXPECT_EQ(Own->esr, 0x80u);
      EXPECT_EQ(get64(3), 0x55u);
      EXPECT_EQ(Own->spefscr, FINV);
      EXPECT_EQ(Cpu->cr, 0u);
    } else {
      EXPECT_EQ(pc(), 0x1004u);
    }
  }
  // Set after the loop, since the checked cases there need the interrupt. With it, 1.0 + 2.0
  // completes as 3.0 although MSR[SPE] is clear.
  Own->IgnoreSPEUnavailable = 1;
  run1("efdadd r3,r4,r5", DOne, DTwo, 0, 0, MsrME);
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(get64(3), 0x4008000000000000ull);
}

// The cmp forms treat NaNs as invalid operands: gt and lt flag a quiet NaN, eq just a signaling
// one. The tst forms compare without touching the status, and efststeq finds two identical NaNs
// equal where efscmpeq does not.
TEST_F(E500EmbeddedFloat, ComparesAndTests) {
  struct Case {
    const char *Line;
    uint64_t A, B;
    // A scalar compare sets 4 when true. A vector compare sets 8 for the high element, 4 for the
    // low, 2 if either holds and 1 if both do: high true and low false is 8 + 2 = 0xA.
    uint32_t Field; ///< CR field 1
    uint32_t After; ///< SPEFSCR, from 0
  } cases[] = {
      {"efscmpgt 1,r4,r5", Two, One, 4, 0},
      {"efscmpgt 1,r4,r5", One, One, 0, 0},
      {"efscmpgt 1,r4,r5", QNaN, One, 0, FINV | FINVS},
      {"efscmplt 1,r4,r5", One, Two, 4, 0},
      {"efscmpeq 1,r4,r5", QNaN, QNaN, 0, 0},
      {"efscmpeq 1,r4,r5", SNaN, One, 0, FINV | FINVS},
      {"efscmpeq 1,r4,r5", 0x80000000, 0, 4, 0},
      {"efdcmpgt 1,r4,r5", DTwo, DOne, 4, 0},
      {"evfscmpgt 1,r4,r5", pair(Three, One), pair(One, One), 0xA, 0},
      {"evfscmpeq 1,r4,r5", pair(One, QNaN), pair(One, One), 0xA, 0},
      {"evfscmplt 1,r4,r5", pair(QNaN, One), pair(One, Two), 0x6,
       FINVH | FINVS},
      {"efststeq 1,r4,r5", 0x80000000, 0, 4, 0},
      {"efststeq 1,r4,r5", QNaN, QNaN, 4, 0},
      {"efdtsteq 1,r4,r5", 0x8000000000000000ull, 0, 4, 0},
      {"evfststeq 1,r4,r5", pair(One, One), pair(One, Two), 0xA, 0},
      {"evfststeq 1,r4,r5", pair(One, 0), pair(One, 0x80000000), 0xF, 0},
      {"efststgt 1,r4,r5", Two, One, 4, 0},
      {"efststlt 1,r4,r5", QNaN, One, 0, 0},
      {"efdtstlt 1,r4,r5", DOne, DTwo, 4, 0},
      {"evfststlt 1,r4,r5", pair(One, Two), pair(Two, One), 0xA, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    run1(c.Line, c.A, c.B, 0, 0);
    ASSERT_EQ(pc(), 0x1004u);
    // Field 1 is the second nibble from the top, hence the shift by 24. Comparing the whole CR
    // also shows that the other fields stayed 0.
    EXPECT_EQ(Cpu->cr, c.Field << 24);
    EXPECT_EQ(Own->spefscr, c.After);
  }
}

// Conversions must leave SPEFSCR as it was even when they saturate or meet a NaN, unlike the
// arithmetic, where the same operands would raise flags.
TEST_F(E500EmbeddedFloat, ConversionsAndSignsLeaveStatus) {
  struct Case {
    const char *Line;
    uint64_t B;
    // Rounding mode, placed in the low bits of SPEFSCR. 2.5 becomes 2 under mode 0 (nearest, ties
    // to even) and 3 under mode 2 (upward). The forms ending in z ignore it: 3.5 under mode 2 is
    // still 3.
    uint32_t Frmc;
    uint64_t D;
  } cases[] = {
      {"efsctsi r3,r5", QNaN, 0, pair(0xDEADBEEF, 0x80000000)},
      {"efsctui r3,r5", QNaN, 0, pair(0xDEADBEEF, 0)},
      {"efsctui r3,r5", 0xBF800000, 0, pair(0xDEADBEEF, 0)},
      {"efsctsi r3,r5", 0x40200000, 0, pair(0xDEADBEEF, 2)},
      {"efsctsi r3,r5", 0x40200000, 2, pair(0xDEADBEEF, 3)},
      {"efsctsiz r3,r5", 0x40600000, 2, pair(0xDEADBEEF, 3)},
      {"efsctsiz r3,r5", 0xC0600000, 0, pair(0xDEADBEEF, 0xFFFFFFFD)},
      {"efsctsi r3,r5", Inf, 0, pair(0xDEADBEEF, 0x7FFFFFFF)},
      {"efdctui r3,r5", 0x41E65A0BC0000000ull, 0,
       pair(0xDEADBEEF, 3000000000u)},
      {"efdctuiz r3,r5", 0x400C000000000000ull, 0, pair(0xDEADBEEF, 3)},
      {"efscfsi r3,r5", 0xFFFFFFFD, 0, pair(0xDEADBEEF, 0xC0400000)},
      {"efscfui r3,r5", 0xFFFFFFFF, 1, pair(0xDEADBEEF, 0x4F7FFFFF)},
      {"efscfd r3,r5", DOne, 0, pair(0xDEADBEEF, One)},
      {"efdcfs r3,r5", One, 0, DOne},
      {"efdcfs r3,r5", Inf, 0, 0x7FF0000000000000ull},
      {"efdcfsi r3,r5", 0xFFFFFFFF, 0, 0xBFF0000000000000ull},
      // Fractions: 0.5 is 0x40000000 signed, 0x80000000 unsigned.
      {"efscfsf r3,r5", 0x40000000, 0, pair(0xDEADBEEF, 0x3F000000)},
      {"efscfsf r3,r5", 0x80000000, 0, pair(0xDEADBEEF, 0xBF800000)},
      {"efsctsf r3,r5", 0x3F000000, 0, pair(0xDEADBEEF, 0x40000000)},
      {"efsctsf r3,r5", One, 0, pair(0xDEADBEEF, 0x7FFFFFFF)},
      {"efsctsf r3,r5", QNaN, 0, pair(0xDEADBEEF, 0)},
      {"efsctuf r3,r5", 0x3F000000, 0, pair(0xDEADBEEF, 0x80000000)},
      {"efdcfuf r3,r5", 0x80000000, 0, 0x3FE0000000000000ull},
      {"efdctsf r3,r5", 0xBFE0000000000000ull, 0, pair(0xDEADBEEF, 0xC0000000)},
      {"evfscfsi r3,r5", pair(1, 0xFFFFFFFF), 0, pair(One, 0xBF800000)},
      {"evfsctsi r3,r5", pair(One, 0xC0000000), 0, pair(1, 0xFFFFFFFE)},
      {"evfsctuiz r3,r5", pair(0x40600000, QNaN), 0, pair(3, 0)},
      {"evfsctuf r3,r5", pair(0x3F000000, 0), 0, pair(0x80000000, 0)},
      {"efsabs r3,r5", 0xFFC00000, 0, pair(0xDEADBEEF, QNaN)},
      {"efsnabs r3,r5", One, 0, pair(0xDEADBEEF, 0xBF800000)},
      {"efdneg r3,r5", DOne, 0, 0xBFF0000000000000ull},
      {"evfsneg r3,r5", pair(One, 0x80000000), 0, pair(0xBF800000, 0)},
      {"evfsabs r3,r5", pair(0xBF800000, 0xFFC00000), 0, pair(One, QNaN)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    std::string line = c.Line;
    // The sign operations take their operand from rA.
    bool sign = line.find("abs") != std::string::npos ||
                line.find("neg") != std::string::npos;
    // The table writes r5 in every line, so the last two characters are exchanged: "efsabs r3,r5"
    // becomes "efsabs r3,r4".
    if (sign)
      line.replace(line.size() - 2, 2, "r4");
    // FX and FINVH start set so that clearing them would show, as an exact addition does with
    // FINVH.
    uint32_t before = FX | FINVH | c.Frmc;
    // Conversions get 0 in r4, so one that read rA instead of rB would give a wrong value, such as
    // 0 for efscfd of 1.0.
    run1(line, sign ? c.B : 0, c.B, pair(0xDEADBEEF, 0x12345678), before);
    ASSERT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.D);
    EXPECT_EQ(Own->spefscr, before);
  }
}

} // namespace
} // namespace e500test::embedded_float
} // namespace vorn
