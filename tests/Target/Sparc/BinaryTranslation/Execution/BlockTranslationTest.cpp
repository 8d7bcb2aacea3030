//===- BlockTranslationTest.cpp - Blocks the translator leaves alone ------===//
//
// A block that cannot be translated stays with the interpreter: no
// fragment with code, no trampoline, no statistics, and a message that
// says why. A block whose count ends at a transfer leaves the transfer,
// with its delay slot, to the next block.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Common/Runtime/TranslationGuard.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

namespace vorn {
namespace bttest::block_translation {
namespace {

constexpr uint32_t Unimp = 0x00000000;
constexpr uint32_t AddG1 = 0x82006001;

class BlockTranslation : public EmittedCodeBoard {
protected:
  bool hasCode(uint32_t pa) {
    memory::CodeFragment *f =
        Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
    return f && f->Code.Data;
  }
  uint64_t generated() const { return Cpu->Super.Stats.GeneratedBlocks; }
};

TEST_F(BlockTranslation, AFirstWordWithoutTranslationInstallsNothing) {
  Rt->logTranslation = true;
  setPhys(CodePage, Unimp);
  Rt->translate(CodePage, CodePage, 1024);
  EXPECT_TRUE(logged("Translate block va: 40008000 pa: 40008000"));
  EXPECT_TRUE(logged("No translatable instructions fetched"));
  EXPECT_FALSE(hasCode(CodePage));
  EXPECT_EQ(generated(), 0u);
}

TEST_F(BlockTranslation, ACountOfZeroOrLessFetchesNothing) {
  Rt->logTranslation = true;
  setPhys(CodePage, AddG1);
  for (uint32_t count : {0u, 0x80000000u}) {
    Log.clear();
    Rt->translate(CodePage, CodePage, count);
    EXPECT_TRUE(logged("No translatable instructions fetched")) << count;
  }
  EXPECT_FALSE(hasCode(CodePage));
  EXPECT_EQ(generated(), 0u);
}

TEST_F(BlockTranslation, ABlockWithoutHostMemoryIsLeftToTheInterpreter) {
  for (uint32_t pa : {translatedtest::DeviceBase, translatedtest::Unmapped}) {
    Log.clear();
    Rt->translate(pa, pa, 1024);
    EXPECT_TRUE(logged(emugen::blockTranslationFailure)) << std::hex << pa;
  }
  EXPECT_EQ(generated(), 0u);
}

TEST_F(BlockTranslation, AFunctionWhoseEntryCannotBeTranslatedAddsNothing) {
  Rt->logTranslation = true;
  setPhys(CodePage, Unimp);
  Rt->translateFunc(CodePage, CodePage);
  EXPECT_TRUE(logged("Translate func va: 40008000 pa: 40008000"));
  EXPECT_TRUE(logged("Translate func complete"));
  EXPECT_FALSE(hasCode(CodePage));
  Log.clear();
  Rt->translateFunc(translatedtest::Unmapped, translatedtest::Unmapped);
  EXPECT_TRUE(logged(emugen::blockTranslationFailure));
  EXPECT_EQ(generated(), 0u);
}

// A block that ends in an idle loop runs its instructions before the loop,
// then idles at the loop with the steps of those instructions counted.
TEST_F(BlockTranslation, TheInstructionsBeforeAnIdleLoopRunBeforeItIdles) {
  constexpr uint32_t BaAnnulledToSelf = 0x30800000;
  setPhys(CodePage, AddG1);
  setPhys(CodePage + 4, AddG1);
  setPhys(CodePage + 8, BaAnnulledToSelf);
  Rt->translate(CodePage, CodePage, 1024);
  memory::CodeFragment *f =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage);
  ASSERT_TRUE(f && f->Code.Data);
  Cpu->g[1] = 0;
  Cpu->pc = CodePage;
  Cpu->npc = CodePage + 4;
  Cpu->Super.BlockSteps = 40;
  Cpu->Super.Super.Steps = 40;
  Cpu->Super.State = voCS_Nominal;
  run(f->Code.Data);
  EXPECT_EQ(Cpu->g[1], 2u);
  EXPECT_EQ(Cpu->pc, CodePage + 8);
  EXPECT_EQ(Cpu->Super.Super.Steps, 42);
  EXPECT_EQ(Cpu->Super.State, voCS_Idling);
}

// The count ends the block at a transfer to a translated block: the
// delay slot lies beyond the count, and an exit linked to the target's
// block would go on there without running it. The block ends before the
// transfer instead.
TEST_F(BlockTranslation, ACountEndingAtATransferLeavesItToTheNextBlock) {
  constexpr uint32_t Target = CodePage + 0x40;
  constexpr uint32_t AddG2 = 0x8400a001, AddG3 = 0x8600e001;
  struct Case {
    const char *what;
    uint32_t transfer; ///< at CodePage + 4, to Target
  } cases[] = {{"ba", 0x1080000f},
               {"bne, taken", 0x1280000f},
               {"call", 0x4000000f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    setPhys(Target, AddG2);
    setPhys(Target + 4, Unimp);
    Rt->translate(Target, Target, 1024);
    ASSERT_TRUE(hasCode(Target));
    setPhys(CodePage, AddG1);
    setPhys(CodePage + 4, c.transfer);
    setPhys(CodePage + 8, AddG3); // the delay slot
    setPhys(CodePage + 12, Unimp);
    Rt->translate(CodePage, CodePage, 2);
    memory::CodeFragment *f =
        Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage);
    ASSERT_TRUE(f && f->Code.Data);
    Cpu->g[1] = Cpu->g[2] = Cpu->g[3] = 0;
    Outcome out = runBlock(f, 10, 1000);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(Cpu->g[1], 1u);
    EXPECT_EQ(Cpu->g[2], 0u) << "the target ran before the delay slot";
    EXPECT_EQ(Cpu->pc, CodePage + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, 11);
  }
}

} // namespace
} // namespace bttest::block_translation
} // namespace vorn
