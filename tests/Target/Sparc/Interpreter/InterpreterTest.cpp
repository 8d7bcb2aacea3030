//===- InterpreterTest.cpp - The run loop, events, idling and exits -------===//

#include "Board.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/PseudoOps.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <csetjmp>
#include <functional>
#include <string>

namespace vorn {
namespace interptest::interpreter {
namespace {

// A trap on the condition "never": it executes as one full step and changes nothing but pc and
// npc, so step counts translate directly into addresses.
const char *const Nop = "tn %g0 + 0";

// What an event saw when it ran.
struct Seen {
  int Runs = 0;
  // -1 cannot be mistaken for a step count an event has seen.
  int64_t Steps = -1;
  uint32_t Pc = 0;
  // Optional action that runs inside the event, after the fields above are recorded; left empty,
  // the event only observes.
  std::function<void(cpu_t *)> Then;
};
// Global because the callback is a plain function that receives only the event; SetUp resets it
// between tests.
Seen Observed;

// Records the step count and pc before calling Then, so a Then that moves the pc or changes the
// state does not alter what the test compares.
void observe(vorn_Event *ev) {
  cpu_t *cpu = sparc::sparcCpu(ev->Obj);
  ++Observed.Runs;
  Observed.Steps = cpu->Super.Super.Steps;
  Observed.Pc = sparc::currentPc(cpu);
  if (Observed.Then)
    Observed.Then(cpu);
}

class InterpreterTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    // Also drops the Then of the previous test, which would otherwise run in this one.
    Observed = Seen();
    uint32_t tn = assemble(Nop);
    // Three pages of instructions that do nothing, so a run can start anywhere in them and cross
    // page boundaries without a trap.
    for (uint32_t a = RamBase; a < RamBase + 0x3000; a += 4)
      poke(a, tn);
    // The trap table of enableTraps.
    for (uint32_t a = RamBase + 0x30000; a < RamBase + 0x31000; a += 4)
      poke(a, tn);
    EventId = vorn_eventPublish("test.observe", object(), observe);
  }
  // Posts observe n steps after the current step count, not at an absolute step; the tests
  // therefore compare with before + n.
  void postIn(int64_t n) {
    vorn_eventPostSteps(&Cpu->Super.Super, EventId, n, voSE_Cpu);
  }
  int64_t EventId = 0;
};

// The second run continues where the first stopped: 1010 instructions of 4 bytes end at 4040,
// still inside the first page of 4096 bytes.
TEST_F(InterpreterTest, RunOfNStepsExecutesExactlyN) {
  int64_t before = steps();
  EXPECT_EQ(step(10), voCER_Normal);
  EXPECT_EQ(steps(), before + 10);
  EXPECT_EQ(pc(), RamBase + 40);
  EXPECT_EQ(npc(), RamBase + 44);
  EXPECT_EQ(step(1000), voCER_Normal);
  EXPECT_EQ(steps(), before + 1010);
  EXPECT_EQ(pc(), RamBase + 4040);
}

// The add after the first load would give something other than 5 if the load had left its value in
// %g0; the add after the second load checks the same for %o2 and 0.
TEST_F(InterpreterTest, ALoadIntoG0LeavesItZeroOnMissAndHit) {
  const uint32_t data = RamBase + 0x2000, code = RamBase + 0x100;
  poke(data, 0x8899aabb);
  poke(data + 4, 0x11223344);
  const char *const loads[] = {
      "ld [%o0 + 0], %g0",   "ld [%o0 + %g0], %g0",  "ldub [%o0 + 1], %g0",
      "ldsb [%o0 + %g0], %g0", "lduh [%o0 + 2], %g0", "ldsh [%o0 + %g0], %g0",
      "ldd [%o0 + 0], %g0",
  };
  for (const char *text : loads) {
    SCOPED_TRACE(text);
    load(code, {text, "add %g0, 5, %o1", text, "add %g0, %g0, %o2"});
    setReg(8, data);
    // ldd into %g0 also writes %g1, so %g1 must start at a known value for the last check to tell
    // the two cases apart.
    setReg(1, 0);
    setPc(code);
    // The first load fills the ATC entry, the second hits it.
    EXPECT_EQ(step(4), voCER_Normal);
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(reg(9), 5u);
    EXPECT_EQ(reg(10), 0u);
    // ldd with rd 0 writes %g1 alone, with the second word.
    EXPECT_EQ(reg(1), std::string(text).rfind("ldd", 0) == 0 ? 0x11223344u : 0u);
  }
}

TEST_F(InterpreterTest, FetchInstReadsTheWordAtPc) {
  poke(RamBase + 0x40, assemble("ta %g0 + 9"));
  setPc(RamBase + 0x40);
  EXPECT_EQ(emu__fetchInst_sparc32Isa(Cpu), assemble("ta %g0 + 9"));
  EXPECT_EQ(vorn::sparc::variantPseudoOpCount(), 13);
}

TEST_F(InterpreterTest, ZeroStepsExecuteNothing) {
  setPc(RamBase + 0x20);
  int64_t before = steps();
  EXPECT_EQ(step(0), voCER_Normal);
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(pc(), RamBase + 0x20);
  EXPECT_EQ(npc(), RamBase + 0x24);
}

// The three steps run the words at 0xff8, 0xffc and 0x1000, so the page end is crossed once and
// the counter rises by one.
TEST_F(InterpreterTest, FallsThroughThePageEnd) {
  setPc(RamBase + 0xff8);
  uint64_t eop = Cpu->Super.Stats.EndOfPageFallthroughs;
  EXPECT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(pc(), RamBase + 0x1004);
  EXPECT_EQ(Cpu->Super.Stats.EndOfPageFallthroughs, eop + 1);
  // Within one run: an annulled delay slot on the next page is skipped.
  setIcc(0, 0, 0, 0);
  // With icc clear the be is not taken, and its annul bit cancels the delay slot. The three steps
  // are the tn at 0x1ff8, the be,a, and the tn at 0x2004; the cancelled word at 0x2000 costs no
  // step.
  poke(RamBase + 0x1ffc, assemble("be,a 8"));
  poke(RamBase + 0x2000, 0x00000000); // unimp, never executed
  setPc(RamBase + 0x1ff8);
  int64_t before = steps();
  EXPECT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(steps(), before + 3);
  EXPECT_EQ(pc(), RamBase + 0x2008);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 0u);
}

// The event runs after k instructions and before the next one, so it sees the pc of an instruction
// not yet executed: for k = 7 that is RamBase + 28.
TEST_F(InterpreterTest, EventPostedAtStepKRunsBetweenKAndKPlusOne) {
  for (int64_t k : {1, 7, 100}) {
    SCOPED_TRACE(k);
    setPc(RamBase);
    Observed = Seen();
    int64_t before = steps();
    postIn(k);
    EXPECT_EQ(step(200), voCER_Normal);
    EXPECT_EQ(Observed.Runs, 1);
    EXPECT_EQ(Observed.Steps, before + k);
    EXPECT_EQ(Observed.Pc, RamBase + 4 * uint32_t(k));
    EXPECT_EQ(steps(), before + 200);
  }
}

// Steps alternate between the branch at 0x100 and its delay slot at 0x104. After an odd number of
// steps, 5 or 11, the branch has just run, so pc is the delay slot and npc is already the branch
// again.
TEST_F(InterpreterTest, EventsSeeThePositionOfALoopAcrossRuns) {
  // ba . with a tn in its delay slot: an event in the middle sees the
  // branch or its delay slot, and the run still ends on the step limit.
  poke(RamBase + 0x100, assemble("ba 0"));
  setPc(RamBase + 0x100);
  int64_t before = steps();
  postIn(5);
  EXPECT_EQ(step(11), voCER_Normal);
  EXPECT_EQ(Observed.Steps, before + 5);
  EXPECT_EQ(Observed.Pc, RamBase + 0x104);
  EXPECT_EQ(steps(), before + 11);
  EXPECT_EQ(pc(), RamBase + 0x104);
  EXPECT_EQ(npc(), RamBase + 0x100);
}

// The fifth step of the second run reaches the new ta. Software traps have type 0x80 plus their
// number, so ta 3 leaves 0x83 in bits 4 to 11 of tbr.
TEST_F(InterpreterTest, WrittenCodeIsDecodedAgain) {
  enableTraps();
  EXPECT_EQ(step(4), voCER_Normal);
  poke(RamBase + 0x10, assemble("ta %g0 + 3"));
  setPc(RamBase);
  EXPECT_EQ(step(5), voCER_Normal);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 1u);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x83u);
}

// Two steps stop just short of the unimp without a trap; the third runs it. Trap type 2 selects
// the vector 2 * 16 = 0x20 bytes into the table, and %l1 keeps the address of the unimp.
TEST_F(InterpreterTest, IllegalInstructionsTrapOnlyWhenRun) {
  enableTraps();
  poke(RamBase + 0x8, 0x00000000);  // unimp
  poke(RamBase + 0xc, 0x81b00000);  // coprocessor operate: no form
  int64_t before = steps();
  EXPECT_EQ(step(2), voCER_Normal);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 0u);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ(steps(), before + 3) << "the trapping instruction is a step";
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 2u);
  EXPECT_EQ(pc(), (RamBase + 0x30000) + 0x20);
  EXPECT_EQ(reg(17), RamBase + 0x8);
}

// No memory answers at this address. With traps enabled the failed fetch is an ordinary trap of
// type 1, so the run still returns normally.
TEST_F(InterpreterTest, FetchFromNothingIsAnInstructionAccessTrap) {
  enableTraps();
  setPc(0x10000000);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 1u);
  EXPECT_EQ(reg(17), 0x10000000u);
}

// 0x42 is not a multiple of 4. %l1 must hold the pc exactly as it was, not rounded down to a word.
TEST_F(InterpreterTest, MisalignedPcIsAnAlignmentTrap) {
  enableTraps();
  setPc(RamBase + 0x42);
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 7u);
  EXPECT_EQ(reg(17), RamBase + 0x42);
}

// An annulled branch to itself has no delay slot to run and changes no state, so the remaining
// steps can be counted without executing them. The second run starts on the branch and idles for
// all of its 500 steps.
TEST_F(InterpreterTest, IdleLoopSkipsToTheLimitAndCountsIdleSteps) {
  poke(RamBase + 0x200, assemble("ba,a 0"));
  setPc(RamBase + 0x1f8);
  int64_t before = steps(), idle = Cpu->Super.IdleSteps;
  EXPECT_EQ(step(1000), voCER_Normal);
  EXPECT_EQ(steps(), before + 1000);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle + 998) << "two tn, then idle";
  EXPECT_EQ(pc(), RamBase + 0x200);
  EXPECT_EQ(step(500), voCER_Normal);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle + 1498);
  EXPECT_EQ(pc(), RamBase + 0x200);
}

// Idling must not jump past a posted event: it stops at step 300, the event raises level 5, and
// the trap type is 0x10 + 5 = 0x15. The other 700 steps run the tn words of the trap table, which
// is long enough to hold them.
TEST_F(InterpreterTest, IdlingStopsAtAnEventThatRaisesAnInterrupt) {
  enableTraps();
  poke(RamBase + 0x200, assemble("ba,a 0"));
  setPc(RamBase + 0x200);
  Cpu->Super.PowerState = voPS_On;
  Observed.Then = [](cpu_t *cpu) { sparc::raiseInterrupt(cpu, 5); };
  int64_t before = steps();
  postIn(300);
  EXPECT_EQ(step(1000), voCER_Normal);
  EXPECT_EQ(Observed.Steps, before + 300);
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, 1u);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 0x15u);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(reg(17), RamBase + 0x200) << "the interrupted pc";
  EXPECT_EQ(steps(), before + 1000);
}

TEST_F(InterpreterTest, WithTrapsOffAnInterruptNeverEndsIdling) {
  // Writing only the supervisor bit leaves traps disabled, so even level 15, which the interrupt
  // level mask cannot hold back, stays pending.
  sparc::setSpr(Cpu, 1, PsrS);
  poke(RamBase + 0x200, assemble("ba,a 0"));
  setPc(RamBase + 0x200);
  Cpu->Super.PowerState = voPS_On;
  Observed.Then = [](cpu_t *cpu) { sparc::raiseInterrupt(cpu, 15); };
  int64_t before = steps();
  postIn(100);
  EXPECT_EQ(step(1000), voCER_Normal);
  EXPECT_EQ(Observed.Runs, 1);
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, 0u);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
  EXPECT_EQ(steps(), before + 1000);
  EXPECT_EQ(Cpu->Super.IdleSteps, 1000);
}

// The first fetch fails and raises trap type 1, which disables traps. The fetch of the vector then
// fails as well, and a trap while traps are disabled halts the processor; that second one is not
// counted in TrapsRaised.
TEST_F(InterpreterTest, NoSlotForTheCodeIsAnInstructionAccessTrap) {
  // A processor number beyond the memory space's processors gets no
  // pre-decoded arrays: the fetch fails, the trap vector's too.
  enableTraps();
  Cpu->Super.CPUId = 40;
  EXPECT_EQ(step(10), voCER_Halt);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 1u);
  EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 1u);
  EXPECT_EQ(Cpu->Super.State, voCS_Halted);
  EXPECT_GE(logged("beyond"), 1);
}

// Three instructions run, the event raises the interrupt, and the fourth step is already the first
// word of the handler. Had taking the interrupt used up a step, pc would still equal tbr.
TEST_F(InterpreterTest, InterruptAtAnEventBoundaryCountsNoStep) {
  enableTraps();
  Cpu->Super.PowerState = voPS_On;
  Observed.Then = [](cpu_t *cpu) { sparc::raiseInterrupt(cpu, 15); };
  int64_t before = steps();
  postIn(3);
  EXPECT_EQ(step(4), voCER_Normal);
  EXPECT_EQ(Cpu->Super.Stats.InterruptsTaken, 1u);
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, 1u);
  EXPECT_EQ(reg(17), RamBase + 12);
  EXPECT_EQ(steps(), before + 4);
  EXPECT_EQ(pc(), Cpu->tbr + 4) << "one instruction of the handler ran";
}

// The run ends at the event, after 4 of the 100 steps, and hands back the reason given to
// forceSpecificExit instead of voCER_Normal.
TEST_F(InterpreterTest, ForcedExitReturnsTheRequestedReason) {
  Observed.Then = [](cpu_t *cpu) {
    cpu::forceSpecificExit(cpu, voCER_Sync);
  };
  int64_t before = steps();
  postIn(4);
  EXPECT_EQ(step(100), voCER_Sync);
  EXPECT_EQ(steps(), before + 4);
  EXPECT_EQ(pc(), RamBase + 16);
}

TEST_F(InterpreterTest, IdlingWhileHaltedIsAPanic) {
  sparc::setSpr(Cpu, 1, PsrS);
  // Without this flag the run would end at the halt, and the event at step 10 would not be
  // reached.
  Cpu->Super.StickyFlags |= voSF_KeepRunningWhenHalted;
  poke(RamBase, assemble("ta %g0 + 1")); // error mode
  Observed.Then = [](cpu_t *cpu) { cpu->Super.State = voCS_Idling; };
  postIn(10);
  EXPECT_EQ(step(100), voCER_Panic);
  EXPECT_EQ(logged("panic!"), 1);
}

// The ta with traps disabled halts the processor at once, yet steps keep counting up to the event
// at 50. The event makes it run again at a new pc, leaving 60 - 50 = 10 instructions.
TEST_F(InterpreterTest, HaltedProcessorKeepsTimeWhenAskedAndResumes) {
  sparc::setSpr(Cpu, 1, PsrS);
  Cpu->Super.StickyFlags |= voSF_KeepRunningWhenHalted;
  poke(RamBase, assemble("ta %g0 + 1"));
  Observed.Then = [](cpu_t *cpu) {
    cpu->Super.State = voCS_Nominal;
    sparc::setPc(cpu, RamBase + 0x100);
  };
  int64_t before = steps();
  postIn(50);
  EXPECT_EQ(step(60), voCER_Normal);
  EXPECT_EQ(steps(), before + 60);
  EXPECT_EQ(pc(), RamBase + 0x100 + 4 * 10) << "ten steps after the event";
}

} // namespace
} // namespace interptest::interpreter
} // namespace vorn
