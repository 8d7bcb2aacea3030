//===- SemanticsProgramsTest.cpp - Integer-unit instructions in programs --===//
//
// Small assembled programs run by the interpreter on a LEON5: the results of
// the integer, window, state-register, memory and atomic instructions and
// the traps they take, as a program sees them.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Interpreter/Board.h"

#include "Target/Sparc/SparcTraps.h"

namespace vorn {
namespace interptest {
namespace {

const char *const Nop = "tn %g0 + 0";
constexpr uint32_t TrapTable = RamBase + 0x30000;
constexpr uint32_t Data = RamBase + 0x2000;

class SemanticsProgramsTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x3000; a += 4)
      poke(a, tn);
    for (uint32_t a = TrapTable; a < TrapTable + 0x1000; a += 4)
      poke(a, tn);
    enableTraps();
    setPc(RamBase);
  }
  uint32_t tt() { return (Cpu->tbr >> 4) & 0xff; }
  uint32_t cwp() { return Cpu->psr & PsrCwpMask; }
};

TEST_F(SemanticsProgramsTest, ALoopSumsAndStores) {
  setReg(2, Data);
  load(RamBase, {"or %g0, 10, %o0", "or %g0, 0, %o1", "add %o1, %o0, %o1",
                 "subcc %o0, 1, %o0", "bne -2", "or %g0, %g0, %g0",
                 "st %o1, [ %g2 + 4 ]", "ldub [ %g2 + 7 ], %o2",
                 "ldsb [ %g2 + 7 ], %o3"});
  EXPECT_EQ(step(2 + 10 * 4 + 3), voCER_Normal);
  EXPECT_EQ(peek(Data + 4), 55u);
  EXPECT_EQ(reg(9), 55u);
  EXPECT_EQ(reg(10), 55u);
  EXPECT_EQ(reg(11), 55u);
  EXPECT_EQ(pc(), RamBase + 9 * 4);
}

TEST_F(SemanticsProgramsTest, SaveIntoAnInvalidWindowTakesTheOverflowTrap) {
  Cpu->wim = 1u << 7;
  setReg(14, Data + 0x800);
  load(RamBase, {"save %o6, -96, %o6"});
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(tt(), 5u);
  EXPECT_EQ(pc(), TrapTable + 5 * 16);
  EXPECT_EQ(cwp(), 7u); // the trap's own window
  EXPECT_EQ(reg(17), RamBase); // %l1 = pc of the SAVE
  // With the window valid the SAVE moves and adds in the old window.
  setPc(RamBase);
  sparc::setSpr(Cpu, 1, PsrS | PsrEt | PsrEf);
  Cpu->wim = 0;
  setReg(14, Data + 0x800);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(cwp(), 7u);
  EXPECT_EQ(reg(14), Data + 0x800 - 96);
  EXPECT_EQ(reg(30), Data + 0x800); // %i6, the caller's %o6
}

TEST_F(SemanticsProgramsTest, DivisionByZeroAndTagOverflowTrap) {
  struct Case {
    const char *Text;
    uint32_t Trap;
  } cases[] = {{"udiv %o0, 0, %o1", 0x2a}, {"sdivcc %o0, %g0, %g0", 0x2a},
               {"taddcctv %o0, 1, %o1", 0x0a}, {"ld [ %o0 + 2 ], %o1", 7},
               {"rd %psr, %o1", 0}};
  for (const Case &k : cases) {
    sparc::setSpr(Cpu, 1, PsrS | PsrEt | PsrEf);
    Cpu->wim = 0;
    setReg(8, Data);
    setReg(9, 0x1234);
    load(RamBase, {k.Text});
    setPc(RamBase);
    Cpu->tbr = TrapTable;
    EXPECT_EQ(step(1), voCER_Normal) << k.Text;
    if (k.Trap) {
      EXPECT_EQ(tt(), k.Trap) << k.Text;
      EXPECT_EQ(pc(), TrapTable + k.Trap * 16) << k.Text;
    } else {
      EXPECT_EQ(pc(), RamBase + 4) << k.Text;
    }
  }
}

TEST_F(SemanticsProgramsTest, ClearingSMakesTheNextInstructionAUserOne) {
  load(RamBase, {"wr %g0, 32, %psr", "rd %psr, %o0"});
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(Cpu->psr & PsrS, 0u);
  EXPECT_EQ(pc(), RamBase + 4);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(tt(), 3u); // privileged in user mode
  EXPECT_EQ(Cpu->psr & PsrS, PsrS);
}

TEST_F(SemanticsProgramsTest, AStoreOverAnInstructionAheadIsExecutedAsWritten) {
  setReg(1, assemble("or %g0, 7, %o3"));
  setReg(2, RamBase + 8);
  load(RamBase, {"st %g1, [ %g2 + 0 ]", "or %g0, 0, %g0", "or %g0, 1, %o3"});
  EXPECT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(reg(11), 7u);
}

TEST_F(SemanticsProgramsTest, AtomicsOnRam) {
  setReg(2, Data);
  setReg(9, 0x11223344);
  setReg(10, 0xabcd);
  poke(Data, 0x11223344);
  poke(Data + 4, 0x00000080);
  load(RamBase, {"casa [ %g2 ] 11, %o1, %o2", "ldstub [ %g2 + 7 ], %o3",
                 "or %g0, 5, %o4", "swap [ %g2 + 4 ], %o4"});
  EXPECT_EQ(step(4), voCER_Normal);
  EXPECT_EQ(peek(Data), 0xabcdu);
  EXPECT_EQ(reg(10), 0x11223344u);
  EXPECT_EQ(reg(11), 0x80u);
  EXPECT_EQ(reg(12), 0x000000ffu);
  EXPECT_EQ(peek(Data + 4), 5u);
}

TEST_F(SemanticsProgramsTest, FlushWithExitOnSyncEndsTheRunAfterOneStep) {
  Cpu->Super.ExitOnSync = 1;
  load(RamBase, {"or %g0, 1, %o0", "flush %g0 + 0", "or %g0, 2, %o0"});
  int64_t before = steps();
  EXPECT_EQ(step(100), voCER_Sync);
  EXPECT_EQ(steps(), before + 2);
  EXPECT_EQ(pc(), RamBase + 8);
  EXPECT_EQ(reg(8), 1u);
  // The next run resumes after the FLUSH.
  Cpu->Super.ExitOnSync = 0;
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(reg(8), 2u);
}

TEST_F(SemanticsProgramsTest, EnablingTrapsTakesAPendingInterruptAfterTheWrite) {
  sparc::setSpr(Cpu, 1, PsrS | 0x300 | PsrEf); // ET 0, PIL 3
  Cpu->Super.PowerState = voPS_On;
  sparc::raiseInterrupt(Cpu, 4);
  load(RamBase, {"wr %g0, 928, %psr", "or %g0, 1, %o0"});
  EXPECT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(tt(), 0x14u);
  // Taken after the write, before the instruction that follows it.
  EXPECT_EQ(reg(17), RamBase + 4);
  EXPECT_EQ(reg(18), RamBase + 8);
}

} // namespace
} // namespace interptest
} // namespace vorn
