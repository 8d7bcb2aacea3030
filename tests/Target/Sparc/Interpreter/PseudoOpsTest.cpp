//===- PseudoOpsTest.cpp - Idle, skip and call operations in a run --------===//
//
// Patterns installed through the processor's "CodePatternIface" become
// pseudo-operations when the block pre-decoder meets their words.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/CodePatterns.h"
#include "vorn/Interfaces.h"

#include <csetjmp>
#include <functional>

namespace vorn {
namespace interptest::pseudo_ops {
namespace {

const char *const Nop = "tn %g0 + 0";
const char *const Marked = "tn %g1 + 7"; // the word the patterns match

std::function<void(cpu_t *)> Hook;
int HookRuns;
void runHook(void *cpu, void *) {
  ++HookRuns;
  if (Hook)
    Hook(static_cast<cpu_t *>(cpu));
}

class PseudoOpsTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Hook = nullptr;
    HookRuns = 0;
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x3000; a += 4)
      poke(a, tn);
  }
  void install(vorn_CodePatternAction action, uint32_t param,
               const char *marked = Marked) {
    installPattern(marked, action, uint64_t(uintptr_t(&runHook)), param);
  }
};

TEST_F(PseudoOpsTest, CallHookThatKeepsPcLetsTheInstructionRunOnce) {
  install(voCPA_Call, 0);
  poke(RamBase + 0x10, assemble(Marked));
  int64_t before = steps();
  EXPECT_EQ(step(6), voCER_Normal);
  EXPECT_EQ(HookRuns, 1);
  EXPECT_EQ(steps(), before + 6) << "the hook is no step";
  EXPECT_EQ(pc(), RamBase + 24);
}

TEST_F(PseudoOpsTest, CallHookMovingPcContinuesThere) {
  install(voCPA_Call, 0);
  poke(RamBase + 0x10, assemble(Marked));
  Hook = [](cpu_t *cpu) {
    if (HookRuns == 1) {
      cpu->pc = RamBase + 0x8;
      cpu->npc = RamBase + 0xc;
    }
  };
  EXPECT_EQ(step(4), voCER_Normal); // four tn to the hooked word
  EXPECT_EQ(pc(), RamBase + 0x10);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(HookRuns, 1);
  EXPECT_EQ(pc(), RamBase + 0xc) << "the hook sent it to 0x8, one step ran";
  // Sent to another page.
  Hook = [](cpu_t *cpu) {
    cpu->pc = RamBase + 0x2000;
    cpu->npc = RamBase + 0x2004;
  };
  setPc(RamBase + 0x10);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), RamBase + 0x2004);
}

TEST_F(PseudoOpsTest, CallOfAMissingOperationIsReportedAndTheWordRuns) {
  poke(RamBase + 0x10, assemble(Marked));
  setPc(RamBase);
  ASSERT_EQ(step(1), voCER_Normal); // decodes the block
  Cpu->PDCManager.Iface->installCallForCpu(Ms, int(Cpu->Super.CPUId),
                                           RamBase + 0x10, 99);
  int64_t before = steps();
  EXPECT_EQ(step(5), voCER_Normal);
  EXPECT_EQ(steps(), before + 5);
  EXPECT_EQ(pc(), RamBase + 0x18);
  EXPECT_EQ(logged("call operation 99 of 0 does not exist"), 1);
}

// The word behind a call operation runs from an entry of its own: what
// depends on its address (a transfer's target, the pc it writes or a trap
// saves) must come from its slot.
TEST_F(PseudoOpsTest, AWordBehindACallRunsAtItsOwnAddress) {
  struct Case {
    const char *word;
    unsigned reg;      // a register the word or its trap writes
    uint32_t value;    // as an offset from RamBase
    int64_t pcAfter;   // after the word and its delay slot, or -1
  } cases[] = {
      {"call 16", 15, 0x10, 0x50},
      {"ba 16", 0, 0, 0x50},
      {"ta %g0 + 5", 17, 0x10, -1},         // %l1 of the trap window
      {"ld [%g0 + 0x10], %g2", 17, 0x10, -1}, // a data access trap
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    enableTraps();
    install(voCPA_Call, 0, c.word);
    poke(RamBase + 0x10, assemble(c.word));
    EXPECT_EQ(step(c.pcAfter < 0 ? 5 : 6), voCER_Normal);
    EXPECT_EQ(HookRuns, 1);
    if (c.reg) {
      EXPECT_EQ(reg(c.reg), RamBase + c.value);
    }
    if (c.pcAfter >= 0) {
      EXPECT_EQ(pc(), RamBase + uint32_t(c.pcAfter));
    } else {
      EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 1u);
    }
    TearDown(); // a fresh board for the next
    SetUp();
  }
}

TEST_F(PseudoOpsTest, LongJumpCodeAboveTenIsAPanic) {
  install(voCPA_Call, 0);
  poke(RamBase + 0x10, assemble(Marked));
  Hook = [](cpu_t *cpu) { vorn_longjmp(&cpu->Super.jmpbuf, 11); };
  EXPECT_EQ(step(100), voCER_Panic);
  EXPECT_EQ(logged("panic!"), 1);
}

TEST_F(PseudoOpsTest, SkipJumpsOverInstructionsWithoutSteps) {
  install(voCPA_Skip, 3);
  poke(RamBase + 0x10, assemble(Marked));
  poke(RamBase + 0x14, 0x00000000); // unimp, skipped
  poke(RamBase + 0x18, 0x00000000);
  int64_t before = steps();
  EXPECT_EQ(step(5), voCER_Normal);
  EXPECT_EQ(steps(), before + 5);
  EXPECT_EQ(pc(), RamBase + 0x1c + 4);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 0u);
}

TEST_F(PseudoOpsTest, SkipAcrossThePageEndGoesThroughRebinding) {
  install(voCPA_Skip, 2);
  poke(RamBase + 0xff8, assemble(Marked));
  setPc(RamBase + 0xff8);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(pc(), RamBase + 0x1004);
}

TEST_F(PseudoOpsTest, IdleTagIsPassedOverOnceAfterAWakeUp) {
  install(voCPA_Idle, 5);
  poke(RamBase + 0x10, assemble(Marked));
  Cpu->Super.SkipNextIdleTag = uint64_t(1) << 5;
  int64_t idle = Cpu->Super.IdleSteps;
  EXPECT_EQ(step(5), voCER_Normal);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle) << "passed over: the word ran";
  EXPECT_EQ(pc(), RamBase + 0x14);
  setPc(RamBase + 0x10);
  EXPECT_EQ(step(100), voCER_Normal);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle + 100);
  EXPECT_EQ(pc(), RamBase + 0x10);
}

TEST_F(PseudoOpsTest, IdleReachedAsADelaySlotRunsTheInstruction) {
  install(voCPA_Idle, 0);
  poke(RamBase + 0x100, assemble("ba 4"));
  poke(RamBase + 0x104, assemble(Marked));
  setPc(RamBase + 0x100);
  int64_t idle = Cpu->Super.IdleSteps;
  EXPECT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle);
  EXPECT_EQ(pc(), RamBase + 0x110);
}

} // namespace
} // namespace interptest::pseudo_ops
} // namespace vorn
