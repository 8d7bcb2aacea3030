//===- OwnCodeStoreTest.cpp - Blocks that store into their own words ------===//
//
// A translated block whose write (a store of any width, swap or ldstub)
// rewrites one of its own words leaves after the writing instruction, so
// that the new word runs, interpreted or translated anew; a write
// elsewhere on its page lets it go on. Each guest is run
// twice to the same step: by its translated block and then the
// interpreter, and by the interpreter alone; both must leave the same
// registers, icc, pc and npc.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Objsys.h"

#include <csetjmp>
#include <string>
#include <vector>

vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps);

namespace vorn {
namespace bttest::own_code_store {
namespace {

/// What a run leaves that the guest can see.
struct Final {
  uint32_t G1, G2, G5, Psr, Pc, Npc;
  int64_t Steps;
  uint32_t Written;
};

/// How the translated block ends.
enum class Ending {
  Leaves,    ///< after the write, by a long jump
  RunsToEnd, ///< through every word
};

struct Case {
  std::string Name;
  std::vector<std::string> Code; ///< at CodePage, an unimp after it
  uint32_t StoredAt;             ///< %g4, the word the write changes
  const char *Stored; ///< %g5, %g6, %g7, %f0 and %f1: the word written
  const char *Becomes; ///< the word at StoredAt after, null: Stored
  int64_t Steps;       ///< the steps both runs end at
  uint32_t G1;         ///< %g1 then, which only the new words make
  Ending Ends;
};

/// A write by \p write (of [%g4]) into a later word of a straight block,
/// the delay slot of the block's last branch, and a word of a loop body
/// from the body. Where it writes a doubleword, %g4 is doubleword-aligned
/// and the second word also lies in the block or in no path.
std::vector<Case> ownWordCases(const char *form, const char *write,
                               const char *becomes, const uint32_t (&g1)[3]) {
  std::string name = std::string(form) + ": ";
  return {
      {name + "a later word of a straight block",
       {write, "add %g1, 1, %g1", "add %g1, 2, %g1", "add %g1, 4, %g1"},
       CodePage + 8, "add %g1, 0x40, %g1", becomes, 4, g1[0], Ending::Leaves},
      {name + "the delay slot of the block's last branch",
       {write, "add %g1, 1, %g1", "add %g1, 1, %g1", "ba 3",
        "add %g1, 2, %g1", "unimp 0", "unimp 0"},
       CodePage + 16, "add %g1, 0x40, %g1", becomes, 5, g1[1], Ending::Leaves},
      {name + "a word of a loop body, from the body",
       {"add %g1, 1, %g1", "subcc %g2, 1, %g2", write, "bne -3",
        "sethi 0, %g0"},
       CodePage, "add %g1, 0x10, %g1", becomes, 15, g1[2], Ending::Leaves},
  };
}

std::vector<Case> allCases() {
  std::vector<Case> cases = {
      {"st: a word of a loop body, from the delay slot of its branch",
       {"add %g1, 1, %g1", "subcc %g2, 1, %g2", "bne -2", "st %g5, [%g4 + 0]"},
       CodePage, "add %g1, 0x10, %g1", nullptr, 12, 0x21, Ending::Leaves},
      {"swap: a word of a loop body, from the delay slot of its branch",
       {"add %g1, 1, %g1", "subcc %g2, 1, %g2", "bne -2",
        "swap [%g4 + 0], %g5"},
       CodePage, "add %g1, 0x10, %g1", nullptr, 12, 0x12, Ending::Leaves},
      {"st: the same page outside the block",
       {"st %g5, [%g4 + 0]", "add %g1, 1, %g1", "add %g1, 2, %g1",
        "add %g1, 4, %g1"},
       CodePage + 0x800, "add %g1, 0x40, %g1", nullptr, 4, 7,
       Ending::RunsToEnd},
      {"swap: the same page outside the block",
       {"swap [%g4 + 0], %g5", "add %g1, 1, %g1", "add %g1, 2, %g1",
        "add %g1, 4, %g1"},
       CodePage + 0x800, "add %g1, 0x40, %g1", nullptr, 4, 7,
       Ending::RunsToEnd},
  };
  // A doubleword also rewrites the word after: the last add of the
  // straight block, the loop's subcc, which leaves it looping. swap takes
  // the old word into %g5 and writes it back the next round. ldstub sets
  // the low byte of the add it writes.
  const struct {
    const char *Form, *Write, *Becomes;
    uint32_t G1[3];
  } forms[] = {
      {"st", "st %g5, [%g4 + 0]", nullptr, {0x45, 0x42, 0x21}},
      {"std", "std %g6, [%g4 + 0]", nullptr, {0x81, 0x42, 0x41}},
      {"stf", "st %f0, [%g4 + 0]", nullptr, {0x45, 0x42, 0x21}},
      {"stdf", "std %f0, [%g4 + 0]", nullptr, {0x81, 0x42, 0x41}},
      {"swap", "swap [%g4 + 0], %g5", nullptr, {0x45, 0x42, 0x12}},
      {"ldstub", "ldstub [%g4 + 3], %g5", "add %g1, 0xff, %g1",
       {0x104, 0x101, 0x1ff}},
  };
  for (const auto &f : forms)
    for (Case &c : ownWordCases(f.Form, f.Write, f.Becomes, f.G1))
      cases.push_back(c);
  return cases;
}

class OwnCodeStore : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
    // The space tells its processors of writes to their code.
    ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", cpuObject(), "CpuIface"), 0);
    Rt->noFloatingPoint = false;
  }

  /// The guest of \p c in memory, its decoded and translated forms gone,
  /// and the registers it starts from.
  void load(const Case &c) {
    std::vector<uint32_t> words;
    for (const std::string &text : c.Code)
      words.push_back(assemble(text.c_str()));
    words.push_back(0);
    setPhys(c.StoredAt, 0);
    for (size_t i = 0; i < words.size(); ++i)
      setPhys(CodePage + 4 * uint32_t(i), words[i]);
    const vorn_TargetExecutionIfaceRef &t = Cpu->Super.Target;
    t.Iface->wrotePage(t.Obj, CodePage, CodePage);
    for (vorn_AtcEntry &e : atc()->writeEntries)
      e.Tag = AtcEmptyTag;
    Cpu->g[1] = 0;
    Cpu->g[2] = 3;
    Cpu->g[4] = c.StoredAt;
    uint32_t stored = assemble(c.Stored);
    Cpu->g[5] = Cpu->g[6] = Cpu->g[7] = stored;
    __emu_setfpr(Cpu, 0, stored);
    __emu_setfpr(Cpu, 1, stored);
    emu__sparcSetPsr(Cpu, PsrS | PsrEt | PsrEf);
  }

  /// Runs \p f from CodePage at step 0; the code of its long jump out
  /// (which goes on at pc), 0 when it left through an exit. The position
  /// is set as the run loop sets it, so that the interpreter after an exit
  /// goes on from pc, not from where the last run left it.
  int runFromStart(const memory::CodeFragment &f) {
    sparc::setPc(Cpu, CodePage);
    Cpu->Super.BlockSteps = 0;
    Cpu->Super.Super.Steps = 0;
    Cpu->Super.Super.NextEvent = 1000000;
    Cpu->Super.State = voCS_Nominal;
    int left = vorn_setjmp(&Cpu->Super.jmpbuf);
    if (left == 0)
      kvorn__dotramp(Cpu, atc(), CodePage, f.Code.Data);
    return left;
  }

  /// Interprets from where the processor stands to step \p end.
  void interpret(int64_t end) {
    Cpu->Super.Super.NextEvent = end + 1000000;
    Cpu->Super.State = voCS_Nominal;
    EXPECT_EQ(emu__emulate(Cpu, end), voCER_Normal);
  }

  Final final(const Case &c) {
    return {Cpu->g[1], Cpu->g[2], Cpu->g[5], sparc::getPsr(Cpu),
            Cpu->pc,   Cpu->npc,  Cpu->Super.Super.Steps,
            phys(c.StoredAt)};
  }
};

TEST_F(OwnCodeStore, TheBlockRunsTheWordsAsTheInterpreterDoes) {
  for (const Case &c : allCases()) {
    SCOPED_TRACE(c.Name);
    load(c);
    sparc::setPc(Cpu, CodePage);
    Cpu->Super.Super.Steps = 0;
    interpret(c.Steps);
    Final alone = final(c);

    load(c);
    memory::CodeFragment *f = translatedBlock();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(runFromStart(*f) != 0, c.Ends == Ending::Leaves);
    EXPECT_EQ(Cpu->Super.Super.Steps < c.Steps, c.Ends == Ending::Leaves);
    interpret(c.Steps);
    Final translated = final(c);

    EXPECT_EQ(translated.G1, alone.G1);
    EXPECT_EQ(translated.G2, alone.G2);
    EXPECT_EQ(translated.G5, alone.G5);
    EXPECT_EQ(translated.Psr, alone.Psr);
    EXPECT_EQ(translated.Pc, alone.Pc);
    EXPECT_EQ(translated.Npc, alone.Npc);
    EXPECT_EQ(translated.Steps, alone.Steps);
    EXPECT_EQ(translated.Written, alone.Written);
    EXPECT_EQ(alone.Written, assemble(c.Becomes ? c.Becomes : c.Stored));
    EXPECT_EQ(alone.G1, c.G1);
  }
}

// A store that drops another block of the page, not the running one, moves
// the fragments' drop count: the running block is looked up again, found,
// and runs to its end.
TEST_F(OwnCodeStore, AStoreIntoAnotherBlockOfThePageDropsItAndGoesOn) {
  const uint32_t other = CodePage + 0x800;
  Case c = {"st: another block of the page",
            {"st %g5, [%g4 + 0]", "add %g1, 1, %g1", "add %g1, 2, %g1",
             "add %g1, 4, %g1"},
            other, "add %g1, 0x40, %g1", nullptr, 4, 7, Ending::RunsToEnd};
  load(c);
  setPhys(other, assemble("add %g1, 8, %g1"));
  setPhys(other + 4, assemble("add %g1, 8, %g1"));
  setPhys(other + 8, 0);
  Rt->translate(other, other, 1024);
  memory::CodeFragment *dropped =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), other);
  ASSERT_TRUE(dropped && dropped->Code.Data);
  memory::CodeFragment *f = translatedBlock();
  ASSERT_NE(f, nullptr);
  uint64_t drops = Rt->fragments->Drops.load();

  EXPECT_EQ(runFromStart(*f), 0);
  EXPECT_EQ(Cpu->Super.Super.Steps, c.Steps);
  EXPECT_EQ(Cpu->g[1], c.G1);
  EXPECT_EQ(phys(other), assemble(c.Stored));
  EXPECT_NE(Rt->fragments->Drops.load(), drops);
  memory::CodeFragment *after =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), other);
  EXPECT_FALSE(after && after->Code.Data) << "the written block stays";
  EXPECT_EQ(Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage), f);
}

} // namespace
} // namespace bttest::own_code_store
} // namespace vorn
