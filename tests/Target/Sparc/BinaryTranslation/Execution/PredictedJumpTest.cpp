//===- PredictedJumpTest.cpp - Jumps that leave for the target they had ---===//
//
// A block that ends with a jump to a run-time target whose target, with
// the registers as the block is translated, lies on the block's page
// compares the target with it: there the jump leaves through the
// not-taken slot, linked to that target's block; elsewhere it leaves by
// its target as any jump. The block: add %g4, 1, %g4; the jump; add %g3,
// 1, %g3 (its delay slot). The block at Predicted: or %g0, 7, %g5; at
// SaveAt a function's save and a ba to the block.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <cctype>
#include <string>

namespace vorn {
namespace bttest {
namespace {

constexpr unsigned G1 = 1, G3 = 3, G4 = 4, G5 = 5, O7 = 15, I7 = 31;
constexpr int64_t Start = 300;
constexpr uint32_t Predicted = 0x40, Elsewhere = 0x80, SaveAt = 0x100;

struct JumpCase {
  const char *name;
  uint32_t jump;         ///< the jump's word
  unsigned reg;          ///< the register the jump adds 8 to or jumps to
  /// Page offset of the entry of the function translated, where the
  /// processor stands and whose ba leads to the block, or 0 for the block
  /// translated alone.
  uint32_t functionAt;
  /// The register's value as the block is translated and as it runs,
  /// page offsets (0x1000 and more: the next page).
  uint32_t atTranslation, atRun;
  bool linked; ///< the not-taken slot goes to Predicted's block
};

const JumpCase Cases[] = {
    {"jmp %g1 to its target then", 0x81c04000, G1, 0, Predicted, Predicted,
     true},
    {"jmp %g1 elsewhere", 0x81c04000, G1, 0, Predicted, Elsewhere, true},
    {"jmp %g1 to another page then", 0x81c04000, G1, 0, 0x1000 + Predicted,
     Elsewhere, false},
    {"jmp %g1 misaligned then", 0x81c04000, G1, 0, Predicted + 2, Elsewhere,
     false},
    // A callback's routine changes from one call to the next.
    {"call %g1", 0x9fc04000, G1, 0, Predicted, Elsewhere, false},
    {"retl", 0x81c3e008, O7, 0, Predicted - 8, Predicted - 8, true},
    // Translated from a function's entry at its save, ret takes %o7
    // (Predicted - 8), which becomes its %i7, not the %i7 there.
    {"ret from a function's save", 0x81c7e008, I7, SaveAt, 0x1000,
     Predicted - 8, true},
    {"ret within its function", 0x81c7e008, I7, 0, 0x1000, Elsewhere - 8,
     false},
    {"retl with %o7 elsewhere", 0x81c3e008, O7, 0, Predicted - 8,
     Elsewhere - 8, true},
};

class PredictedJump : public EmittedCodeBoard,
                      public ::testing::WithParamInterface<JumpCase> {
protected:
  memory::CodeFragment *fragment(uint32_t pa) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
  }
};

TEST_P(PredictedJump, LeavesForItsTargetThroughTheSlotOnlyWhereItIsThat) {
  const JumpCase &c = GetParam();
  const uint32_t block[] = {assemble("add %g4, 1, %g4"), c.jump,
                            assemble("add %g3, 1, %g3"), 0 /* unimp */};
  for (unsigned i = 0; i < 4; ++i)
    setPhys(CodePage + 4 * i, block[i]);
  setPhys(CodePage + Predicted, assemble("or %g0, 7, %g5"));
  setPhys(CodePage + Predicted + 4, 0 /* unimp */);
  setPhys(CodePage + SaveAt, 0x9de3bfa0 /* save %sp, -96, %sp */);
  setPhys(CodePage + SaveAt + 4,
          0x10800000u | ((0u - SaveAt - 4) / 4 & 0x3fffffu) /* ba CodePage */);
  setPhys(CodePage + SaveAt + 8, 0x01000000 /* nop */);
  setPhys(CodePage + SaveAt + 12, 0 /* unimp */);
  for (unsigned g : {G3, G4, G5})
    __emu_setgpr(Cpu, g, 0);
  // %o7 returns to Predicted: before a save it is the %i7 after it.
  __emu_setgpr(Cpu, O7, CodePage + Predicted - 8);
  __emu_setgpr(Cpu, c.reg, CodePage + c.atTranslation);
  // The record's pc may be older than where the processor stands.
  Cpu->pc = CodePage + 0x200;
  if (c.functionAt)
    Rt->translateFunc(CodePage + c.functionAt, CodePage + c.functionAt);
  else
    Rt->translate(CodePage, CodePage, 1024);
  memory::CodeFragment *source = fragment(CodePage);
  ASSERT_TRUE(source && source->Code.Data);
  Rt->translate(CodePage + Predicted, CodePage + Predicted, 1024);
  EXPECT_EQ(source->NotTakenTarget,
            c.linked ? fragment(CodePage + Predicted) : nullptr);
  EXPECT_EQ(source->NotTakenPatchSite != nullptr, c.linked);

  __emu_setgpr(Cpu, O7, 0);
  __emu_setgpr(Cpu, c.reg, CodePage + c.atRun);
  uint32_t to = CodePage + c.atRun + (c.reg == G1 ? 0 : 8);
  bool ranOn = c.linked && to == CodePage + Predicted;
  Outcome out = runBlock(source, Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G4), 1u);
  EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u) << "the delay slot ran";
  EXPECT_EQ(__emu_getgpr(Cpu, G5), ranOn ? 7u : 0u)
      << "ran on into the predicted block";
  EXPECT_EQ(Cpu->pc, ranOn ? to + 4 : to);
  EXPECT_EQ(Cpu->npc, Cpu->pc + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3 + (ranOn ? 1 : 0));
}

template <typename Info> std::string caseName(const Info &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PredictedJump, ::testing::ValuesIn(Cases),
                         caseName<::testing::TestParamInfo<JumpCase>>);

} // namespace
} // namespace bttest
} // namespace vorn
