//===- ChainedExitTest.cpp - Exits that enter other translated code -------===//
//
// An exit to another page, and a register-indirect jump, look the target's
// pre-decoded slot up and jump straight into the code of a trampoline found
// there; otherwise they return to the interpreter with pc at the target.
// The code behind the trampoline stands for a translated block: it marks
// g3 and leaves with its own start as pc, as a block does that leaves at
// once.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"

#include <cstddef>

using namespace asmjit;

namespace vorn {
namespace bttest::chained_exit {
namespace {

constexpr uint32_t Block = CodePage + 0x100;
constexpr uint32_t Branch = Block + 4;
constexpr uint32_t OtherPage = CodePage - 0x1000 + 0x200;
constexpr uint32_t Plain = CodePage - 0x1000 + 0x300;
constexpr uint32_t AddG1 = 0x82006001; ///< add %g1, 1, %g1
constexpr uint32_t JmplG4 = 0x81c12000; ///< jmpl %g4, %g0
constexpr int64_t Start = 500;

/// ba to OtherPage from Branch.
uint32_t baToOtherPage() {
  int32_t disp = int32_t(OtherPage - Branch);
  return 0x10800000 | (uint32_t(disp / 4) & 0x3fffff);
}

x86::Mem global(unsigned n) {
  return x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 4 * n));
}

void emitJumpToG4(emugen::Runtime &rt, emugen::InstructionState &state) {
  rt.assembler.mov(x86::r12d, global(4));
  rt.branchAbsolute(state, x86::r12);
}

void emitClearG4(emugen::Runtime &rt, emugen::InstructionState &) {
  rt.assembler.mov(global(4), 0);
}

class ChainedExit : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
    Increments = recordWith(AddG1, emitIncrementG1);
    ClearsG4 = recordWith(AddG1, emitClearG4);
    // The stand-in for the translated block at OtherPage.
    ASSERT_NO_FATAL_FAILURE(installStandIn(OtherPage, 3));
  }

  Outcome runBlock(const std::vector<Instr> &block) {
    emugen::InstructionState state = begin(Block);
    emitBlock(state, block);
    uint8_t *code = finish();
    Cpu->g[1] = Cpu->g[3] = 0;
    sparc::setPc(Cpu, Block);
    Cpu->Super.Super.Steps = Start;
    return run(code);
  }

  emugen::InstructionInfo Increments, ClearsG4;
};

TEST_F(ChainedExit, ATakenExitToAnotherPageEntersTheTrampolinesCode) {
  emugen::InstructionInfo ba = recordWith(baToOtherPage(), emitBranchOnG2);
  for (bool chain : {true, false}) {
    SCOPED_TRACE(chain ? "chained" : "not chained");
    Rt->chainBlocks = chain;
    Outcome out = runBlock({{AddG1, &Increments},
                            {baToOtherPage(), &ba},
                            {AddG1, &Increments}});
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(Cpu->g[1], 2u);
    EXPECT_EQ(Cpu->g[3], chain ? 7u : 0u);
    EXPECT_EQ(Cpu->pc, OtherPage);
    EXPECT_EQ(Cpu->npc, OtherPage + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
  }
}

TEST_F(ChainedExit, AJumpGoesToTheTargetComputedBeforeItsDelaySlot) {
  emugen::InstructionInfo jmpl = recordWith(JmplG4, emitJumpToG4);
  for (uint32_t target : {OtherPage, Plain}) {
    SCOPED_TRACE(testing::Message() << std::hex << target);
    Cpu->g[4] = target;
    Outcome out = runBlock({{AddG1, &Increments},
                            {JmplG4, &jmpl},
                            {AddG1, &ClearsG4}});
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(Cpu->g[4], 0u) << "the delay slot ran";
    EXPECT_EQ(Cpu->g[3], target == OtherPage ? 7u : 0u);
    EXPECT_EQ(Cpu->pc, target);
    EXPECT_EQ(Cpu->npc, target + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
  }
}

TEST_F(ChainedExit, AJumpEntersItsTargetAfterAFetchMissAndOnAHit) {
  // The target's slot is looked up once through the miss's call, which
  // fills the fetch entry, and then from the entry.
  emugen::InstructionInfo jmpl = recordWith(JmplG4, emitJumpToG4);
  Rt->countAtcHitsAndMisses = true;
  sparc::emptyAtc(Cpu);
  vorn_ExecutionStatistics &stats = Cpu->Super.Stats;
  for (uint64_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    Cpu->g[4] = OtherPage;
    Outcome out = runBlock({{AddG1, &Increments},
                            {JmplG4, &jmpl},
                            {AddG1, &ClearsG4}});
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(Cpu->g[1], 1u);
    EXPECT_EQ(Cpu->g[3], 7u) << "the target's code ran";
    EXPECT_EQ(Cpu->pc, OtherPage);
    EXPECT_EQ(Cpu->npc, OtherPage + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
    EXPECT_EQ(stats.AtcFetchMisses, 1u);
    EXPECT_EQ(stats.AtcFetchHits, run - 1);
  }
}

TEST_F(ChainedExit, AJumpMissesWhereItsFetchEntryHoldsAnotherPage) {
  // The entry of the target's slot names another page of that slot, or
  // the page of the jumping block: the jump misses, refills it and enters
  // the target, and hits on the next run.
  emugen::InstructionInfo jmpl = recordWith(JmplG4, emitJumpToG4);
  Rt->countAtcHitsAndMisses = true;
  vorn_ExecutionStatistics &stats = Cpu->Super.Stats;
  const uint32_t targetPage = OtherPage & 0xfffff000u;
  for (uint32_t stale :
       {targetPage + (AtcEntries << 12), Block & 0xfffff000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << stale);
    sparc::emptyAtc(Cpu);
    stats.AtcFetchMisses = stats.AtcFetchHits = 0;
    for (uint64_t run = 1; run <= 3; ++run) {
      SCOPED_TRACE(testing::Message() << "run " << run);
      if (run == 2)
        atc()->fetchEntries[atcSlot(OtherPage)].Tag = stale;
      Cpu->g[4] = OtherPage;
      Outcome out = runBlock({{AddG1, &Increments},
                              {JmplG4, &jmpl},
                              {AddG1, &ClearsG4}});
      EXPECT_EQ(out.Trap, 0u);
      EXPECT_EQ(Cpu->g[3], 7u) << "the target's code ran";
      EXPECT_EQ(Cpu->pc, OtherPage);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
      EXPECT_EQ(stats.AtcFetchMisses, run == 1 ? 1u : 2u);
      EXPECT_EQ(stats.AtcFetchHits, run == 3 ? 1u : 0u);
    }
  }
}

TEST_F(ChainedExit, AJumpToAnAddressWithoutMemoryTrapsThereOnItsFetch) {
  constexpr uint32_t Nowhere = 0xf0000100;
  emugen::InstructionInfo jmpl = recordWith(JmplG4, emitJumpToG4);
  Cpu->g[4] = Nowhere;
  Outcome out = runBlock({{AddG1, &Increments},
                          {JmplG4, &jmpl},
                          {AddG1, &ClearsG4}});
  EXPECT_EQ(out.Trap, 1u);
  EXPECT_EQ(out.TrapPc, Nowhere);
  EXPECT_EQ(out.TrapNpc, Nowhere + 4);
  EXPECT_EQ(Cpu->g[4], 0u) << "the delay slot ran";
  EXPECT_EQ(Cpu->g[3], 0u);
  // The block's three instructions and the trap.
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 4);
}

TEST_F(ChainedExit, ATrapInAJumpsDelaySlotSeesTheJumpTargetAsNpc) {
  emugen::InstructionInfo jmpl = recordWith(JmplG4, emitJumpToG4);
  emugen::InstructionInfo traps = recordWith(AddG1, emitTrap10);
  Cpu->g[4] = Plain;
  Outcome out =
      runBlock({{AddG1, &Increments}, {JmplG4, &jmpl}, {AddG1, &traps}});
  EXPECT_EQ(out.Trap, 10u);
  EXPECT_EQ(out.TrapPc, Block + 8);
  EXPECT_EQ(out.TrapNpc, Plain);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

} // namespace
} // namespace bttest::chained_exit
} // namespace vorn
