//===- CodeCommandsTest.cpp - disassemble and assemble --------------------===//

#include "CommandFixture.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using CodeCommandsTest = CommandTest;

// Tests how disassemble and assemble choose their address and what they do when they cannot go on.
// Exactly one of va and pa is accepted. A virtual address is translated first, and the word then
// goes through the memory interface into the fixture's fake, where the tests read it back.
// Failures are checked by their exact error text and by a memory word that must keep its value.
TEST_F(CodeCommandsTest, AddressesMustBeExactlyOne) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    const char *Error;
  };
  const Case cases[] = {
      {"disassemble", {}, "Nether physical or virtual address set."},
      {"disassemble",
       {intArg("va", RamBase), intArg("pa", RamBase)},
       "Cannot disassemble both physical and virtual address."},
      {"assemble",
       {textArg("inst", "nop")},
       "Nether physical or virtual address set."},
      {"assemble",
       {intArg("va", RamBase), intArg("pa", RamBase), textArg("inst", "nop")},
       "Cannot assemble to both physical and virtual address"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    auto outcome = run(c.Command, c.Args);
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, c.Error);
    EXPECT_EQ(outcome.Out, "");
  }
  // The fake starts zeroed and a nop is 0x01000000, so a zero here proves that neither refused
  // assemble wrote.
  EXPECT_EQ(Memory.at(RamBase), 0u);
}

TEST_F(CodeCommandsTest, AssembleWritesTheWordThroughTheMemoryPath) {
  struct Case {
    const char *Address;
    uint32_t At;
    const char *Line;
    uint32_t Word;
  };
  // The MMU is off in this test, so the va case lands at the same physical address. In the save,
  // -96 is the 13-bit immediate 0x1fa0, which gives the low digits of 0x9de3bfa0.
  const Case cases[] = {
      {"pa", RamBase + 0x10, "sethi 0, %g0", 0x01000000},
      {"va", RamBase + 0x14, "save %o6, -96, %o6", 0x9de3bfa0},
      {"pa", RamBase + 0x18, "unimp 0", 0x00000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    // Filled with ones first, because "unimp 0" assembles to zero and would look the same as a
    // word never written.
    Memory.at(c.At) = 0xffffffff;
    auto outcome = run("assemble", {intArg(c.Address, c.At), textArg("inst", c.Line)});
    EXPECT_EQ(outcome.Status, 0) << Error;
    EXPECT_EQ(Memory.at(c.At), c.Word);
  }
}

TEST_F(CodeCommandsTest, AssembleRefusesLinesItCannotAssemble) {
  Memory.at(RamBase) = 0x12345678;
  // An unknown mnemonic, an add that lacks its destination, and an empty line, which is an error
  // and not a word of zero.
  for (const char *line : {"frobnicate %g1", "add %g1, %g2", ""}) {
    SCOPED_TRACE(line);
    auto outcome = run("assemble", {intArg("pa", RamBase), textArg("inst", line)});
    EXPECT_NE(outcome.Status, 0);
    EXPECT_EQ(Error, std::string("Cannot assemble '") + line + "'");
    EXPECT_EQ(Memory.at(RamBase), 0x12345678u);
  }
}

TEST_F(CodeCommandsTest, AssembleWithoutMemoryIsAnError) {
  Cpu->MemAccessL2 = {};
  auto outcome = run("assemble", {intArg("pa", RamBase), textArg("inst", "nop")});
  EXPECT_NE(outcome.Status, 0);
  EXPECT_EQ(Error, "cpu0 has no memory connected");
}

TEST_F(CodeCommandsTest, UntranslatableVirtualAddressesAreNamed) {
  // The MMU on, with an empty context table: nothing translates.
  Cpu->MMUCtrlReg = 1;
  // The register holds the table's physical address shifted right by four. The fake's words there
  // are zero, and a zero entry is an invalid descriptor.
  Cpu->MMUCtxtPtrReg = (RamBase + 0x2000) >> 4;
  // The two instructions lie on different pages, 0x7000fffc and 0x70010000, and the error must
  // name the first.
  auto listed = run("disassemble", {intArg("va", 0x7000fffc), intArg("count", 2)});
  EXPECT_NE(listed.Status, 0);
  EXPECT_EQ(Error, "Cannot translate virtual address 7000fffc");
  // Nothing is written anywhere: not at the untranslated address either.
  Memory.at(RamBase + 0x10) = 0x12345678;
  auto written = run("assemble", {intArg("va", RamBase + 0x10),
                                  textArg("inst", "sethi 0, %g0")});
  EXPECT_NE(written.Status, 0);
  EXPECT_EQ(Error, "Cannot translate virtual address 40000010");
  EXPECT_EQ(Memory.at(RamBase + 0x10), 0x12345678u);
}

TEST_F(CodeCommandsTest, DisassembleOfNoInstructionsPrintsTheHeaderOnly) {
  auto outcome = run("disassemble", {intArg("pa", RamBase), intArg("count", 0)});
  EXPECT_EQ(outcome.Status, 0) << Error;
  EXPECT_EQ(outcome.Out, "Virtual    Physical    Opcode     Asm\n"
                         "-------------------------------------\n");
}

} // namespace
