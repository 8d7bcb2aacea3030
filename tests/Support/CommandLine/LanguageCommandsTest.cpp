//===- LanguageCommandsTest.cpp - Variables, exec paths, aliases, help ----===//
//
// The commands run through the global interpreter as a script would run
// them, so that the option checks and the argument conversion of the
// interpreter are part of what is tested. RunFile and propSet are called
// directly.
//
//===----------------------------------------------------------------------===//

#include "InterpTestSupport.h"

#include "../TempDir.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/LanguageCommands.h"

#include <gtest/gtest.h>

#include <regex>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace interp_test;

namespace {

/// Runs \p text as a one-line script of the global interpreter, so that
/// the commands see its variables.
Captured run(const std::string &text) {
  test::TempDir dir;
  std::string file = dir.write("line.vorn", text + "\n");
  return capture([&] { return cl::Interp->readEvalFile(file); });
}

class LanguageCommandsTest : public InterpTest {
protected:
  void SetUp() override {
    InterpTest::SetUp();
    SavedPaths = cl::Interpreter::getPaths();
    cl::Interpreter::getPaths().clear();
  }
  void TearDown() override {
    cl::Interpreter::getPaths() = SavedPaths;
    InterpTest::TearDown();
  }

  std::vector<std::string> SavedPaths;
};

TEST_F(LanguageCommandsTest, VarSetKeepsTheKindTheTextSpells) {
  struct Case {
    const char *Value;
    const char *Printed;
  } cases[] = {
      {"1", "x : int = 1\n"},
      {"-12", "x : int = -12\n"},
      {"0x10", "x : int = 16\n"},
      {"abc", "x : string = abc\n"},
      {"\"12abc\"", "x : string = 12abc\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(run(std::string("var-set var=x val=") + c.Value).Status, 0);
    Captured printed = run("var-print var=x");
    EXPECT_EQ(printed.Out, c.Printed);
    EXPECT_EQ(printed.Status, 0);
  }
  Captured real = run("set var=r val=2.5");
  EXPECT_EQ(real.Status, 0);
  EXPECT_EQ(run("var-print var=r").Out.substr(0, 13), "r : real = 2.");
}

TEST_F(LanguageCommandsTest, VarPrintOfAnUnknownVariablePrintsNothing) {
  Captured printed = run("var-print var=nothing");
  EXPECT_EQ(printed.Out, "");
  EXPECT_EQ(printed.Err, "");
  EXPECT_EQ(printed.Status, 0);
}

TEST_F(LanguageCommandsTest, VarPrintFindsTheInnermostScopeFirst) {
  cl::Interpreter &interp = *cl::Interp;
  interp.addGlobalVar("v", "outer");
  interp.pushScope();
  interp.addScopedVar("v", "inner");
  interp.addScopedVar("w", 5L);
  Captured printed = run("var-print var=v");
  EXPECT_EQ(printed.Out, "v : string = inner\n");

  Captured all = run("var-print-all");
  EXPECT_EQ(all.Out, "frame: 1\n"
                     "\tv : string = inner\n"
                     "\tw : int = 5\n"
                     "frame: 0\n"
                     "\tv : string = outer\n");
  interp.popScope();
}

TEST_F(LanguageCommandsTest, VarDeleteAndItsAliasesRemoveTheGlobal) {
  for (const char *command : {"var-delete", "var-unset", "unset"}) {
    SCOPED_TRACE(command);
    cl::Interp->addGlobalVar("gone", "1");
    EXPECT_EQ(run(std::string(command) + " var=gone").Status, 0);
    EXPECT_EQ(cl::Interp->getGlobal("gone"), nullptr);
  }
}

TEST_F(LanguageCommandsTest, RequiredOptionsAreCheckedBeforeTheBody) {
  Captured missing = run("var-set var=x");
  EXPECT_NE(missing.Status, 0);
  EXPECT_EQ(cl::Interp->getGlobal("x"), nullptr);
}

TEST_F(LanguageCommandsTest, ImportEnvTakesOneOrEveryVariable) {
  setenv("VORN_LC_TEST_ONE", "first", 1);
  setenv("VORN_LC_TEST_TWO", "2", 1);
  unsetenv("VORN_LC_TEST_UNSET");

  EXPECT_EQ(run("import-env var=VORN_LC_TEST_UNSET").Status, 0);
  EXPECT_EQ(cl::Interp->getGlobal("VORN_LC_TEST_UNSET"), nullptr);

  EXPECT_EQ(run("import-env var=VORN_LC_TEST_ONE").Status, 0);
  ASSERT_NE(cl::Interp->getGlobal("VORN_LC_TEST_ONE"), nullptr);
  EXPECT_EQ(cl::Interp->getGlobal("VORN_LC_TEST_ONE")->Value.asString(),
            "first");
  EXPECT_EQ(cl::Interp->getGlobal("VORN_LC_TEST_TWO"), nullptr);

  EXPECT_EQ(run("var-init-from-environment").Status, 0);
  const cl::CLIVariable *two = cl::Interp->getGlobal("VORN_LC_TEST_TWO");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Value.Kind, cl::CLIValue::Integer);
  EXPECT_EQ(two->Value.IntValue, 2);
  unsetenv("VORN_LC_TEST_ONE");
  unsetenv("VORN_LC_TEST_TWO");
}

TEST_F(LanguageCommandsTest, ExecPathsAppendPrependAndList) {
  EXPECT_EQ(run("exec-path-append \"/a\" \"/b\"").Status, 0);
  EXPECT_EQ(run("exec-path-append \"/a\"").Status, 0); // listed already
  EXPECT_EQ(run("exec-path-prepend \"/x\" \"/y\"").Status, 0);
  // Each prepended directory goes to the front, so the last one is first.
  EXPECT_EQ(cl::Interpreter::getPaths(),
            (std::vector<std::string>{"/y", "/x", "/a", "/b"}));
  Captured listed = run("exec-path-list");
  EXPECT_EQ(listed.Out, "/y\n/x\n/a\n/b\n");
  EXPECT_EQ(listed.Status, 0);
}

TEST_F(LanguageCommandsTest, AliasByPositionRunsTheSameCommand) {
  EXPECT_EQ(run("alias lc-ll exec-path-list").Status, 0);
  cl::Command *alias = cl::Command::findCommand("lc-ll");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias, cl::Command::findCommand("exec-path-list"));

  cl::Interpreter::appendPath("/only");
  EXPECT_EQ(run("lc-ll").Out, "/only\n");

  // An alias of an alias names the command itself.
  EXPECT_EQ(run("alias command=lc-ll name=lc-ll2").Status, 0);
  EXPECT_EQ(cl::Command::findCommand("lc-ll2"), alias);
}

TEST_F(LanguageCommandsTest, AliasFailures) {
  struct Case {
    const char *Line;
    bool Fails;
    const char *Err;
  } cases[] = {
      {"alias command=lc-nosuch name=lc-x", false,
       "unknown command 'lc-nosuch'\n"},
      {"alias lc-y lc-nosuch", true, "unknown command 'lc-nosuch'\n"},
      {"alias a b c", true, ""},
      {"alias only-one", true, ""},
      {"alias", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    Captured result = run(c.Line);
    EXPECT_EQ(result.Status != 0, c.Fails);
    EXPECT_EQ(result.Err.substr(0, std::strlen(c.Err)), c.Err);
    if (!*c.Err) {
      EXPECT_EQ(result.Err.find("unknown command"), std::string::npos);
    }
  }
  EXPECT_EQ(cl::Command::findCommand("lc-x"), nullptr);
  EXPECT_EQ(cl::Command::findCommand("lc-y"), nullptr);
}

TEST_F(LanguageCommandsTest, AliasOfATakenNameFailsAndKeepsTheOldCommand) {
  cl::Command *before = cl::Command::findCommand("set");
  for (const char *line : {"alias command=exec-path-list name=set",
                           "alias set exec-path-list"}) {
    SCOPED_TRACE(line);
    Captured result = run(line);
    EXPECT_NE(result.Status, 0);
    EXPECT_EQ(result.Err.rfind("error: command 'set' already registered\n", 0),
              0u)
        << result.Err;
    EXPECT_EQ(cl::Command::findCommand("set"), before);
  }
}

TEST_F(LanguageCommandsTest, RepeatingAnAliasSucceeds) {
  ASSERT_EQ(run("alias lc-again exec-path-list").Status, 0);
  Captured again = run("alias command=exec-path-list name=lc-again");
  EXPECT_EQ(again.Status, 0);
  EXPECT_EQ(again.Err, "");
  EXPECT_EQ(cl::Command::findCommand("lc-again"),
            cl::Command::findCommand("exec-path-list"));
}

TEST_F(LanguageCommandsTest, HelpPrintsCommandsByPositionAndOption) {
  Captured both = run("help var-print command=var-delete");
  EXPECT_EQ(both.Status, 0);
  size_t first = both.Out.find("Command 'var-print'");
  size_t second = both.Out.find("Command 'var-delete'");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);

  Captured unknown = run("h lc-nosuch");
  EXPECT_EQ(unknown.Status, 0);
  EXPECT_EQ(unknown.Err, "unknown command 'lc-nosuch'\n");

  Captured list = run("h");
  EXPECT_EQ(list.Out.substr(0, 18), "Commands\n========\n");
  // Each name with its description, each alias with its command.
  EXPECT_TRUE(std::regex_search(
      list.Out, std::regex("\n  var-print-all +print all variables\n")))
      << list.Out;
  EXPECT_TRUE(std::regex_search(
      list.Out, std::regex("\n  vars +alias of var-print-all\n")));
}

//===----------------------------------------------------------------------===//
// RunFile
//===----------------------------------------------------------------------===//

TEST_F(LanguageCommandsTest, RunFileRunsEveryLineInAnInterpreterOfItsOwn) {
  test::TempDir dir;
  dir.write("setup.vorn", "TObj.new name=lc0\n"
                          "no-such-command\n"
                          "var-set var=own val=1\n"
                          "TObj.new name=lc1\n");
  cl::Interpreter::appendPath(dir.path());
  Captured result = capture([] { return cl::RunFile("setup.vorn"); });
  // A failing line is reported and the rest still runs.
  EXPECT_EQ(result.Status, 0);
  EXPECT_NE(result.Err.find("no-such-command"), std::string::npos);
  EXPECT_NE(vorn_objectForName("lc0"), nullptr);
  EXPECT_NE(vorn_objectForName("lc1"), nullptr);
  // The variables were the file's interpreter's.
  EXPECT_EQ(cl::Interp->getGlobal("own"), nullptr);
}

TEST_F(LanguageCommandsTest, RunFileOfAMissingFileFails) {
  EXPECT_EQ(cl::RunFile("lc-no-such-file.vorn"), -1);
  EXPECT_EQ(cl::RunFile(nullptr), -1);
}

//===----------------------------------------------------------------------===//
// propSet
//===----------------------------------------------------------------------===//

TEST_F(LanguageCommandsTest, PropSetWritesNumbersAndObjects) {
  vorn_Object *obj = vorn_createObject("TObj", "p0", nullptr);
  vorn_Object *peer = vorn_createObject("TObj", "p1", nullptr);
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(peer, nullptr);
  TObj *t = reinterpret_cast<TObj *>(obj);

  struct Case {
    const char *Target;
    const char *Value;
    int Result;
  } cases[] = {
      {"$p0.freq", "123456", 0},  {"$p0.small", "300", 0},
      {"$p0.offset", "-5", 0},    {"$p0.ratio", "0.25", 0},
      {"$p0.regs[2]", "77", 0},   {"$p0.peer", "p1", 0},
      {"$p0.peer", "nosuch", -1}, {"$p0.label", "text", 1},
      {"$p0.nosuch", "1", 1},     {"$nosuch.freq", "1", 1},
      {"$p0", "1", -1},           {"$", "1", -1},
      {"$p0.freq", "12abc", -1},  {"$p0.freq", "", -1},
      {"$p0.regs[-1]", "1", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Target) + " = " + c.Value);
    EXPECT_EQ(cl::propSet(c.Target, c.Value), c.Result);
  }
  EXPECT_EQ(t->Freq, 123456u);
  EXPECT_EQ(t->Small, 300 & 0xff);
  EXPECT_EQ(t->Offset, -5);
  EXPECT_DOUBLE_EQ(t->Ratio, 0.25);
  EXPECT_EQ(t->Regs[2], 77u);
  EXPECT_EQ(t->Regs[0], 0u);
  EXPECT_EQ(t->Peer, peer);
}

} // namespace
