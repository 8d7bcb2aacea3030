//===- StatisticsCommandsTest.cpp - pstat, resetStats, print-atc ----------===//

#include "CommandFixture.h"

#include <cstdio>
#include <cstring>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using StatisticsCommandsTest = CommandTest;

/// The name part of every "  name: value" line, and the block headers.
std::vector<std::string> namesOf(const std::string &text) {
  // A block header has no colon; find then gives npos and substr keeps the whole line. The two
  // leading blanks of a value line stay in its name, which tells the two kinds apart in the
  // expected list.
  std::vector<std::string> names;
  for (const std::string &line : linesOf(text))
    names.push_back(line.substr(0, line.find(':')));
  return names;
}

// Gives the text after the first line that starts with the name. The two blanks in front and the
// colon behind keep "steps" from matching "idle-steps"; they are also the 4 characters added to
// the name's length.
std::string valueOf(const std::string &text, const std::string &name) {
  for (const std::string &line : linesOf(text))
    if (line.rfind("  " + name + ": ", 0) == 0)
      return line.substr(name.size() + 4);
  // A text that no expected value equals, so that an absent line fails with a readable message.
  return "<missing>";
}

// Compares the complete list, so a statistic that is added, renamed or moved has to be changed
// here too.
TEST_F(StatisticsCommandsTest, PstatListsTheThreeBlocksInOrder) {
  auto outcome = run("pstat");
  ASSERT_EQ(outcome.Status, 0) << Error;
  const std::vector<std::string> expected = {
      "Execution-Stats", "  alu-instructions", "  load-store-instructions",
      "  branch-instructions", "  fpu-instructions", "  executed-trampolines",
      "  executed-translated-blocks", "  executed-translated-instructions",
      "  translation-time", "  last-block-page-va", "  last-block-pa",
      "  steps", "  idle-steps", "  non-idle-steps", "  cycles",
      "  idle-cycles", "  non-idle-cycles", "  early-returns",
      "  atc-fetch-ir-misses", "  bypass-reads", "  bypass-writes",
      "  force-cache-miss-reads", "  force-cache-miss-writes", "  asi-reads",
      "  asi-writes", "  traps-raised", "  interrupts-taken",
      "  end-of-page-fallthrough", "  atc-full-flushes", "  mmu-flushes",
      "  mmu-ctrl-writes", "  mmu-ctxt-ptr-writes", "  mmu-ctxt-writes",
      "  triggered-events", "Code-Stats", "  native-code-size",
      "  generated-blocks", "  connected-chains", "  translated-instructions",
      "  blocks-without-branches", "  blocks-without-annulled-branches",
      "  blocks-with-annulled-branches", "  blocks-with-indirect-branches",
      "  blocks-with-relative-branches",
      "  blocks-with-uncondiditonal-branches",
      "  blocks-with-conditional-branches", "  average-block-length",
      "ATC-Stats", "  fetch-hits", "  fetch-misses", "  read-hits",
      "  read-misses", "  write-hits", "  write-misses"};
  EXPECT_EQ(namesOf(outcome.Out), expected);
}

// The inputs are chosen so that the derived lines come out exact. 120 steps less 20 idle ones
// leave 100, of which 30 translated instructions are 30.00%. 5 trampolines for 20 blocks are
// 25.00%, and 10 instructions in 4 blocks average 2.50.
TEST_F(StatisticsCommandsTest, PstatValuesAndRatios) {
  vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  // Slot 1 of the class counters is what the load-store line shows.
  s.InstrClassCounter[1] = 17;
  s.ExecutedTrampolines = 5;
  s.ExecutedTranslatedBlocks = 20;
  s.ExecutedTranslatedInstructions = 30;
  s.LastBlockPageVA = 0x40001000;
  s.GeneratedBlocks = 4;
  s.TranslatedInstructions = 10;
  s.BlocksWithUncondBranches = 3;
  // This counter supplies the line named blocks-with-conditional-branches.
  s.BlocksWithoutUncondBranches = 1;
  s.AtcReadMisses = 6;
  Cpu->Super.Super.Steps = 120;
  Cpu->Super.IdleSteps = 20;
  Cpu->AsiWrites = 2;
  Cpu->MMUCtxtWrites = 8;
  auto outcome = run("pstat");
  ASSERT_EQ(outcome.Status, 0) << Error;
  struct Case {
    const char *Name;
    const char *Value;
  };
  const Case cases[] = {
      {"load-store-instructions", "17"},
      {"executed-trampolines", "5 (25.00%)"},
      {"executed-translated-instructions", "30 (30.00%)"},
      {"translation-time", "0 s 0 ns"},
      {"last-block-page-va", "0x40001000"},
      {"last-block-pa", "0x00000000"},
      {"steps", "120"},
      {"idle-steps", "20"},
      {"non-idle-steps", "100"},
      {"non-idle-cycles", "100"},
      {"asi-writes", "2"},
      {"mmu-ctxt-writes", "8"},
      {"blocks-with-uncondiditonal-branches", "3"},
      {"blocks-with-conditional-branches", "1"},
      {"average-block-length", "2.50"},
      {"read-misses", "6"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(valueOf(outcome.Out, c.Name), c.Value) << c.Name;
}

// A processor that has run nothing has no blocks and no steps to divide by. The ratios must then
// print as zero, not as nan or inf.
TEST_F(StatisticsCommandsTest, EmptyDenominatorsGiveZeroRatios) {
  auto outcome = run("pstat");
  EXPECT_EQ(valueOf(outcome.Out, "executed-trampolines"), "0 (0.00%)");
  EXPECT_EQ(valueOf(outcome.Out, "executed-translated-instructions"),
            "0 (0.00%)");
  EXPECT_EQ(valueOf(outcome.Out, "average-block-length"), "0.00");
}

TEST_F(StatisticsCommandsTest, ResetStatsClearsEveryCounter) {
  vorn_ExecutionStatistics &s = Cpu->Super.Stats;
  s.InstrClassCounter[0] = 1;
  s.TrapsRaised = 2;
  s.AtcWriteHits = 3;
  // Not among the lines that pstat prints, so only the comparison of the raw structure below can
  // show that it was cleared.
  s.CasaCount = 4;
  EXPECT_EQ(run("resetStats").Status, 0) << Error;
  const vorn_ExecutionStatistics zero{};
  // Compares bytes, so a counter added to the structure later is covered without a change here.
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof zero), 0);
}

TEST_F(StatisticsCommandsTest, PrintAtcListsEveryEntryOfBothSets) {
  // Only the address of this page matters, as it is what the entry's pointer column has to show.
  // Static storage keeps it valid for the whole test.
  static uint32_t page[1024];
  // Index 1 is the supervisor level, as the line looked up at the end shows.
  vorn_AtcEntry &read = Cpu->atc[1].readEntries[5];
  atcSetPage(read, 0x40005000, page);
  read.Pa = 0x140005000ull;
  read.Cycles = 3;
  auto outcome = run("print-atc");
  ASSERT_EQ(outcome.Status, 0) << Error;
  std::vector<std::string> lines = linesOf(outcome.Out);
  // Each level has its own heading and three sets of a heading and 512 entries, 1 + 3 * 513 = 1540
  // lines, so the two levels take 3080.
  ASSERT_EQ(lines.size(), 2 * (1 + 3 * (1 + 512)));
  EXPECT_EQ(lines[0], "User Level:");
  EXPECT_EQ(lines[1], "\tFetch:");
  EXPECT_EQ(lines[1 + 513], "\tRead:");
  EXPECT_EQ(lines[1 + 2 * 513], "\tWrite:");
  EXPECT_EQ(lines[1 + 3 * 513], "Supervisor Level:");
  // Fetch entries carry their IR pointer, the others do not.
  EXPECT_EQ(lines[2], "\t\t0x00000008 0x000000000 0 0x0000000000000000 "
                      "0x0000000000000000 (invalid)");
  EXPECT_EQ(lines[3 + 513], "\t\t0x00000008 0x000000000 0 "
                            "0x0000000000000000 (invalid)");
  // Built at run time because the page's address differs between runs. A filled entry has no
  // "(invalid)" at its end.
  char expected[96];
  std::snprintf(expected, sizeof expected,
                "\t\t0x40005000 0x140005000 3 0x%016llx",
                (unsigned long long)(uintptr_t)page);
  size_t supervisorRead = 1 + 3 * 513 + 1 + 513 + 1;
  EXPECT_EQ(lines[supervisorRead + 5], expected);
}

} // namespace
