//===- SpeIntegerTest.cpp - SPE integer instructions on two words ---------===//

#include "Board.h"

namespace vorn {
namespace e500test {
namespace {

// Runs SPE integer instructions one at a time and checks both 32-bit halves of the result. A test
// fills r4, r5 or r6 with set64, calls run1 and reads r3 back with get64; the CR, SPEFSCR and
// accumulator are checked where an instruction writes them. State carries over from row to row on
// the same board, so each loop sets again the registers its expectations rest on.
class E500SpeInteger : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Cpu->msr = MsrME; // MSR[SPE] clear: every one executes
  }
  // The check of the PC shows that the instruction completed, since an interrupt would leave it at
  // a vector. ASSERT_EQ returns from this helper only, so the caller's own checks still run after
  // a failure.
  void run1(const std::string &text) {
    load(0x1000, {text});
    setPc(0x1000);
    step(1);
    ASSERT_EQ(pc(), 0x1004u) << text;
  }
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
  static uint64_t pair(uint32_t hi, uint32_t lo) {
    return (uint64_t(hi) << 32) | lo;
  }
};

// The words are computed apart, with no carry between them: 0xFFFFFFFF + 1 gives 0 below and
// leaves 1 + 2 = 3 above. evsubfw takes rA from rB, so 2 - 5 is 0xFFFFFFFD. Shifts read six bits
// of the count, so 32 clears the word and 0x41 shifts by 1, while evrlw reads five, so 33 rotates
// by 1.
TEST_F(E500SpeInteger, ElementOperations) {
  struct Case {
    const char *Text;
    uint64_t A, B;
    uint64_t D;
  } cases[] = {
      {"evaddw r3,r4,r5", pair(1, 0xFFFFFFFF), pair(2, 1), pair(3, 0)},
      {"evsubfw r3,r4,r5", pair(1, 5), pair(3, 2), pair(2, 0xFFFFFFFD)},
      {"evabs r3,r4", pair(0x80000000, 0xFFFFFFFB), 0, pair(0x80000000, 5)},
      {"evneg r3,r4", pair(0x80000000, 5), 0, pair(0x80000000, 0xFFFFFFFB)},
      {"evextsb r3,r4", pair(0x180, 0x7F), 0, pair(0xFFFFFF80, 0x7F)},
      {"evrndw r3,r4", pair(0x7FFF8000, 0x8000), 0, pair(0x80000000, 0x10000)},
      {"evrndw r3,r4", pair(0x7FFF, 0), 0, pair(0, 0)},
      {"evcntlzw r3,r4", pair(0, 0x8000), 0, pair(32, 16)},
      {"evcntlsw r3,r4", pair(0, 0xFFFFFFFF), 0, pair(32, 32)},
      {"evcntlsw r3,r4", pair(0x40000000, 0xBFFFFFFF), 0, pair(1, 1)},
      {"evcntlsw r3,r4", pair(0x00FFFFFF, 0), 0, pair(8, 32)},
      {"evslw r3,r4,r5", pair(1, 1), pair(32, 0x41), pair(0, 2)},
      {"evsrwu r3,r4,r5", pair(4, 4), pair(63, 1), pair(0, 2)},
      {"evsrws r3,r4,r5", pair(0x80000000, 0x7FFFFFFF), pair(40, 40),
       pair(0xFFFFFFFF, 0)},
      {"evrlw r3,r4,r5", pair(0x80000000, 1), pair(33, 31),
       pair(1, 0x80000000)},
      {"evmergehi r3,r4,r5", pair(1, 2), pair(3, 4), pair(1, 3)},
      {"evmergelo r3,r4,r5", pair(1, 2), pair(3, 4), pair(2, 4)},
      {"evmergehilo r3,r4,r5", pair(1, 2), pair(3, 4), pair(1, 4)},
      {"evmergelohi r3,r4,r5", pair(1, 2), pair(3, 4), pair(2, 3)},
      {"evnand r3,r4,r5", pair(~0u, 0), pair(~0u, 0), pair(0, ~0u)},
      {"evorc r3,r4,r5", 0, pair(0, ~0u), pair(~0u, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    set64(4, c.A);
    set64(5, c.B);
    run1(c.Text);
    EXPECT_EQ(get64(3), c.D);
  }
}

// evsplati sign-extends its five bits, so 16 becomes -16, while evsplatfi puts them at the top of
// the word: 31 << 27 is 0xF8000000. evsubifw takes the immediate from the register: 0x10 - 3 is
// 0x0D.
TEST_F(E500SpeInteger, Immediates) {
  struct Case {
    const char *Text;
    uint64_t D;
  } cases[] = {
      {"evsplati r3,16", pair(0xFFFFFFF0, 0xFFFFFFF0)},
      {"evsplatfi r3,16", pair(0x80000000, 0x80000000)},
      {"evsplatfi r3,31", pair(0xF8000000, 0xF8000000)},
      {"evaddiw r3,r5,3", pair(0x13, 0x23)},
      {"evsubifw r3,3,r5", pair(0x0D, 0x1D)},
      {"evslwi r3,r5,4", pair(0x100, 0x200)},
      {"evsrwis r3,r6,4", pair(0xF8000000, 0x07000000)},
      {"evsrwiu r3,r6,4", pair(0x08000000, 0x07000000)},
      {"evrlwi r3,r6,4", pair(0x00000008, 0x00000007)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    set64(5, pair(0x10, 0x20));
    set64(6, pair(0x80000000, 0x70000000));
    run1(c.Text);
    EXPECT_EQ(get64(3), c.D);
  }
}

// The four bits of the CR field are, from the top, the upper word's result, the lower word's,
// their OR and their AND. With only the upper words equal that is 8 + 2 = 0xA.
TEST_F(E500SpeInteger, ComparesAndSelect) {
  struct Case {
    uint64_t A, B;
    uint32_t Field;
  } cases[] = {
      {pair(1, 2), pair(1, 3), 0xA},
      {pair(1, 2), pair(1, 2), 0xF},
      {pair(1, 2), pair(4, 3), 0x0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Field);
    Cpu->cr = 0x12345678;
    set64(4, c.A);
    set64(5, c.B);
    run1("evcmpeq 2,r4,r5");
    // CR field 2 lies 20 bits up; the other seven fields must keep their digits of 0x12345678.
    EXPECT_EQ(Cpu->cr, (0x12345678u & ~0x00F00000u) | (c.Field << 20));
  }
  Cpu->cr = 0x40000000; // field 0: GT only
  set64(4, pair(1, 2));
  set64(5, pair(3, 4));
  run1("evsel r3,r4,r5,0");
  // LT picks the upper word and GT the lower, from r4 when set and from r5 when clear: 3 comes
  // from r5 and 2 from r4.
  EXPECT_EQ(get64(3), pair(3, 2));
}

// Division by zero saturates by the dividend's sign, so 7 / 0 gives 0x7FFFFFFF and -7 / 0 gives
// 0x80000000. A quotient is cut towards zero: -7 / 2 is -3. Only the half that overflowed sets its
// flags.
TEST_F(E500SpeInteger, DividesAndTheirOverflow) {
  struct Case {
    const char *Text;
    uint64_t A, B, D;
    uint32_t Spefscr;
  } cases[] = {
      {"evdivws r3,r4,r5", pair(7, 0xFFFFFFF9), pair(0, 0),
       pair(0x7FFFFFFF, 0x80000000), 0xC000C000},
      {"evdivws r3,r4,r5", pair(0, 0x80000000), pair(0, 0xFFFFFFFF),
       pair(0x7FFFFFFF, 0x7FFFFFFF), 0xC000C000},
      {"evdivws r3,r4,r5", pair(0xFFFFFFF9, 7), pair(2, 0), pair(0xFFFFFFFD, 0x7FFFFFFF),
       0x0000C000},
      {"evdivwu r3,r4,r5", pair(7, 7), pair(0, 2), pair(0xFFFFFFFF, 3), 0xC0000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // The sticky bits of the row before would otherwise show up in this one.
    Own->spefscr = 0;
    set64(4, c.A);
    set64(5, c.B);
    run1(c.Text);
    EXPECT_EQ(get64(3), c.D);
    EXPECT_EQ(Own->spefscr, c.Spefscr);
  }
  // A division without overflow clears OV and OVH, the sticky bits stay.
  Own->spefscr = 0xC000C000;
  set64(4, pair(6, 6));
  set64(5, pair(2, 3));
  run1("evdivws r3,r4,r5");
  EXPECT_EQ(Own->spefscr, 0x80008000u);
}

// The saturating forms clamp and set the flags of the clamped half: 0 - 1 unsigned stays 0. The
// modulo form evaddsmiaaw wraps 0x7FFFFFFF + 1 to 0x80000000 and sets none.
TEST_F(E500SpeInteger, Accumulator) {
  struct Case {
    const char *Text;
    uint64_t Acc, A, D;
    uint32_t Spefscr;
  } cases[] = {
      {"evaddusiaaw r3,r4", pair(0xFFFFFFFF, 1), pair(1, 1),
       pair(0xFFFFFFFF, 2), 0xC0000000},
      {"evsubfusiaaw r3,r4", pair(0, 5), pair(1, 1), pair(0, 4), 0xC0000000},
      {"evaddssiaaw r3,r4", pair(0x7FFFFFFF, 0x80000000), pair(1, 0xFFFFFFFF),
       pair(0x7FFFFFFF, 0x80000000), 0xC000C000},
      {"evaddsmiaaw r3,r4", pair(0x7FFFFFFF, 0), pair(1, 0), pair(0x80000000, 0),
       0},
      {"evmra r3,r4", 0, pair(9, 8), pair(9, 8), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Own->spefscr = 0;
    Cpu->acc = c.Acc;
    set64(4, c.A);
    run1(c.Text);
    EXPECT_EQ(get64(3), c.D);
    // The result goes to rD and to the accumulator alike.
    EXPECT_EQ(Cpu->acc, c.D);
    EXPECT_EQ(Own->spefscr, c.Spefscr);
  }
}

// The mask 0xFFFF in r5 limits the count to 16 bits, and the carry runs from the top bit down: 1,
// 2, 3 read backwards are 0x8000, 0x4000, 0xC000. The upper word of r3 must stay as it was, not
// take that of r4.
TEST_F(E500SpeInteger, BitReversedIncrement) {
  set64(3, pair(0xAAAAAAAA, 0));
  set64(4, pair(0x55555555, 0));
  set64(5, 0xFFFF);
  const uint32_t sequence[] = {0x8000, 0x4000, 0xC000};
  for (uint32_t expected : sequence) {
    run1("brinc r3,r4,r5");
    EXPECT_EQ(uint32_t(get64(3)), expected);
    EXPECT_EQ(get64(3) >> 32, 0xAAAAAAAAu);
    // Each result is the next index, as in a loop over bit-reversed data.
    set64(4, Cpu->gpr[3]);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
