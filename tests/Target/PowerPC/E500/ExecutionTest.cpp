//===- ExecutionTest.cpp - Small programs on the e500v2 interpreter -------===//
//
// Single instructions from a known register state, a loop with a call and
// memory traffic, and the interrupts a program takes: system call,
// illegal instruction, TLB misses and the return from them.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

namespace vorn {
namespace e500test::execution {
namespace {

// Interrupt n lands at this base plus 0x100 * n. The tests expect 0x500 for alignment, 0x600 for
// program, 0x800 for system call, 0xD00 for data TLB and 0xE00 for instruction TLB errors.
constexpr uint32_t Vectors = 0x00080000;

// Fixture for programs given as assembler lines. A test sets registers and memory, calls run or
// its own load, setPc and step sequence, then inspects the machine. State carries over from one
// run to the next within a test, so table loops reset what they compare.
class E500Execution : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors;
    // Distinct offsets make each vector recognizable from pc. Entries 0 to 15 are enough here, as
    // the highest one expected is 14.
    for (unsigned i = 0; i < 16; ++i)
      Own->ivor[i] = 0x100 * i;
  }
  /// Runs the lines from 0x1000 for one step each.
  void run(const std::vector<std::string> &lines) {
    // One step per line suits straight-line code. A loop needs its own step count, and an
    // interrupt has to come on the last line, or the remaining steps would run on from the vector.
    load(0x1000, lines);
    setPc(0x1000);
    step(lines.size());
  }
};

// The value ~0u marks a result that is not checked. It cannot clash with a real one, as a CR field
// is at most 0xF and XER is masked to its top three bits.
TEST_F(E500Execution, SingleInstructions) {
  struct Case {
    const char *Text;
    uint32_t R4, R5;
    // Worked cases: divw truncates toward zero, so -7 / 2 is -3, 0xFFFFFFFD. rlwinm by 8 turns
    // 0x12345678 into 0x34567812, and the mask 24 to 31 keeps 0x12.
    uint32_t R3;       ///< expected
    uint32_t Cr0;      ///< expected CR field 0 where the form records, else ~0
    // CA after a right algebraic shift means a negative value lost one bits. 0x80000001 shifted by
    // 1 loses its last bit and sets CA, while 0x80000000 shifted by 4 loses zeros and clears it.
    uint32_t Xer;      ///< expected XER[SO,OV,CA], else ~0
  } cases[] = {
      {"add r3,r4,r5", 5, 7, 12, ~0u, ~0u},
      {"add. r3,r4,r5", 5, 0xFFFFFFFB, 0, 0x2, ~0u},
      {"subf r3,r4,r5", 5, 7, 2, ~0u, ~0u},
      {"addc r3,r4,r5", 0xFFFFFFFF, 1, 0, ~0u, XerCA},
      {"addo r3,r4,r5", 0x7FFFFFFF, 1, 0x80000000, ~0u, XerSO | XerOV},
      {"subfc r3,r4,r5", 1, 1, 0, ~0u, XerCA},
      {"neg r3,r4", 1, 0, 0xFFFFFFFF, ~0u, ~0u},
      {"mullw r3,r4,r5", 0x10000, 0x10001, 0x10000, ~0u, ~0u},
      {"mulhwu r3,r4,r5", 0x80000000, 4, 2, ~0u, ~0u},
      {"mulhw r3,r4,r5", 0x80000000, 4, 0xFFFFFFFE, ~0u, ~0u},
      {"divw r3,r4,r5", 0xFFFFFFF9, 2, 0xFFFFFFFD, ~0u, ~0u},
      {"divwu r3,r4,r5", 0xFFFFFFF9, 2, 0x7FFFFFFC, ~0u, ~0u},
      {"and. r3,r4,r5", 0xF0, 0x0F, 0, 0x2, ~0u},
      {"or r3,r4,r5", 0xF0, 0x0F, 0xFF, ~0u, ~0u},
      {"xor r3,r4,r5", 0xFF, 0x0F, 0xF0, ~0u, ~0u},
      {"nor r3,r4,r5", 0, 0, 0xFFFFFFFF, ~0u, ~0u},
      {"andc r3,r4,r5", 0xFF, 0x0F, 0xF0, ~0u, ~0u},
      {"slw r3,r4,r5", 1, 31, 0x80000000, ~0u, ~0u},
      {"slw r3,r4,r5", 1, 32, 0, ~0u, ~0u},
      {"srw r3,r4,r5", 0x80000000, 31, 1, ~0u, ~0u},
      {"sraw r3,r4,r5", 0x80000001, 1, 0xC0000000, ~0u, XerCA},
      {"srawi r3,r4,4", 0x80000000, 0, 0xF8000000, ~0u, 0},
      {"rlwinm r3,r4,8,24,31", 0x12345678, 0, 0x12, ~0u, ~0u},
      {"rlwimi r3,r4,0,0,7", 0xAB000000, 0, 0xAB000000, ~0u, ~0u},
      {"cntlzw r3,r4", 0x00010000, 0, 15, ~0u, ~0u},
      {"extsb r3,r4", 0x80, 0, 0xFFFFFF80, ~0u, ~0u},
      {"extsh. r3,r4", 0x8000, 0, 0xFFFF8000, 0x8, ~0u},
      {"addi r3,r4,-1", 0, 0, 0xFFFFFFFF, ~0u, ~0u},
      {"addi r3,r0,5", 100, 0, 5, ~0u, ~0u},
      {"addis r3,r4,0x1234", 1, 0, 0x12340001, ~0u, ~0u},
      {"addic. r3,r4,1", 0xFFFFFFFF, 0, 0, 0x2, XerCA},
      {"subfic r3,r4,0", 1, 0, 0xFFFFFFFF, ~0u, 0},
      {"mulli r3,r4,-3", 7, 0, 0xFFFFFFEB, ~0u, ~0u},
      {"ori r3,r4,0xFFFF", 0x10000, 0, 0x1FFFF, ~0u, ~0u},
      {"oris r3,r4,0xFFFF", 1, 0, 0xFFFF0001, ~0u, ~0u},
      {"andi. r3,r4,0", 1, 0, 0, 0x2, ~0u},
      {"xoris r3,r4,0x8000", 0, 0, 0x80000000, ~0u, ~0u},
      {"isel r3,r4,r5,2", 1, 2, 2, ~0u, ~0u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // SO is sticky and is copied into CR0 by recording forms. Left over from the addo case, it
    // would turn the expected 0x2 of a later and. into 0x3.
    Cpu->xer = 0;
    Cpu->cr = 0;
    // rlwimi merges into the old r3, so the zero here is part of its expected result, 0xAB000000.
    setReg(3, 0);
    setReg(4, c.R4);
    setReg(5, c.R5);
    run({c.Text});
    EXPECT_EQ(pc(), 0x1004u);
    EXPECT_EQ(reg(3), c.R3);
    if (c.Cr0 != ~0u) {
      EXPECT_EQ(Cpu->cr >> 28, c.Cr0);
    }
    if (c.Xer != ~0u) {
      EXPECT_EQ(Cpu->xer & 0xE0000000, c.Xer);
    }
  }
}

TEST_F(E500Execution, ArithmeticEdges) {
  struct Case {
    const char *Text;
    // The starting XER supplies the carry that addme and subfze add in, and stale SO and OV bits.
    // An overflow form with no overflow clears OV but keeps SO: 1 + 1 from SO and OV leaves SO.
    uint32_t R4, R5, XerIn;
    // A quotient that does not exist is expected as 0, both for 5 / 0 and for 0x80000000 / -1.
    // Just the o forms report it in OV and SO.
    uint32_t R3, XerOut; ///< XER[SO,OV,CA] after
    // The last bit of CR0 is SO after the operation. addo. of 0x7FFFFFFF and 1 is negative with
    // overflow, 8 + 1 = 0x9, and a zero quotient with SO set gives 2 + 1 = 0x3.
    uint32_t Cr0;        ///< ~0: not recorded
  } cases[] = {
      {"addme r3,r4", 0, 0, 0, 0xFFFFFFFF, 0, ~0u},
      {"addme r3,r4", 0, 0, XerCA, 0, XerCA, ~0u},
      {"subfc r3,r4,r5", 7, 7, 0, 0, XerCA, ~0u},
      {"subfc r3,r4,r5", 1, 0, 0, 0xFFFFFFFF, 0, ~0u},
      {"subfze r3,r4", 0, 0, XerCA, 0, XerCA, ~0u},
      {"subfze r3,r4", 0, 0, 0, 0xFFFFFFFF, 0, ~0u},
      {"nego r3,r4", 0x80000000, 0, 0, 0x80000000, XerSO | XerOV, ~0u},
      {"nego r3,r4", 0, 0, XerOV, 0, 0, ~0u},
      {"addo r3,r4,r5", 1, 1, XerSO | XerOV, 2, XerSO, ~0u},
      {"addo. r3,r4,r5", 0x7FFFFFFF, 1, 0, 0x80000000, XerSO | XerOV, 0x9},
      {"divw r3,r4,r5", 5, 0, 0, 0, 0, ~0u},
      {"divw r3,r4,r5", 0x80000000, 0xFFFFFFFF, 0, 0, 0, ~0u},
      {"divwo r3,r4,r5", 5, 0, 0, 0, XerSO | XerOV, ~0u},
      {"divwo. r3,r4,r5", 5, 0, 0, 0, XerSO | XerOV, 0x3},
      {"divw. r3,r4,r5", 5, 0, XerSO, 0, XerSO, 0x3},
      {"mulhw. r3,r4,r5", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0x2},
      {"mulhwu. r3,r4,r5", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFE, 0, 0x8},
      {"mullwo r3,r4,r5", 0x10000, 0x10000, 0, 0, XerSO | XerOV, ~0u},
      {"mullwo r3,r4,r5", 0xFFFFFFFF, 0xFFFFFFFF, XerOV, 1, 0, ~0u},
      {"0x7C6428D0", 5, 9, 0, 0xFFFFFFFB, 0, ~0u}, // neg with rB 5
      {"addic r3,r0,1", 0, 0, 0, 8, 0, ~0u},       // rA 0 is r0 here
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->xer = c.XerIn;
    Cpu->cr = 0;
    // addic reads r0 as a register, so it gives 7 + 1 = 8. With rA 0 taken as the value zero, as
    // addi does, it would give 1.
    setReg(0, 7);
    // Each register is 64 bits wide, but these instructions work on the low word. The patterns in
    // the high words of r4 and r5 must not leak into the result, and the one in r3 must survive.
    set64(3, 0x5555555500000000ull);
    set64(4, 0xAAAAAAAA00000000ull | c.R4);
    set64(5, 0x1234567800000000ull | c.R5);
    run({c.Text});
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(get64(3) >> 32, 0x55555555u);
    EXPECT_EQ(Cpu->xer & 0xE0000000, c.XerOut);
    if (c.Cr0 != ~0u) {
      EXPECT_EQ(Cpu->cr >> 28, c.Cr0);
    }
  }
}

// Branch displacements in the text count words, so 0x10 means 0x40 bytes. bc 16 decrements CTR
// first and branches if the result is nonzero: 1 becomes 0 and falls through, while 0 wraps to
// 0xFFFFFFFF and branches.
TEST_F(E500Execution, BranchEdges) {
  struct Case {
    const char *Text;
    uint32_t Ctr, Lr;
    // bclrl must read its target from LR before writing the return address there. Starting with LR
    // 0x1000 it jumps to 0x1000 and leaves 0x1004.
    uint32_t Pc, CtrAfter, LrAfter;
  } cases[] = {
      {"bc 16,0,0x10", 1, 0, 0x1004, 0, 0},
      {"bc 16,0,0x10", 0, 0, 0x1040, 0xFFFFFFFF, 0},
      {"bcctr 20,0,0", 0x2000, 0, 0x2000, 0x2000, 0},
      {"bcl 20,31,1", 0, 0, 0x1004, 0, 0x1004},
      {"bclrl 20,0,0", 0, 0x1000, 0x1000, 0, 0x1004},
      {"bclr 20,0,0", 0, 0x3008, 0x3008, 0, 0x3008},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->ctr = c.Ctr;
    Cpu->lr = c.Lr;
    Cpu->cr = 0;
    run({c.Text});
    EXPECT_EQ(pc(), c.Pc);
    EXPECT_EQ(Cpu->ctr, c.CtrAfter);
    EXPECT_EQ(Cpu->lr, c.LrAfter);
  }
}

TEST_F(E500Execution, ConditionRegisterLogic) {
  // CR bits count from the top, so bit 6 is 0x80000000 >> 6 = 0x02000000. Combining a bit with
  // itself makes crxor a clear and creqv a set, whatever it held before.
  Cpu->cr = 0x02000000;
  run({"crxor 6,6,6"});
  EXPECT_EQ(Cpu->cr, 0u);
  run({"creqv 6,6,6"});
  EXPECT_EQ(Cpu->cr, 0x02000000u);
  // Field 7 is the lowest nibble and field 0 the highest. The copy leaves the source, so 0xA
  // appears at both ends.
  Cpu->cr = 0x0000000A;
  run({"mcrf 0,7"});
  EXPECT_EQ(Cpu->cr, 0xA000000Au);
}

// Register shifts use the low six bits of the count: 0x20000001 shifts by 1, while 32 to 63 shift
// every bit out. sraw then fills with the sign, so 0x80000000 by 40 becomes 0xFFFFFFFF.
TEST_F(E500Execution, LogicShiftAndCountEdges) {
  struct Case {
    const char *Text;
    uint32_t R4, R5, XerIn;
    // A right algebraic shift writes CA even when it shifts nothing: a count of 0 clears a carry
    // set beforehand. srawi of -11 by 2 gives -3 and sets CA because one bits were lost.
    uint32_t R3, Ca, Cr0; ///< Cr0 ~0: not recorded
  } cases[] = {
      {"andi. r3,r4,0x8000", 0xFFFF8000, 0, 0, 0x8000, 0, 0x4},
      {"ori r3,r4,0", 0, 0, 0, 0, 0, 0x0}, // never records
      {"slw r3,r4,r5", 1, 0x20000001, 0, 2, 0, ~0u},
      {"srw r3,r4,r5", 4, 0x20000001, 0, 2, 0, ~0u},
      {"srw r3,r4,r5", 4, 32, 0, 0, 0, ~0u},
      {"sraw r3,r4,r5", 0x80000000, 40, 0, 0xFFFFFFFF, 1, ~0u},
      {"sraw r3,r4,r5", 0x7FFFFFFF, 40, XerCA, 0, 0, ~0u},
      {"sraw r3,r4,r5", 0xFFFFFFFF, 0, XerCA, 0xFFFFFFFF, 0, ~0u},
      {"srawi r3,r4,2", 0xFFFFFFF5, 0, 0, 0xFFFFFFFD, 1, ~0u},
      {"srawi r3,r4,0", 0xFFFFFFF5, 0, XerCA, 0xFFFFFFF5, 0, ~0u},
      {"cntlzw r3,r4", 0, 0, 0, 32, 0, ~0u},
      {"cntlzw r3,r4", 0x8000, 0, 0, 16, 0, ~0u},
      {"cntlzw. r3,r4", 0x80000000, 0, 0, 0, 0, 0x2},
      {"extsb. r3,r4", 0x12345680, 0, 0, 0xFFFFFF80, 0, 0x8},
      {"rlwinm r3,r4,0,0,31", 0x89ABCDEF, 0, 0, 0x89ABCDEF, 0, ~0u},
      {"rlwinm r3,r4,0,31,0", 0xFFFFFFFF, 0, 0, 0x80000001, 0, ~0u},
      {"rlwinm r3,r4,4,16,15", 0x12345678, 0, 0, 0x23456781, 0, ~0u},
      {"rlwimi r3,r4,0,0,31", 0x89ABCDEF, 0, 0, 0x89ABCDEF, 0, ~0u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->xer = c.XerIn;
    Cpu->cr = 0;
    // The pattern in the high word shows that these word operations leave it alone. The low word
    // is 0 so that the inserting rlwimi starts from a known value.
    set64(3, 0x5555555500000000ull);
    setReg(4, c.R4);
    setReg(5, c.R5);
    run({c.Text});
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(get64(3) >> 32, 0x55555555u);
    // CA is the third bit from the top of XER.
    EXPECT_EQ((Cpu->xer >> 29) & 1, c.Ca);
    if (c.Cr0 != ~0u) {
      EXPECT_EQ(Cpu->cr >> 28, c.Cr0);
    }
  }
}

TEST_F(E500Execution, IselSelectsAll64Bits) {
  // r3 starts nonzero in both words, so reading 0 afterwards proves that the whole register was
  // written.
  set64(3, 0x1111111122222222ull);
  set64(5, 0x3333333344444444ull);
  // The instruction tests CR bit 0. When it is set, rA is selected, and r0 in that place stands
  // for the value zero; when clear, all of r5 is.
  Cpu->cr = 0x80000000;
  run({"isel r3,r0,r5,0"});
  EXPECT_EQ(get64(3), 0u);
  Cpu->cr = 0;
  run({"isel r3,r0,r5,0"});
  EXPECT_EQ(get64(3), 0x3333333344444444ull);
}

// The first operand picks the conditions: 16 signed less, 4 equal, 2 unsigned less, 1 unsigned
// greater. The immediate -1 is sign-extended, so twi 2 with 5 traps because 5 is below 0xFFFFFFFF
// unsigned.
TEST_F(E500Execution, TrapsOnTheirConditions) {
  struct Case {
    const char *Text;
    uint32_t R4, R5;
    bool Traps;
  } cases[] = {
      {"tw 4,r4,r5", 7, 7, true},   {"tw 4,r4,r5", 7, 8, false},
      {"twi 2,r4,-1", 5, 0, true},  {"twi 1,r4,-1", 5, 0, false},
      {"tw 0,r4,r5", 7, 7, false},  {"tw 16,r4,r5", 0xFFFFFFFF, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = MsrME;
    Own->esr = 0;
    setReg(4, c.R4);
    setReg(5, c.R5);
    // A trap has to count as one step, just like an instruction that completes.
    int64_t before = steps();
    run({c.Text});
    EXPECT_EQ(steps() - before, 1);
    if (c.Traps) {
      EXPECT_EQ(pc(), Vectors + 0x600);
      // SRR0 names the trapping instruction, where a system call saves the address after it.
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      EXPECT_EQ(Own->esr, EsrPTR);
    } else {
      EXPECT_EQ(pc(), 0x1004u);
    }
  }
}

TEST_F(E500Execution, CompareFieldsCopySo) {
  // Each compare copies SO into the last bit of its field. Equal gives 2 + 1 = 3. cmpli
  // zero-extends 0xFFFF, so 0xFFFFFFFF is greater and gives 4 + 1 = 5.
  Cpu->xer = XerSO;
  Cpu->cr = 0;
  setReg(4, 0xFFFFFFFF);
  run({"cmpi 7,0,r4,-1"});
  EXPECT_EQ(Cpu->cr, 0x3u);
  Cpu->cr = 0;
  run({"cmpli 7,0,r4,0xFFFF"});
  EXPECT_EQ(Cpu->cr, 0x5u);
  Cpu->cr = 0;
  run({"cmp 0,1,r4,r4"}); // the L bit changes nothing
  EXPECT_EQ(Cpu->cr, 0x30000000u);
}

// Field n sits 28 - 4 * n bits up: 3 below 5 in field 1 is 8 << 24 = 0x08000000. The same
// 0xFFFFFFFF is -1 to cmpi and the largest value to cmpl.
TEST_F(E500Execution, ComparesSetTheChosenField) {
  struct Case {
    const char *Text;
    uint32_t R4, R5;
    uint32_t Cr;
  } cases[] = {
      {"cmp 0,0,r4,r5", 1, 2, 0x80000000},
      {"cmp 7,0,r4,r5", 2, 1, 0x00000004},
      {"cmpl 0,0,r4,r5", 0xFFFFFFFF, 1, 0x40000000},
      {"cmpi 0,0,r4,-1", 0xFFFFFFFF, 0, 0x20000000},
      {"cmpli 1,0,r4,5", 3, 0, 0x08000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->cr = 0;
    Cpu->xer = 0;
    setReg(4, c.R4);
    setReg(5, c.R5);
    run({c.Text});
    EXPECT_EQ(Cpu->cr, c.Cr);
  }
}

TEST_F(E500Execution, LoadsAndStores) {
  poke(0x2000, 0x8899AABB);
  poke(0x2004, 0xCCDDEEFF);
  setReg(4, 0x2000);
  // lhzu writes the new address back into its base. It gets r9 for itself so that r4 stays 0x2000
  // for the lines after it.
  setReg(9, 0x2000);
  setReg(30, 0x30303030);
  setReg(31, 0x31313131);
  run({"lwz r3,4(r4)", "lbz r5,1(r4)", "lha r6,0(r4)", "lhzu r7,2(r9)",
       "lwbrx r8,r0,r4", "stw r3,0x10(r4)", "sth r5,0x14(r4)",
       "stb r6,0x17(r4)", "stmw r30,0x20(r4)", "lmw r28,0x1C(r4)"});
  EXPECT_EQ(reg(3), 0xCCDDEEFFu);
  EXPECT_EQ(reg(5), 0x99u);
  EXPECT_EQ(reg(6), 0xFFFF8899u);
  EXPECT_EQ(reg(7), 0xAABBu);
  EXPECT_EQ(reg(9), 0x2002u);
  EXPECT_EQ(reg(8), 0xBBAA9988u);
  EXPECT_EQ(peek(0x2010), 0xCCDDEEFFu);
  // Two stores share this word: sth puts 0x0099 at 0x2014 and stb puts the low byte of r6, 0x99,
  // at 0x2017. The byte between them was not written and reads 0.
  EXPECT_EQ(peek(0x2014), 0x00990099u);
  EXPECT_EQ(peek(0x2020), 0x30303030u);
  EXPECT_EQ(peek(0x2024), 0x31313131u);
  // lmw starts one word before the stored pair, at 0x201C. So r28 gets the unwritten 0, r29 and
  // r30 the two stored words, and r31 the unwritten word at 0x2028.
  EXPECT_EQ(reg(28), 0u);
  EXPECT_EQ(reg(29), 0x30303030u);
  EXPECT_EQ(reg(31), 0u);
}

// lmw and stmw interrupt on an address that is not a multiple of 4, where a plain lwz may be
// misaligned. The interrupt must come before any transfer, so the register and the word at 0 keep
// their values.
TEST_F(E500Execution, MultipleWordsMustBeAligned) {
  struct Case {
    const char *Text;
    uint32_t Esr;
  } cases[] = {{"lmw r29,2(r0)", 0}, {"stmw r29,3(r0)", EsrST}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = MsrME;
    setReg(29, 0x29);
    poke(0, 0x11111111);
    run({c.Text});
    EXPECT_EQ(pc(), Vectors + 0x500);
    // With r0 as base the address is just the displacement: 2 for the load and 3 for the store,
    // told apart by the first letter of the text.
    EXPECT_EQ(Own->dear, uint32_t(c.Text[0] == 'l' ? 2 : 3));
    EXPECT_EQ(Own->esr, c.Esr);
    EXPECT_EQ(reg(29), 0x29u);
    EXPECT_EQ(peek(0), 0x11111111u);
  }
}

TEST_F(E500Execution, StringLoadsAndStores) {
  // Fills memory with the byte values 1 to 40 in order, so each loaded register shows which bytes
  // it got.
  for (uint32_t i = 0; i < 40; i += 4)
    poke(0x2000 + i, 0x01020304 + 0x04040404 * (i / 4));
  setReg(20, 0x2000);
  run({"lswi r5,r20,0"}); // a count of 0 is 32 bytes
  for (unsigned r = 5; r <= 12; ++r)
    EXPECT_EQ(reg(r), 0x01020304u + 0x04040404u * (r - 5)) << r;
  setReg(3, 0x2000);
  // Nine bytes fill r30 and r31, and the register number then wraps to r0. The ninth byte goes to
  // the top of r0 and the rest is zeroed, which the ones placed here make visible.
  setReg(0, 0xFFFFFFFF);
  run({"lswi r30,r3,9"});
  EXPECT_EQ(reg(30), 0x01020304u);
  EXPECT_EQ(reg(31), 0x05060708u);
  EXPECT_EQ(reg(0), 0x09000000u);
  // A store of 6 bytes from r30 and r31.
  setReg(7, 0x3000);
  // The six bytes are all of r30 and the top half of r31. The last two bytes of this word lie past
  // the string and must keep 0xAAAA.
  poke(0x3004, 0xAAAAAAAA);
  run({"stswi r30,r7,6"});
  EXPECT_EQ(peek(0x3000), 0x01020304u);
  EXPECT_EQ(peek(0x3004), 0x0506AAAAu);
  // An indexed load with a count from XER.
  setReg(8, 0x2000);
  setReg(9, 4);
  // lswx takes its byte count from XER. Five bytes from 0x2000 + 4 give 05 to 08 in r20 and 09 at
  // the top of r21.
  Cpu->xer = 5;
  run({"lswx r20,r8,r9"});
  EXPECT_EQ(reg(20), 0x05060708u);
  EXPECT_EQ(reg(21), 0x09000000u);
}

// A string load whose destination registers include one of its address registers is illegal. The
// range follows from the count: 4 bytes into r3 stay clear of r4 and r5, while 125 bytes need 32
// registers and so cover them all.
TEST_F(E500Execution, InvalidStringLoads) {
  struct Case {
    const char *Text;
    uint32_t Xer;
    bool Illegal;
  } cases[] = {
      {"lswi r3,r4,8", 0, true},    // r4 among r3, r4
      {"lswi r31,r0,8", 0, true},   // rA 0 counts as r0
      {"lswx r10,r4,r5", 0, false}, // count 0: nothing
      {"lswx r10,r4,r5", 125, true}, // every register in range
      {"lswx r3,r4,r5", 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Text << " " << c.Xer);
    Cpu->msr = MsrME;
    Cpu->xer = c.Xer;
    Own->esr = 0;
    setReg(3, 0x33);
    // Shows that a count of 0 leaves the destination r10 as it was, rather than clearing it.
    setReg(10, 0x1010);
    setReg(4, 0x2000);
    setReg(5, 0);
    run({c.Text});
    if (c.Illegal) {
      EXPECT_EQ(pc(), Vectors + 0x600);
      EXPECT_EQ(Own->esr, EsrPIL);
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      // The check comes before the load starts, so r3 keeps its value even where it would have
      // been filled first.
      EXPECT_EQ(reg(3), 0x33u);
    } else {
      EXPECT_EQ(pc(), 0x1004u);
      EXPECT_EQ(reg(10), 0x1010u);
    }
  }
}

TEST_F(E500Execution, SpeLoads) {
  poke(0x2000, 0x00010203);
  poke(0x2004, 0x04050607);
  poke(0x2010, 0x80017FFE);
  // Offsets scale by the size of the unit. Field 4 of the word forms is 16 bytes and reaches
  // 0x2010; field 16 of the halfword forms is 32 bytes and reaches this word.
  poke(0x2020, 0x80000000);
  // Offset fields as the assembler takes them: in units.
  struct Case {
    const char *Text;
    // The even forms put a halfword in the top half of each word, the odd forms in the bottom
    // half, with s extending the sign: 0x8001 becomes 0xFFFF8001. The splat forms repeat one unit.
    uint64_t Rd;
  } cases[] = {
      {"evldd r3,0(r4)", 0x0001020304050607ull},
      {"evldw r3,0(r4)", 0x0001020304050607ull},
      {"evldh r3,0(r4)", 0x0001020304050607ull},
      {"evlwhos r3,4(r4)", 0xFFFF800100007FFEull},
      {"evlwhou r3,4(r4)", 0x0000800100007FFEull},
      {"evlwhe r3,4(r4)", 0x800100007FFE0000ull},
      {"evlwhsplat r3,4(r4)", 0x800180017FFE7FFEull},
      {"evlwwsplat r3,4(r4)", 0x80017FFE80017FFEull},
      {"evlhhossplat r3,16(r4)", 0xFFFF8000FFFF8000ull},
      {"evlhhousplat r3,16(r4)", 0x0000800000008000ull},
      {"evlhhesplat r3,16(r4)", 0x8000000080000000ull},
      {"evlddx r3,r4,r5", 0x0001020304050607ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = MsrME; // MSR[SPE] clear: executes all the same
    // The load must replace both words, so any 0x55 left over means half of the register was
    // missed.
    set64(3, 0x5555555555555555ull);
    setReg(4, 0x2000);
    setReg(5, 0);
    run({c.Text});
    EXPECT_EQ(pc(), 0x1004u);
    EXPECT_EQ(get64(3), c.Rd);
  }
}

TEST_F(E500Execution, SpeStores) {
  // Four different halfwords make the selection visible. evstwhe stores the top half of each word,
  // 0x1111 and 0x3333, and evstwho the bottom halves. evstwwe stores the high word and evstwwo the
  // low one.
  set64(3, 0x1111222233334444ull);
  setReg(4, 0x2000);
  // The assembler takes the unscaled offset field.
  run({"evstdd r3,0(r4)", "evstwhe r3,2(r4)", "evstwho r3,3(r4)",
       "evstwwe r3,4(r4)", "evstwwo r3,5(r4)"});
  EXPECT_EQ(peek(0x2000), 0x11112222u);
  EXPECT_EQ(peek(0x2004), 0x33334444u);
  EXPECT_EQ(peek(0x2008), 0x11113333u);
  EXPECT_EQ(peek(0x200C), 0x22224444u);
  EXPECT_EQ(peek(0x2010), 0x11112222u);
  EXPECT_EQ(peek(0x2014), 0x33334444u);
  // A doubleword store into the page of the store itself.
  setReg(4, 0x1100);
  run({"evstdd r3,0(r4)"});
  EXPECT_EQ(peek(0x1100), 0x11112222u);
  EXPECT_EQ(peek(0x1104), 0x33334444u);
}

// Only the doubleword forms interrupt at an address that is a multiple of 4 but not of 8. For the
// word and halfword forms in the table, 0x2004 is aligned well enough.
TEST_F(E500Execution, SpeUnitsMustBeAligned) {
  struct Case {
    const char *Text;
    bool Aligns;
  } cases[] = {
      {"evldd r3,0(r4)", true},     {"evlwhe r3,0(r4)", false},
      {"evstdd r3,0(r4)", true},    {"evlhhesplat r3,0(r4)", false},
      {"evstwwe r3,0(r4)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = MsrME;
    // A leftover value the interrupt has to overwrite. ESR must come out as 0 even for evstdd,
    // whereas a misaligned stmw reports EsrST.
    Own->esr = 0x77;
    setReg(4, 0x1004 + 0x1000);
    run({c.Text});
    EXPECT_EQ(pc(), c.Aligns ? Vectors + 0x500 : 0x1004u);
    if (c.Aligns) {
      EXPECT_EQ(Own->dear, 0x2004u);
      EXPECT_EQ(Own->esr, 0u);
    }
  }
}

TEST_F(E500Execution, SpeOffsetsScaleWithTheUnit) {
  poke(248, 0xAABBCCDD);
  poke(252, 0x11223344);
  // The halfword at 62 is the low half of this word. An offset scaled by another unit would miss
  // 0xBEEF.
  poke(60, 0x0000BEEF);
  run({"evldd r3,31(r0)", "evlhhesplat r5,31(r0)"}); // 248 and 62
  EXPECT_EQ(get64(3), 0xAABBCCDD11223344ull);
  EXPECT_EQ(get64(5), 0xBEEF0000BEEF0000ull);
}

TEST_F(E500Execution, MisalignedAccessesCrossPages) {
  poke(0x2FFC, 0x11223344);
  poke(0x3000, 0x55667788);
  // The last two bytes before 0x3000. lwz takes 33 44 from one side and 55 66 from the other; the
  // store at 0x2FFF puts A1 before the boundary and B2 C3 D4 after it, leaving the final 88.
  setReg(4, 0x2FFE);
  setReg(5, 0xA1B2C3D4);
  run({"lwz r3,0(r4)", "lhz r6,1(r4)", "stw r5,1(r4)"});
  EXPECT_EQ(reg(3), 0x33445566u);
  EXPECT_EQ(reg(6), 0x4455u);
  EXPECT_EQ(peek(0x2FFC), 0x112233A1u);
  EXPECT_EQ(peek(0x3000), 0xB2C3D488u);
}

TEST_F(E500Execution, ReservedStoreSucceedsOnlyAfterItsLoad) {
  poke(0x2000, 41);
  setReg(4, 0x2000);
  setReg(5, 7);
  // The first stwcx. has no reservation and must fail, otherwise 7 would replace 41 and the result
  // would be 8. After lwarx the second one succeeds, storing 42 and setting EQ in CR0, which mfcr
  // then saves.
  run({"stwcx. r5,r0,r4", "lwarx r3,r0,r4", "addi r3,r3,1", "stwcx. r3,r0,r4",
       "mfcr r6"});
  EXPECT_EQ(peek(0x2000), 42u);
  EXPECT_EQ(reg(6) >> 28, 0x2u);
}

// A stwcx. gives up the reservation even when it fails because of its address. One without a
// reservation fails quietly at a misaligned address, and so does not reach the alignment
// interrupt.
TEST_F(E500Execution, ReservationsAndAlignment) {
  struct Case {
    const char *Name;
    std::vector<std::string> Lines;
    uint32_t R4, R5;
    bool Aligns;        ///< ends in the alignment interrupt
    uint32_t Esr;       ///< its ESR
    uint32_t Cr0;       ///< else CR0 after the lines
    uint32_t Reserve;   ///< the reservation flag after the lines
    uint32_t R3;        ///< r3 after the lines; 0x77 before
  } cases[] = {
      {"lwarx misaligned", {"lwarx r3,r4,r5"}, 0x2000, 2, true, 0, 0, 0, 0x77},
      {"stwcx. elsewhere drops it",
       {"lwarx r3,r0,r4", "stwcx. r3,r0,r5", "stwcx. r3,r0,r4"}, 0x2000,
       0x2004, false, 0, 0x0, 0, 0x11111111},
      {"stwcx. misaligned unreserved", {"stwcx. r3,r0,r5"}, 0x2000, 0x2001,
       false, 0, 0x0, 0, 0x77},
      {"eciwx misaligned", {"eciwx r3,r4,r5"}, 0x2000, 1, true, 0, 0, 0, 0x77},
      {"eciwx aligned", {"eciwx r3,r4,r5"}, 0x2000, 4, false, 0, 0x0, 0, 0x77},
      {"ecowx misaligned", {"ecowx r3,r4,r5"}, 0x2000, 1, false, 0, 0x0, 0, 0x77},
      {"dcbf unmapped", {"dcbf r4,r5"}, 0x30000000, 0, false, 0, 0x0, 0, 0x77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Cpu->msr = MsrME;
    Cpu->cr = 0;
    // Cleared so that a reservation can come only from the lines of the case itself.
    Cpu->reserve = 0;
    Own->dear = 0;
    setReg(3, 0x77);
    setReg(4, c.R4);
    setReg(5, c.R5);
    poke(0x2000, 0x11111111);
    poke(0x2004, 0x22222222);
    run(c.Lines);
    if (c.Aligns) {
      EXPECT_EQ(pc(), Vectors + 0x500);
      // The interrupt is expected on the last line, so its address follows from the number of
      // lines.
      EXPECT_EQ(Cpu->srr[0], 0x1000u + 4 * (c.Lines.size() - 1));
      EXPECT_EQ(Own->dear, c.R4 + c.R5);
      EXPECT_EQ(Own->esr, c.Esr);
    } else {
      EXPECT_EQ(pc(), 0x1000u + 4 * c.Lines.size());
      // CR0 is what shows that the last stwcx. of the second case failed. r3 holds 0x11111111
      // there, the same as memory, so a store that went through would leave no trace at 0x2000.
      EXPECT_EQ(Cpu->cr >> 28, c.Cr0);
    }
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(Cpu->reserve, c.Reserve);
    EXPECT_EQ(peek(0x2000), 0x11111111u);
    EXPECT_EQ(peek(0x2004), 0x22222222u);
  }
}

TEST_F(E500Execution, AReservedMisalignedStoreTakesTheAlignmentInterrupt) {
  // The reservation is set by hand because lwarx itself interrupts at a misaligned address. With
  // the reservation held, stwcx. goes on to the alignment check, and the interrupt leaves the
  // reservation in place.
  Cpu->reserve = 1;
  Cpu->reserveAddress = 0x2002;
  setReg(4, 0x2002);
  run({"stwcx. r3,r0,r4"});
  EXPECT_EQ(pc(), Vectors + 0x500);
  EXPECT_EQ(Own->esr, EsrST);
  EXPECT_EQ(Own->dear, 0x2002u);
  EXPECT_EQ(Cpu->reserve, 1u);
}

TEST_F(E500Execution, DcbzZeroesTheWholeBlock) {
  // Covers the block and one word on each side, so clearing too much shows as well as clearing too
  // little.
  for (uint32_t a = 0x1FFC; a < 0x2024; a += 4)
    poke(a, 0xFFFFFFFF);
  // An address inside the block is rounded down: 0x2013 selects the 32 bytes from 0x2000 to
  // 0x201F.
  setReg(4, 0x2013);
  run({"dcbz r0,r4"});
  EXPECT_EQ(peek(0x1FFC), 0xFFFFFFFFu);
  for (uint32_t a = 0x2000; a < 0x2020; a += 4)
    EXPECT_EQ(peek(a), 0u) << a;
  EXPECT_EQ(peek(0x2020), 0xFFFFFFFFu);
}

TEST_F(E500Execution, ALoopWithACall) {
  // Sums 1..10 into r3 through a subroutine at 0x1100, then stores it.
  load(0x1000, {"addi r3,r0,0", "addi r4,r0,10", "mtspr 9,r4", "or r5,r4,r4",
                "bl 0x3C", "addi r5,r5,-1", "bc 16,0,-2", "stw r3,0x1000(r0)",
                "b 0"});
  // Displacements count words. The bl at 0x1010 adds 0x3C * 4 = 0xF0 and lands here; the bc at
  // 0x1018 goes back 8 bytes to the bl.
  load(0x1100, {"add r3,r3,r5", "bclr 20,0,0"});
  setPc(0x1000);
  // Four setup instructions, ten passes of five (bl, add, bclr, addi, bc) and the final store make
  // 55 steps. Execution stops in front of the branch to itself at 0x1020.
  step(4 + 10 * 5 + 1);
  EXPECT_EQ(reg(3), 55u);
  // The store overwrites the first instruction of the program, which is harmless here because the
  // loop does not return to it.
  EXPECT_EQ(peek(0x1000), 55u);
  EXPECT_EQ(pc(), 0x1020u);
  EXPECT_EQ(Cpu->ctr, 0u);
}

// The first operand chooses the rule: 12 branches if the CR bit is set, 4 if it is clear, and 20
// regardless. Bits count from the top, so bit 2 is 0x20000000, the equal bit of field 0.
TEST_F(E500Execution, ConditionalBranches) {
  struct Case {
    const char *Text;
    uint32_t Cr;
    bool Taken;
  } cases[] = {
      {"bc 12,2,0x10", 0x20000000, true},  {"bc 12,2,0x10", 0x40000000, false},
      {"bc 4,6,0x10", 0x00000000, true},   {"bc 12,0,0x10", 0x80000000, true},
      {"bc 12,1,0x10", 0x80000000, false}, {"bc 20,0,0x10", 0x00000000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->cr = c.Cr;
    run({c.Text});
    EXPECT_EQ(pc(), c.Taken ? 0x1040u : 0x1004u);
  }
}

// A compare runs the on-page bc after it in its own handler: run in one
// go the branch must follow the field the compare just set, and a run
// that ends after the compare must stop before the branch, with one step
// counted and the field set.
TEST_F(E500Execution, ACompareAndTheBranchAfterIt) {
  struct Case {
    const char *Compare, *Branch;
    uint32_t R3, R4;
    bool Taken;
  } cases[] = {
      {"cmpi 0,0,r3,5", "bc 12,2,0x10", 5, 0, true}, // beq
      {"cmpi 0,0,r3,5", "bc 12,2,0x10", 6, 0, false},
      {"cmp 3,0,r3,r4", "bc 12,12,0x10", 0xFFFFFFFF, 1, true}, // blt cr3
      {"cmpl 3,0,r3,r4", "bc 12,12,0x10", 0xFFFFFFFF, 1, false},
      {"cmpli 0,0,r3,7", "bc 4,1,0x10", 7, 0, true}, // ble
      {"andi. r5,r3,1", "bc 4,2,0x10", 3, 0, true},  // bne
      {"andi. r5,r3,1", "bc 4,2,0x10", 2, 0, false},
      {"add. r5,r3,r4", "bc 12,0,0x10", 1, 0xFFFFFFFE, true}, // blt
      {"cmpi 0,0,r3,0", "bc 16,0,0x10", 1, 0, true},          // bdnz with CTR 2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Compare << "; " << c.Branch << " r3=" << c.R3);
    // Each pair runs both ways. A single step(2) lets the compare carry on into the branch, while
    // two calls of step(1) force a stop between them; both must end in the same place.
    for (bool together : {true, false}) {
      Cpu->cr = 0;
      // For the bc 16 case, CTR goes from 2 to 1 and the branch is taken. If the branch were
      // carried out twice CTR would reach 0 and it would fall through.
      Cpu->ctr = 2;
      setReg(3, c.R3);
      setReg(4, c.R4);
      load(0x1000, {c.Compare, c.Branch});
      setPc(0x1000);
      int64_t before = steps();
      if (!together) {
        step(1);
        EXPECT_EQ(pc(), 0x1004u);
        EXPECT_EQ(steps() - before, 1);
        uint32_t cr = Cpu->cr;
        step(1);
        // The second step runs just the branch, so it must leave the field set by the first.
        EXPECT_EQ(Cpu->cr, cr);
      } else {
        step(2);
      }
      EXPECT_EQ(steps() - before, 2);
      // The displacement counts from the branch at 0x1004, which gives 0x1004 + 0x40 = 0x1044.
      EXPECT_EQ(pc(), c.Taken ? 0x1044u : 0x1008u);
    }
  }
}

TEST_F(E500Execution, SystemCallAndReturn) {
  Cpu->msr = MsrEE | MsrME | MsrPR;
  load(0x1000, {"sc 0", "addi r3,r3,1"});
  // The handler reads SRR0 into r3, so the resumed program can show which return address was
  // saved.
  load(Vectors + 0x800, {"mfspr r3,26", "rfi"});
  setPc(0x1000);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0x800);
  EXPECT_EQ(Cpu->srr[0], 0x1004u);
  EXPECT_EQ(Cpu->srr[1], MsrEE | MsrME | MsrPR);
  // Taking the interrupt clears EE and PR and keeps ME, so the handler runs in supervisor state.
  // The old MSR is in SRR1 for rfi to restore.
  EXPECT_EQ(Cpu->msr, MsrME);
  // The three steps are mfspr, rfi and the addi after the system call, so r3 becomes 0x1004 + 1 =
  // 0x1005.
  step(3);
  EXPECT_EQ(pc(), 0x1008u);
  EXPECT_EQ(reg(3), 0x1005u);
  EXPECT_EQ(Cpu->msr, MsrEE | MsrME | MsrPR);
}

TEST_F(E500Execution, ReturnsFromInterrupts) {
  struct Case {
    const char *Text;
    uint32_t Msr, Saved0, Saved1;
    uint32_t Pc, NewMsr;
  } cases[] = {
      // rfi and rfci keep bits 16-21 and 27-30 of the MSR, CE among them.
      {"rfi", MsrCE | MsrME, 0x2002, MsrEE, 0x2000, MsrCE | MsrEE},
      {"rfci", MsrME, 0x2004, MsrCE | MsrEE | MsrPR, 0x2004, MsrEE | MsrPR},
      {"rfci", MsrCE, 0x2004, MsrEE, 0x2004, MsrCE | MsrEE},
      // rfmci restores the whole MSR.
      {"rfmci", MsrCE | MsrME, 0x1002, MsrEE, 0x1000, MsrEE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = c.Msr;
    // The third letter of the name tells which saved pair the return uses: i for rfi, c for rfci,
    // and otherwise m for rfmci.
    uint32_t *pair = c.Text[2] == 'i'   ? Cpu->srr
                     : c.Text[2] == 'c' ? Own->csrr
                                        : Own->mcsrr;
    // The low two bits of the saved address are dropped, so 0x2002 returns to 0x2000.
    pair[0] = c.Saved0;
    pair[1] = c.Saved1;
    load(0x1000, {c.Text});
    load(0x2000, {"addi r3,r0,1"});
    setPc(0x1000);
    step(1);
    EXPECT_EQ(pc(), c.Pc);
    // In the first case CE stays set although the saved MSR lacks it, while ME is taken from the
    // saved value and goes. rfmci from the same MSR loses CE too.
    EXPECT_EQ(Cpu->msr, c.NewMsr);
  }
}

TEST_F(E500Execution, McrxrLeavesXer) {
  // All three bits start set, so both their copy into CR field 0 and their survival in XER can be
  // seen.
  Cpu->xer = 0xE0000000;
  Cpu->cr = 0;
  run({"mcrxr 0"});
  EXPECT_EQ(Cpu->cr, 0xE0000000u);
  EXPECT_EQ(Cpu->xer, 0xE0000000u);
}

TEST_F(E500Execution, IllegalWordTakesTheProgramInterrupt) {
  Cpu->msr = MsrME;
  run({"0x00000000"});
  EXPECT_EQ(pc(), Vectors + 0x600);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  // Illegal, privileged and trapping instructions share this vector, so ESR is what tells the
  // handler which one it was.
  EXPECT_EQ(Own->esr, EsrPIL);
}

TEST_F(E500Execution, PrivilegedInstructionInProblemState) {
  // PR set means problem state, in which mtmsr must be refused before it can change the MSR.
  Cpu->msr = MsrPR;
  run({"mtmsr r3"});
  EXPECT_EQ(pc(), Vectors + 0x600);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  EXPECT_EQ(Own->esr, EsrPPR);
}

TEST_F(E500Execution, SpecialRegisterAccessChecks) {
  struct Case {
    const char *Text;
    uint32_t Msr;
    // Where the number names no register, its bit of value 0x10 picks the cause: clear gives
    // EsrPIL, as for 2, 4 and 392, and set gives EsrPPR, as for 20. The mftb of 272 is refused
    // this way even in supervisor state.
    uint32_t Esr; ///< 0: no interrupt
  } cases[] = {
      {"mfspr r3,2", MsrME, EsrPIL},     // no such register
      {"mtspr 1023,r3", MsrME, 0},        // SVR: written in supervisor state
      {"mfspr r3,1", MsrME | MsrPR, 0},  // XER is a user register
      {"mfspr r3,26", MsrME | MsrPR, EsrPPR}, // SRR0 is supervisor only
      {"mtspr 272,r3", MsrME | MsrPR, EsrPPR},
      {"mfspr r3,8", MsrME | MsrPR, 0},   // LR
      {"mfspr r3,259", MsrME | MsrPR, EsrPPR}, // above 9: privileged
      {"mfspr r3,268", MsrME | MsrPR, EsrPPR},
      {"mfmsr r3", MsrME | MsrPR, 0},     // the MSR reads in user state
      {"0x7C6862E6", MsrME | MsrPR, 0},   // mftb r3 with the field 268
      {"0x7C6C42E6", MsrME, EsrPIL},      // the split form of 268 is 392
      {"0x7C6882E6", MsrME, EsrPPR},      // 272 has bit 4 set
      {"0x7C60029C", MsrME | MsrPR, 0},   // mfpmr of UPMC0
      {"0x7C70029C", MsrME | MsrPR, EsrPPR}, // of PMC0
      {"0x7C64029C", MsrME, EsrPIL},      // of 4: no such register
      {"0x7C74029C", MsrME | MsrPR, EsrPPR}, // of 20, none, bit 4 set
      {"mfsr r3,2", MsrME | MsrPR, EsrPPR},
      {"mtsrin r3,r4", MsrME | MsrPR, EsrPPR},
      {"mtfsb1 3", MsrME | MsrPR, 0}, // no FP availability test either
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->msr = c.Msr;
    // Cleared so that a cause left by an earlier row cannot pass for the one expected now.
    Own->esr = 0;
    run({c.Text});
    if (c.Esr) {
      EXPECT_EQ(pc(), Vectors + 0x600);
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      EXPECT_EQ(Own->esr, c.Esr);
    } else {
      EXPECT_EQ(pc(), 0x1004u);
    }
  }
}

TEST_F(E500Execution, DataAccessOutsideEveryEntryTakesTheDataTlbError) {
  setReg(4, 0x20000000);
  run({"stw r3,8(r4)"});
  EXPECT_EQ(pc(), Vectors + 0xD00);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  // DEAR holds the full effective address, displacement included: 0x20000000 + 8.
  EXPECT_EQ(Own->dear, 0x20000008u);
  // Masked, so the test insists on the store bit and leaves the other ESR bits open.
  EXPECT_EQ(Own->esr & EsrST, EsrST);
}

TEST_F(E500Execution, FetchOutsideEveryEntryTakesTheInstructionTlbError) {
  load(0x1000, {"addis r4,r0,0x1000", "mtspr 9,r4", "bcctr 20,0,0"});
  setPc(0x1000);
  // The fourth step is the fetch at the branch target. It finds no translation and goes to the
  // vector without running anything, so SRR0 holds the target and not the address of the bcctr.
  step(4);
  EXPECT_EQ(pc(), Vectors + 0xE00);
  EXPECT_EQ(Cpu->srr[0], 0x10000000u);
}

TEST_F(E500Execution, TlbWriteMapsAPage) {
  // TLB1 entry 2: 4 KiB at 0x40000000 onto 0x3000, supervisor read/write.
  poke(0x3000, 0x5A5A5A5A);
  setReg(4, 0x40000000);
  setReg(10, 0x10020000);
  setReg(11, 0x80000100);
  setReg(12, 0x40000000);
  setReg(13, 0x00003005 | 0x30);
  // The four values go to the MAS registers first because tlbwe builds the entry from them. The
  // load comes last: it can return the word poked at 0x3000 only through the new mapping.
  run({"mtspr 624,r10", "mtspr 625,r11", "mtspr 626,r12", "mtspr 627,r13",
       "tlbwe", "isync", "lwz r3,0(r4)"});
  EXPECT_EQ(reg(3), 0x5A5A5A5Au);
  EXPECT_EQ(Own->mmu.tlb1[2].mas1, 0x80000100u);
}

TEST_F(E500Execution, StepsCountInstructions) {
  // The counter runs on from earlier activity, so the difference is compared rather than its
  // absolute value.
  int64_t before = steps();
  run({"ori r0,r0,0", "ori r0,r0,0", "ori r0,r0,0"});
  EXPECT_EQ(steps() - before, 3);
  EXPECT_EQ(pc(), 0x100Cu);
}

TEST_F(E500Execution, StoresOverExecutedCodeTakeEffect) {
  // The first pass runs the two words at 0x1000, then a store replaces
  // them and the second pass must run the new ones.
  const uint32_t new3 = assemble("addi r3,r0,7"),
                 new4 = assemble("addi r4,r0,9");
  struct Case {
    const char *Store;
    // The new instructions load 7 and 9 where the old ones load 1. A one-word store changes r3
    // alone. The stb replaces just the low byte of the first word, which is its immediate, and so
    // also gives 7.
    uint32_t R3, R4;
  } cases[] = {
      {"stw r6,0(r7)", 7, 1},
      {"stmw r30,0(r7)", 7, 9},
      {"evstdd r6,0(r7)", 7, 9},
      {"stb r6,3(r7)", 7, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Store);
    load(0x1000, {"addi r3,r0,1", "addi r4,r0,1", "cmpi 0,0,r8,0", "bc 4,2,4",
                  "addi r8,r0,1", c.Store, "b -6", "ori r0,r0,0"});
    // stw and stb take the low word of r6, so new3 has to be there. evstdd writes both words and
    // needs new4 in the low one, which the later assignment provides.
    set64(6, (uint64_t(new3) << 32) | new3);
    set64(30, new3);
    set64(31, new4);
    if (std::string(c.Store).rfind("evstdd", 0) == 0)
      set64(6, (uint64_t(new3) << 32) | new4);
    set64(7, 0x1000);
    // r8 marks the pass. It is 0 the first time, so the program sets it, stores and jumps back; on
    // the second pass bc leaves for 0x101C.
    set64(8, 0);
    setPc(0x1000);
    // Seven instructions in the first pass and four in the second, ending in front of the last
    // ori.
    step(11);
    EXPECT_EQ(pc(), 0x101Cu);
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(reg(4), c.R4);
  }
}

TEST_F(E500Execution, FpscrOperations) {
  struct Case {
    const char *Text;
    // The summary bit VX is derived from its causes. Clearing VXSNAN in 0xA1000000 drops VX as
    // well, but FX is sticky and stays, leaving 0x80000000.
    uint32_t Before, After;
    // Recording forms copy the top four FPSCR bits into CR field 1, so 0x90000000 gives
    // 0x09000000. mcrfs copies a field and then clears its exception bits; field 7 holds none and
    // is left as it was.
    uint32_t Cr;
  } cases[] = {
      {"mtfsb1 3", 0, 0x10000000, 0},          // OX
      {"mtfsb1 7", 0, 0xA1000000, 0},          // VXSNAN brings VX and FX
      {"mtfsb1 1", 0, 0, 0},                   // FEX is not written
      {"mtfsb0 7", 0xA1000000, 0x80000000, 0}, // VX follows, FX stays
      {"mtfsb1. 2", 0x90000000, 0x90000000, 0x09000000},
      {"mtfsfi 7,5", 0, 5, 0},
      {"mtfsfi. 0,15", 0, 0x90000000, 0x09000000}, // summaries recomputed
      {"mcrfs 2,1", 0xAF000000, 0x80000000, 0x00F00000},
      {"mcrfs 0,7", 0x00000003, 0x00000003, 0x30000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Cpu->fpscr = c.Before;
    Cpu->cr = 0;
    run({c.Text});
    ASSERT_EQ(pc(), 0x1004u);
    EXPECT_EQ(Cpu->fpscr, c.After);
    EXPECT_EQ(Cpu->cr, c.Cr);
  }
}

TEST_F(E500Execution, SegmentRegistersByFieldAndByAddress) {
  setReg(4, 0x12345678);
  setReg(6, 0x7FFFFFFF); // selects register 7
  // The order matters: mfsrin reads register 7 before mtsrin writes it, so r5 gets 0. The top four
  // bits of the address in r6 select the register, and the rest are ignored.
  run({"mtsr r4,3", "mfsrin r5,r6", "mtsrin r4,r6", "mfsr r7,7",
       "mfsr r8,3"});
  EXPECT_EQ(Cpu->sr[3], 0x12345678u);
  EXPECT_EQ(Cpu->sr[7], 0x12345678u);
  EXPECT_EQ(reg(5), 0u);
  EXPECT_EQ(reg(7), 0x12345678u);
  EXPECT_EQ(reg(8), 0x12345678u);
}

TEST_F(E500Execution, BranchBufferLocksOnlyStep) {
  // Neither instruction has a visible result to compare, so the test checks that both count as
  // steps and that pc moves past them without an interrupt.
  int64_t before = steps();
  run({"bbelr", "bblels"});
  EXPECT_EQ(steps() - before, 2);
  EXPECT_EQ(pc(), 0x1008u);
}

} // namespace
} // namespace e500test::execution
} // namespace vorn
