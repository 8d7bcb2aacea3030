//===- ScriptingTest.cpp - Python scripts, Python commands, script-run ----===//
//
// Runs in the Python 3 runtime of the machine; without one the tests skip.
// Scripts check what Python saw with assert, so a failed check makes the
// run return -1.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scripting.h"

#include "../CommandTestSupport.h"
#include "../TempDir.h"

#include "vorn/Commands.h"
#include "vorn/Objsys.h"
#include "vorn/Clock.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::cmdtest;

namespace {

/// Runs Python text with the console streams captured.
CommandOutcome runPython(const std::string &text) {
  return captureOutcome([&] { return scripting::run(scripting::Python, text); });
}

class Scripting : public testing::Test {
protected:
  void SetUp() override {
    CommandOutcome probe = runPython("pass");
    if (probe.Status != 0)
      GTEST_SKIP() << "no Python 3 runtime: " << probe.Err;
  }
};

TEST_F(Scripting, ScriptRunCases) {
  test::TempDir dir;
  std::string file = dir.write("hello.py", "print('from file')\n");
  std::string missing = dir / "missing.py";
  struct Case {
    const char *name;
    Named named;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"script text", args({textArg("script", "print('ran')")}), 0, "ran\n", ""},
      {"script wins over file",
       args({pathArg("file", missing.c_str()), textArg("script", "print('s')")}), 0, "s\n", ""},
      {"python file", args({textArg("lang", "python"), pathArg("file", file.c_str())}), 0,
       "from file\n", ""},
      {"other language", args({textArg("lang", "perl"), textArg("script", "x")}), 1, "",
       "unsupported language 'perl'\n"},
      {"nothing to run", {}, 1, "", "neither file nor script specified\n"},
      {"missing file", args({pathArg("file", missing.c_str())}), -1, "",
       "could not open '" + missing + "'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CommandOutcome got = runCommand(nullptr, "script-run", c.named);
    EXPECT_EQ(got.Status, c.status);
    EXPECT_EQ(got.Out, c.out);
    EXPECT_EQ(got.Err, c.err);
  }
}

TEST_F(Scripting, AScriptThatRaisesPrintsItsTracebackAndFails) {
  CommandOutcome got = runPython("def f():\n    raise ValueError('broken')\nf()\n");
  EXPECT_EQ(got.Status, -1);
  EXPECT_NE(got.Err.find("Traceback"), std::string::npos) << got.Err;
  EXPECT_NE(got.Err.find("ValueError: broken"), std::string::npos) << got.Err;
  got = runPython("if True print(1)\n");
  EXPECT_EQ(got.Status, -1);
  EXPECT_NE(got.Err.find("SyntaxError"), std::string::npos) << got.Err;
  // The runtime goes on.
  EXPECT_EQ(runPython("print('still here')").Out, "still here\n");
}

// An integer is the status and None success; any other value is a
// mistake in the function and fails the command.
TEST_F(Scripting, CommandStatusComesFromAnIntegerResult) {
  ASSERT_EQ(runPython("import vornbuiltin\n"
                      "assert vornbuiltin.addCommand('py-status-3', lambda: 3, {}) == 0\n"
                      "assert vornbuiltin.addCommand('py-status-text', lambda: 'x', {}) == 0\n"
                      "assert vornbuiltin.addCommand('py-status-none', lambda: None, {}) == 0\n"
                      "assert vornbuiltin.addCommand('py-status-big', lambda: 2**32 + 5, {}) == 0\n")
                .Status,
            0);
  struct Case {
    const char *command;
    int status;
  };
  const Case cases[] = {
      {"py-status-3", 3}, {"py-status-text", -1}, {"py-status-none", 0}, {"py-status-big", 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(runCommand(nullptr, c.command, {}).Status, c.status);
  }
}

TEST_F(Scripting, ACommandThatRaisesFailsWithItsTraceback) {
  ASSERT_EQ(runPython("import vornbuiltin\n"
                      "def fails():\n    raise KeyError('lost')\n"
                      "vornbuiltin.addCommand('py-raises', fails, {})\n")
                .Status,
            0);
  CommandOutcome got = runCommand(nullptr, "py-raises", {});
  EXPECT_EQ(got.Status, -1);
  EXPECT_NE(got.Err.find("KeyError: 'lost'"), std::string::npos) << got.Err;
  EXPECT_EQ(runPython("print('after')").Out, "after\n");
}

TEST_F(Scripting, NamedArgumentsNeedOptionsAndArriveAsKeywords) {
  ASSERT_EQ(runPython("import vornbuiltin\n"
                      "seen = []\n"
                      "def record(*args, **kw):\n    seen.append((args, kw))\n    return 0\n"
                      "vornbuiltin.addCommand('py-record', record, {'ignored': 1})\n")
                .Status,
            0);
  // The options dictionary declares nothing: a named argument is refused.
  EXPECT_EQ(runCommand(nullptr, "py-record", args({intArg("count", 7)})).Status, -1);
  EXPECT_EQ(runCommand(nullptr, "py-record", {}).Status, 0);

  clockmodel::registerClock();
  vorn_CreateArg none[] = {{nullptr, {}}};
  vorn_Object *clock = vorn_createObject("Clock", "pyScriptClock", none);
  ASSERT_NE(clock, nullptr);
  cl::Command *cmd = cl::Command::findCommand("py-record");
  ASSERT_NE(cmd, nullptr);
  vorn_cmdAddOption(cmd, "count", voCOK_Int, 0, "", nullptr);
  vorn_cmdAddOption(cmd, "ratio", voCOK_Double, 0, "", nullptr);
  vorn_cmdAddOption(cmd, "label", voCOK_String, 0, "", nullptr);
  vorn_cmdAddOption(cmd, "clock", voCOK_Obj, 0, "", nullptr);
  vorn_cmdAddOption(cmd, "target", voCOK_Prop, 0, "", nullptr);
  EXPECT_EQ(runCommand(nullptr, "py-record",
                       args({intArg("count", 7), realArg("ratio", 0.5), textArg("label", "l"),
                             objectArg("clock", clock), propArg("target", clock, "freq")}))
                .Status,
            0);
  CommandOutcome check = runPython(
      "assert seen[0] == ((), {}), seen\n"
      "assert seen[1] == ((), {'count': 7, 'ratio': 0.5, 'label': 'l', "
      "'clock': 'pyScriptClock', 'target': 'pyScriptClock.freq'}), seen\n");
  EXPECT_EQ(check.Status, 0) << check.Err;
  vorn_disposeObject(clock);
}

TEST_F(Scripting, RegistrationErrors) {
  // A taken name: the registry's message, nothing registered.
  CommandOutcome got = runPython("import vornbuiltin\n"
                                 "assert vornbuiltin.addCommand('script-run', print, {}) == -1\n");
  EXPECT_EQ(got.Status, 0) << got.Err;
  EXPECT_EQ(got.Err, "error: command 'script-run' already registered\n");
  // Bad arguments raise the runtime's error in the script.
  got = runPython("import vornbuiltin\n"
                  "try:\n    vornbuiltin.addCommand(1, 2, 3)\n"
                  "except TypeError:\n    pass\n"
                  "else:\n    raise AssertionError('accepted')\n");
  EXPECT_EQ(got.Status, 0) << got.Err;
}

TEST_F(Scripting, ARemovedCommandIsInert) {
  ASSERT_EQ(runPython("import vornbuiltin, ctypes\n"
                      "def gone():\n    return 4\n"
                      "vornbuiltin.addCommand('py-gone', gone, {})\n")
                .Status,
            0);
  EXPECT_EQ(runCommand(nullptr, "py-gone", {}).Status, 4);
  ASSERT_EQ(runPython("ctypes.CDLL(None).vorn_removePythonCommand(ctypes.c_void_p(id(gone)))\n")
                .Status,
            0);
  EXPECT_EQ(runCommand(nullptr, "py-gone", {}).Status, -1);
}

TEST_F(Scripting, OtherLanguagesAreNotRun) {
  EXPECT_EQ(scripting::run(static_cast<scripting::ScriptLang>(1), "print(1)"), 1);
}

} // namespace
