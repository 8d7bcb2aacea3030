//===- SpeMultiplyTest.cpp - The SPE multiply family ----------------------===//

#include "Board.h"

namespace vorn {
namespace e500test {
namespace {

// Runs each SPE multiply of a table once on r4 and r5 and checks the three places it can write:
// r3, the accumulator and SPEFSCR. The rows pair saturating with modulo forms and fractional with
// integer ones on operands at the edge of their range, so that a mix-up of two variants changes a
// result or a flag.
uint64_t pair(uint32_t hi, uint32_t lo) { return (uint64_t(hi) << 32) | lo; }

// OV and SOV belong to the lower word, OVH and SOVH to the upper; the S bits are the sticky ones.
constexpr uint32_t OV = 0x00004000, SOV = 0x00008000, OVH = 0x40000000,
                   SOVH = 0x80000000;

class E500SpeMultiply : public Board {};

// A fractional product is doubled. 0x8000 times 0x8000 then overflows: evmhessf clamps it to
// 0x7FFFFFFF and sets OVH and SOVH, evmhesmf leaves 0x80000000 and no flag.
TEST_F(E500SpeMultiply, Members) {
  // A nonzero accumulator, so that a form which wrongly adds it in or overwrites it is noticed.
  constexpr uint64_t Keep = 0x0123456789ABCDEFull;
  struct Case {
    const char *Name;
    uint64_t A, B, Acc;
    uint64_t D;
    uint32_t Spefscr; ///< after, from 0
    // True whenever the result is written to the accumulator, also for evmhesmfa, which replaces
    // the old value without adding to it.
    bool Accumulates;
  } cases[] = {
      {"evmhesmi", pair(0x80000000, 0), pair(0x80000000, 0), Keep,
       pair(0x40000000, 0), 0, false},
      {"evmhesmf", pair(0x80000000, 0), pair(0x80000000, 0), Keep,
       pair(0x80000000, 0), 0, false},
      {"evmhessf", pair(0x80000000, 0x40000000), pair(0x80000000, 0x40000000),
       Keep, pair(0x7FFFFFFF, 0x20000000), OVH | SOVH, false},
      {"evmheumi", pair(0xFFFF0000, 0), pair(0xFFFF0000, 0), Keep,
       pair(0xFFFE0001, 0), 0, false},
      {"evmhoumi", pair(0x0000FFFF, 2), pair(0x0000FFFF, 3), Keep,
       pair(0xFFFE0001, 6), 0, false},
      {"evmhossfaaw", pair(0x00000001, 0x00008000),
       pair(0x00000001, 0x00008000), pair(0x7FFFFFFF, 0),
       pair(0x7FFFFFFF, 0x7FFFFFFF), OV | SOV | OVH | SOVH, true},
      {"evmhessianw", pair(0x00010000, 0), pair(0x00010000, 0),
       pair(0x80000000, 7), pair(0x80000000, 7), OVH | SOVH, true},
      {"evmheusianw", pair(0x00030000, 0x00010000),
       pair(0x00020000, 0x00020000), pair(5, 5), pair(0, 3), OVH | SOVH, true},
      {"evmhesmiaaw", pair(0x00030000, 0), pair(0x00020000, 0), pair(1, 1),
       pair(7, 1), 0, true},
      {"evmhesmfa", pair(0x40000000, 0), pair(0x40000000, 0), Keep,
       pair(0x20000000, 0), 0, true},
      {"evmwhssf", pair(0x80000000, 0), pair(0x80000000, 0), Keep,
       pair(0x7FFFFFFF, 0), OVH | SOVH, false},
      {"evmwhsmf", pair(0x80000000, 0), pair(0x80000000, 0), Keep,
       pair(0x80000000, 0), 0, false},
      {"evmwhumi", pair(0xFFFFFFFF, 0), pair(0xFFFFFFFF, 0), Keep,
       pair(0xFFFFFFFE, 0), 0, false},
      {"evmwlumi", pair(0xFFFFFFFF, 3), pair(0xFFFFFFFF, 5), Keep,
       pair(1, 15), 0, false},
      {"evmwlssiaaw", pair(0, 1), pair(0, 0x7FFFFFFF), pair(0, 1),
       pair(0, 0x7FFFFFFF), OV | SOV, true},
      {"evmwssf", pair(0, 0x80000000), pair(0, 0x80000000), Keep,
       0x7FFFFFFFFFFFFFFFull, OV | SOV, false},
      {"evmwsmf", pair(0, 0x80000000), pair(0, 0x80000000), Keep,
       0x8000000000000000ull, 0, false},
      {"evmwumi", pair(0, 0xFFFFFFFF), pair(0, 2), Keep, 0x1FFFFFFFEull, 0,
       false},
      {"evmwssfaa", pair(0, 1), pair(0, 1), 0x7FFFFFFFFFFFFFFFull,
       0x8000000000000001ull, SOV, true},
      {"evmwsmian", pair(0, 3), pair(0, 4), 20, 8, 0, true},
      {"evmhegsmfaa", pair(0, 0x80000000), pair(0, 0x80000000), 0,
       0x0000000080000000ull, 0, true},
      {"evmhegumiaa", pair(0, 0xFFFF0000), pair(0, 0xFFFF0000), 1,
       0xFFFE0002ull, 0, true},
      {"evmhogsmian", pair(0, 0xFFFF), pair(0, 2), 10, 12, 0, true},
  };
  // In evmheusianw the products are subtracted: 5 - 3 * 2 clamps to 0 above and sets the upper
  // flags, while 5 - 1 * 2 leaves 3 below.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Cpu->msr = MsrME;
    // Cleared for each row, as sticky bits outlive the instruction that set them.
    Own->spefscr = 0;
    Cpu->acc = c.Acc;
    set64(4, c.A);
    set64(5, c.B);
    load(0x1000, {std::string(c.Name) + " r3,r4,r5"});
    setPc(0x1000);
    step(1);
    // A row that does not complete ends the whole test here, so later rows are not run.
    ASSERT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.D);
    EXPECT_EQ(Cpu->acc, c.Accumulates ? c.D : c.Acc);
    EXPECT_EQ(Own->spefscr, c.Spefscr);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
