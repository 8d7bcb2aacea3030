//===- BlockInstallationTest.cpp - Finished blocks as code fragments ------===//
//
// Hand-made blocks of CodePage are installed as block translation installs
// its own: copied into a fragment, linked with the fragments of the page
// and announced by a trampoline. A block that links to a placeholder is
// patched once the placeholder's block is installed, and then runs into it.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Common/Runtime/TranslationGuard.h"
#include "Target/Sparc/BinaryTranslation/TargetHelpers.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Interfaces.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Objsys.h"

#include <cstddef>

using namespace asmjit;

namespace vorn {
namespace bttest::block_installation {
namespace {

constexpr uint32_t Block = CodePage + 0x100;
constexpr uint32_t Branch = Block + 4;
constexpr uint32_t Target = Branch + 0x40;
constexpr uint32_t Bne = 0x12800000 | (0x40 / 4);
constexpr uint32_t BnA = 0x20800000 | (0x40 / 4);
constexpr uint32_t AddG1 = 0x82006001;
constexpr int64_t Start = 300;

void emitMarkG3(emugen::Runtime &rt, emugen::InstructionState &) {
  rt.assembler.mov(
      x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 12)), 7);
}

/// st %g5, [%g4]
void emitStoreG5AtG4(emugen::Runtime &rt, emugen::InstructionState &state) {
  rt.assembler.mov(x86::ebx,
                   x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 16)));
  rt.assembler.mov(x86::r12d,
                   x86::dword_ptr(x86::rdi, int32_t(offsetof(cpu_t, g) + 20)));
  rt.target.emitMemStore(state, emugen::RS_32, x86::ebx, x86::r12d, 0x1008);
}

class BlockInstallation : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
    Increments = recordWith(AddG1, emitIncrementG1);
    Marks = recordWith(AddG1, emitMarkG3);
  }

  memory::CodeFragment *fragment(uint32_t pa) {
    return Rt->fragments->findFragment(int(Cpu->Super.CPUId), pa);
  }
  /// Where an exit of another block enters \p f: past what only an entry
  /// from outside translated code needs.
  static uint64_t linkedEntry(const memory::CodeFragment *f) {
    EXPECT_LT(f->LinkedEntry, f->Code.Size);
    return uint64_t(uintptr_t(f->Code.Data)) + f->LinkedEntry;
  }

  /// Emits \p block at \p pa and installs it; false when it was refused.
  bool install(uint32_t pa, const std::vector<Instr> &block,
               bool chainAllowed = true) {
    emugen::InstructionState state = begin(pa);
    emitBlock(state, block);
    const emugen::InstructionInfo *branch = nullptr;
    for (const Instr &i : block)
      if (i.Record->has(emugen::II_Branch))
        branch = i.Record;
    return emugen::runGuarded(*Rt, emugen::blockTranslationFailure, [&] {
      Rt->installBlock(state, branch, uint32_t(block.size()), chainAllowed,
                       false);
    });
  }

  Outcome runFrom(uint32_t pa) {
    Cpu->g[1] = Cpu->g[3] = 0;
    sparc::setPc(Cpu, pa);
    Cpu->Super.Super.Steps = Start;
    return run(fragment(pa)->Code.Data);
  }

  emugen::InstructionInfo Increments, Marks;
};

TEST_F(BlockInstallation, AnInstalledBlockHasItsCodeSlotsAndTrampoline) {
  Rt->fragmentCrc = true;
  ASSERT_TRUE(install(Block, {{AddG1, &Increments}, {AddG1, &Increments}}));
  memory::CodeFragment *f = fragment(Block);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->Code.Data, nullptr);
  EXPECT_EQ(f->TakenPatchSite, nullptr) << "no taken exit";
  ASSERT_NE(f->NotTakenPatchSite, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f->NotTakenPatchSite) % 8, 0u)
      << "a slot is rewritten by one aligned store";
  EXPECT_EQ(*f->NotTakenPatchSite, uint64_t(uintptr_t(&__emu__exit_bt_mode_normal)));
  EXPECT_EQ(f->CRCLength, uint64_t(reinterpret_cast<uint8_t *>(
                                       f->NotTakenPatchSite) -
                                   f->Code.Data));
  EXPECT_TRUE(f->validateCRC());
  EXPECT_NE(f->CRC, 0u);
  EXPECT_EQ(Cpu->Super.Stats.GeneratedBlocks, 1u);
  EXPECT_EQ(Cpu->Super.Stats.TranslatedInstructions, 2u);
  ext_ir_t *slot = emu__memoryFetchIr(Cpu, atc(), Block);
  EXPECT_EQ(slot->inst.target, uint32_t(Cpu->PseudoTrampoline));
  EXPECT_EQ(slot->extpar, uint64_t(uintptr_t(f->Code.Data)));

  Outcome out = runFrom(Block);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->g[1], 2u);
  EXPECT_EQ(Cpu->pc, Block + 8);
}

TEST_F(BlockInstallation, ABlockWithCodeIsNotGivenCodeAgain) {
  ASSERT_TRUE(install(Block, {{AddG1, &Increments}}));
  uint8_t *code = fragment(Block)->Code.Data;
  EXPECT_FALSE(install(Block, {{AddG1, &Marks}}));
  EXPECT_TRUE(logged(emugen::blockTranslationFailure));
  EXPECT_EQ(fragment(Block)->Code.Data, code);
  EXPECT_EQ(Cpu->Super.Stats.GeneratedBlocks, 1u);
  runFrom(Block);
  EXPECT_EQ(Cpu->g[1], 1u) << "the first code still runs";
  EXPECT_EQ(Cpu->g[3], 0u);
}

TEST_F(BlockInstallation, CodeTheManagerCannotHoldIsRefused) {
  emugen::InstructionState state = begin(Block);
  emitBlock(state, {{AddG1, &Increments}});
  // More than the largest fragment of 64 KiB.
  Rt->assembler.embedUInt8(0xcc, 70 * 1024);
  bool installed =
      emugen::runGuarded(*Rt, emugen::blockTranslationFailure, [&] {
        Rt->installBlock(state, nullptr, 1, true, false);
      });
  EXPECT_FALSE(installed);
  EXPECT_TRUE(logged(emugen::blockTranslationFailure));
  memory::CodeFragment *f = fragment(Block);
  EXPECT_TRUE(!f || !f->Code.Data);
  EXPECT_EQ(Cpu->Super.Stats.GeneratedBlocks, 0u);
  ext_ir_t *slot = emu__memoryFetchIr(Cpu, atc(), Block);
  EXPECT_NE(slot->inst.target, uint32_t(Cpu->PseudoTrampoline));
}

TEST_F(BlockInstallation, AWaitingBlockIsPatchedWhenItsTargetArrives) {
  emugen::InstructionInfo bne = recordWith(Bne, emitBranchOnG2);
  ASSERT_TRUE(install(Block, {{AddG1, &Increments},
                              {Bne, &bne},
                              {AddG1, &Increments}}));
  memory::CodeFragment *source = fragment(Block);
  ASSERT_NE(source->TakenTarget, nullptr) << "a placeholder for the target";
  EXPECT_EQ(source->TakenTarget->PA, Target);
  EXPECT_EQ(source->TakenTarget->Code.Data, nullptr);
  ASSERT_NE(source->NotTakenTarget, nullptr);
  EXPECT_EQ(source->NotTakenTarget->PA, Branch + 8);
  EXPECT_EQ(Cpu->Super.Stats.ConnectedChains, 0u);
  // The two slots are the code's data, which a listing shows as words.
  uint8_t *data = source->Code.Data + source->DataOffset;
  EXPECT_EQ(data, reinterpret_cast<uint8_t *>(source->NotTakenPatchSite));
  EXPECT_EQ(data + 8, reinterpret_cast<uint8_t *>(source->TakenPatchSite));
  EXPECT_EQ(source->DataSize, 16u);

  ASSERT_TRUE(install(Target, {{AddG1, &Marks}}));
  EXPECT_EQ(Cpu->Super.Stats.ConnectedChains, 1u);
  EXPECT_EQ(*source->TakenPatchSite,
            linkedEntry(fragment(Target)));
  // The unlinked fall-through leads out through its own stores of pc and
  // npc, in the block's code.
  uint64_t unlinked = *source->NotTakenPatchSite;
  EXPECT_EQ(unlinked, source->NotTakenUnlinked);
  EXPECT_GE(unlinked, uint64_t(uintptr_t(source->Code.Data)));
  EXPECT_LT(unlinked, uint64_t(uintptr_t(source->Code.Data)) + source->Code.Size);

  Cpu->g[2] = 1;
  Outcome out = runFrom(Block);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->g[1], 2u);
  EXPECT_EQ(Cpu->g[3], 7u) << "ran on into the target's code";
  EXPECT_EQ(Cpu->pc, Target + 4);
  EXPECT_EQ(Cpu->npc, Target + 8);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 4);

  Cpu->g[2] = 0;
  runFrom(Block);
  EXPECT_EQ(Cpu->g[3], 0u);
  EXPECT_EQ(Cpu->pc, Branch + 8);
  EXPECT_EQ(Cpu->npc, Branch + 12);

  // An event due at the target's start: the linked target leaves at once,
  // with its own start as pc and npc, which the link did not store.
  Cpu->g[2] = 1;
  Cpu->Super.Super.NextEvent = Start + 3;
  out = runFrom(Block);
  EXPECT_EQ(out.Result, 1u);
  EXPECT_EQ(Cpu->g[3], 0u);
  EXPECT_EQ(Cpu->pc, Target);
  EXPECT_EQ(Cpu->npc, Target + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);

  // Unlinked again, the taken exit stores the target's pc and npc itself.
  Cpu->Super.Super.NextEvent = Start + 1000;
  fragment(Target)->unlinkFragments(*Rt->fragments);
  EXPECT_EQ(*source->TakenPatchSite, source->TakenUnlinked);
  out = runFrom(Block);
  EXPECT_EQ(out.Result, 0u);
  EXPECT_EQ(Cpu->g[3], 0u);
  EXPECT_EQ(Cpu->pc, Target);
  EXPECT_EQ(Cpu->npc, Target + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 3);
}

TEST_F(BlockInstallation, ABlockThatBranchesToItselfLoopsThroughItsLoopEntry) {
  // bne Block, from Branch.
  constexpr uint32_t BneBack = 0x12800000 | (0x3fffffu & uint32_t(-1));
  emugen::InstructionInfo bne = recordWith(BneBack, emitBranchOnG2);
  ASSERT_TRUE(install(Block, {{AddG1, &Increments},
                              {BneBack, &bne},
                              {AddG1, &Increments}}));
  memory::CodeFragment *f = fragment(Block);
  ASSERT_EQ(f->TakenTarget, f);
  EXPECT_LT(f->LoopEntry, f->Code.Size);
  EXPECT_EQ(*f->TakenPatchSite, uint64_t(uintptr_t(f->Code.Data + f->LoopEntry)));

  // Three rounds of three steps, then the event check leaves at the start.
  Cpu->g[2] = 1;
  Cpu->Super.Super.NextEvent = Start + 9;
  Outcome out = runFrom(Block);
  EXPECT_EQ(out.Result, 1u);
  EXPECT_EQ(Cpu->g[1], 6u);
  EXPECT_EQ(Cpu->pc, Block);
  EXPECT_EQ(Cpu->npc, Block + 4);
  EXPECT_EQ(Cpu->Super.Super.Steps, Start + 9);
}

TEST_F(BlockInstallation, AFallThroughReservedEarlierIsPatchedWhenItArrives) {
  // Another block (a call's return point, say) reserved the fall-through
  // before this block was made: the block still waits for it.
  Rt->fragments->reserveFragment(int(Cpu->Super.CPUId), Branch + 8);
  emugen::InstructionInfo bne = recordWith(Bne, emitBranchOnG2);
  ASSERT_TRUE(install(Block, {{AddG1, &Increments},
                              {Bne, &bne},
                              {AddG1, &Increments}}));
  memory::CodeFragment *source = fragment(Block);
  ASSERT_NE(source->NotTakenTarget, nullptr);
  EXPECT_EQ(source->NotTakenTarget->PA, Branch + 8);

  ASSERT_TRUE(install(Branch + 8, {{AddG1, &Marks}}));
  EXPECT_EQ(*source->NotTakenPatchSite,
            linkedEntry(fragment(Branch + 8)));
  Cpu->g[2] = 0;
  runFrom(Block);
  EXPECT_EQ(Cpu->g[3], 7u) << "ran on into the fall-through's code";
  EXPECT_EQ(Cpu->pc, Branch + 12);
}

TEST_F(BlockInstallation, ATargetWithCodeIsLinkedAtOnce) {
  ASSERT_TRUE(install(Target, {{AddG1, &Marks}}));
  emugen::InstructionInfo bne = recordWith(Bne, emitBranchOnG2);
  ASSERT_TRUE(install(Block, {{AddG1, &Increments},
                              {Bne, &bne},
                              {AddG1, &Increments}}));
  EXPECT_EQ(Cpu->Super.Stats.ConnectedChains, 1u);
  EXPECT_EQ(*fragment(Block)->TakenPatchSite,
            linkedEntry(fragment(Target)));
}

TEST_F(BlockInstallation, TheExitThatStaysOnThePageIsLinkedWhenTheOtherLeavesIt) {
  // A branch to another page still falls through on its own page, and a
  // branch in the page's last words still has its target there: that exit
  // is linked, the other goes through the pre-decoded slot instead.
  struct Case {
    const char *Shape;
    uint32_t Block, BranchWord, Linked;
    bool Taken;
  } cases[] = {
      {"target on the next page", Block, 0x12800000 | (0x1000 / 4),
       Branch + 8, false},
      {"fall-through on the next page", CodePage + 0xff4,
       0x12800000 | (0x3fffff & uint32_t(-0x100 / 4)), CodePage + 0xef8,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Shape);
    ASSERT_TRUE(install(c.Linked, {{AddG1, &Marks}}));
    emugen::InstructionInfo bne = recordWith(c.BranchWord, emitBranchOnG2);
    uint64_t chains = Cpu->Super.Stats.ConnectedChains;
    ASSERT_TRUE(install(c.Block, {{AddG1, &Increments},
                                  {c.BranchWord, &bne},
                                  {AddG1, &Increments}}));
    memory::CodeFragment *source = fragment(c.Block);
    EXPECT_EQ(Cpu->Super.Stats.ConnectedChains, chains + 1);
    memory::CodeFragment *linked =
        c.Taken ? source->TakenTarget : source->NotTakenTarget;
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->PA, c.Linked);
    EXPECT_EQ(c.Taken ? source->NotTakenTarget : source->TakenTarget, nullptr)
        << "nothing is reserved on the other page";
    EXPECT_EQ(*(c.Taken ? source->TakenPatchSite : source->NotTakenPatchSite),
              linkedEntry(fragment(c.Linked)));
    Cpu->g[2] = c.Taken ? 1 : 0;
    runFrom(c.Block);
    EXPECT_EQ(Cpu->g[3], 7u) << "ran on into the linked block's code";
    EXPECT_EQ(Cpu->pc, c.Linked + 4);
  }
}

TEST_F(BlockInstallation, NoLinksWhenChainingIsNotAllowed) {
  emugen::InstructionInfo bne = recordWith(Bne, emitBranchOnG2);
  ASSERT_TRUE(install(Block,
                      {{AddG1, &Increments}, {Bne, &bne}, {AddG1, &Increments}},
                      false));
  EXPECT_EQ(fragment(Block)->TakenTarget, nullptr);
  EXPECT_EQ(fragment(Block)->NotTakenTarget, nullptr);
}

TEST_F(BlockInstallation, ABlockEndingInBnLinksOnlyItsFallThrough) {
  emugen::InstructionInfo bn = recordWith(BnA, emitBranchOnG2);
  ASSERT_TRUE(install(Block, {{AddG1, &Increments}, {BnA, &bn}}));
  EXPECT_EQ(fragment(Block)->TakenTarget, nullptr);
  ASSERT_NE(fragment(Block)->NotTakenTarget, nullptr);
  EXPECT_EQ(fragment(Block)->NotTakenTarget->PA, Branch + 8);
}

TEST_F(BlockInstallation, AStoreIntoItsOwnPageDropsOnlyTheCodeOverTheWrittenWord) {
  // Translated code that writes its own page (a loop patching a function
  // next to it) keeps itself and the rest of the page's code, as the
  // interpreter's store does.
  // The space tells its processors of writes to their code.
  ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", cpuObject(), "CpuIface"), 0);
  constexpr uint32_t StG5 = 0xca210000;
  emugen::InstructionInfo st = recordWith(StG5, emitStoreG5AtG4);
  ASSERT_TRUE(install(Block, {{StG5, &st}}));
  ASSERT_TRUE(install(Target, {{AddG1, &Marks}}));
  struct Case {
    const char *Written;
    uint32_t Address;
    bool TargetKept;
  } cases[] = {
      {"a word of no block", CodePage + 0x800, true},
      {"the other block's word", Target, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Written);
    for (vorn_AtcEntry &e : atc()->writeEntries)
      e.Tag = AtcEmptyTag;
    Cpu->g[4] = c.Address;
    Cpu->g[5] = 0x01000000;
    Outcome out = runFrom(Block);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(phys(c.Address), 0x01000000u);
    memory::CodeFragment *self = fragment(Block);
    ASSERT_NE(self, nullptr);
    EXPECT_NE(self->Code.Data, nullptr) << "the writing block stays";
    EXPECT_EQ(emu__memoryFetchIr(Cpu, atc(), Block)->inst.target,
              uint32_t(Cpu->PseudoTrampoline));
    memory::CodeFragment *other = fragment(Target);
    EXPECT_EQ(other && other->Code.Data, c.TargetKept);
  }
}

TEST_F(BlockInstallation, AWrittenPageDropsItsFragments) {
  ASSERT_TRUE(install(Block, {{AddG1, &Increments}}));
  const vorn_TargetExecutionIfaceRef &t = Cpu->Super.Target;
  t.Iface->wrotePage(t.Obj, Block, Block);
  memory::CodeFragment *f = fragment(Block);
  EXPECT_TRUE(!f || !f->Code.Data);
  ext_ir_t *slot = emu__memoryFetchIr(Cpu, atc(), Block);
  EXPECT_NE(slot->inst.target, uint32_t(Cpu->PseudoTrampoline));
}

} // namespace
} // namespace bttest::block_installation
} // namespace vorn
