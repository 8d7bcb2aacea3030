//===- ProfilingTest.cpp - Profile installation and the profile counter ---===//
//
// The block pre-decode and indirect jumps install profile slots at transfer
// targets; a profile asks the translator once, at its threshold; targets
// that are translated, profiled, idle, patterns or not translatable get
// none.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/Interpreter/Rebinding.h"
#include "Target/Sparc/Interpreter/RunServices.h"

#include "vorn/CodePatterns.h"
#include "vorn/Memory/PDCIface.h"

#include <cstring>

namespace vorn {
namespace interptest::profiling {
namespace {

// Runs short SPARC sequences on the test board and checks which slots end up with the profile
// handler and when the counter behind it sends a request. SetUp fills RAM with a trap instruction
// whose condition is never met, so that execution can run on past the words a test pokes, and
// attaches a translator whose callback appends to Requests. Profiles arrive either directly
// through install() or as a side effect of runFrom(), when the pre-decoder, a jump, a trap or a
// trap return places them. A slot holds its handler in inst.target and, once profiled, its count
// in inst.params.
const char *const Nop = "tn %g0 + 0";

// Shared by all tests at file scope because the callback ignores its object argument; SetUp clears
// it, so a count holds for one test.
std::vector<uint64_t> Requests;
void recordRequest(void *, uint64_t va) { Requests.push_back(va); }
void translateNothing(void *, uint64_t, uint64_t) {}
void *noRuntime(void *) { return nullptr; }
vorn_TargetExecutionIface Translator = {recordRequest, translateNothing,
                                        noRuntime};
// Its address is what matters here: with Target.Obj null a request goes nowhere.
vorn_Object TranslatorObject;

// Supplies an address for the trampoline slot; no test here runs that slot.
uint32_t fakeBlock(cpu_t *, vorn_ATC *, uint32_t) { return 1; }

class ProfilingTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Requests.clear();
    uint32_t tn = assemble(Nop);
    for (uint32_t a = RamBase; a < RamBase + 0x3000; a += 4)
      poke(a, tn);
    // Both the object and the interface are set before the test body runs, so a test can detach
    // the translator by clearing Obj alone.
    Cpu->Super.Target.Obj = &TranslatorObject;
    Cpu->Super.Target.Iface = &Translator;
  }
  vorn_PDCIface &pdc() { return *Cpu->PDCManager.Iface; }
  // For addresses that must have a slot: a missing one is recorded as a failure, and the null is
  // still returned to the caller.
  ext_ir_t *slot(uint32_t addr) {
    ext_ir_t *s = emu__getIR(Cpu, addr);
    EXPECT_NE(s, nullptr) << std::hex << addr;
    return s;
  }
  uint32_t handler(uint32_t addr) { return slot(addr)->inst.target; }
  // Looks the slot up itself, so an address without one answers false and records no failure,
  // unlike slot(). The handler is kept in 32 bits, hence the cast before comparing.
  bool profiled(uint32_t addr) {
    ext_ir_t *s = emu__getIR(Cpu, addr);
    return s && s->inst.target == uint32_t(Cpu->PseudoProfile);
  }
  void install(uint32_t target) {
    kvorn__installProfile(Cpu, emu__currentAtc(Cpu), target, target, 0);
  }
  /// Runs from addr until the run has taken n steps.
  void runFrom(uint32_t addr, uint64_t n) {
    setPc(addr);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_EQ(step(n), voCER_Normal);
  }
};

TEST_F(ProfilingTest, ThresholdSixteenRequestsTheBlockOnceAtTheSixteenth) {
  ASSERT_EQ(Cpu->BinaryTranslationThreshold, 16u);
  const uint32_t at = RamBase + 0x100;
  // Decodes the block first, so the profile replaces an already decoded instruction and the count
  // starts with the loop below.
  runFrom(at, 1);
  install(at);
  ASSERT_TRUE(profiled(at));
  for (int run = 1; run <= 20; ++run) {
    runFrom(at, 1);
    EXPECT_EQ(pc(), at + 4) << "the profiled instruction ran";
    // Runs 1 to 15 only count; the 16th reaches the threshold and sends the request. The counter
    // is then put at 17, where runs 17 to 20 leave it, so no second request follows.
    size_t expected = run < 16 ? 0 : 1;
    ASSERT_EQ(Requests.size(), expected) << "execution " << run;
  }
  EXPECT_EQ(Requests[0], at);
  EXPECT_EQ(slot(at)->inst.params, 17u) << "fired, above the threshold";
}

TEST_F(ProfilingTest, ThresholdZeroFiresAtTheFirstAndARaisedOneOnceMore) {
  Cpu->BinaryTranslationThreshold = 0;
  const uint32_t at = RamBase + 0x140;
  install(at);
  runFrom(at, 1);
  EXPECT_EQ(Requests.size(), 1u);
  runFrom(at, 1);
  EXPECT_EQ(Requests.size(), 1u);
  // The counter is compared with the threshold in force at each run, so raising it from 0 to 4
  // puts the old count below it again. Six runs are enough to reach 4 and also to show that the
  // request is not repeated after that.
  Cpu->BinaryTranslationThreshold = 4;
  for (int i = 0; i < 6; ++i)
    runFrom(at, 1);
  EXPECT_EQ(Requests.size(), 2u) << "counts up to the new threshold";
}

TEST_F(ProfilingTest, ARequestWithoutATranslatorIsDropped) {
  Cpu->Super.Target.Obj = nullptr;
  Cpu->BinaryTranslationThreshold = 1;
  const uint32_t at = RamBase + 0x180;
  install(at);
  runFrom(at, 1);
  runFrom(at, 1);
  EXPECT_TRUE(Requests.empty());
  // The first run reaches the threshold of 1 and moves the count to 2 although nobody receives the
  // request, and the second run leaves it there. A lost request is therefore not sent again by
  // later runs.
  EXPECT_EQ(slot(at)->inst.params, 2u);
}

TEST_F(ProfilingTest, TargetsThatAreTakenKeepTheirSlot) {
  const uint32_t tramp = RamBase + 0x200, prof = RamBase + 0x210,
                 idle = RamBase + 0x220;
  runFrom(tramp, 1);
  pdc().installTrampolineForCpu(
      Ms, int(Cpu->Super.CPUId), tramp,
      reinterpret_cast<void (*)(void *)>(reinterpret_cast<uintptr_t>(&fakeBlock)));
  install(prof);
  ASSERT_TRUE(profiled(prof));
  // A count that a fresh installation would not leave behind, so a second install() that reset the
  // profile would show at the end of the test.
  slot(prof)->inst.params = 5;
  runFrom(idle, 1);
  pdc().installIdleForCpu(Ms, int(Cpu->Super.CPUId), idle, 0);
  struct Case {
    uint32_t Addr;
    uint64_t Handler;
  } cases[] = {{tramp, Cpu->PseudoTrampoline},
               {prof, Cpu->PseudoProfile},
               {idle, Cpu->PseudoIdle}};
  for (const Case &c : cases) {
    // Confirms that the slot is taken before install() is tried on it; otherwise an unchanged
    // handler would prove nothing.
    ASSERT_EQ(handler(c.Addr), uint32_t(c.Handler)) << std::hex << c.Addr;
    install(c.Addr);
    EXPECT_EQ(handler(c.Addr), uint32_t(c.Handler)) << std::hex << c.Addr;
  }
  EXPECT_EQ(slot(prof)->inst.params, 5u) << "the counter is kept";
}

TEST_F(ProfilingTest, AFloatingPointTargetIsDecodedButNotProfiled) {
  const uint32_t at = RamBase + 0x300;
  poke(at, assemble("fadds %f0, %f1, %f2"));
  // Nothing has run here yet, so the slot is still undecoded and install() has to decode it before
  // it can tell what the instruction is.
  ASSERT_EQ(handler(at), uint32_t(Cpu->PseudoUnknown));
  install(at);
  EXPECT_NE(handler(at), uint32_t(Cpu->PseudoUnknown)) << "decoded";
  EXPECT_NE(handler(at), uint32_t(Cpu->PseudoProfile));
  // For this decoded instruction params holds the instruction word itself. A profile would use the
  // same field as its counter, so the intact word shows that none was written.
  EXPECT_EQ(slot(at)->inst.params, assemble("fadds %f0, %f1, %f2"));
}

TEST_F(ProfilingTest, APatternWordGetsThePatternAndNoProfile) {
  installPattern("tn %g1 + 7", voCPA_Idle);
  const uint32_t at = RamBase + 0x340;
  poke(at, assemble("tn %g1 + 7"));
  // The word is still undecoded, so install() meets the pattern while decoding and must leave the
  // resulting idle operation in place.
  install(at);
  EXPECT_EQ(handler(at), uint32_t(Cpu->PseudoIdle));
}

TEST_F(ProfilingTest, ATargetWithoutPageIsRecordedOnly) {
  const uint32_t at = 0x10000000;
  install(at);
  EXPECT_EQ(Cpu->PendingProfileInstallAddress, at);
}

struct BlockCase {
  const char *Name;
  const char *Transfer;       ///< at RamBase + 0x400
  uint32_t Target;            ///< the transfer's target, from the transfer
  // Values for the processor's four Profile switches, in the order the test assigns them.
  bool Calls, OffPage, OnPage, Fallthroughs;
  // The fall-through is the word after the delay slot, at transfer + 8. In the table it is
  // profiled only for a conditional branch that stays on its page, with both the on-page and the
  // fall-through switch on.
  bool TargetProfiled, FallthroughProfiled;
};

TEST_F(ProfilingTest, BlockPreDecodeProfilesTargetsAsTheSwitchesSay) {
  // Displacements count words: "call 0x400" goes 0x400 * 4 = 0x1000 bytes ahead, to the same
  // offset in the next page, and "bne 8" goes 0x20 bytes ahead on its own page.
  const BlockCase cases[] = {
      {"call, on", "call 0x400", 0x1000, true, false, false, false, true,
       false},
      {"call, off", "call 0x400", 0x1000, false, true, true, true, false,
       false},
      {"bne off page", "bne 0x400", 0x1000, false, true, false, true, true,
       false},
      {"bne on page, on-page off", "bne 8", 0x20, true, true, false, true,
       false, false},
      {"bne on page, on-page on", "bne 8", 0x20, false, false, true, true,
       true, true},
      {"bne, fall-through off", "bne 8", 0x20, false, false, true, false,
       true, false},
      {"ba has no fall-through", "ba 8", 0x20, false, false, true, true,
       true, false},
  };
  // Each case on a page of its own, its target page after it.
  uint32_t at = RamBase + 0x4400, tn = assemble(Nop);
  for (const BlockCase &c : cases) {
    // Covers two whole pages, since at lies 0x400 into the first: for the first case RamBase +
    // 0x4000 up to 0x6000. SetUp fills only the first 0x3000 bytes of RAM. Fresh pages keep the
    // profiles of one case from being seen by the next.
    for (uint32_t a = at - 0x400; a < at + 0x1c00; a += 4)
      poke(a, tn);
    Cpu->ProfileCallTargets = c.Calls;
    Cpu->ProfileOffPageBranchTargets = c.OffPage;
    Cpu->ProfileOnPageBranchTargets = c.OnPage;
    Cpu->ProfileFallthroughs = c.Fallthroughs;
    poke(at, assemble(c.Transfer));
    // Starts two words before the transfer and takes a single step, so the transfer is decoded
    // with its block but not executed. Any profile found must come from the pre-decode.
    runFrom(at - 8, 1);
    EXPECT_EQ(profiled(at + c.Target), c.TargetProfiled) << c.Name;
    EXPECT_EQ(profiled(at + 8), c.FallthroughProfiled) << c.Name;
    at += 0x3000;
  }
}

TEST_F(ProfilingTest, NoProfilesWithTranslationOff) {
  Cpu->BinaryTranslationEnabled = 0;
  const uint32_t at = RamBase + 0x400;
  poke(at, assemble("call 0x400"));
  runFrom(at, 1);
  EXPECT_FALSE(profiled(at + 0x1000));
}

TEST_F(ProfilingTest, AnIndirectTargetIsProfiledWhenRebound) {
  const uint32_t at = RamBase + 0x500, target = RamBase + 0x1800;
  setReg(1, target);
  poke(at, assemble("jmpl %g1 + 0, %g0"));
  // Three steps are the jmpl, its delay slot and the first instruction at the target; the profile
  // placed there takes no step of its own.
  runFrom(at, 3);
  EXPECT_EQ(pc(), target + 4);
  EXPECT_TRUE(profiled(target));
  // 1 is not word aligned, so it cannot match the pc of an instruction.
  EXPECT_EQ(Cpu->JmplTarget, 1u) << "forgotten once installed";
}

// A trap return resumes at the jmpl's target, the trapped pc, with the
// rett's target as npc. A sequential return profiles the trapped pc, the
// only one of the two that is rebound: it may be the middle of a loop that
// nothing else profiles (an on-page backward branch with a fall-through
// entry). A return into a delay slot profiles the branch's target, where
// the next block starts, and never the slot.
TEST_F(ProfilingTest, ATrapReturnProfilesWhereTheNextBlockStarts) {
  struct Case {
    const char *What;
    uint32_t Handler, Resume, Npc, Profiled, Unprofiled;
  } cases[] = {
      {"sequential, handler on another page", RamBase + 0x500,
       RamBase + 0x1804, RamBase + 0x1808, RamBase + 0x1804, RamBase + 0x1808},
      {"sequential, handler on the same page", RamBase + 0x1f00,
       RamBase + 0x1a08, RamBase + 0x1a0c, RamBase + 0x1a08, RamBase + 0x1a0c},
      {"sequential, resuming in the page's last word", RamBase + 0x500,
       RamBase + 0x1ffc, RamBase + 0x2000, RamBase + 0x1ffc, RamBase + 0x2000},
      {"into a delay slot, branch backwards", RamBase + 0x500,
       RamBase + 0x1c0c, RamBase + 0x1c00, RamBase + 0x1c00, RamBase + 0x1c0c},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Traps stay disabled because rett requires that and enables them itself, which the test
    // checks below. PsrPs makes the return stay in supervisor mode, and with wim zero the window
    // change of rett cannot underflow.
    sparc::setSpr(Cpu, 1, PsrS | PsrPs | 3);
    Cpu->wim = 0;
    // Globals are used since they are the same in every register window. The cases also use
    // different resume addresses, as profiles from earlier cases remain in their slots.
    setReg(1, c.Resume);
    setReg(2, c.Npc);
    poke(c.Handler, assemble("jmpl %g1 + 0, %g0"));
    poke(c.Handler + 4, assemble("rett %g2 + 0"));
    // The jmpl, the rett, one instruction at Resume and one at Npc, which leaves pc at Npc + 4.
    runFrom(c.Handler, 4);
    EXPECT_EQ(pc(), c.Npc + 4) << std::hex << pc();
    EXPECT_TRUE(Cpu->psr & PsrEt);
    EXPECT_TRUE(profiled(c.Profiled)) << std::hex << c.Profiled;
    EXPECT_FALSE(profiled(c.Unprofiled)) << std::hex << c.Unprofiled;
  }
}

// No branch reaches a trap vector: its block is profiled as the trap
// enters it, or a trap taken over and over runs it in the interpreter.
TEST_F(ProfilingTest, ATrapProfilesItsVector) {
  enableTraps();
  Cpu->tbr = RamBase + 0x2000;
  // A software trap has type 0x80 plus its number, here 0x81, and the vector lies at tbr + (type
  // << 4): 0x2000 + 0x810 = 0x2810.
  const uint32_t at = RamBase + 0x500, vector = RamBase + 0x2810;
  poke(at, assemble("ta %g0 + 1"));
  runFrom(at, 2);
  EXPECT_EQ(pc(), vector + 4);
  EXPECT_TRUE(profiled(vector));
  EXPECT_FALSE(profiled(vector + 4));
  EXPECT_EQ(Cpu->JmplTarget, 1u) << "forgotten once installed";
}

TEST_F(ProfilingTest, TheRebindingOfPcChecksForTheJumpTarget) {
  const uint32_t target = RamBase + 0x1900;
  struct Case {
    uint32_t JmplTarget, Pc;
    bool Enabled, Profiled;
  } cases[] = {{target, target, true, true},
               {target + 0x104, target + 0x100, true, false},
               {target + 0x200, target + 0x200, false, false}};
  for (const Case &c : cases) {
    Cpu->JmplTarget = c.JmplTarget;
    Cpu->BinaryTranslationEnabled = c.Enabled;
    runFrom(c.Pc, 1);
    EXPECT_EQ(profiled(c.Pc), c.Profiled) << std::hex << c.Pc;
  }
}

TEST_F(ProfilingTest, IndirectTargetsAreLeftAloneWhenSwitchedOff) {
  const uint32_t at = RamBase + 0x500, target = RamBase + 0x1800;
  Cpu->ProfileJmplTargets = 0;
  setReg(1, target);
  poke(at, assemble("jmpl %g1 + 0, %g0"));
  runFrom(at, 3);
  EXPECT_EQ(pc(), target + 4);
  EXPECT_FALSE(profiled(target));
  // With the switch off the target is not consumed, so it keeps its value instead of returning to
  // 1.
  EXPECT_EQ(Cpu->JmplTarget, target);
}

TEST_F(ProfilingTest, StatisticsOperationsCoverClassesZeroToFive) {
  vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  s = vorn_ExecutionStatistics{};
  // Each class gets 1 + 10 = 11. Classes 4 and 5 land in the two translated-block counters, while
  // 6 and 7 have no counter and must not add to the others.
  for (int cls = 0; cls <= 7; ++cls) {
    emu__incrementStat(Cpu, cls);
    emu__incrementStatBy(Cpu, cls, 10);
  }
  for (int cls = 0; cls < 4; ++cls)
    EXPECT_EQ(s.InstrClassCounter[cls], 11u) << cls;
  EXPECT_EQ(s.ExecutedTranslatedBlocks, 11u);
  EXPECT_EQ(s.ExecutedTranslatedInstructions, 11u);
  // Taken before the clears with classes outside the range, so the comparison covers the whole
  // record and not just the counters named here.
  vorn_ExecutionStatistics before = s;
  emu__clearStat(Cpu, 6);
  emu__clearStat(Cpu, -1);
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0) << "other classes ignored";
  emu__clearStat(Cpu, voSC_ExecutedTranslatedBlocks);
  emu__clearStat(Cpu, voSC_MemInstr);
  EXPECT_EQ(s.ExecutedTranslatedBlocks, 0u);
  EXPECT_EQ(s.InstrClassCounter[1], 0u);
  EXPECT_EQ(s.InstrClassCounter[2], 11u);
}

TEST_F(ProfilingTest, StepServices) {
  emu__setSteps(Cpu, 100);
  emu__incSteps(Cpu);
  EXPECT_EQ(emu__getSteps(Cpu), 101u);
  int64_t idle = Cpu->Super.IdleSteps;
  emu__incIdleSteps(Cpu);
  EXPECT_EQ(Cpu->Super.IdleSteps, idle + 1);
  emu__stall(Cpu, 9);
  EXPECT_EQ(emu__getSteps(Cpu), 110u);
  EXPECT_EQ(logged("stalling"), 1);
  // This line returns twice: first with 0, which leads to the long jump, then with 7, which skips
  // the jump and ends the test.
  int code = emu__setjmp(Cpu);
  if (code == 0)
    emu__longjmp(&Cpu->Super.jmpbuf, 7);
  EXPECT_EQ(code, 7);
}

} // namespace
} // namespace interptest::profiling
} // namespace vorn
