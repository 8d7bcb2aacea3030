//===- SpeIntegerTest.cpp - SPE vector integer instructions ---------------===//
//
// One table of element operations from r4 (a) and r5 (b) into r3, with
// the accumulator and SPEFSCR before and after; compares, select and
// brinc apart.
//
//===----------------------------------------------------------------------===//

#include "SpeBoard.h"

namespace vorn {
namespace e500test {
namespace {

// Executes single SPE instructions on the SpeBoard fixture and compares the registers they leave
// with values worked out by hand. The table tests load the source registers, run one instruction
// and check its result, and the largest table also follows the accumulator and SPEFSCR. Each row
// loads its own sources, so no row relies on an earlier one. The flags declared here pair up by
// word: SOVH and OVH report on the upper word, SOV and OV on the lower.
constexpr uint32_t SOVH = 0x80000000, OVH = 0x40000000, SOV = 0x00008000,
                   OV = 0x00004000;
// Serves as input and as expected output, and is not zero, so an instruction that cleared or wrote
// the accumulator by mistake would show.
constexpr uint64_t Keep = 0x5A5A5A5A5A5A5A5Aull; ///< accumulator left alone

class SpeInteger : public SpeBoard {};

// The two words are computed apart. evaddw gives FFFFFFFF + 1 = 0 above, its carry dropped, and 1
// + 2 = 3 below; evsubfw takes r4 from r5, so 0 - 1 = FFFFFFFF and 7 - 5 = 2. evslw uses the low
// six bits of each count: 0x20 shifts everything out, while 0x41 counts as 1. evrlw uses the low
// five, so 0x21 rotates by 1.
TEST_F(SpeInteger, ElementOperations) {
  struct Case {
    const char *Text;
    // B is 0 for one-operand and immediate forms; r5 is loaded with it all the same.
    uint64_t A, B;
    uint64_t Acc;     ///< accumulator before; Keep where unused
    uint32_t Fscr;    ///< SPEFSCR before
    // A signed division by zero gives the limit on the dividend's side: 7 / 0 is 7FFFFFFF and -7 /
    // 0 is 80000000. Quotients round toward zero, so -7 / 2 is FFFFFFFD (-3).
    uint64_t Rd;
    uint64_t AccOut;  ///< Keep: unchanged
    // OVH and OV are rewritten by an instruction that reports overflow, while SOVH and SOV stay
    // set once set. The division row that starts with all four ends with SOVH | SOV, as -7 / 2 and
    // 8 / 2 both fit. A saturating FFFFFFFF + 1 stays at FFFFFFFF and sets SOVH | OVH; a modulo
    // 7FFFFFFF + 1 wraps to 80000000 and leaves the flags alone.
    uint32_t FscrOut;
  } cases[] = {
      {"evaddw r3,r4,r5", 0xFFFFFFFF00000001ull, 0x0000000100000002ull, Keep, 0, 0x0000000000000003ull, Keep, 0},
      {"evsubfw r3,r4,r5", 0x0000000100000005ull, 0x0000000000000007ull, Keep, 0, 0xFFFFFFFF00000002ull, Keep, 0},
      {"evabs r3,r4", 0x80000000FFFFFFF9ull, 0, Keep, 0, 0x8000000000000007ull, Keep, 0},
      {"evneg r3,r4", 0x8000000000000001ull, 0, Keep, 0, 0x80000000FFFFFFFFull, Keep, 0},
      {"evextsb r3,r4", 0x000000800000007Full, 0, Keep, 0, 0xFFFFFF800000007Full, Keep, 0},
      {"evextsh r3,r4", 0x0000800000017FFFull, 0, Keep, 0, 0xFFFF800000007FFFull, Keep, 0},
      {"evrndw r3,r4", 0x7FFF800000008000ull, 0, Keep, 0, 0x8000000000010000ull, Keep, 0},
      {"evrndw r3,r4", 0x00007FFF00000000ull, 0, Keep, 0, 0, Keep, 0},
      {"evcntlzw r3,r4", 0x0000000000010000ull, 0, Keep, 0, 0x000000200000000Full, Keep, 0},
      {"evcntlsw r3,r4", 0x00000000FFFFFFFFull, 0, Keep, 0, 0x0000002000000020ull, Keep, 0},
      {"evcntlsw r3,r4", 0x40000000BFFFFFFFull, 0, Keep, 0, 0x0000000100000001ull, Keep, 0},
      {"evcntlsw r3,r4", 0x00FFFFFF00000000ull, 0, Keep, 0, 0x0000000800000020ull, Keep, 0},
      {"evand r3,r4,r5", 0xFF00FF00F0F0F0F0ull, 0x0FF00FF0FFFF0000ull, Keep, 0, 0x0F000F00F0F00000ull, Keep, 0},
      {"evnand r3,r4,r5", ~0ull, ~0ull, Keep, 0, 0, Keep, 0},
      {"evorc r3,r4,r5", 0, 0xFFFFFFFF00000000ull, Keep, 0, 0x00000000FFFFFFFFull, Keep, 0},
      {"evslw r3,r4,r5", 0x0000000100000001ull, 0x0000002000000041ull, Keep, 0, 0x0000000000000002ull, Keep, 0},
      {"evsrwu r3,r4,r5", 0x80000000FFFFFFFFull, 0x0000003F00000004ull, Keep, 0, 0x000000000FFFFFFFull, Keep, 0},
      {"evsrws r3,r4,r5", 0x8000000070000000ull, 0x0000002800000028ull, Keep, 0, 0xFFFFFFFF00000000ull, Keep, 0},
      {"evrlw r3,r4,r5", 0x8000000080000000ull, 0x0000002100000001ull, Keep, 0, 0x0000000100000001ull, Keep, 0},
      {"evslwi r3,r4,4", 0x0000000F10000001ull, 0, Keep, 0, 0x000000F000000010ull, Keep, 0},
      {"evsrwis r3,r4,4", 0x80000000000000F0ull, 0, Keep, 0, 0xF80000000000000Full, Keep, 0},
      {"evmergehi r3,r4,r5", 0x1111111122222222ull, 0x3333333344444444ull, Keep, 0, 0x1111111133333333ull, Keep, 0},
      {"evmergelo r3,r4,r5", 0x1111111122222222ull, 0x3333333344444444ull, Keep, 0, 0x2222222244444444ull, Keep, 0},
      {"evmergehilo r3,r4,r5", 0x1111111122222222ull, 0x3333333344444444ull, Keep, 0, 0x1111111144444444ull, Keep, 0},
      {"evmergelohi r3,r4,r5", 0x1111111122222222ull, 0x3333333344444444ull, Keep, 0, 0x2222222233333333ull, Keep, 0},
      // Division: x/0 and INT_MIN/-1 by their fixed values, per word.
      {"evdivws r3,r4,r5", 0x0000000700000000ull, 0, Keep, 0, 0x7FFFFFFF7FFFFFFFull, Keep, SOVH | OVH | SOV | OV},
      {"evdivws r3,r4,r5", 0xFFFFFFF980000000ull, 0x00000000FFFFFFFFull, Keep, 0, 0x800000007FFFFFFFull, Keep, SOVH | OVH | SOV | OV},
      {"evdivws r3,r4,r5", 0xFFFFFFF900000007ull, 0x0000000200000000ull, Keep, 0, 0xFFFFFFFD7FFFFFFFull, Keep, SOV | OV},
      {"evdivws r3,r4,r5", 0xFFFFFFF900000008ull, 0x0000000200000002ull, Keep, SOVH | OVH | SOV | OV, 0xFFFFFFFD00000004ull, Keep, SOVH | SOV},
      {"evdivwu r3,r4,r5", 0x00000007FFFFFFF9ull, 0x0000000000000002ull, Keep, 0, 0xFFFFFFFF7FFFFFFCull, Keep, SOVH | OVH},
      // The accumulator forms: saturating ones report, modulo ones not.
      {"evaddusiaaw r3,r4", 0x0000000100000001ull, 0, 0xFFFFFFFF00000001ull, 0, 0xFFFFFFFF00000002ull, 0xFFFFFFFF00000002ull, SOVH | OVH},
      {"evsubfusiaaw r3,r4", 0x0000000100000001ull, 0, 0x0000000000000005ull, 0, 0x0000000000000004ull, 0x0000000000000004ull, SOVH | OVH},
      {"evaddssiaaw r3,r4", 0x00000001FFFFFFFFull, 0, 0x7FFFFFFF80000000ull, 0, 0x7FFFFFFF80000000ull, 0x7FFFFFFF80000000ull, SOVH | OVH | SOV | OV},
      {"evsubfssiaaw r3,r4", 0x0000000100000001ull, 0, 0x8000000000000005ull, 0, 0x8000000000000004ull, 0x8000000000000004ull, SOVH | OVH},
      {"evaddsmiaaw r3,r4", 0x0000000100000001ull, 0, 0x7FFFFFFF00000001ull, SOV, 0x8000000000000002ull, 0x8000000000000002ull, SOV},
      {"evsubfumiaaw r3,r4", 0x0000000100000001ull, 0, 0x0000000000000005ull, 0, 0xFFFFFFFF00000004ull, 0xFFFFFFFF00000004ull, 0},
      {"evmra r3,r4", 0x0123456789ABCDEFull, 0, 0, 0, 0x0123456789ABCDEFull, 0x0123456789ABCDEFull, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    set64(4, c.A);
    set64(5, c.B);
    // No row expects this pattern in either word, so a half of r3 that the instruction failed to
    // write is caught.
    set64(3, 0xDEADBEEFDEADBEEFull);
    Cpu->acc = c.Acc;
    Own->spefscr = c.Fscr;
    runOne(c.Text);
    // The instruction sits at 0x1000; reaching the next word shows that it completed and took no
    // interrupt.
    EXPECT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.Rd);
    EXPECT_EQ(Cpu->acc, c.AccOut);
    EXPECT_EQ(Own->spefscr, c.FscrOut);
  }
}

// These rows pass ready-made instruction words, with the immediate in a register field. evaddiw
// adds 7 to both words of r5, 1 + 7 = 8 and 0 + 7 = 7; evsubifw subtracts 2, giving -1 and -2.
// evsplati sign-extends its five bits, so 0x10 becomes -16, while evsplatfi puts them at the top
// of the word: 0x10 << 27 = 80000000.
TEST_F(SpeInteger, ImmediateForms) {
  struct Case {
    uint32_t Word;
    uint64_t Rd;
  } cases[] = {
      {encode(0x10000202, 3, 7, 5), 0x0000000800000007ull},  // evaddiw r3,r5,7
      {encode(0x10000206, 3, 2, 5), 0xFFFFFFFFFFFFFFFEull},  // evsubifw r3,2,r5
      {encode(0x10000229, 3, 0x10, 0), 0xFFFFFFF0FFFFFFF0ull}, // evsplati -16
      {encode(0x1000022B, 3, 0x10, 0), 0x8000000080000000ull}, // evsplatfi 0x10
      {encode(0x1000022B, 3, 0x1F, 0), 0xF8000000F8000000ull}, // evsplatfi 0x1F
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Word);
    // The words differ (1 above, 0 below), so a result with its halves swapped cannot match the
    // first two rows.
    set64(5, 0x0000000100000000ull);
    runWord(c.Word);
    EXPECT_EQ(get64(3), c.Rd);
  }
}

TEST_F(SpeInteger, ComparesWriteOneCrField) {
  struct Case {
    const char *Text;
    uint64_t A, B;
    // Four bits from the top: upper word true (8), lower word true (4), either (2), both (1). With
    // the upper true and the lower false this is 8 + 2 = 0xA; the reverse is 4 + 2 = 0x6.
    uint32_t Field;
  } cases[] = {
      {"evcmpeq 3,r4,r5", 0x0000000500000001ull, 0x0000000500000002ull, 0xA},
      {"evcmpeq 3,r4,r5", 0x0000000500000001ull, 0x0000000500000001ull, 0xF},
      {"evcmpeq 3,r4,r5", 0x0000000600000001ull, 0x0000000500000002ull, 0x0},
      {"evcmpgts 3,r4,r5", 0xFFFFFFFF00000002ull, 0x0000000000000001ull, 0x6},
      {"evcmpgtu 3,r4,r5", 0xFFFFFFFF00000002ull, 0x0000000000000001ull, 0xF},
      {"evcmplts 3,r4,r5", 0xFFFFFFFF00000002ull, 0x0000000000000001ull, 0xA},
      {"evcmpltu 3,r4,r5", 0x0000000000000000ull, 0x0000000100000000ull, 0xA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // Every CR field starts with its own digit. Field 3 starts as 4, a value no row expects, so a
    // compare that wrote nothing would fail.
    Cpu->cr = 0x12345678;
    set64(4, c.A);
    set64(5, c.B);
    runOne(c.Text);
    EXPECT_EQ(crField(3), c.Field);
    // Masks field 3 out and requires the other seven fields to be as they were.
    EXPECT_EQ(Cpu->cr & ~0x000F0000u, 0x12305678u);
  }
}

TEST_F(SpeInteger, SelectTakesEachWordByItsBit) {
  set64(4, 0x1111111122222222ull);
  set64(5, 0x3333333344444444ull);
  Cpu->cr = 0x00000040; // field 6 = GT only
  runOne("evsel r3,r4,r5,6");
  // A set bit takes the word from r4, a clear one from r5. LT steers the upper word and GT the
  // lower, so GT alone gives r5's upper word and r4's lower.
  EXPECT_EQ(get64(3), 0x3333333322222222ull);
  Cpu->cr = 0x00000080; // LT only
  runOne("evsel r3,r4,r5,6");
  EXPECT_EQ(get64(3), 0x1111111144444444ull);
}

// brinc adds one with the carry running from the top bit of the mask downwards. Under the mask
// FFFF the steps from 0 are 8000, 4000 and C000, which are 1, 2 and 3 with their sixteen bits
// reversed.
TEST_F(SpeInteger, BrincStepsTheBitReversedSequenceAndKeepsTheUpperWord) {
  set64(5, 0xFFFF);
  set64(4, 0);
  set64(3, 0xCAFEF00D00000000ull);
  const uint32_t expected[] = {0x8000, 0x4000, 0xC000};
  for (uint32_t e : expected) {
    runOne("brinc r3,r4,r5");
    EXPECT_EQ(uint32_t(get64(3)), e);
    EXPECT_EQ(uint32_t(get64(3) >> 32), 0xCAFEF00Du);
    // The result becomes the next index; the marker in the upper word is stripped, so r4 holds the
    // index alone.
    set64(4, get64(3) & 0xFFFFFFFF);
  }
  // A mask of 7 steps the low three bits only.
  set64(5, 7);
  // The low bits 100 are 1 in reversed order and step to 010, which is 2. Bits outside the mask,
  // 0x12340000 here, pass through unchanged.
  set64(4, 0x12340004);
  runOne("brinc r3,r4,r5");
  EXPECT_EQ(uint32_t(get64(3)), 0x12340002u);
}

TEST_F(SpeInteger, RunWithSpeDisabled) {
  KeepMsr = true;
  // With every MSR bit clear, the SPE enable among them, evaddw must still complete and move pc
  // on, giving 1 + 3 = 4 and 2 + 4 = 6.
  Cpu->msr = 0;
  set64(4, 0x0000000100000002ull);
  set64(5, 0x0000000300000004ull);
  runOne("evaddw r3,r4,r5");
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(get64(3), 0x0000000400000006ull);
}

} // namespace
} // namespace e500test
} // namespace vorn
