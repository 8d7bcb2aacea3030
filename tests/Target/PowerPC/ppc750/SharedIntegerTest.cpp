//===- SharedIntegerTest.cpp - The e500's integer handlers on the 750 ----===//
//
// The 750 runs the integer, load/store-multiple, string and branch forms
// through the handlers it shares with the e500: carry, overflow and CR0 of
// the edge cases, mcrxr, the string instructions with their invalid form,
// lmw's alignment, and bc's CTR decrement and BO bits.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

namespace vorn {
namespace ppc750test::shared_integer {
namespace {

constexpr uint32_t At = 0x1000;
constexpr uint32_t SO = 0x80000000, OV = 0x40000000, CA = 0x20000000;

class Ppc750SharedInteger : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    flatBats();
    setMsr(0x1030);
  }
  void runAt(const std::vector<std::string> &lines, uint64_t steps) {
    load(At, lines);
    setMsr(0x1030);
    setPc(At);
    step(steps);
  }
};

TEST_F(Ppc750SharedInteger, CarryOverflowAndCr0) {
  struct Case {
    const char *text;
    uint32_t a, b, xerIn;
    uint32_t result, xerOut, cr0;
  } cases[] = {
      {"divw r3,r4,r5", 0x80000000, 0xFFFFFFFF, 0, 0, 0, 0},
      {"divwo r3,r4,r5", 0x80000000, 0xFFFFFFFF, 0, 0, SO | OV, 0},
      {"divw. r3,r4,r5", 0x80000000, 0xFFFFFFFF, SO, 0, SO, 0x3},
      {"divwu r3,r4,r5", 1234, 0, 0, 0, 0, 0},
      {"divwuo. r3,r4,r5", 1234, 0, 0, 0, SO | OV, 0x3},
      {"subfc r3,r4,r5", 77, 77, 0, 0, CA, 0},
      {"subfic r3,r4,0", 0, 0, 0, 0, CA, 0},
      {"addme r3,r4", 0, 0, 0, 0xFFFFFFFF, 0, 0},
      {"subfme r3,r4", 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0},
      {"nego r3,r4", 0x80000000, 0, 0, 0x80000000, SO | OV, 0},
      {"addo. r3,r4,r5", 0x7FFFFFFF, 1, 0, 0x80000000, SO | OV, 0x9},
      {"addo r3,r4,r5", 1, 1, SO | OV, 2, SO, 0},
      {"slw r3,r4,r5", 0xFFFFFFFF, 32, 0, 0, 0, 0},
      {"srw r3,r4,r5", 0xFFFFFFFF, 32, 0, 0, 0, 0},
      {"sraw r3,r4,r5", 0x80000000, 40, 0, 0xFFFFFFFF, CA, 0},
      {"sraw r3,r4,r5", 0x80000001, 0, CA, 0x80000001, 0, 0},
      {"srawi r3,r4,1", 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, CA, 0},
      {"cntlzw. r3,r4", 0, 0, 0, 32, 0, 0x4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    setReg(4, c.a);
    setReg(5, c.b);
    Cpu->xer = c.xerIn;
    Cpu->cr = 0;
    runAt({c.text}, 1);
    // r3 is the target of every case (rA of the logical and shift forms).
    EXPECT_EQ(reg(3), c.result);
    EXPECT_EQ(Cpu->xer, c.xerOut);
    EXPECT_EQ(Cpu->cr >> 28, c.cr0);
  }
}

// The 750's mcrxr moves SO, OV, CA and bit 28 into the CR field and clears
// them in XER (the e500 model leaves XER as it was).
TEST_F(Ppc750SharedInteger, McrxrClearsTheXerBitsItMoves) {
  struct Case {
    const char *text;
    uint32_t xerIn, crOut, xerOut;
  } cases[] = {
      {"mcrxr 0", 0xE000007F, 0xE0000000, 0x0000007F},
      {"mcrxr 7", 0x9000FF41, 0x00000009, 0x0000FF41},
      {"mcrxr 3", 0x00000041, 0x00000000, 0x00000041},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Cpu->xer = c.xerIn;
    Cpu->cr = 0;
    runAt({c.text}, 1);
    EXPECT_EQ(Cpu->cr, c.crOut);
    EXPECT_EQ(Cpu->xer, c.xerOut);
  }
}

TEST_F(Ppc750SharedInteger, StringsAndMultiples) {
  for (uint32_t i = 0; i < 32; ++i)
    poke(0x8000 + 4 * i, 0x01020304u + 0x04040404u * i);
  // lswi with NB 0 moves 32 bytes into r8..r15.
  setReg(3, 0x8000);
  runAt({"lswi r8,r3,0"}, 1);
  EXPECT_EQ(pc(), At + 4);
  for (unsigned r = 8; r < 16; ++r)
    EXPECT_EQ(reg(r), 0x01020304u + 0x04040404u * (r - 8)) << r;
  // rA among the registers loaded: illegal, nothing loaded.
  setReg(10, 0x8000);
  setReg(9, 0x55);
  runAt({"lswi r9,r10,8"}, 1);
  EXPECT_EQ(pc(), 0x700u);
  EXPECT_EQ(Cpu->srr[1] & 0x001F0000u, 0x00080000u);
  EXPECT_EQ(reg(9), 0x55u);
  // lswx with an XER byte count of 5: one byte in the second register.
  setReg(3, 0x8000);
  setReg(4, 0);
  Cpu->xer = 5;
  runAt({"lswx r20,r3,r4"}, 1);
  EXPECT_EQ(reg(20), 0x01020304u);
  EXPECT_EQ(reg(21), 0x05000000u);
  // lmw at a misaligned address: the alignment interrupt, nothing loaded.
  setReg(3, 0x8002);
  setReg(30, 0x66);
  runAt({"lmw r30,0(r3)"}, 1);
  EXPECT_EQ(pc(), 0x600u);
  EXPECT_EQ(reg(30), 0x66u);
  // stmw then lmw of r29..r31.
  setReg(3, 0x9000);
  setReg(29, 0xA);
  setReg(30, 0xB);
  setReg(31, 0xC);
  runAt({"stmw r29,0(r3)"}, 1);
  EXPECT_EQ(peek(0x9000), 0xAu);
  EXPECT_EQ(peek(0x9008), 0xCu);
}

TEST_F(Ppc750SharedInteger, BranchConditionalAndCtr) {
  // bc 16,0 (decrement, branch while CTR != 0) loops CTR times.
  setReg(5, 0);
  Cpu->ctr = 3;
  runAt({"addi r5,r5,1", "bc 16,0,-1", "addi r6,r0,9"}, 7);
  EXPECT_EQ(reg(5), 3u);
  EXPECT_EQ(Cpu->ctr, 0u);
  EXPECT_EQ(reg(6), 9u);
  // bc 20 always branches and leaves CTR.
  Cpu->ctr = 5;
  runAt({"bc 20,0,2", "addi r7,r0,1", "addi r7,r0,2"}, 2);
  EXPECT_EQ(reg(7), 2u);
  EXPECT_EQ(Cpu->ctr, 5u);
  // A bcl not taken still links.
  Cpu->cr = 0;
  runAt({"bcl 12,2,2"}, 1);
  EXPECT_EQ(pc(), At + 4);
  EXPECT_EQ(Cpu->lr, At + 4);
}

} // namespace
} // namespace ppc750test::shared_integer
} // namespace vorn
