//===- Erc32BoardTest.cpp - Small programs on an ERC32 with RAM -----------===//
//
// An ERC32 "cpu0" whose "memAccess" and "memAccessL2" both reach the memory
// space of SparcBoard.h, with RAM where the ERC32 has it, runs programs
// written into RAM: the V8 words that V7 lacks trap, the PSR write and the
// state-register forms of V7, and the interpreter's step bounds.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Erc32/Erc32Cpu.h"
#include "Target/Sparc/Erc32/Erc32TestSupport.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps);

using namespace vorn;

namespace {

constexpr uint32_t RamBase = 0x02000000;
constexpr uint32_t RamSize = 0x40000;
constexpr uint32_t TrapTable = RamBase + 0x30000;

class Erc32BoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(erc32test::erc32Class(), nullptr);
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
    ASSERT_NO_FATAL_FAILURE(build());
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  void build() {
    sparcboard::SparcBoard board;
    ASSERT_NO_FATAL_FAILURE(
        sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
    vorn_CreateArg none[] = {{nullptr, {}}};
    ASSERT_NO_FATAL_FAILURE(sparcboard::addProcessor(
        board, "Erc32", none, sparcboard::Wiring::WholeAndAccesses));
    Ms = board.Space;
    Cpu = board.Cpu;
    sparcboard::readyToRun(Cpu, RamBase, TrapTable);
  }
  void rebuild() {
    vorn_objsysClearObjects();
    ASSERT_NO_FATAL_FAILURE(build());
  }
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    sparcboard::writeProgram(Ms, addr, lines);
  }
  uint32_t reg(unsigned r) { return __emu_getgpr(Cpu, r); }
  void setReg(unsigned r, uint32_t v) { __emu_setgpr(Cpu, r, v); }
  int64_t steps() { return Cpu->Super.Super.Steps; }
  /// The trap type taken, or -1 while pc is outside the trap table.
  int trapTaken() { return sparcboard::trapTaken(Cpu, TrapTable); }

  vorn_Object *Ms = nullptr;
  cpu_t *Cpu = nullptr;
};

// Each V8 word V7 lacks is an illegal instruction: trap 2 with %l1 (the
// trap window's) at the word and its destination untouched.
TEST_F(Erc32BoardTest, WhatV7LacksTrapsTwo) {
  struct Case {
    const char *What;
    const char *Word;
  } cases[] = {
      {"umul", "0x86504002"},        {"umul immediate", "0x86506003"},
      {"umulcc", "0x86d04002"},      {"smul", "0x86584002"},
      {"smulcc immediate", "0x86d86003"}, {"udiv", "0x86704002"},
      {"udiv by zero", "0x86700000"}, {"udivcc", "0x86f04002"},
      {"sdiv", "0x86784002"},        {"sdivcc immediate", "0x86f86003"},
      {"flush", "0x81d84002"},       {"flush immediate", "0x81d86000"},
      {"casa", "0xc7e04142"},        {"umac", "0x87f04002"},
      {"smac immediate", "0x87f86003"}, {"unimp", "0x00000000"},
      {"lda with i set", "0xc6806142"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NO_FATAL_FAILURE(rebuild());
    uint32_t at = RamBase + 0x100;
    uint32_t word = uint32_t(std::stoul(c.Word, nullptr, 16));
    ASSERT_EQ(vorn_memoryWritePhys32(Ms, at, word), 0);
    sparc::setPc(Cpu, at);
    setReg(1, RamBase + 0x10000);
    setReg(2, 3);
    setReg(3, 0x1234);
    uint32_t y = Cpu->asr[0] = 0x55;
    EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
    EXPECT_EQ(trapTaken(), 2);
    EXPECT_EQ(reg(17), at) << "%l1 of the trap window";
    EXPECT_EQ(reg(18), at + 4) << "%l2";
    sparc::setSpr(Cpu, 1, sparc::getPsr(Cpu) + 1); // back to the program's
    EXPECT_EQ(reg(3), 0x1234u) << "nothing written";
    EXPECT_EQ(Cpu->asr[0], y) << "%y untouched";
  }
}

// With a trap breakpoint on type 2 the run stops before the trap.
TEST_F(Erc32BoardTest, IllegalInstructionBreakpoint) {
  Cpu->trapBreaks[0] |= uint64_t(1) << 2;
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"0x86504002"}));
  int64_t before = steps();
  EXPECT_EQ(cpu::step(Cpu, 5), voCER_Break);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase);
  EXPECT_EQ(steps(), before);
  EXPECT_TRUE(sparc::getPsr(Cpu) & PsrEt) << "nothing of the trap happened";
}

// rd %y reads %y; every rd with rs1 15 is stbar and changes nothing.
TEST_F(Erc32BoardTest, StateRegisterReads) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"rd %y, %g4", "0x8b43c000",
                                         "0x8143c000", "0x9143e005"}));
  Cpu->asr[0] = 0xfeedf00d;
  setReg(5, 0x5555);
  setReg(8, 0x8888);
  EXPECT_EQ(cpu::step(Cpu, 4), voCER_Normal);
  EXPECT_EQ(trapTaken(), -1);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 16);
  EXPECT_EQ(reg(4), 0xfeedf00du);
  EXPECT_EQ(reg(5), 0x5555u) << "stbar with rd 5";
  EXPECT_EQ(reg(8), 0x8888u) << "stbar with rd 8 and i set";
}

// V7 has no ancillary state register but %y: rd %asr17 traps 2.
TEST_F(Erc32BoardTest, ReadingAsr17IsIllegal) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"rd %asr17, %g4", "rd %asr1, %g5"}));
  Cpu->asr[17] = 0x17171717;
  setReg(4, 0x4444);
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(trapTaken(), 2);
  EXPECT_EQ(reg(17), RamBase) << "%l1 at the rd";
  sparc::setSpr(Cpu, 1, sparc::getPsr(Cpu) + 1);
  EXPECT_EQ(reg(4), 0x4444u) << "nothing written";
}

// wr %psr writes the whole register whatever its rd; in user mode it is
// privileged.
TEST_F(Erc32BoardTest, PsrWritesIgnoreRd) {
  for (unsigned rd : {0u, 1u, 5u, 31u}) {
    SCOPED_TRACE(rd);
    ASSERT_NO_FATAL_FAILURE(rebuild());
    uint32_t word = 0x81886000 | rd << 25; // wr %g1, 0, %psr
    ASSERT_EQ(vorn_memoryWritePhys32(Ms, RamBase, word), 0);
    setReg(1, 0x00000F83 | PsrEf); // PIL 15, S, CWP 3, ET off
    EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
    EXPECT_EQ(sparc::getPsr(Cpu), 0x00001F83u) << "every field, not only ET";
    EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 4);
  }
  ASSERT_NO_FATAL_FAILURE(rebuild());
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"0x8b886000"}));
  sparc::setSpr(Cpu, 1, PsrEt | PsrPs);
  setReg(1, PsrS | PsrEt);
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(trapTaken(), 3);
}

// A wr %psr makes no check of CWP: a window beyond the eighth keeps its
// low three bits, without a trap.
TEST_F(Erc32BoardTest, PsrWriteKeepsLowCwpBits) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"wr %g1, 0, %psr", "or %g0, 0, %g0"}));
  for (uint32_t cwp : {8u, 9u, 26u, 31u}) {
    SCOPED_TRACE(cwp);
    sparc::setSpr(Cpu, 1, PsrS | PsrEt | PsrEf);
    sparc::setPc(Cpu, RamBase);
    setReg(1, PsrS | PsrEt | PsrEf | cwp);
    EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
    EXPECT_EQ(trapTaken(), -1);
    EXPECT_EQ(sparc::getPsr(Cpu) & 0x1f, cwp & 7);
    EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 4);
  }
}

// A wr %psr that sets ET with an interrupt pending above the new level
// takes it before the next instruction.
TEST_F(Erc32BoardTest, EnablingTrapsTakesAPendingInterrupt) {
  ASSERT_NO_FATAL_FAILURE(
      load(RamBase, {"wr %g1, 0, %psr", "add %g6, 1, %g6", "add %g6, 2, %g6"}));
  ASSERT_NO_FATAL_FAILURE(load(TrapTable + 0x150, {"add %g7, 1, %g7"}));
  sparc::setSpr(Cpu, 1, PsrS | PsrEf);
  sparc::raiseInterrupt(Cpu, 5);
  setReg(1, PsrS | PsrEt | PsrEf | (4u << 8)); // PIL 4
  setReg(6, 0);
  EXPECT_EQ(cpu::step(Cpu, 2), voCER_Normal);
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, 1u);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x15u);
  EXPECT_EQ(reg(17), RamBase + 4) << "interrupted before the add";
  EXPECT_EQ(sparc::currentPc(Cpu), TrapTable + 0x154) << "the handler ran";
  sparc::setSpr(Cpu, 1, sparc::getPsr(Cpu) + 1);
  EXPECT_EQ(reg(6), 0u);
}

// Quad precision: unimplemented FPop with the FPU on, fp_disabled with it
// off.
TEST_F(Erc32BoardTest, QuadPrecision) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"faddq %f8, %f12, %f4"}));
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(trapTaken(), 8);
  EXPECT_EQ((Cpu->fsr >> 14) & 7, 3u) << "ftt 3, unimplemented FPop";
  ASSERT_NO_FATAL_FAILURE(rebuild());
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {"fsqrtq %f8, %f4"}));
  sparc::setSpr(Cpu, 1, PsrS | PsrEt);
  EXPECT_EQ(cpu::step(Cpu, 1), voCER_Normal);
  EXPECT_EQ(trapTaken(), 4);
}

// The interpreter's bound: equal to Steps runs nothing, one above runs
// exactly one instruction.
TEST_F(Erc32BoardTest, TargetSteps) {
  ASSERT_NO_FATAL_FAILURE(
      load(RamBase, {"add %g6, 1, %g6", "add %g6, 2, %g6", "add %g6, 4, %g6"}));
  setReg(6, 0);
  int64_t now = steps();
  EXPECT_EQ(emu__emulate(Cpu, now), voCER_Normal);
  EXPECT_EQ(steps(), now);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase);
  EXPECT_EQ(reg(6), 0u);
  EXPECT_EQ(emu__emulate(Cpu, now + 1), voCER_Normal);
  EXPECT_EQ(steps(), now + 1);
  EXPECT_EQ(sparc::currentPc(Cpu), RamBase + 4);
  EXPECT_EQ(sparc::nextPc(Cpu), RamBase + 8);
  EXPECT_EQ(reg(6), 1u);
}

// A function that has become hot is translated with the blocks it runs
// later; a V8 multiply among them stays with the interpreter and traps
// when it is reached, after the function ran as host code.
TEST_F(Erc32BoardTest, AV8WordInTranslatedCodeTrapsTwo) {
  ASSERT_NO_FATAL_FAILURE(load(RamBase, {
      "0x8c102000",       // mov 0, %g6
      "0x84102002",       // mov 2, %g2
      "0x86102003",       // mov 3, %g3
      "0x4000003d",       // 0x0c: call 0x100
      "0x01000000",       // nop
      "0x8c01a001",       // add %g6, 1, %g6
      "0x10bffffd",       // ba 0x0c
      "0x01000000"}));
  ASSERT_NO_FATAL_FAILURE(load(RamBase + 0x100, {
      "0x80a1a014",       // subcc %g6, 20, %g0
      "0x06800003",       // bl 0x110
      "0x01000000",
      "0x8a508003",       // 0x10c: umul %g2, %g3, %g5
      "0x81c3e008",       // retl
      "0x01000000"}));
  ASSERT_NO_FATAL_FAILURE(load(TrapTable + 0x20, {"0x10800000", "0x01000000"}));
  setReg(5, 0x1234);
  cpu::step(Cpu, 5000);
  EXPECT_EQ(trapTaken(), 2);
  EXPECT_EQ(reg(17), RamBase + 0x10c) << "%l1 of the trap window";
  EXPECT_GT(Cpu->Super.Stats.ExecutedTrampolines, 0u) << "no host code ran";
  sparc::setSpr(Cpu, 1, sparc::getPsr(Cpu) + 1); // back to the program's
  EXPECT_EQ(reg(6), 20u);
  EXPECT_EQ(reg(5), 0x1234u) << "nothing multiplied";
}

} // namespace
