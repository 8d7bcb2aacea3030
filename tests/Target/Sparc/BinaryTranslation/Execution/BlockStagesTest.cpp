//===- BlockStagesTest.cpp - The scan, plan, emission and link of a block -===//
//
// Each stage of block translation run on its own on a small block at
// CodePage: what the scan takes from the page, what the plan decides, and
// that the emission and the link, run by hand, make a block that runs as
// the guest code does.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <string>
#include <vector>

namespace vorn {
namespace bttest {
namespace {

constexpr uint32_t Unimp = 0;

/// add, add, a branch far ahead and its delay slot (a nop).
const std::vector<std::string> Straight = {"add %g1, 1, %g1", "add %g2, 2, %g2",
                                           "ba 0x100", "sethi 0, %g0"};
/// A short forward branch whose target is in the block (position 4), then
/// the branch that ends it.
const std::vector<std::string> Inner = {
    "subcc %g1, 0, %g0", "bne 3",    "add %g2, 1, %g2", "add %g3, 1, %g3",
    "add %g4, 1, %g4",   "ba 0x100", "sethi 0, %g0"};
/// g1 += 1 until g2 counts down to 0: a block that branches to its start.
const std::vector<std::string> Loop = {"add %g1, 1, %g1", "subcc %g2, 1, %g2",
                                       "bne -2", "sethi 0, %g0"};

class BlockStages : public EmittedCodeBoard {
protected:
  /// Puts \p text at \p at, followed by an untranslatable word.
  void put(const std::vector<std::string> &text, uint32_t at = CodePage) {
    for (const std::string &line : text) {
      uint32_t word = assemble(line.c_str());
      ASSERT_NE(word, Unimp) << line;
      setPhys(at, word);
      at += 4;
    }
    setPhys(at, Unimp);
  }
  /// The scan of the block at CodePage, the code holder emptied first as
  /// block translation empties it.
  emugen::BlockScan scan(uint32_t maxCount = 1024) {
    Rt->reset();
    Rt->assembler.hitsDisabled = false;
    Rt->blockVa = CodePage;
    return Rt->scanBlock(CodePage, CodePage, maxCount);
  }
  /// The code of the block at \p pa as the stages emit it, its exit slots
  /// added and flattened, before it is placed: the same bytes wherever it
  /// will lie.
  std::vector<uint8_t> emittedCode(uint32_t pa) {
    Rt->reset();
    Rt->assembler.hitsDisabled = false;
    Rt->blockVa = pa;
    emugen::BlockPlan plan = Rt->planBlock(pa, Rt->scanBlock(pa, pa, 1024));
    Rt->emitBlock(pa, pa, plan);
    Rt->emitExitSlots();
    EXPECT_EQ(Rt->code.flatten(), asmjit::kErrorOk);
    EXPECT_EQ(Rt->code.resolveUnresolvedLinks(), asmjit::kErrorOk);
    std::vector<uint8_t> bytes(Rt->code.codeSize());
    Rt->code.copyFlattenedData(bytes.data(), bytes.size(),
                               asmjit::CopySectionFlags::kPadTargetBuffer);
    return bytes;
  }
  memory::CodeFragment *fragment() {
    memory::CodeFragment *f =
        Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage);
    return f && f->Code.Data ? f : nullptr;
  }
};

TEST_F(BlockStages, TheScanEndsTheBlockWhereItsWaysLeave) {
  struct Case {
    const char *name;
    std::vector<std::string> text;
    uint32_t maxCount;
    size_t words;
    bool chainAllowed;
  } cases[] = {
      // After the delay slot of the transfer; its exits may link.
      {"straight", Straight, 1024, 4, true},
      // The count given ends it; the next block may follow on.
      {"count", Straight, 2, 2, true},
      // Before the word it cannot translate, leaving to the interpreter.
      {"unimp", {"add %g1, 1, %g1", "add %g2, 2, %g2"}, 1024, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put(c.text);
    emugen::BlockScan s = scan(c.maxCount);
    ASSERT_EQ(s.words.size(), c.words);
    ASSERT_EQ(s.records.size(), c.words);
    for (size_t i = 0; i < c.words; ++i) {
      EXPECT_EQ(s.words[i], assemble(c.text[i].c_str())) << i;
      EXPECT_NE(s.records[i], nullptr) << i;
    }
    EXPECT_EQ(s.chainAllowed, c.chainAllowed);
    EXPECT_EQ(s.sideAt, -1);
    EXPECT_EQ(s.followAt, -1);
    EXPECT_EQ(s.match, nullptr);
  }
}

TEST_F(BlockStages, TheScanGoesOnPastAShortForwardBranch) {
  put(Inner);
  emugen::BlockScan s = scan();
  ASSERT_EQ(s.words.size(), Inner.size());
  ASSERT_EQ(s.inner.size(), Inner.size());
  for (size_t i = 0; i < s.inner.size(); ++i)
    EXPECT_EQ(s.inner[i], i == 1) << i;
  EXPECT_EQ(s.innerTargets, std::vector<uint32_t>{4});
  EXPECT_TRUE(s.records[5]->has(emugen::II_Branch));

  // Traced, the block does not go on past it.
  Rt->logBlockEntries = true;
  emugen::BlockScan traced = scan();
  EXPECT_EQ(traced.words.size(), 3u);
  EXPECT_EQ(traced.innerTargets.size(), 0u);
}

TEST_F(BlockStages, TheScanOfAnUntranslatableFirstWordIsEmpty) {
  setPhys(CodePage, Unimp);
  EXPECT_TRUE(scan().words.empty());
}

TEST_F(BlockStages, ThePlanFindsTheLoopAndTheLongestWay) {
  struct Case {
    const char *name;
    const std::vector<std::string> &text;
    bool loop;
    std::vector<uint32_t> longest;
  } cases[] = {
      {"straight", Straight, false, {4, 3, 2, 1, 0}},
      // The untaken way of the inner branch runs its delay slot and
      // position 3 too: one more than the taken way.
      {"inner", Inner, false, {7, 6, 5, 4, 3, 2, 1, 0}},
      {"loop", Loop, true, {4, 3, 2, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put(c.text);
    emugen::BlockPlan plan = Rt->planBlock(CodePage, scan());
    EXPECT_EQ(plan.count, c.text.size());
    EXPECT_EQ(plan.longest, c.longest);
    EXPECT_EQ(Rt->loop.active, c.loop);
    EXPECT_EQ(Rt->block.words.size(), c.text.size());
    EXPECT_TRUE(plan.chainAllowed);
  }
  // The loop writes g1 and g2, and no other guest register.
  put(Loop);
  emugen::BlockPlan plan = Rt->planBlock(CodePage, scan());
  EXPECT_EQ(plan.written & ~1u, (1u << 1) | (1u << 2));
  // What each word reads next: g2 by the subcc right after the add.
  ASSERT_EQ(Rt->block.nextRead.size(), 4u);
  EXPECT_EQ(Rt->block.nextRead[0][2], 1u);
}

TEST_F(BlockStages, TheEmissionAndTheLinkMakeABlockThatRuns) {
  put(Loop);
  emugen::BlockPlan plan = Rt->planBlock(CodePage, scan());
  emugen::InstructionState state = Rt->emitBlock(CodePage, CodePage, plan);
  ASSERT_NE(Rt->block.lastBranch, nullptr);
  EXPECT_TRUE(Rt->block.lastBranch->has(emugen::II_Branch));
  EXPECT_TRUE(Rt->loop.back.seen) << "no way back to the loop's head";
  EXPECT_GT(Rt->code.codeSize(), 0u);
  EXPECT_EQ(fragment(), nullptr) << "installed before the link";

  uint64_t generated = Cpu->Super.Stats.GeneratedBlocks;
  Rt->linkBlock(state, plan, false);
  memory::CodeFragment *f = fragment();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Cpu->Super.Stats.GeneratedBlocks, generated + 1);
  EXPECT_EQ(f->TakenTarget, f) << "the loop is not linked to itself";

  __emu_setgpr(Cpu, 1, 10);
  __emu_setgpr(Cpu, 2, 5);
  Outcome out = runBlock(f, 300, 300 + 1000000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, 1), 15u);
  EXPECT_EQ(__emu_getgpr(Cpu, 2), 0u);
  EXPECT_EQ(Cpu->pc, CodePage + 16);
}

// The translator keeps its objects from block to block and empties them
// for each: a block's code is the same after other blocks, and after its
// own translation was dropped, as when it is the first.
TEST_F(BlockStages, ABlockHasTheSameCodeAfterOtherBlocksAsAlone) {
  // A loop of loads and a store whose accesses test one another's hits,
  // and on the next page straight code with a branch it goes on past.
  const std::vector<std::string> accessLoop = {
      "ld [ %o0 + 0 ], %o1",    "add %o1, 1, %o2",
      "ld [ %o0 + 0 ], %o3",    "st %o2, [ %o0 + 4 ]",
      "ld [ %o0 + 0 ], %o4",    "subcc %o4, %o3, %g0",
      "bne -6",                 "st %o3, [ %o0 + 4 ]"};
  const std::vector<std::string> straight = {
      "sethi 0x100030, %o0",    "ld [ %o0 + 0 ], %o1",
      "subcc %o1, 0, %g0",      "be 3",
      "st %o1, [ %o0 + 4 ]",    "ld [ %o0 + 4 ], %o2",
      "add %o2, 1, %o2",        "ld [ %o0 + 4 ], %o5",
      "stb %o5, [ %o0 + 9 ]",   "ba 0x100",
      "st %o2, [ %o0 + 8 ]"};
  const uint32_t other = CodePage + 0x1000;
  put(accessLoop);
  put(straight, other);
  std::vector<uint8_t> alone = emittedCode(CodePage);
  ASSERT_FALSE(alone.empty());
  const int cpuId = int(Cpu->Super.CPUId);
  // After a different block, translated and installed.
  Rt->translate(other, other, 1024);
  ASSERT_NE(Rt->fragments->findFragment(cpuId, other), nullptr);
  EXPECT_EQ(emittedCode(CodePage), alone) << "after another block";
  // After its own translation, installed and dropped.
  Rt->translate(CodePage, CodePage, 1024);
  ASSERT_NE(fragment(), nullptr);
  Rt->fragments->clearPageFragments(cpuId, CodePage);
  ASSERT_EQ(fragment(), nullptr);
  EXPECT_EQ(emittedCode(CodePage), alone) << "after its own was dropped";
}

} // namespace
} // namespace bttest
} // namespace vorn
