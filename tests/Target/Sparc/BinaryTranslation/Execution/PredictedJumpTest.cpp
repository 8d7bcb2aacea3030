//===- PredictedJumpTest.cpp - Jumps that leave for the target they had ---===//
//
// A block that ends with a jump to a run-time target whose target, with
// the registers as the block is translated, lies on the block's page
// compares the target with it: there the jump leaves through the
// not-taken slot, linked to that target's block; elsewhere it leaves by
// its target as any jump. The block: add %g4, 1, %g4; the jump; add %g3,
// 1, %g3 (its delay slot). The block at Predicted: or %g0, 7, %g5; at
// SaveAt a function's save and a ba to the block. A return to another
// page, which no slot links, finds its target's block through that page's
// fetch entry of the address-translation cache, whatever the entry holds.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "vorn/Objsys.h"

#include "vorn/Memory/CodeFragmentManager.h"

#include <cctype>
#include <initializer_list>
#include <string>

namespace vorn {
namespace bttest::predicted_jump {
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

class JumpBoard : public EmittedCodeBoard {
protected:
  memory::CodeFragment *fragment(uint32_t pa) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
  }
  /// Writes \p words from offset \p at of CodePage (or further pages) on.
  void place(uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      setPhys(CodePage + at, w);
      at += 4;
    }
  }
  /// The block ending with \p jump at CodePage, and a block setting %g5 to
  /// \p g5 at offset \p at; %g3, %g4 and %g5 cleared.
  void placeJumpAndMark(uint32_t jump, uint32_t at, const char *g5) {
    place(0, {assemble("add %g4, 1, %g4"), jump, assemble("add %g3, 1, %g3"),
              0 /* unimp */});
    place(at, {assemble(g5), 0 /* unimp */});
    for (unsigned g : {G3, G4, G5})
      __emu_setgpr(Cpu, g, 0);
  }
};

class PredictedJump : public JumpBoard,
                      public ::testing::WithParamInterface<JumpCase> {};

TEST_P(PredictedJump, LeavesForItsTargetThroughTheSlotOnlyWhereItIsThat) {
  const JumpCase &c = GetParam();
  placeJumpAndMark(c.jump, Predicted, "or %g0, 7, %g5");
  place(SaveAt,
        {0x9de3bfa0 /* save %sp, -96, %sp */,
         0x10800000u | ((0u - SaveAt - 4) / 4 & 0x3fffffu) /* ba CodePage */,
         0x01000000 /* nop */, 0 /* unimp */});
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

TEST_F(JumpBoard, ARoutineAFunctionCallsReturnsPastThatCall) {
  // Translated from the function at SaveAt, which calls the routine at
  // CodePage (not straight code: a ba to its retl at RetlAt): the
  // routine's retl goes back past the call, whatever %o7 is where the
  // processor stands.
  constexpr uint32_t RetlAt = 0x20;
  const uint32_t back = SaveAt + 12;
  placeJumpAndMark(0x10800000u | (RetlAt - 4) / 4 /* ba RetlAt */, back,
                   "or %g0, 7, %g5");
  place(RetlAt, {0x81c3e008 /* retl */, 0x01000000 /* nop */, 0 /* unimp */});
  place(SaveAt, {0x9de3bfa0 /* save %sp, -96, %sp */,
                 0x40000000u | ((0u - SaveAt - 4) / 4 & 0x3fffffffu) /* call */,
                 0x01000000 /* nop */});
  place(Elsewhere, {assemble("or %g0, 9, %g5"), 0 /* unimp */});
  __emu_setgpr(Cpu, O7, CodePage + Elsewhere - 8);
  Rt->translate(CodePage + Elsewhere, CodePage + Elsewhere, 1024);
  Rt->translateFunc(CodePage + SaveAt, CodePage + SaveAt);
  memory::CodeFragment *entry = fragment(CodePage);
  memory::CodeFragment *retl = fragment(CodePage + RetlAt);
  ASSERT_TRUE(entry && entry->Code.Data && retl && retl->Code.Data);
  ASSERT_NE(fragment(CodePage + back), nullptr);
  EXPECT_EQ(retl->NotTakenTarget, fragment(CodePage + back));

  __emu_setgpr(Cpu, O7, CodePage + SaveAt + 4);
  Outcome out = runBlock(entry, Start, Start + 1000);
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(__emu_getgpr(Cpu, G5), 7u) << "ran on past the call";
  EXPECT_EQ(Cpu->pc, CodePage + back + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 6);
}

// The retl's block at CodePage, %o7 + 8 at NextPage + Predicted as it is
// translated (a guess the block cannot link to), where a block sets %g5 to 7
// (and at CodePage + Predicted one that sets it to 9); then, before the block
// runs, a change to that page's code or fetch entry.
constexpr uint32_t NextPage = CodePage + 0x1000;
enum class Change {
  None,
  Dropped,
  Rewritten,
  RemappedToCodePage,
  OtherPage,
  Emptied
};

struct AwayCase {
  const char *name;
  uint32_t atRun; ///< where the retl goes as the block runs
  Change change;
  uint32_t g5; ///< what the block run after the retl left, 0 for none
};

const AwayCase AwayCases[] = {
    {"to its target", NextPage + Predicted, Change::None, 7},
    {"elsewhere on that page", NextPage + Elsewhere, Change::None, 0},
    {"back to its own page", CodePage + Predicted, Change::None, 9},
    {"to its target dropped", NextPage + Predicted, Change::Dropped, 0},
    {"to its target rewritten", NextPage + Predicted, Change::Rewritten, 11},
    // The entry maps the target's page onto CodePage's frame.
    {"to its target remapped", NextPage + Predicted, Change::RemappedToCodePage,
     9},
    // The entry at the target's index holds another page, with CodePage's
    // slots: the target is looked up.
    {"to its target with another page in its entry", NextPage + Predicted,
     Change::OtherPage, 7},
    {"to its target with the fetch entries empty", NextPage + Predicted,
     Change::Emptied, 7},
};

// The processor's trampolines go into the space's pre-decoded slots.
class OtherPageReturn : public JumpBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(JumpBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
  }
};

TEST_F(OtherPageReturn, EntersItsTargetsBlockThroughThatPagesEntry) {
  const vorn_TargetExecutionIfaceRef &t = Cpu->Super.Target;
  for (const AwayCase &c : AwayCases) {
    SCOPED_TRACE(c.name);
    for (uint32_t page : {CodePage, NextPage})
      t.Iface->wrotePage(t.Obj, page, page);
    atc_invalidateFetch(atc());
    placeJumpAndMark(0x81c3e008 /* retl */, Predicted, "or %g0, 9, %g5");
    place(NextPage - CodePage + Predicted,
          {assemble("or %g0, 7, %g5"), 0 /* unimp */});
    __emu_setgpr(Cpu, O7, NextPage + Predicted - 8);
    // The pages' pre-decoded slots, where the trampolines go.
    vorn_AtcEntry &entry = atc()->fetchEntries[atcSlot(NextPage)];
    const vorn_AtcEntry &code = atc()->fetchEntries[atcSlot(CodePage)];
    emu__memoryFetchIr(Cpu, atc(), NextPage);
    emu__memoryFetchIr(Cpu, atc(), CodePage);
    Rt->translate(CodePage, CodePage, 1024);
    memory::CodeFragment *source = fragment(CodePage);
    ASSERT_TRUE(source && source->Code.Data);
    Rt->translate(NextPage + Predicted, NextPage + Predicted, 1024);
    Rt->translate(CodePage + Predicted, CodePage + Predicted, 1024);
    ASSERT_NE(fragment(NextPage + Predicted), nullptr);
    EXPECT_EQ(source->NotTakenTarget, nullptr) << "no link across pages";
    ASSERT_EQ(entry.Tag, NextPage);
    switch (c.change) {
    case Change::None:
      break;
    case Change::Dropped:
      t.Iface->wrotePage(t.Obj, NextPage, NextPage);
      break;
    case Change::Rewritten:
      t.Iface->wrotePage(t.Obj, NextPage, NextPage);
      setPhys(NextPage + Predicted, assemble("or %g0, 11, %g5"));
      Rt->translate(NextPage + Predicted, NextPage + Predicted, 1024);
      break;
    case Change::RemappedToCodePage:
      atcSetPage(entry, NextPage, code.PageData);
      entry.Pa = code.Pa;
      entry.IR = code.IR;
      entry.PageInfo = code.PageInfo;
      break;
    case Change::OtherPage:
      entry = code;
      atcSetPage(entry, NextPage + AtcEntries * 0x1000, code.PageData);
      break;
    case Change::Emptied:
      atc_invalidateFetch(atc());
      break;
    }
    __emu_setgpr(Cpu, O7, c.atRun - 8);
    Outcome out = runBlock(source, Start, Start + 1000);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(__emu_getgpr(Cpu, G3), 1u) << "the delay slot ran";
    EXPECT_EQ(__emu_getgpr(Cpu, G5), c.g5) << "the block run after";
    EXPECT_EQ(Cpu->pc, c.g5 ? c.atRun + 4 : c.atRun);
    EXPECT_EQ(Cpu->npc, Cpu->pc + 4);
    EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3 + (c.g5 ? 1 : 0));
  }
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
} // namespace bttest::predicted_jump
} // namespace vorn
