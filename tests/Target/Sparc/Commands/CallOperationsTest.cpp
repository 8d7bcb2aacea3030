//===- CallOperationsTest.cpp - add-call, add-skip, add-idle and scripts --===//

#include "CommandFixture.h"

#include "Support/LogRecorder.h"
#include "Support/TempDir.h"
#include "Target/Common/CodePatternMatcher.h"
#include "Target/Sparc/Commands/CallScripts.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <fstream>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Exercises add-call, add-skip and add-idle at both ends: the commands run through the table of
// cpu0 and the tests read back the code pattern they leave at a word. For calls the tests then
// invoke genericCallHandler themselves, passing the script number the way an operation's Data
// holds it, since no instruction is executed here. The handler only queues a script, so a test has
// to call eventBoundary before it looks at the script's effect. What went wrong inside a script is
// visible in Log alone, which the recorder fills from SetUp on.
class CallOperationsTest : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    vorn_logSetAdvancedFunc(test::record, &Log);
  }
  void TearDown() override {
    // The recorder holds the address of Log, a member of the fixture, so it is detached before the
    // fixture goes. Messages from disposing of the processor are therefore not recorded.
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    CommandTest::TearDown();
    // Memory spaces leave their break managers behind for a space made
    // again under the same name.
    vorn_objsysClearObjects();
  }
  PatternEntry *patternAt(uint64_t pa) {
    return Cpu->Super.CodePatterns->match(0x12345678, pa);
  }
  std::string script(const char *name, const std::string &text) {
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is handed to a command.
    std::string path = Dir.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  /// Runs what the event queue holds, as the run loop does between two
  /// instructions.
  void eventBoundary() {
    // Steps is not advanced, so this reaches events due at the current step and stands for no
    // executed instruction.
    vorn_eventTrigger(&Cpu->Super.Super, Cpu->Super.Super.Steps);
  }
  bool logged(const std::string &text) const {
    for (const test::Message &m : Log)
      if (m.Text.find(text) != std::string::npos)
        return true;
    return false;
  }
  std::vector<test::Message> Log;
  test::TempDir Dir;
};

TEST_F(CallOperationsTest, SkipAndIdleInstallTheirActionAtOneWord) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    uint64_t Pa;
    uint32_t Action, Parameter;
  };
  // The last case leaves out tag, and the pattern then carries the parameter 0.
  const Case cases[] = {
      {"add-skip", {intArg("pa", 0x40000100), intArg("steps", 3)}, 0x40000100,
       voCPA_Skip, 3},
      {"add-idle", {intArg("pa", 0x40000200), intArg("tag", 9)}, 0x40000200,
       voCPA_Idle, 9},
      {"add-idle", {intArg("pa", 0x40000300)}, 0x40000300, voCPA_Idle, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(run(c.Command, c.Args).Status, 0) << Error;
    PatternEntry *e = patternAt(c.Pa);
    // Fatal, because the next checks read the entry.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pattern_getAction(e, c.Pa), c.Action);
    EXPECT_EQ(pattern_getParameter(e), c.Parameter);
    // Only that word: the next one has no operation.
    EXPECT_EQ(pattern_getAction(patternAt(c.Pa + 4), c.Pa + 4), uint32_t(voCPA_None));
  }
}

TEST_F(CallOperationsTest, CallsGetConsecutiveOperationsAndScriptNumbers) {
  // Everything below counts from this size, so the test holds even if the table is not empty at
  // the start.
  size_t before = Cpu->Super.CallOpsSize;
  ASSERT_EQ(run("add-call", {intArg("pa", 0x40000100)}).Status, 0) << Error;
  ASSERT_EQ(run("add-call", {intArg("pa", 0x40000200), pathArg("script", "a.vs")})
                .Status,
            0);
  ASSERT_EQ(run("add-call", {intArg("pa", 0x40000300), pathArg("script", "b.vs")})
                .Status,
            0);
  ASSERT_EQ(Cpu->Super.CallOpsSize, before + 3);
  EXPECT_GE(Cpu->Super.CallOpsCapacity, size_t(16));
  // Taken after the last add-call, so no growth of the table can come between taking the pointer
  // and using it.
  const vorn_CallOp *ops = Cpu->Super.CallOps + before;
  // Data holds the script number, counted from 1, and null means no script. The first call uses up
  // no number, so "a.vs" is 1 and "b.vs" is 2, found at Paths[0] and Paths[1].
  EXPECT_EQ(ops[0].Data, nullptr);
  EXPECT_EQ(ops[1].Data, reinterpret_cast<void *>(1));
  EXPECT_EQ(ops[2].Data, reinterpret_cast<void *>(2));
  EXPECT_EQ(ops[2].Call, &sparc::genericCallHandler);
  EXPECT_EQ(sparc::callScripts(Cpu).Paths,
            (std::vector<std::string>{"a.vs", "b.vs"}));
  PatternEntry *second = patternAt(0x40000300);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pattern_getAction(second, 0x40000300), uint32_t(voCPA_Call));
  // The pattern's parameter is the index of the operation in CallOps, not the script number: the
  // third call gets before + 2.
  EXPECT_EQ(pattern_getParameter(second), uint32_t(before + 2));
}

TEST_F(CallOperationsTest, ACallWithoutScriptLogsThePc) {
  Cpu->pc = 0x40000abc;
  sparc::genericCallHandler(Cpu, nullptr);
  EXPECT_TRUE(logged("Call handler invoked at 40000abc"));
}

TEST_F(CallOperationsTest, ScriptsRunAtTheNextEventBoundaryOnly) {
  std::string path = script("hit.vs", "var-set var=callHit val=7\n");
  run("add-call", {intArg("pa", 0x40000100), pathArg("script", path.c_str())});
  // The variable gets a known value first, so a script that ran too early would show as "7" in the
  // next check.
  vorn_cmdSetVariable("callHit", "0");
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(1));
  // Mid-instruction nothing has run yet; the run loop is told to look.
  EXPECT_STREQ(vorn_cmdGetVariable("callHit"), "0");
  // With the next event due at the current step, the run loop has to stop for the queue before it
  // goes on.
  EXPECT_EQ(Cpu->Super.Super.NextEvent, Cpu->Super.Super.Steps);
  eventBoundary();
  EXPECT_STREQ(vorn_cmdGetVariable("callHit"), "7");
}

TEST_F(CallOperationsTest, AScriptCannotDeleteTheProcessorItRunsUnder) {
  std::string path = script("delete.vs", "cpu0.delete\n");
  run("add-call", {intArg("pa", 0x40000100), pathArg("script", path.c_str())});
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(1));
  eventBoundary();
  // The same object must still be registered under the name, and the refusal makes the whole
  // script fail in the log.
  EXPECT_EQ(vorn_objectForName("cpu0"), Obj);
  EXPECT_TRUE(logged("Execution of " + path + " failed"));
  // Once the script is over the processor may go.
  vorn_disposeObject(Obj);
  // TearDown looks the name up before disposing, so the processor is not disposed of a second
  // time.
  EXPECT_EQ(vorn_objectForName("cpu0"), nullptr);
}

TEST_F(CallOperationsTest, AScriptCannotDeleteTheMemoryTheProcessorRunsIn) {
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_PLUGIN_DIR));
  Cpu->MemAccessL2 = {}; // the fixture's fake gives way to a real space
  for (const char *setup :
       {"MemorySpace.new name=ms0", "Ram.new name=ram0 size=0x1000",
        "memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x1000",
        "connect a=cpu0.memAccessL2 b=ms0:MemAccessIface"})
    ASSERT_EQ(vorn_execCommand(setup), 0) << setup;
  vorn_Object *ram = vorn_objectForName("ram0");
  vorn_Object *space = vorn_objectForName("ms0");
  std::string deleteRam = script("ram.vs", "ram0.delete\n");
  std::string deleteSpace = script("space.vs", "ms0.delete\n");
  run("add-call", {intArg("pa", 0x40000100), pathArg("script", deleteRam.c_str())});
  run("add-call", {intArg("pa", 0x40000200), pathArg("script", deleteSpace.c_str())});
  // Both scripts are queued before the one boundary below, so the failure of the first must not
  // keep the second from running.
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(1));
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(2));
  eventBoundary();
  EXPECT_EQ(vorn_objectForName("ram0"), ram);
  EXPECT_EQ(vorn_objectForName("ms0"), space);
  EXPECT_TRUE(logged("Execution of " + deleteRam + " failed"));
  EXPECT_TRUE(logged("Execution of " + deleteSpace + " failed"));
  // Outside a script they may go again.
  vorn_disposeObject(Obj);
  // The same two commands that failed inside the scripts succeed now that the processor is gone.
  EXPECT_EQ(vorn_execCommand("ram0.delete"), 0);
  EXPECT_EQ(vorn_execCommand("ms0.delete"), 0);
  EXPECT_EQ(vorn_objectForName("ms0"), nullptr);
}

TEST_F(CallOperationsTest, FailuresOfAScriptAreLogged) {
  // No script was added to this processor, so number 5 names none. The error must end up in the
  // log and not leave the event trigger.
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(5));
  eventBoundary();
  EXPECT_TRUE(logged("Exception thrown in callback handler"));

  // The missing file shows only when the script is run, as a log message with its path.
  run("add-call", {intArg("pa", 0x40000100), pathArg("script", "/nonexistent/x.vs")});
  sparc::genericCallHandler(Cpu, reinterpret_cast<void *>(1));
  eventBoundary();
  EXPECT_TRUE(logged("Execution of /nonexistent/x.vs failed"));
}

} // namespace
