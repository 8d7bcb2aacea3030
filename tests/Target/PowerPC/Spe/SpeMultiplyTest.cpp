//===- SpeMultiplyTest.cpp - SPE multiply and multiply-accumulate ---------===//
//
// Members of each group of the evm family: the products, the saturation of
// the fractional -1 x -1 and of the accumulation, the accumulator update
// and the SPEFSCR overflow bits.
//
//===----------------------------------------------------------------------===//

#include "SpeBoard.h"

namespace vorn {
namespace e500test::spe_multiply {
namespace {

// Runs the evm instructions from one table, giving each row its operands, accumulator and SPEFSCR
// and comparing all that comes out. Rows go from halfword products through guarded 64-bit sums to
// word products. Integer forms keep the plain product and fractional ones double it, so the same
// operands give different results in neighbouring rows. The flags follow the word that overflowed,
// SOVH and OVH for the upper and SOV and OV for the lower.
constexpr uint32_t SOVH = 0x80000000, OVH = 0x40000000, SOV = 0x00008000,
                   OV = 0x00004000;
// Marks rows whose instruction must leave the accumulator alone; it goes in and has to come out
// again.
constexpr uint64_t Keep = 0x5A5A5A5A5A5A5A5Aull;

class SpeMultiply : public SpeBoard {};

// For even halves 8000 and 4000 squared, evmhesmi gives 40000000 and 10000000. evmhesmf doubles
// them to 80000000 and 20000000. evmhessf does the same, but -1 x -1 has no positive fraction in
// 32 bits, so the upper word is clamped to 7FFFFFFF and reported.
TEST_F(SpeMultiply, Members) {
  struct Case {
    const char *Text;
    // The forms ending in aaw add the product to each accumulator word, those in anw subtract it.
    // evmheusianw shows both outcomes: 0 - 3 * 2 is clamped to 0 above, and 5 - 1 * 2 = 3 below.
    uint64_t A, B, Acc;
    // Flags set beforehand show what is kept and what is cleared: evmhesmi leaves SOV as it was,
    // while evmhessf clears an OV that its lower word did not cause.
    uint32_t Fscr;
    // Where the accumulator is written, it ends equal to rD. The guarded forms work in 64 bits and
    // do not clamp: evmhegsmfaa turns 8000 x 8000 into 80000000, and adding 1 gives 80000001.
    // evmhogsmian subtracts, so 0 - (-1 * 2) = 2.
    uint64_t Rd, AccOut; ///< AccOut Keep: unchanged
    uint32_t FscrOut;
  } cases[] = {
      // Halfwords, no accumulation.
      {"evmhesmi r3,r4,r5", 0x8000000040000000ull, 0x8000000040000000ull, Keep, SOV, 0x4000000010000000ull, Keep, SOV},
      {"evmhesmf r3,r4,r5", 0x8000000040000000ull, 0x8000000040000000ull, Keep, 0, 0x8000000020000000ull, Keep, 0},
      {"evmhessf r3,r4,r5", 0x8000000040000000ull, 0x8000000040000000ull, Keep, OV, 0x7FFFFFFF20000000ull, Keep, SOVH | OVH},
      {"evmheumi r3,r4,r5", 0xFFFF000000000000ull, 0xFFFF000000000000ull, Keep, 0, 0xFFFE000100000000ull, Keep, 0},
      {"evmhoumi r3,r4,r5", 0xFFFF00000000FFFFull, 0xFFFF00000000FFFFull, Keep, 0, 0x00000000FFFE0001ull, Keep, 0},
      {"evmhosmi r3,r4,r5", 0x0000FFFF00000003ull, 0x0000000200000005ull, Keep, 0, 0xFFFFFFFE0000000Full, Keep, 0},
      // The a ending copies rD into ACC.
      {"evmhessfa r3,r4,r5", 0x8000000040000000ull, 0x8000000040000000ull, 0, 0, 0x7FFFFFFF20000000ull, 0x7FFFFFFF20000000ull, SOVH | OVH},
      // Halfword accumulation into each word.
      {"evmhossfaaw r3,r4,r5", 0x0000400000008000ull, 0x0000400000008000ull, 0x7FFFFFFF00000000ull, 0, 0x7FFFFFFF7FFFFFFFull, 0x7FFFFFFF7FFFFFFFull, SOVH | OVH | SOV | OV},
      {"evmhessianw r3,r4,r5", 0x0002000000000000ull, 0x0003000000000000ull, 0x8000000000000010ull, 0, 0x8000000000000010ull, 0x8000000000000010ull, SOVH | OVH},
      {"evmheusianw r3,r4,r5", 0x0003000000010000ull, 0x0002000000020000ull, 0x0000000500000005ull, 0, 0x0000000000000003ull, 0x0000000000000003ull, SOVH | OVH},
      {"evmheusiaaw r3,r4,r5", 0x0002000000010000ull, 0x0001000000010000ull, 0xFFFFFFFF00000005ull, 0, 0xFFFFFFFF00000006ull, 0xFFFFFFFF00000006ull, SOVH | OVH},
      {"evmhesmiaaw r3,r4,r5", 0x0002000000010000ull, 0x0001000000010000ull, 0x7FFFFFFF00000005ull, 0, 0x8000000100000006ull, 0x8000000100000006ull, 0},
      {"evmhosmianw r3,r4,r5", 0x0000000200000001ull, 0x0000000300000001ull, 0x0000000000000005ull, 0, 0xFFFFFFFA00000004ull, 0xFFFFFFFA00000004ull, 0},
      // Guarded halfwords over the 64-bit accumulator.
      {"evmhegsmfaa r3,r4,r5", 0, 0x0000000080000000ull, 1, 0, 1, 1, 0},
      {"evmhegsmfaa r3,r4,r5", 0x0000000080000000ull, 0x0000000080000000ull, 1, 0, 0x0000000080000001ull, 0x0000000080000001ull, 0},
      {"evmhegumiaa r3,r4,r5", 0x00000000FFFF0000ull, 0x00000000FFFF0000ull, 0x0000000100000000ull, 0, 0x00000001FFFE0001ull, 0x00000001FFFE0001ull, 0},
      {"evmhogsmian r3,r4,r5", 0x000000000000FFFFull, 0x0000000000000002ull, 0, 0, 2, 2, 0},
      // Words, high and low parts.
      {"evmwhssf r3,r4,r5", 0x8000000080000000ull, 0x8000000040000000ull, Keep, 0, 0x7FFFFFFFC0000000ull, Keep, SOVH | OVH},
      {"evmwhsmf r3,r4,r5", 0x8000000000000000ull, 0x8000000000000000ull, Keep, 0, 0x8000000000000000ull, Keep, 0},
      {"evmwhumi r3,r4,r5", 0xFFFFFFFF00000000ull, 0xFFFFFFFF00000000ull, Keep, 0, 0xFFFFFFFE00000000ull, Keep, 0},
      {"evmwhsmi r3,r4,r5", 0xFFFFFFFF00000000ull, 0xFFFFFFFF00000000ull, Keep, 0, 0, Keep, 0},
      {"evmwlumi r3,r4,r5", 0xFFFFFFFF00000003ull, 0xFFFFFFFF00000005ull, Keep, 0, 0x000000010000000Full, Keep, 0},
      {"evmwlssiaaw r3,r4,r5", 0x00000001FFFFFFFFull, 0x0000000100000001ull, 0x7FFFFFFF80000000ull, 0, 0x7FFFFFFF80000000ull, 0x7FFFFFFF80000000ull, SOVH | OVH | SOV | OV},
      {"evmwlusianw r3,r4,r5", 0x0000000200000001ull, 0x0000000100000001ull, 0x0000000100000005ull, 0, 0x0000000000000004ull, 0x0000000000000004ull, SOVH | OVH},
      // One 64-bit product of the lower words.
      {"evmwssf r3,r4,r5", 0x80000000ull, 0x80000000ull, Keep, OVH | SOVH, 0x7FFFFFFFFFFFFFFFull, Keep, SOVH | SOV | OV},
      {"evmwsmf r3,r4,r5", 0x80000000ull, 0x80000000ull, Keep, 0, 0x8000000000000000ull, Keep, 0},
      {"evmwumi r3,r4,r5", 0xFFFFFFFFull, 0xFFFFFFFFull, Keep, 0, 0xFFFFFFFE00000001ull, Keep, 0},
      {"evmwsmia r3,r4,r5", 0xFFFFFFFFull, 0x00000002ull, 0, 0, 0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFEull, 0},
      {"evmwssfaa r3,r4,r5", 1, 1, 0x7FFFFFFFFFFFFFFFull, 0, 0x8000000000000001ull, 0x8000000000000001ull, SOV},
      {"evmwumian r3,r4,r5", 2, 3, 10, 0, 4, 4, 0},
  };
  // All inputs are set again in each pass, as the instructions before may have changed the
  // accumulator and the sticky flags.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    set64(4, c.A);
    set64(5, c.B);
    // Matches no expected word, so a product that reached just one half of r3 is noticed.
    set64(3, 0xDEADBEEFDEADBEEFull);
    Cpu->acc = c.Acc;
    Own->spefscr = c.Fscr;
    runOne(c.Text);
    EXPECT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.Rd);
    // Read apart from r3, because an instruction can produce the right rD and still miss or
    // wrongly make the accumulator update.
    EXPECT_EQ(Cpu->acc, c.AccOut);
    EXPECT_EQ(Own->spefscr, c.FscrOut);
  }
}

TEST_F(SpeMultiply, RunWithSpeDisabled) {
  KeepMsr = true;
  // The multiply must also run with MSR at zero: the even halves give 3 * 4 = 0xC above and 2 * 5
  // = 0xA below.
  Cpu->msr = 0;
  set64(4, 0x0003000000020000ull);
  set64(5, 0x0004000000050000ull);
  runOne("evmheumi r3,r4,r5");
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(get64(3), 0x0000000C0000000Aull);
}

} // namespace
} // namespace e500test::spe_multiply
} // namespace vorn
