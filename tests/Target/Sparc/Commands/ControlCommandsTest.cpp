//===- ControlCommandsTest.cpp - break-on-trap, traps, validate -----------===//

#include "CommandFixture.h"

#include "Target/Sparc/SparcRegisters.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using ControlCommandsTest = CommandTest;

// Covers the commands that switch processor state: trap breakpoints, PSR.ET, profiling, wake-up,
// the window map check and the search for page table roots. Most tests run a command and read the
// field it should have changed. The page table test builds its tables in the fake memory instead
// and compares the printed text. breaksOn reads the breakpoint bitmap, which has one bit per trap
// type in 64-bit words: type 0x2a is bit 42 of word 0, and type 0x80 is bit 0 of word 2.
bool breaksOn(const cpu_t *cpu, unsigned tt) {
  return (cpu->trapBreaks[tt / 64] >> (tt % 64)) & 1;
}

TEST_F(ControlCommandsTest, BreakOnTrapSetsTheBitOfTheNamedType) {
  struct Case {
    const char *Name;
    unsigned Type;
  };
  const Case cases[] = {
      {"instruction_access_exception", 0x01}, {"window_overflow", 0x05},
      {"tag_overflow", 0x0a},                {"interrupt_level_1", 0x11},
      {"interrupt_level_15", 0x1f},          {"r_register_access_error", 0x20},
      {"division_by_zero", 0x2a},            {"instruction_access_MMU_miss", 0x3c},
      {"trap_instruction", 0x80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Clear beforehand, so no earlier case has set this type's bit along with its own.
    EXPECT_FALSE(breaksOn(Cpu, c.Type));
    EXPECT_EQ(run("break-on-trap", {textArg("trap", c.Name)}).Status, 0) << Error;
    EXPECT_TRUE(breaksOn(Cpu, c.Type));
  }
  // Setting one again keeps the others.
  run("break-on-trap", {textArg("trap", "window_overflow")});
  for (const Case &c : cases)
    EXPECT_TRUE(breaksOn(Cpu, c.Type)) << c.Name;
}

TEST_F(ControlCommandsTest, BreakOnTrapRefusesUnknownNames) {
  // Near misses of real names: a hyphen, a capital, a level past 15 and an added number. Names
  // have to match exactly.
  for (const char *name : {"window-overflow", "Window_overflow", "reset",
                           "interrupt_level_16", "trap_instruction_3", ""}) {
    SCOPED_TRACE(name);
    auto outcome = run("break-on-trap", {textArg("trap", name)});
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, std::string("Unknown trap '") + name + "'");
  }
  // Checks the whole bitmap, since a wrong name could have set the bit of some other type.
  for (uint64_t word : Cpu->trapBreaks)
    EXPECT_EQ(word, 0u);
}

TEST_F(ControlCommandsTest, EnableAndDisableTrapsSwitchPsrEt) {
  EXPECT_EQ(Cpu->psr & PsrEt, 0u);
  EXPECT_EQ(run("enableTraps").Status, 0);
  EXPECT_NE(Cpu->psr & PsrEt, 0u);
  EXPECT_EQ(run("disableTraps").Status, 0);
  EXPECT_EQ(Cpu->psr & PsrEt, 0u);
}

TEST_F(ControlCommandsTest, ProfilingSwitchesTheStickyFlag) {
  EXPECT_EQ(run("enableProfiling").Status, 0);
  EXPECT_NE(Cpu->Super.StickyFlags & voSF_Profiling, 0u);
  EXPECT_EQ(run("disableProfiling").Status, 0);
  EXPECT_EQ(Cpu->Super.StickyFlags & voSF_Profiling, 0u);
  // A flush succeeds with profiling already switched off.
  EXPECT_EQ(run("flushProfile").Status, 0);
}

TEST_F(ControlCommandsTest, WakeUpMovesAnIdlingProcessorOn) {
  Cpu->Super.State = voCS_Idling;
  EXPECT_EQ(run("wake-up").Status, 0);
  EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
  // The next idle loop is passed over once.
  EXPECT_EQ(Cpu->Super.SkipNextIdleTag, ~uint64_t(0));
  // Only an idling processor is moved on; a halted one stays halted, although the command still
  // reports success.
  Cpu->Super.State = voCS_Halted;
  EXPECT_EQ(run("wake-up").Status, 0);
  EXPECT_EQ(Cpu->Super.State, voCS_Halted);
}

TEST_F(ControlCommandsTest, ValidateComparesTheWindowMapWithItsChecksum) {
  auto good = run("validate");
  EXPECT_EQ(good.Status, 0);
  EXPECT_EQ(good.Out, "CPU validation succeeded\n");
  uint32_t *saved = Cpu->gpr_map[3][9];
  // Two registers of window 3 now share one storage word, which the checksum has to notice. The
  // saved pointer goes back before the checks, so the processor is disposed of with its map
  // intact.
  Cpu->gpr_map[3][9] = Cpu->gpr_map[3][10];
  auto bad = run("validate");
  Cpu->gpr_map[3][9] = saved;
  // A corrupted map is a finding and not a command failure: the status is 0 and only the output
  // tells the two results apart.
  EXPECT_EQ(bad.Status, 0);
  EXPECT_EQ(bad.Out, "GPR Maps Are Corrupted\n");
}

TEST_F(ControlCommandsTest, FindPageTableRootNeedsTheMmu) {
  auto outcome = run("find-page-table-root", {intArg("va", 0x40001234)});
  EXPECT_NE(outcome.Status, 0);
  EXPECT_EQ(Error, "MMU is disabled, command has no meaning.");
  EXPECT_EQ(outcome.Out, "");
}

TEST_F(ControlCommandsTest, FindPageTableRootTriesEveryContext) {
  // Context table at 0x40002000: context 0 maps the whole space one to one
  // (a level-0 PTE), context 1 is invalid, context 2 maps the 16 MiB at
  // 0x40000000 to 0x50000000 through a level-1 table at 0x40003000.
  Memory.at(0x40002000) = 0x0000000e;
  Memory.at(0x40002004) = 0;
  // A descriptor is the table address shifted right by four with type 1 in its low bits, here
  // 0x04000301.
  Memory.at(0x40002008) = (0x40003000 >> 4) | 1;
  // The top eight bits of the virtual address, 0x40, index the level-1 table at four bytes an
  // entry. The entry holds the physical page number 0x50000 above its low eight bits, so the word
  // is 0x0500000e.
  Memory.at(0x40003000 + 0x40 * 4) = (0x50000u << 8) | 0x0e;
  Cpu->MMUCtrlReg = 1;
  Cpu->MMUCtxtPtrReg = 0x40002000 >> 4;
  // Bounds the search to contexts 0 to 2.
  Cpu->MMUCtxtCount = 3;
  auto all = run("find-page-table-root", {intArg("va", 0x40001234)});
  EXPECT_EQ(all.Status, 0) << Error;
  // Addresses are printed by page, so 0x40001234 becomes 0x40001000. Context 2 adds the offset
  // 0x1000 within its 16 MiB to 0x50000000. Context 1 is passed over without a message.
  EXPECT_EQ(all.Out,
            "Valid page table roots for translating:\n"
            "\tVirtual:  0x40001000\n"
            "\tContext 0 with root pointer: 0x040002000 translates to "
            "physical: 0x040001000\n"
            "\tContext 2 with root pointer: 0x040002008 translates to "
            "physical: 0x050001000\n");
  // The offsets differ, 0x234 against 0xff0, so only the pages are compared. Context 0 translates
  // to 0x40001000 and drops out.
  auto matching = run("find-page-table-root",
                      {intArg("va", 0x40001234), intArg("pa", 0x50001ff0)});
  EXPECT_EQ(matching.Status, 0) << Error;
  EXPECT_EQ(matching.Out,
            "Candidate page table roots for translation between:\n"
            "\t Virtual:  0x40001000\n"
            "\tPhysical: 0x050001000\n"
            "\tContext 2 matches with root pointer: 0x040002008\n");
  auto none = run("find-page-table-root",
                  {intArg("va", 0x40001234), intArg("pa", 0x60001000)});
  EXPECT_NE(none.Status, 0);
  EXPECT_EQ(Error, "No valid translations found.");
}

} // namespace
