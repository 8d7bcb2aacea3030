//===- InnerBranchTest.cpp - Blocks that go on past a short forward branch ===//
//
// A block goes on past a branch whose target lies a few instructions ahead
// on its page: each way runs the branch's delay slot where it runs, the
// instructions it does not skip and the rest of the block, which ends with
// the steps of that way counted and pc after it. Each case is run on both
// ways of its branch, from %g1 = 1 and %g2 = 2 (taken: %g1 < %g2) or the
// other way round, on a board of its own. A block also goes on past a
// transfer that a ba jumps over, and past a branch out of a loop, or out
// of a block that ends with a jump to a run-time target, on that branch's
// untaken way; a block that ends with a branch goes on at the branch's
// target where a jump to a run-time target comes soon after it, past a
// branch out of it before; and one that ends with a call goes on into the
// routine called, whether it keeps its caller's window or opens its own.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/Interpreter/Rebinding.h"

#include "vorn/Interfaces.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Objsys.h"

#include <cstddef>

#include <cctype>
#include <string>
#include <vector>

namespace vorn {
namespace bttest::inner_branch {
namespace {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G4 = 4, G5 = 5;
constexpr int64_t Start = 300;

struct InnerCase {
  const char *name;
  uint32_t branch; ///< the branch word at position 1
  /// %g3, %g4 and %g5 and the steps after the taken and the untaken way.
  uint32_t taken[4], notTaken[4];
};

// The block: subcc %g1, %g2, %g0; the branch; add %g3, 1, %g3 (its delay
// slot); add %g4, 10, %g4; add %g4, 100, %g4; add %g5, %g3, %g5; add %g5,
// %g4, %g5, from %g3 = %g4 = %g5 = 0. bl .+12 skips the first add to %g4,
// bl .+16 both, bl .+8 none.
const InnerCase Cases[] = {
    {"bl .+12", 0x06800003, {1, 100, 101, 6}, {1, 110, 111, 7}},
    {"bl,a .+12", 0x26800003, {1, 100, 101, 6}, {0, 110, 110, 6}},
    {"bl .+16", 0x06800004, {1, 0, 1, 5}, {1, 110, 111, 7}},
    {"bl,a .+8", 0x26800002, {1, 110, 111, 7}, {0, 110, 110, 6}},
    {"ba .+12", 0x10800003, {1, 100, 101, 6}, {1, 100, 101, 6}},
};

// Each way of a case starts from a code page with no fragments, %g1 and
// %g2 set for that way (taken: %g1 < %g2) and %g3 to %g5 cleared.
class WaysBoard : public EmittedCodeBoard {
protected:
  void startWay(bool taken) {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    __emu_setgpr(Cpu, G1, taken ? 1 : 2);
    __emu_setgpr(Cpu, G2, taken ? 2 : 1);
    for (unsigned g : {G3, G4, G5})
      __emu_setgpr(Cpu, g, 0);
  }
};

/// A case's name with every character but letters and digits as '_'.
template <typename Info> std::string caseName(const Info &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(*p) ? *p : '_';
  return name;
}

class InnerBranch : public WaysBoard,
                    public ::testing::WithParamInterface<InnerCase> {};

TEST_P(InnerBranch, EachWayRunsWhatItDoesNotSkipAndCountsItsSteps) {
  const InnerCase &c = GetParam();
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    startWay(taken);
    Outcome out = runTranslated(
        {assemble("subcc %g1, %g2, %g0"), c.branch, assemble("add %g3, 1, %g3"),
         assemble("add %g4, 10, %g4"), assemble("add %g4, 100, %g4"),
         assemble("add %g5, %g3, %g5"), assemble("add %g5, %g4, %g5")},
        Start);
    const uint32_t *want = taken ? c.taken : c.notTaken;
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(out.Left, 0);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), want[0]);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), want[1]);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), want[2]);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + want[3]);
    EXPECT_EQ(Cpu->pc, CodePage + 28) << "the block ran to its end";
    EXPECT_EQ(Cpu->npc, CodePage + 32);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InnerBranch, ::testing::ValuesIn(Cases),
                         caseName<::testing::TestParamInfo<InnerCase>>);

// A delay slot that sets icc for the branch that starts a way of its own
// branch, on both ways: subcc %g1, %g2, %g0; bl .+12; subcc %g3, %g5, %g0
// (its delay slot); add %g4, 10, %g4; bl .+12; add %g4, 100, %g4 (its
// delay slot); add %g4, 1000, %g4; add %g5, 1, %g5.
class DelaySlotIcc : public WaysBoard {};

TEST_F(DelaySlotIcc, ReachesTheBranchThatStartsEachWay) {
  for (bool first : {true, false})
    for (bool second : {true, false}) {
      SCOPED_TRACE(std::string(first ? "first taken" : "first not taken") +
                   (second ? ", second taken" : ", second not taken"));
      startWay(first);
      __emu_setgpr(Cpu, G3, second ? 1 : 9);
      __emu_setgpr(Cpu, G5, 5);
      Outcome out = runTranslated(
          {assemble("subcc %g1, %g2, %g0"), 0x06800003 /* bl .+12 */,
           assemble("subcc %g3, %g5, %g0"), assemble("add %g4, 10, %g4"),
           0x06800003 /* bl .+12 */, assemble("add %g4, 100, %g4"),
           assemble("add %g4, 1000, %g4"), assemble("add %g5, 1, %g5")},
          Start);
      EXPECT_EQ(out.Trap, 0u);
      EXPECT_EQ(__emu_getgpr(Cpu, G4),
                (first ? 0u : 10u) + 100u + (second ? 0u : 1000u));
      EXPECT_EQ(__emu_getgpr(Cpu, G5), 6u);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + 6 + !first + !second);
      EXPECT_EQ(Cpu->pc, CodePage + 32);
    }
}

// A ba that jumps over a transfer and its delay slot: no way runs them, so
// the block goes on to its target and past it; the transfer, a bl whose
// condition holds on one of the ways, never runs.
class InnerBranchOverTransfer : public WaysBoard {};

TEST_F(InnerBranchOverTransfer, TheBlockGoesOnPastTheDeadTransfer) {
  for (bool less : {true, false}) {
    SCOPED_TRACE(less ? "%g1 < %g2" : "%g1 > %g2");
    startWay(less);
    Outcome out = runTranslated(
        {assemble("subcc %g1, %g2, %g0"), 0x10800004 /* ba .+16 */,
         assemble("add %g3, 1, %g3"), 0x06800010 /* bl .+64 */,
         assemble("add %g4, 10, %g4"), assemble("add %g4, 100, %g4"),
         assemble("add %g5, %g3, %g5"), assemble("add %g5, %g4, %g5")},
        Start);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), 100u);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 101u);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 6);
    EXPECT_EQ(Cpu->pc, CodePage + 32) << "the block ran to its end";
    EXPECT_EQ(Cpu->npc, CodePage + 36);
  }
}

// When an earlier inner branch lands on the transfer the ba jumps over,
// that transfer runs on its way and ends the block: the block is cut
// before it, and each way leaves where its instructions took it.
TEST_F(InnerBranchOverTransfer, ATransferAnotherWayReachesEndsTheBlock) {
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    startWay(taken);
    Outcome out = runTranslated(
        {assemble("subcc %g1, %g2, %g0"), 0x06800004 /* bl .+16 */,
         assemble("add %g3, 1, %g3"), 0x10800004 /* ba .+16 */,
         assemble("add %g4, 10, %g4"), 0x06800010 /* bl .+64 */,
         assemble("add %g4, 100, %g4"), assemble("add %g5, %g4, %g5")},
        Start);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 0u);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
    EXPECT_EQ(Cpu->pc, CodePage + (taken ? 20 : 12));
    EXPECT_EQ(Cpu->npc, CodePage + (taken ? 24 : 16));
  }
}

// A loop with a branch out of it in the middle of its round: one block,
// which goes on past that branch on its untaken way and leaves on its
// taken way for the target. The loop counts %g3 up to %g1, leaving when
// %g3 reaches %g2; %g4 counts the side branch's delay slot, %g5 the loop
// branch's. Each case leaves another way: the side branch, the loop
// branch not taken, an event due at a round's start.
struct SideCase {
  const char *name;
  uint32_t g2;
  int64_t event; ///< the next event, steps after the start
  uint32_t pc;   ///< page offset of pc after
  uint32_t g3, g4, g5;
  int64_t steps;
};

const SideCase SideCases[] = {
    {"side exit", 4, 1000000, 72, 4, 4, 3, 3 * 7 + 4},
    {"loop falls out", 100, 1000000, 28, 10, 10, 10, 10 * 7},
    {"event", 4, 2 * 7 + 3, 0, 2, 2, 2, 2 * 7},
};

class SideExit : public EmittedCodeBoard,
                 public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideExit, EachWayLeavesAfterExactlyItsSteps) {
  const SideCase &c = GetParam();
  const uint32_t words[] = {
      assemble("add %g3, 1, %g3"), assemble("subcc %g3, %g2, %g0"),
      0x02800010 /* be .+64 */,    assemble("add %g4, 1, %g4"),
      assemble("subcc %g3, %g1, %g0"), 0x06bffffb /* bl .-20 */,
      assemble("add %g5, 1, %g5"), 0 /* unimp */};
  for (unsigned i = 0; i < 8; ++i)
    setPhys(CodePage + 4 * i, words[i]);
  __emu_setgpr(Cpu, G1, 10);
  __emu_setgpr(Cpu, G2, c.g2);
  for (unsigned g : {G3, G4, G5})
    __emu_setgpr(Cpu, g, 0);
  Outcome out = runBlock(translatedBlock(), Start, Start + c.event);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), c.g3);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), c.g4);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), c.g5);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + c.steps);
  EXPECT_EQ(Cpu->pc, CodePage + c.pc);
  EXPECT_EQ(Cpu->npc, CodePage + c.pc + 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, SideExit, ::testing::ValuesIn(SideCases),
                         caseName<::testing::TestParamInfo<SideCase>>);

// A trap on the way past the side branch sees the steps and registers of
// that way.
TEST_F(SideExit, ATrapPastTheSideBranchSeesItsWay) {
  const uint32_t words[] = {
      assemble("add %g3, 1, %g3"),     assemble("subcc %g3, %g2, %g0"),
      0x02800010 /* be .+64 */,        assemble("add %g4, 1, %g4"),
      assemble("ld [%g6 + 0], %g7"),   assemble("subcc %g3, %g1, %g0"),
      0x06bffffa /* bl .-24 */,        assemble("add %g5, 1, %g5"),
      0 /* unimp */};
  for (unsigned i = 0; i < 9; ++i)
    setPhys(CodePage + 4 * i, words[i]);
  __emu_setgpr(Cpu, G1, 10);
  __emu_setgpr(Cpu, G2, 4);
  for (unsigned g : {G3, G4, G5})
    __emu_setgpr(Cpu, g, 0);
  __emu_setgpr(Cpu, 6, RamBase + 2); // misaligned
  Outcome out = runBlock(translatedBlock(), Start, Start + 1000000);
  EXPECT_EQ(out.Trap, 7u);
  EXPECT_EQ(out.TrapPc, CodePage + 16);
  EXPECT_EQ(out.TrapNpc, CodePage + 20);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 1u);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), 0u);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 4 + 1);
}

// A block that ends with a jump to a run-time target goes on past a
// conditional branch out of it on the branch's untaken way, and leaves
// through its taken slot on the taken way. The block: subcc %g1, %g2, %g0;
// the branch (to .+64); add %g4, 1, %g4 (its delay slot); add %g3, 10,
// %g3; ld [%g6], %g7; jmp %g5; add %g3, 100, %g3 (its delay slot), from
// %g1 = 2 and %g2 = 1 (bgu taken) or the other way round, %g6 at a word
// of RAM or, misaligned, two bytes past it, and %g5 a word of the page.
struct JumpSideCase {
  const char *name;
  uint32_t branch;
  bool taken;
  uint32_t g6;    ///< offset from RamBase
  int64_t event;  ///< the next event, steps after the start
  uint32_t trap;  ///< tt, 0 for none
  uint32_t pc;    ///< page offset of pc after (the trap's pc for a trap)
  uint32_t g3, g4, g7;
  int64_t steps;
};

constexpr uint32_t JumpTo = 0x200, Loaded = 0x5eed;

const JumpSideCase JumpSideCases[] = {
    {"bgu,a taken", 0x38800010, true, 0, 1000, 0, 68, 0, 1, 0, 3},
    {"bgu,a not taken", 0x38800010, false, 0, 1000, 0, JumpTo, 110, 0,
     Loaded, 6},
    {"bgu taken", 0x18800010, true, 0, 1000, 0, 68, 0, 1, 0, 3},
    {"bgu not taken", 0x18800010, false, 0, 1000, 0, JumpTo, 110, 1, Loaded,
     7},
    // The trap entry counts the load.
    {"a trap past the side branch", 0x38800010, false, 2, 1000, 7, 16, 10, 0,
     0, 3 + 1},
    {"an event due in the block", 0x38800010, false, 0, 5, 0, 0, 0, 0, 0, 0},
};

class JumpBoard : public EmittedCodeBoard {
protected:
  std::vector<uint32_t> words(uint32_t branch) {
    return {assemble("subcc %g1, %g2, %g0"), branch,
            assemble("add %g4, 1, %g4"),     assemble("add %g3, 10, %g3"),
            assemble("ld [%g6 + 0], %g7"),   0x81c14000 /* jmp %g5 */,
            assemble("add %g3, 100, %g3"),   0 /* unimp */};
  }
  void place(const std::vector<uint32_t> &block) {
    for (unsigned i = 0; i < block.size(); ++i)
      setPhys(CodePage + 4 * i, block[i]);
  }
  void startWay(bool taken, uint32_t g6) {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    setPhys(RamBase, Loaded);
    __emu_setgpr(Cpu, G1, taken ? 2 : 1);
    __emu_setgpr(Cpu, G2, taken ? 1 : 2);
    __emu_setgpr(Cpu, G5, CodePage + JumpTo);
    __emu_setgpr(Cpu, 6, RamBase + g6);
    for (unsigned g : {G3, G4, 7u})
      __emu_setgpr(Cpu, g, 0);
  }
  memory::CodeFragment *fragment(uint32_t pa) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
  }
  /// Translates the block at the code page, then runs a translated
  /// `st %g0, [%g4]` at Store into the code page's word at \p offset: the
  /// word is written, and the block stays only when \p kept.
  void storeFromElsewhere(uint32_t offset, bool kept) {
    setPhys(Store, 0xc0212000 /* st %g0, [%g4] */);
    setPhys(Store + 4, 0 /* unimp */);
    ASSERT_NE(translatedBlock(), nullptr);
    Rt->translate(Store, Store, 1024);
    memory::CodeFragment *store = fragment(Store);
    ASSERT_TRUE(store && store->Code.Data);
    for (vorn_AtcEntry &e : atc()->writeEntries)
      e.Tag = AtcEmptyTag;
    __emu_setgpr(Cpu, G4, CodePage + offset);
    Cpu->pc = Store;
    Cpu->npc = Store + 4;
    Cpu->Super.Super.Steps = Start;
    Cpu->Super.Super.NextEvent = Start + 1000;
    Outcome out = run(store->Code.Data);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(phys(CodePage + offset), 0u);
    memory::CodeFragment *f = fragment(CodePage);
    EXPECT_EQ(f && f->Code.Data, kept);
  }
  static constexpr uint32_t Store = CodePage + 0x400;
  struct StoreCase {
    const char *written;
    uint32_t offset;
    bool kept;
  };
  /// storeFromElsewhere for each case, on the code page emptied and made
  /// again by \p place.
  template <typename Place>
  void expectStores(const std::vector<StoreCase> &cases, Place place) {
    // The space tells its processors of writes to their code.
    ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", cpuObject(), "CpuIface"), 0);
    for (const StoreCase &c : cases) {
      SCOPED_TRACE(c.written);
      Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
      place();
      storeFromElsewhere(c.offset, c.kept);
    }
  }
  /// Runs the block to the case's event and checks where it left: the trap
  /// or pc and npc, the registers and the steps.
  template <typename Case> void expectWayOut(const Case &c) {
    Outcome out = runBlock(translatedBlock(), Start, Start + c.event);
    EXPECT_EQ(out.Trap, c.trap);
    if (c.trap) {
      EXPECT_EQ(out.TrapPc, CodePage + c.pc);
      EXPECT_EQ(out.TrapNpc, CodePage + c.pc + 4);
    } else {
      EXPECT_EQ(Cpu->pc, CodePage + c.pc);
      EXPECT_EQ(Cpu->npc, CodePage + c.pc + 4);
    }
    EXPECT_EQ(__emu_getgpr(Cpu, G3), c.g3);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), c.g4);
    EXPECT_EQ(__emu_getgpr(Cpu, 7), c.g7);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + c.steps);
  }
};

class JumpSideExit : public JumpBoard,
                     public ::testing::WithParamInterface<JumpSideCase> {};

TEST_P(JumpSideExit, EachWayLeavesWithExactlyItsStepsAndRegisters) {
  const JumpSideCase &c = GetParam();
  place(words(c.branch));
  startWay(c.taken, c.g6);
  expectWayOut(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, JumpSideExit,
                         ::testing::ValuesIn(JumpSideCases),
                         caseName<::testing::TestParamInfo<JumpSideCase>>);

// The taken slot is linked to the side branch's target once that has
// code, and the taken way then runs on into it; unlinked, it leaves with
// the target as pc again.
class JumpSideBlock : public JumpBoard {};

TEST_F(JumpSideBlock, TheTakenWayRunsIntoTheTargetsBlock) {
  place(words(0x38800010));
  setPhys(CodePage + 68, assemble("or %g0, 7, %g7"));
  setPhys(CodePage + 72, 0 /* unimp */);
  startWay(true, 0);
  memory::CodeFragment *source = translatedBlock();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->TakenTarget, nullptr) << "a placeholder for the target";
  EXPECT_EQ(source->TakenTarget->PA, CodePage + 68);
  Rt->translate(CodePage + 68, CodePage + 68, 1024);
  memory::CodeFragment *target = fragment(CodePage + 68);
  ASSERT_TRUE(target && target->Code.Data);
  EXPECT_NE(*source->TakenPatchSite, source->TakenUnlinked) << "linked";
  Outcome out = runBlock(source, Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, 7), 7u) << "ran on into the target's code";
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 1u);
  EXPECT_EQ(Cpu->pc, CodePage + 72);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3 + 1);

  target->unlinkFragments(*Rt->fragments);
  EXPECT_EQ(*source->TakenPatchSite, source->TakenUnlinked);
  __emu_setgpr(Cpu, 7, 0);
  out = runBlock(source, Start, Start + 1000);
  EXPECT_EQ(__emu_getgpr(Cpu, 7), 0u);
  EXPECT_EQ(Cpu->pc, CodePage + 68);
  EXPECT_EQ(Cpu->npc, CodePage + 72);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

// A store to a word past the side branch drops the block, as one to any
// word the block was made from does; one to the side branch's target, past
// the block, leaves it.
TEST_F(JumpSideBlock, AStoreToTheWordsPastTheSideBranchDropsTheBlock) {
  // The space tells its processors of writes to their code.
  ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", cpuObject(), "CpuIface"), 0);
  struct Case {
    const char *written;
    uint32_t offset;
    bool kept;
  } cases[] = {{"the side branch's target", 68, true},
               {"the jump past the side branch", 20, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    place(words(0x38800010));
    startWay(false, 0);
    storeFromElsewhere(c.offset, c.kept);
  }
}

// A block that ends with a conditional branch whose target soon reaches a
// jump to a run-time target goes on at the target on the taken way and
// leaves through its not-taken slot on the other. The block: subcc %g1,
// %g2, %g0; bl .+64; add %g4, 1, %g4 (its delay slot); at the target add
// %g3, 10, %g3; subcc %g3, %g2, %g0; bgu,a .+64; add %g4, 100, %g4 (its
// delay slot); ld [%g6], %g7; jmp %g5; add %g3, 100, %g3 (its delay slot).
struct FollowCase {
  const char *name;
  uint32_t g1, g2;
  uint32_t g6;    ///< offset from RamBase: 2 misaligns the load
  int64_t event;  ///< the next event, steps after the start
  uint32_t trap;  ///< tt, 0 for none
  uint32_t pc;    ///< page offset of pc after (the trap's pc for a trap)
  uint32_t g3, g4, g7;
  int64_t steps;
};

constexpr uint32_t Followed = 0x44;

const FollowCase FollowCases[] = {
    {"not taken", 30, 5, 0, 1000, 0, 12, 0, 1, 0, 3},
    {"taken, then out of it", 1, 5, 0, 1000, 0, Followed + 0x48, 10, 101, 0,
     7},
    {"taken, to the jump", 1, 20, 0, 1000, 0, JumpTo, 110, 1, Loaded, 9},
    // The trap entry counts the load.
    {"a trap in the words followed", 1, 20, 2, 1000, 7, Followed + 16, 10, 1,
     0, 6 + 1},
    {"an event due in the block", 1, 20, 0, 8, 0, 0, 0, 0, 0, 0},
};

class FollowBoard : public JumpBoard {
protected:
  void placeFollowing() {
    const uint32_t before[] = {assemble("subcc %g1, %g2, %g0"),
                               0x06800010 /* bl .+64 */,
                               assemble("add %g4, 1, %g4"), 0 /* unimp */};
    const uint32_t followed[] = {
        assemble("add %g3, 10, %g3"),  assemble("subcc %g3, %g2, %g0"),
        0x38800010 /* bgu,a .+64 */,   assemble("add %g4, 100, %g4"),
        assemble("ld [%g6 + 0], %g7"), 0x81c14000 /* jmp %g5 */,
        assemble("add %g3, 100, %g3"), 0 /* unimp */};
    for (unsigned i = 0; i < 4; ++i)
      setPhys(CodePage + 4 * i, before[i]);
    for (unsigned i = 0; i < 8; ++i)
      setPhys(CodePage + Followed + 4 * i, followed[i]);
  }
  void startFollowing(uint32_t g1, uint32_t g2, uint32_t g6) {
    startWay(false, g6);
    __emu_setgpr(Cpu, G1, g1);
    __emu_setgpr(Cpu, G2, g2);
  }
  /// Runs \p source with %g1 and %g2 set and %g3, %g4 and %g7 cleared: a
  /// way out through a linked slot runs on into its target's block, which
  /// sets %g7, and leaves at pc (a page offset) after its steps.
  void expectRunThroughSlot(memory::CodeFragment *source, uint32_t g1,
                            uint32_t g2, uint32_t g7, uint32_t pc,
                            int64_t steps) {
    __emu_setgpr(Cpu, G1, g1);
    __emu_setgpr(Cpu, G2, g2);
    for (unsigned g : {G3, G4, 7u})
      __emu_setgpr(Cpu, g, 0);
    Outcome out = runBlock(source, Start, Start + 1000);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, 7), g7) << "ran on into the target's code";
    EXPECT_EQ(Cpu->pc, CodePage + pc);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + steps);
  }
};

class FollowedBranch : public FollowBoard,
                       public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowedBranch, EachWayLeavesWithExactlyItsStepsAndRegisters) {
  const FollowCase &c = GetParam();
  placeFollowing();
  startFollowing(c.g1, c.g2, c.g6);
  expectWayOut(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowedBranch,
                         ::testing::ValuesIn(FollowCases),
                         caseName<::testing::TestParamInfo<FollowCase>>);

// The not-taken slot is linked to the block after the branch's delay slot,
// and the side branch's taken slot to its target's.
TEST_F(FollowBoard, EachSlotRunsIntoItsTargetsBlock) {
  placeFollowing();
  setPhys(CodePage + 12, assemble("or %g0, 7, %g7"));
  setPhys(CodePage + 16, 0 /* unimp */);
  setPhys(CodePage + Followed + 0x48, assemble("or %g0, 8, %g7"));
  setPhys(CodePage + Followed + 0x4c, 0 /* unimp */);
  memory::CodeFragment *source = translatedBlock();
  ASSERT_NE(source, nullptr);
  Rt->translate(CodePage + 12, CodePage + 12, 1024);
  Rt->translate(CodePage + Followed + 0x48, CodePage + Followed + 0x48, 1024);
  ASSERT_NE(source->NotTakenTarget, nullptr);
  EXPECT_EQ(source->NotTakenTarget, fragment(CodePage + 12));
  ASSERT_NE(source->TakenTarget, nullptr);
  EXPECT_EQ(source->TakenTarget, fragment(CodePage + Followed + 0x48));
  struct Way {
    uint32_t g1, g2, g7, pc;
    int64_t steps;
  } ways[] = {{30, 5, 7, 16, 3 + 1}, {1, 5, 8, Followed + 0x4c, 7 + 1}};
  for (const Way &w : ways) {
    SCOPED_TRACE(w.g7);
    expectRunThroughSlot(source, w.g1, w.g2, w.g7, w.pc, w.steps);
  }
}

// A store to a word the block followed drops it; one to a word past both
// of its parts leaves it.
TEST_F(FollowBoard, AStoreToTheWordsFollowedDropsTheBlock) {
  expectStores({{"a word past the block", 0x100, true},
                {"the jump followed", Followed + 20, false}},
               [&] { placeFollowing(); });
}

// A block that ends with a call of a routine on its page that is straight
// code up to its retl goes on into the routine, and the return leaves
// through the not-taken slot to the call's return point; a return
// elsewhere, as after the routine moved %o7, goes on as any jump. The
// block: add %g4, 1, %g4; call Routine; add %g3, 1, %g3 (its delay slot);
// at Routine add %g3, 10, %g3; ld [%g6], %g7; the case's word; retl; add
// %g4, 100, %g4 (its delay slot).
struct CallCase {
  const char *name;
  uint32_t word; ///< the routine's third word
  uint32_t g6;   ///< offset from RamBase: 2 misaligns the load
  /// What expectWayOut checks: the next event (steps after the start),
  /// tt or 0, the page offset of pc after (the trap's pc for a trap), the
  /// registers and the steps.
  struct {
    int64_t event;
    uint32_t trap, pc, g3, g4, g7;
    int64_t steps;
  } out;
  bool called; ///< %o7 still holds the call's address
};

constexpr uint32_t Routine = 0x80, ReturnPoint = 12;

const CallCase CallCases[] = {
    {"returns to its call", 0x01000000 /* nop */, 0,
     {1000, 0, ReturnPoint, 11, 101, Loaded, 8}, true},
    {"returns past its call's return point", 0x9e03e004 /* add %o7, 4, %o7 */,
     0, {1000, 0, ReturnPoint + 4, 11, 101, Loaded, 8}, false},
    // The trap entry counts the load.
    {"a trap in the routine", 0x01000000, 2,
     {1000, 7, Routine + 4, 11, 1, 0, 4 + 1}, true},
    {"an event due in the block", 0x01000000, 0, {7, 0, 0, 0, 0, 0, 0}, true},
};

class CallBoard : public JumpBoard {
protected:
  void placeCall(uint32_t word) {
    const uint32_t caller[] = {assemble("add %g4, 1, %g4"),
                               0x40000000 | (Routine - 4) / 4 /* call */,
                               assemble("add %g3, 1, %g3"),
                               assemble("or %g0, 7, %g5"), 0 /* unimp */};
    const uint32_t routine[] = {assemble("add %g3, 10, %g3"),
                                assemble("ld [%g6 + 0], %g7"), word,
                                0x81c3e008 /* retl */,
                                assemble("add %g4, 100, %g4"), 0 /* unimp */};
    place(std::vector<uint32_t>(std::begin(caller), std::end(caller)));
    for (unsigned i = 0; i < 6; ++i)
      setPhys(CodePage + Routine + 4 * i, routine[i]);
  }
  void startCall(uint32_t g6) {
    startWay(false, g6);
    __emu_setgpr(Cpu, 15, 0);
  }
};

class CalledRoutine : public CallBoard,
                      public ::testing::WithParamInterface<CallCase> {};

TEST_P(CalledRoutine, EachWayLeavesWithExactlyItsStepsAndRegisters) {
  const CallCase &c = GetParam();
  placeCall(c.word);
  startCall(c.g6);
  expectWayOut(c.out);
  // The call's return address, moved by the routine or, where nothing
  // ran, none.
  uint32_t o7 = c.out.steps ? CodePage + 4 + (c.called ? 0 : 4) : 0;
  EXPECT_EQ(__emu_getgpr(Cpu, 15), o7);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalledRoutine, ::testing::ValuesIn(CallCases),
                         caseName<::testing::TestParamInfo<CallCase>>);

// The not-taken slot is linked to the return point's block, which a return
// there runs on into; a return elsewhere still leaves by its target.
TEST_F(CallBoard, TheReturnRunsIntoTheReturnPointsBlock) {
  struct Way {
    const char *name;
    uint32_t word, g5, pc;
    int64_t steps;
  } ways[] = {{"to the return point", 0x01000000, 7, ReturnPoint + 4, 8 + 1},
              {"past it", 0x9e03e004, CodePage + JumpTo, ReturnPoint + 4, 8}};
  for (const Way &w : ways) {
    SCOPED_TRACE(w.name);
    placeCall(w.word);
    startCall(0);
    memory::CodeFragment *source = translatedBlock();
    ASSERT_NE(source, nullptr);
    Rt->translate(CodePage + ReturnPoint, CodePage + ReturnPoint, 1024);
    ASSERT_NE(source->NotTakenTarget, nullptr);
    EXPECT_EQ(source->NotTakenTarget, fragment(CodePage + ReturnPoint));
    EXPECT_EQ(source->TakenPatchSite, nullptr);
    Outcome out = runBlock(source, Start, Start + 1000);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), w.g5) << "ran on into the return point";
    EXPECT_EQ(__emu_getgpr(Cpu, G4), 101u);
    EXPECT_EQ(Cpu->pc, CodePage + w.pc);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + w.steps);
  }
}

// A store to a word of the routine drops the block; one past both of its
// parts leaves it.
TEST_F(CallBoard, AStoreToTheRoutineDropsTheBlock) {
  expectStores({{"a word past the block", 0x100, true},
                {"the routine's return", Routine + 12, false}},
               [&] { placeCall(0x01000000); });
}

// A block that ends with a call of a routine that saves at its start and
// returns with ret and restore goes on into it too, past one conditional
// branch out of it, and its return leaves through the not-taken slot to
// the call's return point. The block: add %g4, 1, %g4; call Framed; or %g0,
// %g1, %o0 (its delay slot); at Framed save %sp, -96, %sp; subcc %i0, 5,
// %g0; bne Elsewhere; add %g3, 1, %g3 (its delay slot); ld [%g6], %l0; the
// case's word; ret; restore %i0, 1, %o0 (its delay slot). Each way leaves
// with the window, the registers of the window it left in, pc, npc and the
// steps the interpreter would: the side branch's way in the routine's
// window, a window trap at the save or at the restore, a trap between and
// an event due in the block.
struct FramedCase {
  const char *name;
  uint32_t word; ///< the routine's sixth word
  uint32_t g1;   ///< the caller's %o0: not 5 takes the side branch
  uint32_t g6;   ///< offset from RamBase: 2 misaligns the load
  int wim;       ///< the window whose WIM bit is set, from CWP; 1 for none
  int64_t event; ///< the next event, steps after the start
  /// tt or 0, the page offsets of pc and npc after (the trap's for a
  /// trap), the window after from CWP, a register of that window and its
  /// value, %g3 and the steps.
  struct {
    uint32_t trap, pc, npc;
    int window;
    unsigned reg;
    uint32_t value, g3;
    int64_t steps;
  } out;
};

constexpr uint32_t Framed = 0x80, Elsewhere = 0x100;
constexpr uint32_t AddIns = 0xb0040018;    // add %l0, %i0, %i0
constexpr uint32_t MoveReturn = 0xbe07e004; // add %i7, 4, %i7
constexpr unsigned O0 = 8, I0 = 24;

const FramedCase FramedCases[] = {
    {"returns to its call", AddIns, 5, 0, 1, 1000,
     {0, ReturnPoint, ReturnPoint + 4, 0, O0, Loaded + 6, 1, 11}},
    {"the side branch out of it", AddIns, 4, 0, 1, 1000,
     {0, Elsewhere, Elsewhere + 4, -1, I0, 4, 1, 7}},
    {"returns past its call's return point", MoveReturn, 5, 0, 1, 1000,
     {0, ReturnPoint + 4, ReturnPoint + 8, 0, O0, 6, 1, 11}},
    // The trap entry counts the trapping instruction.
    {"a trap in the routine", AddIns, 5, 2, 1, 1000,
     {7, Framed + 16, Framed + 20, -2, 0, 0, 1, 3 + 4 + 1}},
    {"window overflow at the save", AddIns, 5, 0, -1, 1000,
     {5, Framed, Framed + 4, -1, 0, 0, 0, 3 + 1}},
    {"window underflow at the restore", AddIns, 5, 0, 0, 1000,
     {6, Framed + 28, ReturnPoint, -2, 0, 0, 1, 3 + 7 + 1}},
    {"an event due in the block", AddIns, 5, 0, 1, 10,
     {0, 0, 4, 0, O0, 0, 0, 0}},
};

class FramedBoard : public CallBoard {
protected:
  void placeFramed(uint32_t word) {
    const uint32_t caller[] = {assemble("add %g4, 1, %g4"),
                               0x40000000 | (Framed - 4) / 4 /* call */,
                               assemble("or %g0, %g1, %o0"),
                               assemble("or %g0, 7, %g5"), 0 /* unimp */};
    const uint32_t routine[] = {0x9de3bfa0 /* save %sp, -96, %sp */,
                                assemble("subcc %i0, 5, %g0"),
                                0x12800000 | (Elsewhere - Framed - 8) / 4,
                                assemble("add %g3, 1, %g3"),
                                assemble("ld [%g6 + 0], %l0"),
                                word,
                                0x81c7e008 /* ret */,
                                0x91ee2001 /* restore %i0, 1, %o0 */,
                                0 /* unimp */};
    place(std::vector<uint32_t>(std::begin(caller), std::end(caller)));
    for (unsigned i = 0; i < 9; ++i)
      setPhys(CodePage + Framed + 4 * i, routine[i]);
  }
  /// The window \p from CWP, which the run starts in.
  uint32_t window(int from) const { return uint32_t(int(cwp) + from) & 7; }
  void startFramed(const FramedCase &c) {
    startCall(0);
    __emu_setgpr(Cpu, G1, c.g1);
    __emu_setgpr(Cpu, 6, RamBase + c.g6);
    __emu_setgpr(Cpu, 14, RamBase + 0x800);
    __emu_setgpr(Cpu, O0, 0);
    cwp = Cpu->psr & 7;
    Cpu->wim = c.wim == 1 ? 0 : 1u << window(c.wim);
  }
  uint32_t cwp = 0;
};

class FramedRoutine : public FramedBoard,
                      public ::testing::WithParamInterface<FramedCase> {};

TEST_P(FramedRoutine, EachWayLeavesWithExactlyItsWindowRegistersAndSteps) {
  const FramedCase &c = GetParam();
  placeFramed(c.word);
  startFramed(c);
  Outcome out = runBlock(translatedBlock(), Start, Start + c.event);
  EXPECT_EQ(out.Trap, c.out.trap);
  if (c.out.trap) {
    EXPECT_EQ(out.TrapPc, CodePage + c.out.pc);
    EXPECT_EQ(out.TrapNpc, CodePage + c.out.npc);
  } else {
    EXPECT_EQ(Cpu->pc, CodePage + c.out.pc);
    EXPECT_EQ(Cpu->npc, CodePage + c.out.npc);
    EXPECT_EQ(__emu_getgpr(Cpu, c.out.reg), c.out.value);
  }
  // A trap entry opens the window below the one it came from.
  EXPECT_EQ((c.out.trap ? out.TrapPsr : Cpu->psr) & 7, window(c.out.window));
  EXPECT_EQ(__emu_getgpr(Cpu, G3), c.out.g3);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + c.out.steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramedRoutine,
                         ::testing::ValuesIn(FramedCases),
                         caseName<::testing::TestParamInfo<FramedCase>>);

// The not-taken slot is linked to the return point's block, which the
// return runs on into in the caller's window.
TEST_F(FramedBoard, TheReturnRunsIntoTheReturnPointsBlock) {
  placeFramed(AddIns);
  startFramed(FramedCases[0]);
  memory::CodeFragment *source = translatedBlock();
  ASSERT_NE(source, nullptr);
  Rt->translate(CodePage + ReturnPoint, CodePage + ReturnPoint, 1024);
  EXPECT_EQ(source->NotTakenTarget, fragment(CodePage + ReturnPoint));
  Outcome out = runBlock(source, Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), 7u) << "ran on into the return point";
  EXPECT_EQ(__emu_getgpr(Cpu, O0), Loaded + 6);
  EXPECT_EQ(Cpu->psr & 7, cwp);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 11 + 1);
}

// A block whose conditional branch, annulling its slot or not, reaches a
// branch always taken soon after its target goes on at the target on the
// taken way and leaves through the taken slot to that branch's target.
// The block: subcc %g1, %g2, %g0; bl (or bl,a) .+64; add %g4, 1, %g4 (its
// delay slot); at the target add %g3, 10, %g3; ba BaTo; add %g3, 100, %g3
// (its delay slot). BaTo lies where a way back to the block's start would
// land if the ba stood at its position in the block's words.
constexpr uint32_t BaTo = 0x38;
constexpr uint32_t Bl = 0x06800010, BlAnnulled = 0x26800010;

struct FollowToBranchCase {
  const char *name;
  uint32_t branch;
  uint32_t g1, g2;
  int64_t event;
  uint32_t trap, pc, g3, g4, g7;
  int64_t steps;
};

const FollowToBranchCase FollowToBranchCases[] = {
    {"not taken", Bl, 30, 5, 1000, 0, 12, 0, 1, 0, 3},
    {"taken, to the branch's target", Bl, 1, 5, 1000, 0, BaTo, 110, 1, 0, 6},
    {"annulled, not taken", BlAnnulled, 30, 5, 1000, 0, 12, 0, 0, 0, 2},
    {"annulled, taken", BlAnnulled, 1, 5, 1000, 0, BaTo, 110, 1, 0, 6},
    {"an event due in the block", Bl, 1, 5, 5, 0, 0, 0, 0, 0, 0},
};

class FollowToBranchBoard : public FollowBoard {
protected:
  void placeFollowingToBranch(uint32_t branch) {
    const uint32_t before[] = {assemble("subcc %g1, %g2, %g0"), branch,
                               assemble("add %g4, 1, %g4"), 0 /* unimp */};
    const uint32_t followed[] = {assemble("add %g3, 10, %g3"),
                                 0x10bffffc /* ba .-16 */,
                                 assemble("add %g3, 100, %g3"), 0};
    for (unsigned i = 0; i < 4; ++i) {
      setPhys(CodePage + 4 * i, before[i]);
      setPhys(CodePage + Followed + 4 * i, followed[i]);
    }
  }
};

class FollowedToBranch
    : public FollowToBranchBoard,
      public ::testing::WithParamInterface<FollowToBranchCase> {};

TEST_P(FollowedToBranch, EachWayLeavesWithExactlyItsStepsAndRegisters) {
  const FollowToBranchCase &c = GetParam();
  placeFollowingToBranch(c.branch);
  startFollowing(c.g1, c.g2, 0);
  expectWayOut(c);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowedToBranch, ::testing::ValuesIn(FollowToBranchCases),
    caseName<::testing::TestParamInfo<FollowToBranchCase>>);

// The taken slot is linked to the block at the ba's target, the not-taken
// slot to the one after the conditional branch's delay slot.
TEST_F(FollowToBranchBoard, EachSlotRunsIntoItsTargetsBlock) {
  for (uint32_t branch : {Bl, BlAnnulled}) {
    SCOPED_TRACE(branch);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    placeFollowingToBranch(branch);
    setPhys(CodePage + 12, assemble("or %g0, 7, %g7"));
    setPhys(CodePage + 16, 0 /* unimp */);
    setPhys(CodePage + BaTo, assemble("or %g0, 8, %g7"));
    setPhys(CodePage + BaTo + 4, 0 /* unimp */);
    memory::CodeFragment *source = translatedBlock();
    ASSERT_NE(source, nullptr);
    Rt->translate(CodePage + 12, CodePage + 12, 1024);
    Rt->translate(CodePage + BaTo, CodePage + BaTo, 1024);
    EXPECT_EQ(source->NotTakenTarget, fragment(CodePage + 12));
    EXPECT_EQ(source->TakenTarget, fragment(CodePage + BaTo));
    int64_t notTakenSteps = branch == Bl ? 3 : 2;
    expectRunThroughSlot(source, 30, 5, 7, 16, notTakenSteps + 1);
    expectRunThroughSlot(source, 1, 5, 8, BaTo + 4, 6 + 1);
  }
}

// A store to the ba followed or its delay slot drops the block; one past
// the words followed keeps it.
TEST_F(FollowToBranchBoard, AStoreToTheBranchFollowedDropsTheBlock) {
  expectStores({{"a word past the block", 0x100, true},
                {"the ba followed", Followed + 4, false},
                {"the ba's delay slot", Followed + 8, false}},
               [&] { placeFollowingToBranch(BlAnnulled); });
}

// A ba a little ahead of the words followed, which its own block goes on
// past, is not followed: the block ends at the conditional branch.
TEST_F(FollowToBranchBoard, ABranchALittleAheadIsNotFollowed) {
  placeFollowingToBranch(Bl);
  setPhys(CodePage + Followed + 4, 0x10800004 /* ba .+16 */);
  startFollowing(1, 5, 0);
  Outcome out = runBlock(translatedBlock(), Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Cpu->pc, CodePage + Followed);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

// A block cut at a side branch whose untaken way soon reaches a followed
// branch goes on past both, the side branch's taken way looking its target
// up: subcc %o0, 0, %g0; be .+128; add %g4, 1000, %g4 (its delay slot);
// subcc %g1, %g2, %g0; bl to the words followed; add %g4, 1, %g4 (its
// delay slot). Before a return, it ends at the side branch.
struct SideFollowCase {
  const char *name;
  uint32_t o0, g1, g2;
  uint32_t g6;   ///< offset from RamBase: 2 misaligns the load
  int64_t event; ///< the next event, steps after the start
  uint32_t trap; ///< tt, 0 for none
  uint32_t pc;   ///< page offset of pc after (the trap's pc for a trap)
  uint32_t g3, g4, g7;
  int64_t steps;
};

constexpr uint32_t SideTo = 0x84;

const SideFollowCase SideFollowCases[] = {
    {"side taken", 0, 1, 20, 0, 1000, 0, SideTo, 0, 1000, 0, 3},
    {"followed not taken", 1, 30, 5, 0, 1000, 0, 0x18, 0, 1001, 0, 6},
    {"followed, then out of it", 1, 1, 5, 0, 1000, 0, Followed + 0x48, 10,
     1101, 0, 10},
    {"followed to the jump", 1, 1, 20, 0, 1000, 0, JumpTo, 110, 1001, Loaded,
     12},
    // The trap entry counts the load.
    {"a trap in the words followed", 1, 1, 20, 2, 1000, 7, Followed + 16, 10,
     1001, 0, 9 + 1},
    {"an event due in the block", 1, 1, 20, 0, 11, 0, 0, 0, 0, 0, 0},
};

class SideFollowBoard : public FollowBoard {
protected:
  void placeSideFollowing(uint32_t jump = 0x81c14000 /* jmp %g5 */) {
    placeFollowing();
    const uint32_t before[] = {
        assemble("subcc %o0, 0, %g0"),  0x02800020 /* be .+128 */,
        assemble("add %g4, 1000, %g4"), assemble("subcc %g1, %g2, %g0"),
        0x0680000d /* bl .+52 */,       assemble("add %g4, 1, %g4"),
        0 /* unimp */};
    for (unsigned i = 0; i < 7; ++i)
      setPhys(CodePage + 4 * i, before[i]);
    setPhys(CodePage + Followed + 20, jump);
  }
  void startSideFollowing(const SideFollowCase &c) {
    startFollowing(c.g1, c.g2, c.g6);
    __emu_setgpr(Cpu, 8, c.o0);
  }
};

class SideThenFollowed
    : public SideFollowBoard,
      public ::testing::WithParamInterface<SideFollowCase> {};

TEST_P(SideThenFollowed, EachWayLeavesWithExactlyItsStepsAndRegisters) {
  const SideFollowCase &c = GetParam();
  placeSideFollowing();
  startSideFollowing(c);
  expectWayOut(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, SideThenFollowed,
                         ::testing::ValuesIn(SideFollowCases),
                         caseName<::testing::TestParamInfo<SideFollowCase>>);

// The slots stay with the followed branch's ways, linked to their targets'
// blocks; the side branch's taken way leaves with its target as pc.
TEST_F(SideFollowBoard, TheSlotsKeepTheFollowedWays) {
  placeSideFollowing();
  setPhys(CodePage + 0x18, assemble("or %g0, 7, %g7"));
  setPhys(CodePage + 0x1c, 0 /* unimp */);
  setPhys(CodePage + Followed + 0x48, assemble("or %g0, 8, %g7"));
  setPhys(CodePage + Followed + 0x4c, 0 /* unimp */);
  startSideFollowing(SideFollowCases[1]);
  memory::CodeFragment *source = translatedBlock();
  ASSERT_NE(source, nullptr);
  Rt->translate(CodePage + 0x18, CodePage + 0x18, 1024);
  Rt->translate(CodePage + Followed + 0x48, CodePage + Followed + 0x48, 1024);
  EXPECT_EQ(source->NotTakenTarget, fragment(CodePage + 0x18));
  EXPECT_EQ(source->TakenTarget, fragment(CodePage + Followed + 0x48));
  struct Way {
    uint32_t o0, g1, g2, g7, pc;
    int64_t steps;
  } ways[] = {{1, 30, 5, 7, 0x1c, 6 + 1},
              {1, 1, 5, 8, Followed + 0x4c, 10 + 1},
              {0, 30, 5, 0, SideTo, 3}};
  for (const Way &w : ways) {
    SCOPED_TRACE(w.pc);
    __emu_setgpr(Cpu, 8, w.o0);
    expectRunThroughSlot(source, w.g1, w.g2, w.g7, w.pc, w.steps);
  }
}

// Before a return the block ends after the side branch's delay slot.
TEST_F(SideFollowBoard, BeforeAReturnTheBlockEndsAtTheSideBranch) {
  placeSideFollowing(0x81c3e008 /* retl */);
  startSideFollowing(SideFollowCases[1]);
  Outcome out = runBlock(translatedBlock(), Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Cpu->pc, CodePage + 12);
  EXPECT_EQ(Cpu->npc, CodePage + 16);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 1000u);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

// A trap after the join sees the steps of its own way and what that way
// left in the registers.
class InnerBranchTrap : public WaysBoard {};

TEST_F(InnerBranchTrap, ATrapAfterTheJoinSeesItsWay) {
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    startWay(taken);
    __emu_setgpr(Cpu, G5, RamBase + 1); // misaligned
    Outcome out = runTranslated(
        {assemble("subcc %g1, %g2, %g0"), 0x26800003 /* bl,a .+12 */,
         assemble("add %g4, 1, %g4"), assemble("add %g4, 10, %g4"),
         assemble("ld [%g5 + 0], %g3"), assemble("add %g4, 100, %g4")},
        Start);
    EXPECT_EQ(out.Trap, 7u);
    EXPECT_EQ(out.TrapPc, CodePage + 16);
    EXPECT_EQ(out.TrapNpc, CodePage + 20);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), taken ? 1u : 10u);
    // Three instructions before it on either way; the trap entry counts
    // the load.
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3 + 1);
  }
}

// A block that runs off the end of its page, on either way of its branch,
// goes on into the translated code of the next page's first word, profiles
// that word when it has none, and faults there when there is no next page.
class InnerBranchOffPage : public EmittedCodeBoard {
protected:
  static constexpr uint32_t Next = CodePage + 0x1000;
  static constexpr uint32_t Tail = Next - 20;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
    place(Tail);
    setPhys(Next, assemble("add %g5, 1, %g5"));
  }

  /// subcc; bl .+12; its delay slot; the add the taken way skips; the
  /// page's last word; from \p tail on.
  void place(uint32_t tail) {
    const uint32_t words[] = {
        assemble("subcc %g1, %g2, %g0"), 0x06800003,
        assemble("add %g3, 1, %g3"), assemble("add %g4, 10, %g4"),
        assemble("add %g4, 100, %g4")};
    for (unsigned i = 0; i < 5; ++i)
      setPhys(tail + 4 * i, words[i]);
  }

  /// Translates the block at \p tail and runs it on the way \p taken.
  Outcome runTail(bool taken, uint32_t tail = Tail) {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), tail);
    Rt->translate(tail, tail, 1024);
    memory::CodeFragment *f =
        Rt->fragments->findFragment(int(Cpu->Super.CPUId), tail);
    EXPECT_TRUE(f && f->Code.Data) << "no block";
    if (!f || !f->Code.Data)
      return Outcome();
    __emu_setgpr(Cpu, G1, taken ? 1 : 2);
    __emu_setgpr(Cpu, G2, taken ? 2 : 1);
    for (unsigned g : {G3, G4, G5})
      __emu_setgpr(Cpu, g, 0);
    Cpu->pc = tail;
    Cpu->npc = tail + 4;
    Cpu->Super.BlockSteps = Start;
    Cpu->Super.Super.Steps = Start;
    Cpu->Super.Super.NextEvent = Start + 1000000;
    Cpu->Super.State = voCS_Nominal;
    return run(f->Code.Data);
  }

  void expectWay(const Outcome &out, bool taken) {
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), taken ? 100u : 110u);
    EXPECT_EQ(Cpu->pc, Next);
    EXPECT_EQ(Cpu->npc, Next + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + (taken ? 4 : 5));
  }
};

TEST_F(InnerBranchOffPage, EachWayProfilesTheNextPageWithoutCode) {
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    Outcome out = runTail(taken);
    expectWay(out, taken);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 0u);
    ext_ir_t *slot = emu__getIR(Cpu, Next);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->inst.target, uint32_t(Cpu->PseudoProfile));
  }
}

TEST_F(InnerBranchOffPage, EachWayEntersTheNextPagesTranslatedCode) {
  // The stand-in for the block at Next: g5 = 7, and out with its own start
  // as pc.
  ASSERT_NO_FATAL_FAILURE(installStandIn(Next, G5));
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    Outcome out = runTail(taken);
    expectWay(out, taken);
    EXPECT_EQ(__emu_getgpr(Cpu, G5), 7u) << "the next page's code ran";
  }
}

TEST_F(InnerBranchOffPage, EachWayOntoAMissingPageFaultsThere) {
  constexpr uint32_t End = RamBase + translatedtest::RamSize;
  place(End - 20);
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    Outcome out = runTail(taken, End - 20);
    EXPECT_EQ(out.Trap, 1u) << "instruction_access_exception";
    EXPECT_EQ(out.TrapPc, End);
    EXPECT_EQ(out.TrapNpc, End + 4);
    EXPECT_EQ(__emu_getgpr(Cpu, G4), taken ? 100u : 110u);
  }
}

} // namespace
} // namespace bttest::inner_branch
} // namespace vorn
