//===- BlockExitTest.cpp - Delay slots and the exits of a block -----------===//
//
// Blocks of three instructions at CodePage + 0x100: g1 += 1, a transfer
// whose condition is g2 != 0, and its delay slot (g1 += 1 again, a trap, or
// another transfer). What a run leaves in pc, npc, Steps and g1 shows which
// exit ran and whether the delay slot did.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/BinaryTranslation/DelaySlot.h"

namespace vorn {
namespace bttest {
namespace {

constexpr uint32_t Block = CodePage + 0x100;
constexpr uint32_t Branch = Block + 4;
constexpr uint32_t Displacement = 0x40;
constexpr uint32_t Target = Branch + Displacement;
constexpr int64_t Start = 1000;

// The transfers, all with the displacement above.
constexpr uint32_t Bne = 0x12800000 | (Displacement / 4);
constexpr uint32_t BneA = 0x32800000 | (Displacement / 4);
constexpr uint32_t Ba = 0x10800000 | (Displacement / 4);
constexpr uint32_t BaA = 0x30800000 | (Displacement / 4);
constexpr uint32_t BnA = 0x20800000 | (Displacement / 4);
constexpr uint32_t AddG1 = 0x82006001; ///< add %g1, 1, %g1

enum Slot { Increment, Trap, Transfer };

struct ExitCase {
  const char *Name;
  uint32_t Word;
  bool Taken; ///< g2 != 0
  Slot DelaySlot;
  uint32_t G1;
  uint32_t Pc, Npc;
  int64_t Steps; ///< after Start
};

const ExitCase Exits[] = {
    {"bne taken", Bne, true, Increment, 2, Target, Target + 4, 3},
    {"bne not taken", Bne, false, Increment, 2, Branch + 8, Branch + 12, 3},
    {"bne,a taken", BneA, true, Increment, 2, Target, Target + 4, 3},
    {"bne,a not taken", BneA, false, Increment, 1, Branch + 8, Branch + 12, 2},
    {"ba", Ba, false, Increment, 2, Target, Target + 4, 3},
    {"ba,a", BaA, false, Increment, 1, Target, Target + 4, 2},
    {"bn,a", BnA, false, Increment, 1, Branch + 8, Branch + 12, 2},
    {"couple taken", Bne, true, Transfer, 1, Branch + 4, Target, 2},
    {"couple not taken", Bne, false, Transfer, 1, Branch + 4, Branch + 8, 2},
};

class BlockExit : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    Rt->chainBlocks = false;
    Increments = recordWith(AddG1, emitIncrementG1);
    Traps = recordWith(AddG1, emitTrap10);
  }

  /// Runs the block of \p c from Start steps with NextEvent at \p next.
  Outcome runBlock(uint32_t word, bool taken, Slot slot,
                   int64_t next = INT64_MAX) {
    emugen::InstructionInfo branch = recordWith(word, emitBranchOnG2);
    emugen::InstructionInfo couple = recordWith(Bne, emitBranchOnG2);
    const emugen::InstructionInfo *second =
        slot == Increment ? &Increments : slot == Trap ? &Traps : &couple;
    std::vector<Instr> block = {{AddG1, &Increments}, {word, &branch}};
    // Fetching drops a delay slot that never runs or is a transfer.
    if (!Rt->target.mustAnnulLastInstruction(&branch, second))
      block.push_back({slot == Transfer ? Bne : AddG1, second});
    emugen::InstructionState state = begin(Block);
    emitBlock(state, block);
    uint8_t *code = finish();
    Cpu->g[1] = 0;
    Cpu->g[2] = taken;
    sparc::setPc(Cpu, Block);
    Cpu->Super.Super.Steps = Start;
    Cpu->Super.Super.NextEvent = next;
    return run(code);
  }

  emugen::InstructionInfo Increments, Traps;
};

TEST_F(BlockExit, EachExitRunsItsDelaySlotAndWritesItsPcAndNpc) {
  for (const ExitCase &c : Exits) {
    SCOPED_TRACE(c.Name);
    Outcome out = runBlock(c.Word, c.Taken, c.DelaySlot);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(Cpu->g[1], c.G1);
    EXPECT_EQ(Cpu->pc, c.Pc);
    EXPECT_EQ(Cpu->npc, c.Npc);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + c.Steps);
  }
}

TEST_F(BlockExit, ATrapInTheDelaySlotSeesTheNpcOfItsExit) {
  struct {
    bool Taken;
    uint32_t Npc;
  } cases[] = {{true, Target}, {false, Branch + 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Taken ? "taken" : "not taken");
    Outcome out = runBlock(Bne, c.Taken, Trap);
    EXPECT_EQ(out.Trap, 10u);
    EXPECT_EQ(out.TrapPc, Branch + 4);
    EXPECT_EQ(out.TrapNpc, c.Npc);
    EXPECT_EQ(Cpu->g[1], 1u);
    // As the interpreter counts: the add and the transfer completed, and
    // the trap entry counts the delay slot.
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
  }
}

TEST_F(BlockExit, TheEventCheckLeavesBeforeABlockThatWouldRunPastTheEvent) {
  Outcome out = runBlock(Bne, true, Increment, Start + 2);
  EXPECT_EQ(out.Result, 1u);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start);
  EXPECT_EQ(Cpu->g[1], 0u);
  EXPECT_EQ(Cpu->pc, Block);

  out = runBlock(Bne, true, Increment, Start + 3);
  EXPECT_EQ(out.Result, 0u) << "the event falls on the block's last step";
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

TEST_F(BlockExit, CountingSwitchesCountBlocksAndStartedInstructions) {
  Rt->countExecutedBlocks = true;
  Rt->countExecutedInstructions = true;
  const vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  uint64_t blocks = s.ExecutedTranslatedBlocks;
  uint64_t instrs = s.ExecutedTranslatedInstructions;
  runBlock(Bne, true, Increment);
  EXPECT_EQ(s.ExecutedTranslatedBlocks - blocks, 1u);
  EXPECT_EQ(s.ExecutedTranslatedInstructions - instrs, 3u);
}

TEST_F(BlockExit, LoggedBlocksSayWhenTheyRunAndLeave) {
  Rt->logBlockEntries = true;
  Rt->traceInstructions = true;
  Rt->traceInstructionsPa = Block;
  Outcome out = runBlock(Bne, true, Increment);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->g[1], 2u);
  EXPECT_EQ(Cpu->pc, Target);
  EXPECT_TRUE(logged("running block blocksteps=1000 steps=1000"));
  EXPECT_TRUE(logged("Leaving block to trampoline blocksteps=1000 steps=1003"));
  EXPECT_TRUE(logged("running instr psr"));
}

TEST_F(BlockExit, ABlockWithoutTransferEndsAfterItsLastInstruction) {
  std::vector<Instr> block = {{AddG1, &Increments}, {AddG1, &Increments}};
  emugen::InstructionState state = begin(Block);
  emitBlock(state, block);
  uint8_t *code = finish();
  Cpu->g[1] = 0;
  sparc::setPc(Cpu, Block);
  Cpu->Super.Super.Steps = Start;
  Outcome out = run(code);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->g[1], 2u);
  EXPECT_EQ(Cpu->pc, Block + 8);
  EXPECT_EQ(Cpu->npc, Block + 12);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 2);
}

TEST_F(BlockExit, ABranchInThePagesLastWordExitsToItsDelaySlot) {
  constexpr uint32_t Last = CodePage + 0xffc;
  emugen::InstructionInfo branch = recordWith(Bne, emitBranchOnG2);
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    emugen::InstructionState state = begin(Last);
    emitBlock(state, {{Bne, &branch}});
    uint8_t *code = finish();
    Cpu->g[2] = taken;
    sparc::setPc(Cpu, Last);
    Cpu->Super.Super.Steps = Start;
    Outcome out = run(code);
    EXPECT_EQ(out.Result, 0u);
    EXPECT_EQ(Cpu->pc, Last + 4);
    EXPECT_EQ(Cpu->npc, taken ? Last + Displacement : Last + 8);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 1);
  }
}

TEST_F(BlockExit, AnAnnulledExitOntoAMissingPageFaultsWhereItFetches) {
  constexpr uint32_t Last = RamBase + translatedtest::RamSize - 4;
  emugen::InstructionInfo branch = recordWith(BneA, emitBranchOnG2);
  emugen::InstructionState state = begin(Last);
  emitBlock(state, {{BneA, &branch}});
  uint8_t *code = finish();
  Cpu->g[2] = 0;
  sparc::setPc(Cpu, Last);
  Cpu->Super.Super.Steps = Start;
  Outcome out = run(code);
  EXPECT_EQ(out.Trap, 1u) << "instruction_access_exception";
  EXPECT_EQ(out.TrapPc, Last + 8);
  EXPECT_EQ(out.TrapNpc, Last + 12);
}

} // namespace
} // namespace bttest
} // namespace vorn
