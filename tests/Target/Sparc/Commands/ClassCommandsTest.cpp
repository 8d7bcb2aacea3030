//===- ClassCommandsTest.cpp - The command table of a SPARC class ---------===//

#include "CommandFixture.h"

#include "vorn/Commands.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using ClassCommandsTest = CommandTest;

// Looks up each expected command on the Leon5 class, then runs the commands that have required
// parameters with one of them left out. A refused command must return a nonzero status, leave an
// error text and change nothing on the processor.
TEST_F(ClassCommandsTest, EveryCommandIsOnTheClass) {
  vorn_Class *cls = vorn_classForName("Leon5");
  ASSERT_NE(cls, nullptr);
  for (const char *name :
       {"disassemble", "assemble", "resetStats", "pstat", "pregs", "pfregs",
        "setPC", "setReg", "pwin", "print-atc", "enableProfiling",
        "disableProfiling", "flushProfile", "enableTraps", "disableTraps",
        "break-on-trap", "stacktrace", "find-page-table-root", "add-call",
        "add-skip", "add-idle", "wake-up", "validate"})
    EXPECT_NE(vorn_classGetCmd(cls, name), nullptr) << name;
}

TEST_F(ClassCommandsTest, RequiredParametersAreChecked) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
  };
  const Case cases[] = {
      {"assemble", {intArg("pa", RamBase)}},
      {"setPC", {intArg("npc", RamBase)}},
      {"setReg", {textArg("reg", "%l0")}},
      {"setReg", {intArg("value", 1)}},
      {"break-on-trap", {}},
      {"find-page-table-root", {intArg("pa", RamBase)}},
      {"add-call", {pathArg("script", "x.vs")}},
      {"add-skip", {intArg("pa", RamBase)}},
      {"add-idle", {intArg("tag", 1)}},
  };
  // Register 16 is %l0 and window -1 is the current one. The value and the call count are kept to
  // show afterwards that setReg without a value and add-call without pa left the processor as it
  // was.
  uint32_t l0 = sparc::getWindowedReg(Cpu, -1, 16);
  size_t calls = Cpu->Super.CallOpsSize;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_NE(run(c.Command, c.Args).Status, 0);
    EXPECT_FALSE(Error.empty());
  }
  EXPECT_EQ(sparc::getWindowedReg(Cpu, -1, 16), l0);
  EXPECT_EQ(Cpu->Super.CallOpsSize, calls);
}

} // namespace
