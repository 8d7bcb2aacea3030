//===- ExecutionTest.cpp - Small programs on the e500v2 interpreter -------===//
//
// Single instructions from a known register state, a loop with a call and
// memory traffic, and the interrupts a program takes: system call,
// illegal instruction, TLB misses and the return from them.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

namespace vorn {
namespace e500test {
namespace {

constexpr uint32_t Vectors = 0x00080000;

class E500Execution : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Cpu->ivpr = Vectors;
    for (unsigned i = 0; i < 16; ++i)
      Cpu->ivor[i] = 0x100 * i;
  }
  /// Runs the lines from 0x1000 for one step each.
  void run(const std::vector<std::string> &lines) {
    load(0x1000, lines);
    setPc(0x1000);
    step(lines.size());
  }
};

TEST_F(E500Execution, SingleInstructions) {
  struct Case {
    const char *Text;
    uint32_t R4, R5;
    uint32_t R3;       ///< expected
    uint32_t Cr0;      ///< expected CR field 0 where the form records, else ~0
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
    Cpu->xer = 0;
    Cpu->cr = 0;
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
  EXPECT_EQ(peek(0x2014), 0x00990099u);
  EXPECT_EQ(peek(0x2020), 0x30303030u);
  EXPECT_EQ(peek(0x2024), 0x31313131u);
  EXPECT_EQ(reg(28), 0u);
  EXPECT_EQ(reg(29), 0x30303030u);
  EXPECT_EQ(reg(31), 0u);
}

TEST_F(E500Execution, MisalignedAccessesCrossPages) {
  poke(0x2FFC, 0x11223344);
  poke(0x3000, 0x55667788);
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
  run({"stwcx. r5,r0,r4", "lwarx r3,r0,r4", "addi r3,r3,1", "stwcx. r3,r0,r4",
       "mfcr r6"});
  EXPECT_EQ(peek(0x2000), 42u);
  EXPECT_EQ(reg(6) >> 28, 0x2u);
}

TEST_F(E500Execution, ALoopWithACall) {
  // Sums 1..10 into r3 through a subroutine at 0x1100, then stores it.
  load(0x1000, {"addi r3,r0,0", "addi r4,r0,10", "mtspr 9,r4", "or r5,r4,r4",
                "bl 0x3C", "addi r5,r5,-1", "bc 16,0,-2", "stw r3,0x1000(r0)",
                "b 0"});
  load(0x1100, {"add r3,r3,r5", "bclr 20,0,0"});
  setPc(0x1000);
  step(4 + 10 * 5 + 1);
  EXPECT_EQ(reg(3), 55u);
  EXPECT_EQ(peek(0x1000), 55u);
  EXPECT_EQ(pc(), 0x1020u);
  EXPECT_EQ(Cpu->ctr, 0u);
}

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

TEST_F(E500Execution, SystemCallAndReturn) {
  Cpu->msr = MsrEE | MsrME | MsrPR;
  load(0x1000, {"sc 0", "addi r3,r3,1"});
  load(Vectors + 0x800, {"mfspr r3,26", "rfi"});
  setPc(0x1000);
  step(1);
  EXPECT_EQ(pc(), Vectors + 0x800);
  EXPECT_EQ(Cpu->srr[0], 0x1004u);
  EXPECT_EQ(Cpu->srr[1], MsrEE | MsrME | MsrPR);
  EXPECT_EQ(Cpu->msr, MsrME);
  step(3);
  EXPECT_EQ(pc(), 0x1008u);
  EXPECT_EQ(reg(3), 0x1005u);
  EXPECT_EQ(Cpu->msr, MsrEE | MsrME | MsrPR);
}

TEST_F(E500Execution, IllegalWordTakesTheProgramInterrupt) {
  Cpu->msr = MsrME;
  run({"0x00000000"});
  EXPECT_EQ(pc(), Vectors + 0x600);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  EXPECT_EQ(Cpu->esr, EsrPIL);
}

TEST_F(E500Execution, PrivilegedInstructionInProblemState) {
  Cpu->msr = MsrPR;
  run({"mfmsr r3"});
  EXPECT_EQ(pc(), Vectors + 0x600);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  EXPECT_EQ(Cpu->esr, EsrPPR);
}

TEST_F(E500Execution, DataAccessOutsideEveryEntryTakesTheDataTlbError) {
  setReg(4, 0x20000000);
  run({"stw r3,8(r4)"});
  EXPECT_EQ(pc(), Vectors + 0xD00);
  EXPECT_EQ(Cpu->srr[0], 0x1000u);
  EXPECT_EQ(Cpu->dear, 0x20000008u);
  EXPECT_EQ(Cpu->esr & EsrST, EsrST);
}

TEST_F(E500Execution, FetchOutsideEveryEntryTakesTheInstructionTlbError) {
  load(0x1000, {"addis r4,r0,0x1000", "mtspr 9,r4", "bcctr 20,0,0"});
  setPc(0x1000);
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
  run({"mtspr 624,r10", "mtspr 625,r11", "mtspr 626,r12", "mtspr 627,r13",
       "tlbwe", "isync", "lwz r3,0(r4)"});
  EXPECT_EQ(reg(3), 0x5A5A5A5Au);
  EXPECT_EQ(Cpu->mmu.tlb1[2].mas1, 0x80000100u);
}

TEST_F(E500Execution, StepsCountInstructions) {
  int64_t before = steps();
  run({"ori r0,r0,0", "ori r0,r0,0", "ori r0,r0,0"});
  EXPECT_EQ(steps() - before, 3);
  EXPECT_EQ(pc(), 0x100Cu);
}

} // namespace
} // namespace e500test
} // namespace vorn
