//===- ControlCommandsTest.cpp - break-on-trap, traps, validate -----------===//

#include "CommandFixture.h"

#include "Target/Sparc/SparcClass.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisters.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using ControlCommandsTest = CommandTest;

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
  for (const char *name : {"window-overflow", "Window_overflow", "reset",
                           "interrupt_level_16", "trap_instruction_3", ""}) {
    SCOPED_TRACE(name);
    auto outcome = run("break-on-trap", {textArg("trap", name)});
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, std::string("Unknown trap '") + name + "'");
  }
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
  EXPECT_EQ(run("flushProfile").Status, 0);
}

TEST_F(ControlCommandsTest, ValidateComparesTheWindowMapWithItsChecksum) {
  auto good = run("validate");
  EXPECT_EQ(good.Status, 0);
  EXPECT_EQ(good.Out, "CPU validation succeeded\n");
  uint32_t *saved = Cpu->gpr_map[3][9];
  Cpu->gpr_map[3][9] = Cpu->gpr_map[3][10];
  auto bad = run("validate");
  Cpu->gpr_map[3][9] = saved;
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
  Cpu->MMUCtrlReg = 1;
  Cpu->MMUCtxtPtrReg = RamBase >> 4;
  Cpu->MMUCtxtCount = 2;
  // Both contexts' entries are level-0 PTEs that map every address to
  // itself (PPN 0, ACC 3).
  Memory.at(RamBase) = 0x0e;
  Memory.at(RamBase + 4) = 0x0e;
  auto all = run("find-page-table-root", {intArg("va", 0x40001234)});
  EXPECT_EQ(all.Status, 0) << Error;
  EXPECT_EQ(all.Out,
            "Valid page table roots for translating:\n"
            "\tVirtual:  0x40001000\n"
            "\tContext 0 with root pointer: 0x040000000 translates to "
            "physical: 0x040001000\n"
            "\tContext 1 with root pointer: 0x040000004 translates to "
            "physical: 0x040001000\n");
  auto matching = run("find-page-table-root",
                      {intArg("va", 0x40001234), intArg("pa", 0x40001ff0)});
  EXPECT_EQ(matching.Status, 0) << Error;
  EXPECT_EQ(matching.Out,
            "Candidate page table roots for translation between:\n"
            "\t Virtual:  0x40001000\n"
            "\tPhysical: 0x040001000\n"
            "\tContext 0 matches with root pointer: 0x040000000\n"
            "\tContext 1 matches with root pointer: 0x040000004\n");
  auto none = run("find-page-table-root",
                  {intArg("va", 0x40001234), intArg("pa", 0x50001000)});
  EXPECT_NE(none.Status, 0);
  EXPECT_EQ(Error, "No valid translations found.");
}

} // namespace
