//===- OwnCodeStoreTest.cpp - Blocks that store into their own words ------===//
//
// A translated block whose store rewrites one of its own words leaves
// after the store, so that the new word runs, interpreted or translated
// anew; a store elsewhere on its page lets it go on. Each guest is run
// twice to the same step: by its translated block and then the
// interpreter, and by the interpreter alone; both must leave the same
// registers, icc, pc and npc.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcTranslatedEntry.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Objsys.h"

#include <csetjmp>
#include <vector>

vorn_CpuExitReason emu__emulate(void *cpu, int64_t endSteps);

namespace vorn {
namespace bttest {
namespace {

/// What a run leaves that the guest can see.
struct Final {
  uint32_t G1, G2, Psr, Pc, Npc;
  int64_t Steps;
  uint32_t Written;
};

struct Case {
  const char *Name;
  std::vector<const char *> Code; ///< at CodePage, an unimp after it
  uint32_t StoredAt;              ///< %g4, what st %g5, [%g4] writes
  const char *Stored;             ///< %g5, the word written
  int64_t Steps;                  ///< the steps both runs end at
  bool Leaves; ///< the block leaves after the store, by a long jump
};

const Case Cases[] = {
    {"a later word of a straight block",
     {"st %g5, [%g4 + 0]", "add %g1, 1, %g1", "add %g1, 2, %g1",
      "add %g1, 4, %g1"},
     CodePage + 8, "add %g1, 0x40, %g1", 4, true},
    {"the delay slot of the block's last branch",
     {"st %g5, [%g4 + 0]", "add %g1, 1, %g1", "ba 3", "add %g1, 2, %g1",
      "unimp 0", "unimp 0"},
     CodePage + 12, "add %g1, 0x40, %g1", 4, true},
    {"a word of a loop body, from the body",
     {"add %g1, 1, %g1", "subcc %g2, 1, %g2", "st %g5, [%g4 + 0]",
      "bne -3", "sethi 0, %g0"},
     CodePage, "add %g1, 0x10, %g1", 15, true},
    {"a word of a loop body, from the delay slot of its branch",
     {"add %g1, 1, %g1", "subcc %g2, 1, %g2", "bne -2", "st %g5, [%g4 + 0]"},
     CodePage, "add %g1, 0x10, %g1", 12, true},
    {"the same page outside the block",
     {"st %g5, [%g4 + 0]", "add %g1, 1, %g1", "add %g1, 2, %g1",
      "add %g1, 4, %g1"},
     CodePage + 0x800, "add %g1, 0x40, %g1", 4, false},
};

class OwnCodeStore : public EmittedCodeBoard {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EmittedCodeBoard::SetUp());
    ASSERT_EQ(vorn_connect(cpuObject(), "pdcManager", &Ms->Super, "PDCIface"),
              0);
    // The space tells its processors of writes to their code.
    ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", cpuObject(), "CpuIface"), 0);
  }

  /// The guest of \p c in memory, its decoded and translated forms gone,
  /// and the registers it starts from.
  void load(const Case &c) {
    std::vector<uint32_t> words;
    for (const char *text : c.Code)
      words.push_back(assemble(text));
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
    Cpu->g[5] = assemble(c.Stored);
    emu__sparcSetPsr(Cpu, PsrS | PsrEt);
  }

  /// Runs \p f from CodePage at step 0; the code of its long jump out
  /// (which goes on at pc), 0 when it left through an exit.
  int runFromStart(const memory::CodeFragment &f) {
    Cpu->pc = CodePage;
    Cpu->npc = CodePage + 4;
    Cpu->Super.BlockSteps = 0;
    Cpu->Super.Super.Steps = 0;
    Cpu->Super.Super.NextEvent = 1000000;
    Cpu->Super.State = voCS_Nominal;
    int left = setjmp(Cpu->Super.jmpbuf.Buf);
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
    return {Cpu->g[1], Cpu->g[2],  sparc::getPsr(Cpu),
            Cpu->pc,   Cpu->npc,   Cpu->Super.Super.Steps,
            phys(c.StoredAt)};
  }
};

TEST_F(OwnCodeStore, TheBlockRunsTheWordsAsTheInterpreterDoes) {
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Name);
    load(c);
    sparc::setPc(Cpu, CodePage);
    Cpu->Super.Super.Steps = 0;
    interpret(c.Steps);
    Final alone = final(c);

    load(c);
    memory::CodeFragment *f = translatedBlock();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(runFromStart(*f) != 0, c.Leaves);
    EXPECT_EQ(Cpu->Super.Super.Steps < c.Steps, c.Leaves);
    interpret(c.Steps);
    Final translated = final(c);

    EXPECT_EQ(translated.G1, alone.G1);
    EXPECT_EQ(translated.G2, alone.G2);
    EXPECT_EQ(translated.Psr, alone.Psr);
    EXPECT_EQ(translated.Pc, alone.Pc);
    EXPECT_EQ(translated.Npc, alone.Npc);
    EXPECT_EQ(translated.Steps, alone.Steps);
    EXPECT_EQ(translated.Written, alone.Written);
    EXPECT_EQ(alone.Written, Cpu->g[5]);
  }
}

} // namespace
} // namespace bttest
} // namespace vorn
