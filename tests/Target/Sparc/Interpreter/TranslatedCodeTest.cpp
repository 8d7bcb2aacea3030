//===- TranslatedCodeTest.cpp - Trampolines, profiles and written code ----===//
//
// A trampoline slot enters host code standing for a translated block (a
// C function called from code that leaves as translated code does); profile slots count executions; stores into the running page are
// seen by the next execution of the written word.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Sparc/Interpreter/PseudoOps.h"
#include "Target/Sparc/Interpreter/Rebinding.h"

#include "vorn/Memory/PDCIface.h"

#include <cstdio>

namespace vorn {
namespace interptest::translated_code {
namespace {

const char *const Nop = "tn %g0 + 0";

int BlockRuns;
uint32_t BlockResult;
// When set, the block leaves as a translated jmpl to this address does.
uint32_t JumpTarget;

/// Runs two instructions' worth: pc and npc move by 8 (or to JumpTarget),
/// two steps.
uint32_t fakeBlock(cpu_t *cpu, vorn_ATC *, uint32_t) {
  ++BlockRuns;
  if (BlockResult == 0) {
    cpu->pc += 8;
    cpu->npc += 8;
    if (JumpTarget) {
      cpu->JmplTarget = JumpTarget;
      cpu->pc = JumpTarget;
      cpu->npc = JumpTarget + 4;
    }
    cpu->Super.Super.Steps += 2;
  }
  return BlockResult;
}

} // namespace
} // namespace interptest::translated_code
} // namespace vorn

extern "C" uint32_t vornTestFakeBlock(cpu_t *cpu, vorn_ATC *atc,
                                      uint32_t page) {
  return vorn::interptest::translated_code::fakeBlock(cpu, atc, page);
}

// Entered by the entry stub with the stack aligned; leaves through the
// exit routine with the function's result, the processor in rdi and its
// steps in r13, as translated code does.
extern "C" void vornTestFakeBlockCode();
asm(R"(
  .text
  .p2align 4
  .type vornTestFakeBlockCode, @function
vornTestFakeBlockCode:
  pushq %rdi
  subq $8, %rsp
  call vornTestFakeBlock
  addq $8, %rsp
  popq %rdi
  movq 0x60(%rdi), %r13
  jmp __emu__exit_bt_mode
  .size vornTestFakeBlockCode, .-vornTestFakeBlockCode
)");

namespace vorn {
namespace interptest::translated_code {
namespace {

class TranslatedCodeTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    BlockRuns = 0;
    BlockResult = 0;
    JumpTarget = 0;
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x2000; a += 4)
      poke(a, tn);
  }
  vorn_PDCIface &pdc() { return *Cpu->PDCManager.Iface; }
  void decodeFirst(uint32_t addr) {
    setPc(addr);
    ASSERT_EQ(step(1), voCER_Normal);
  }
  void installTrampoline(uint32_t addr) {
    pdc().installTrampolineForCpu(
        Ms, int(Cpu->Super.CPUId), addr,
        reinterpret_cast<void (*)(void *)>(&vornTestFakeBlockCode));
  }
};

TEST_F(TranslatedCodeTest, TrampolineRunsTheBlockInSequentialFlow) {
  decodeFirst(RamBase + 0x100);
  installTrampoline(RamBase + 0x104);
  setPc(RamBase + 0x100);
  int64_t before = steps();
  EXPECT_EQ(step(4), voCER_Normal);
  EXPECT_EQ(BlockRuns, 1);
  EXPECT_EQ(Cpu->Super.Stats.ExecutedTrampolines, 1u);
  EXPECT_EQ(Cpu->Super.Stats.EarlyReturns, 0u);
  EXPECT_EQ(steps(), before + 4);
  // tn, the block (two steps), one tn after it.
  EXPECT_EQ(pc(), RamBase + 0x110);
}

TEST_F(TranslatedCodeTest, EarlyReturnRunsTheInstructionFromAFreshDecode) {
  decodeFirst(RamBase + 0x100);
  installTrampoline(RamBase + 0x100);
  BlockResult = 1;
  setPc(RamBase + 0x100);
  int64_t before = steps();
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(BlockRuns, 1);
  EXPECT_EQ(Cpu->Super.Stats.ExecutedTrampolines, 1u);
  EXPECT_EQ(Cpu->Super.Stats.EarlyReturns, 1u);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(pc(), RamBase + 0x104);
}

TEST_F(TranslatedCodeTest, TrampolineInADelaySlotIsNotEntered) {
  poke(RamBase + 0x200, assemble("ba 8"));
  decodeFirst(RamBase + 0x200);
  installTrampoline(RamBase + 0x204);
  setPc(RamBase + 0x200);
  EXPECT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(BlockRuns, 0);
  EXPECT_EQ(Cpu->Super.Stats.ExecutedTrampolines, 0u);
  EXPECT_EQ(pc(), RamBase + 0x220);
}

TEST_F(TranslatedCodeTest, TrampolineThroughAnotherSlotIsFatal) {
  ext_ir_t bogus = {{uint32_t(Cpu->PseudoTrampoline) + 1, 0}, 0};
  auto toStderr = [](const char *line) { std::fputs(line, stderr); };
  EXPECT_DEATH(
      {
        vorn_logSetAdvancedFunc(nullptr, nullptr);
        vorn_logSetFunc(toStderr);
        emu__trampoline(Cpu, &bogus);
      },
      "Trampoline [0-9a-f]+ != [0-9a-f]+");
}

TEST_F(TranslatedCodeTest, AnUntranslatedJumpTargetLeftToIsProfiled) {
  // A block that jumps through a register to code with no block of its own
  // returns to the interpreter there; the target must become profiled, or
  // it would stay interpreted however hot it runs. A plain fall-through
  // exit profiles nothing.
  struct Case {
    const char *Exit;
    uint32_t Block, Jump;
    bool Profiled;
  } cases[] = {
      {"jump", RamBase + 0x100, RamBase + 0x180, true},
      {"fall-through", RamBase + 0x500, 0, false},
  };
  Cpu->BinaryTranslationEnabled = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Exit);
    const uint32_t exit = c.Jump ? c.Jump : c.Block + 0xc;
    decodeFirst(exit);
    decodeFirst(c.Block);
    installTrampoline(c.Block + 4);
    JumpTarget = c.Jump;
    setPc(c.Block);
    EXPECT_EQ(step(3), voCER_Normal);
    EXPECT_EQ(pc(), exit);
    ext_ir_t *slot = emu__getIR(Cpu, exit);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->inst.target == uint32_t(Cpu->PseudoProfile), c.Profiled);
    EXPECT_EQ(step(1), voCER_Normal) << "the exit's instruction runs";
    EXPECT_EQ(pc(), exit + 4);
  }
  EXPECT_EQ(BlockRuns, 2);
}

TEST_F(TranslatedCodeTest, ProfileCounterSignalsTheThresholdOnce) {
  Cpu->BinaryTranslationThreshold = 3;
  decodeFirst(RamBase + 0x300);
  pdc().installProfileForCpu(Ms, int(Cpu->Super.CPUId), RamBase + 0x300);
  for (int i = 0; i < 5; ++i) {
    setPc(RamBase + 0x300);
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(pc(), RamBase + 0x304) << "the profiled instruction ran";
  }
  ext_ir_t *slot = emu__getIR(Cpu, RamBase + 0x300);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->inst.target, uint32_t(Cpu->PseudoProfile));
  EXPECT_EQ(slot->inst.params, 4u) << "threshold + 1 after the signal";
}

TEST_F(TranslatedCodeTest, GuestStoreIntoItsCodeIsSeenByTheNextExecution) {
  enableTraps();
  // %g1 = the address of the word to patch, %g2 the new word "ta 3".
  const uint32_t at = RamBase + 0x400, patched = at + 0x20;
  setReg(1, patched);
  setReg(2, assemble("ta %g0 + 3"));
  poke(at, assemble("st %g2, [ %g1 + 0 ]"));
  setPc(patched);
  EXPECT_EQ(step(1), voCER_Normal) << "the old word, decoded";
  setPc(at);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(peek(patched), assemble("ta %g0 + 3"));
  ext_ir_t *slot = emu__getIR(Cpu, patched);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->inst.target, uint32_t(Cpu->PseudoUnknown)) << "reset";
  // Seven tn to the patched word, which traps.
  EXPECT_EQ(step(8), voCER_Normal);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 1u);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x83u);
  EXPECT_EQ(reg(17), patched);
}

} // namespace
} // namespace interptest::translated_code
} // namespace vorn
