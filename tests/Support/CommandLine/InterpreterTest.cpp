//===- InterpreterTest.cpp - State, variables, files and entry points -----===//

#include "InterpTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/DynCallIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/Scope.h"
#include "vorn/Support/CommandLine/SupportOptions.h"

#include "../TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::cl;
using namespace interp_test;

namespace {

/// An interpreter over a command text.
struct TextInterpreter {
  std::string Text;
  Interpreter Interp;
  explicit TextInterpreter(const std::string &text)
      : Text(text), Interp(Text.size(), Text.c_str()) {}
};

//===----------------------------------------------------------------------===//
// Variables and scopes
//===----------------------------------------------------------------------===//

TEST(InterpreterVariablesTest, DefineVarSplitsAtTheFirstEquals) {
  InterpreterVars.Values = {"a=b=c", "flag", "n=0x10"};
  TextInterpreter t("");
  InterpreterVars.clear();

  ASSERT_NE(nullptr, t.Interp.getGlobal("a"));
  EXPECT_EQ("b=c", t.Interp.getGlobal("a")->Value.asString());
  EXPECT_EQ(nullptr, t.Interp.getGlobal("flag"));
  ASSERT_NE(nullptr, t.Interp.getGlobal("n"));
  EXPECT_EQ(CLIValue::Integer, t.Interp.getGlobal("n")->Value.Kind);
  EXPECT_EQ(16, t.Interp.getGlobal("n")->Value.IntValue);
  EXPECT_EQ(2u, t.Interp.Scopes.front().size()) << "only a and n";
}

TEST(InterpreterVariablesTest, ValuesKeepTheirTextOrHaveNone) {
  TextInterpreter t("");
  Interpreter &interp = t.Interp;
  interp.addScopedVar("hex", "0x10");
  interp.addScopedVar("num", 16UL);
  interp.addScopedVar("neg", -3L);
  interp.addScopedVar("real", 0.5);
  EXPECT_EQ(16, interp.getVar("hex")->Value.IntValue);
  EXPECT_EQ("0x10", interp.getVar("hex")->Value.StrValue);
  EXPECT_EQ(16, interp.getVar("num")->Value.IntValue);
  EXPECT_EQ("", interp.getVar("num")->Value.StrValue);
  EXPECT_EQ("-3", interp.getVar("neg")->Value.asString());
  EXPECT_EQ(CLIValue::Real, interp.getVar("real")->Value.Kind);

  interp.getVar("hex")->Doc = "described";
  interp.addScopedVar("hex", "text");
  EXPECT_EQ("text", interp.getVar("hex")->Value.asString());
  EXPECT_EQ("", interp.getVar("hex")->Doc);
}

TEST(InterpreterVariablesTest, ScopesHideAndVanish) {
  TextInterpreter t("");
  Interpreter &interp = t.Interp;
  interp.addGlobalVar("x", "outer");
  interp.pushScope();
  interp.addScopedVar("x", "inner");
  interp.addScopedVar("local", 1L);
  EXPECT_EQ("inner", interp.getVar("x")->Value.asString());
  EXPECT_EQ("outer", interp.getGlobal("x")->Value.asString());
  EXPECT_NE(nullptr, interp.getScopedVar("local"));
  EXPECT_EQ(nullptr, interp.getGlobal("local"));
  interp.removeLocalVar("x");
  EXPECT_EQ("outer", interp.getVar("x")->Value.asString());
  interp.popScope();
  EXPECT_EQ(nullptr, interp.getVar("local"));
  interp.popScope(); // the global scope stays
  ASSERT_EQ(1u, interp.Scopes.size());
  interp.removeGlobalVar("x");
  interp.removeGlobalVar("x");
  EXPECT_EQ(nullptr, interp.getVar("x"));
}

TEST(ScopeTest, InnermostFirstAndOneAtATime) {
  scope::Scope a;
  scope::Scope b(&a);
  EXPECT_TRUE(a.addVar("x", std::make_unique<scope::ObjectVar>(nullptr)));
  EXPECT_TRUE(b.addVar("x", std::make_unique<scope::ObjectVar>(nullptr)));
  EXPECT_FALSE(b.addVar("x", std::make_unique<scope::ObjectVar>(nullptr)));
  EXPECT_TRUE(b.addVar("only-b", std::make_unique<scope::IfaceVar>(
                                     vorn_IfaceRef{nullptr, nullptr})));
  EXPECT_EQ(b.Vars["x"].get(), b.findVar("x", true));
  EXPECT_EQ(a.Vars["x"].get(), b.findGlobalVar("x", false));
  EXPECT_EQ(nullptr, b.findGlobalVar("only-b", true));
  EXPECT_EQ(nullptr, b.findVar("nope", true));
  EXPECT_TRUE(b.removeVar("x", true));
  EXPECT_TRUE(b.removeVar("x", true));
  EXPECT_FALSE(b.removeVar("x", true));
  EXPECT_TRUE(a.Vars.empty());
}

//===----------------------------------------------------------------------===//
// Search path and script files
//===----------------------------------------------------------------------===//

class ScriptFileTest : public InterpTest {
protected:
  void SetUp() override {
    InterpTest::SetUp();
    Saved = Interpreter::s_SearchPaths;
    Interpreter::s_SearchPaths.clear();
  }
  void TearDown() override {
    Interpreter::s_SearchPaths = Saved;
    InterpTest::TearDown();
  }
  std::vector<std::string> Saved;
  test::TempDir Dir;
};

TEST_F(ScriptFileTest, SearchPathOrderAndDuplicates) {
  std::string a = Dir.makeDir("a"), b = Dir.makeDir("b");
  Dir.write("b/x.vs", "it-echo name=b\n");
  Interpreter::appendPath(a);
  Interpreter::appendPath(b);
  Interpreter::appendPath(a);
  EXPECT_EQ((std::vector<std::string>{a, b}), Interpreter::getPaths());
  ASSERT_NE(nullptr, Interpreter::getPath("x.vs"));
  EXPECT_EQ(b + "/x.vs", std::string(Interpreter::getPath("x.vs")));
  EXPECT_EQ(nullptr, Interpreter::getPath("y.vs"));
  Interpreter::prependPath(Dir.path());
  EXPECT_EQ(Dir.path(), Interpreter::getPaths().front());

  // A file of that name in the working directory wins.
  Dir.write("x.vs", "it-echo name=cwd\n");
  char old[4096];
  ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
  ASSERT_EQ(0, chdir(Dir.path().c_str()));
  EXPECT_EQ(std::string("x.vs"), Interpreter::getPath("x.vs"));
  ASSERT_EQ(0, chdir(old));
}

TEST_F(ScriptFileTest, MissingAndEmptyFilesRunNothing) {
  Captured missing =
      capture([] { return vorn_execCommandFile("no-such-script.vorn"); });
  EXPECT_EQ(-1, missing.Status);
  EXPECT_EQ("error: Failed to find file 'no-such-script.vorn' in search "
            "paths.\n",
            missing.Err);

  std::string empty = Dir.write("empty.vorn", "");
  Captured opened = capture([&] { return vorn_execCommandFile(empty.c_str()); });
  EXPECT_EQ(-1, opened.Status);
  EXPECT_EQ("error: Failed to open file '" + empty + "'\n", opened.Err);
}

TEST_F(ScriptFileTest, FileRunsInTheCallersScopeAndKeepsNames) {
  Dir.write("lib/set.vorn", "x = 5\nit-fail\n");
  Interpreter::appendPath(Dir / "lib");
  Interpreter &interp = *Interp;
  std::string before = interp.Diags.FileName;
  interp.pushScope();
  Captured run = capture([&] { return interp.readEvalFile("set.vorn"); });
  EXPECT_EQ(-1, run.Status);
  // Reported at the line of the command that failed.
  EXPECT_EQ(Dir / "lib/set.vorn" + ":2: error: it-fail was asked to fail\n",
            run.Err);
  ASSERT_NE(nullptr, interp.getScopedVar("x"));
  interp.popScope();
  EXPECT_EQ(nullptr, interp.getVar("x"));
  EXPECT_EQ(before, interp.Diags.FileName);
}

TEST_F(ScriptFileTest, AFileWithASyntaxErrorRunsNothing) {
  struct Case {
    const char *text;
    const char *err;
  } cases[] = {
      {"it-echo name=a\nif 1 {\n", ":3: error: Expected '}' at end of then "
                                   "branch.\n"},
      {"it-echo name=a\n)\n", ":2: error: Unexpected ')'.\n"},
      {"it-echo name=a\n_bad\n", ":2: error: Unexpected character '_'.\n"},
      {"it-echo name=a\nwhile 1 { }\n", ":2: error: Unsupported construct.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string file = Dir.write("bad.vorn", c.text);
    Captured run = capture([&] { return vorn_execCommandFile(file.c_str()); });
    EXPECT_EQ(-1, run.Status);
    EXPECT_EQ("", run.Out);
    EXPECT_EQ(file + c.err, run.Err);
  }
}

//===----------------------------------------------------------------------===//
// Line-by-line entry points
//===----------------------------------------------------------------------===//

TEST_F(InterpTest, ReadEvalLoopRunsEveryCommandAndGoesOn) {
  TextInterpreter t("it-echo name=a; it-echo name=b\n"
                    "# a comment\n"
                    "it-fail; it-echo name=skipped\n"
                    "if 1 {\n"
                    "it-echo name=c\n");
  Captured run = capture([&] { return t.Interp.readEvalLoop(); });
  EXPECT_EQ(0, run.Status);
  EXPECT_EQ("it-echo name:string=a\nit-echo name:string=b\n"
            "it-echo name:string=c\n",
            run.Out);
  EXPECT_EQ("3: error: it-fail was asked to fail\n"
            "4: error: Expected '}' at end of then branch.\n",
            run.Err);
  EXPECT_FALSE(t.Interp.isErrorPending());
}

TEST_F(InterpTest, ReadEvalCommandRunsTheWholeLine) {
  TextInterpreter t("\n  it-echo name=a; it-echo name=b\nit-fail\n");
  Captured first = capture([&] { return t.Interp.readEvalCommand(); });
  EXPECT_EQ(0, first.Status);
  EXPECT_EQ("it-echo name:string=a\nit-echo name:string=b\n", first.Out);
  Captured second = capture([&] { return t.Interp.readEvalCommand(); });
  EXPECT_EQ(-1, second.Status);
  EXPECT_EQ("", second.Err) << "the caller reports the pending message";
  EXPECT_EQ("it-fail was asked to fail", t.Interp.getErrorMessage());
  EXPECT_EQ(-1, t.Interp.readEvalCommand()) << "the input has ended";
}

TEST_F(InterpTest, ExecCommandRunsEveryCommandOrNone) {
  Captured both =
      capture([] { return vorn_execCommand("it-echo name=a; it-echo name=b"); });
  EXPECT_EQ(0, both.Status);
  EXPECT_EQ("it-echo name:string=a\nit-echo name:string=b\n", both.Out);

  Captured broken =
      capture([] { return vorn_execCommand("it-echo name=a; (it-echo"); });
  EXPECT_EQ(-1, broken.Status);
  EXPECT_EQ("", broken.Out);
  EXPECT_EQ(-1, vorn_execCommand(nullptr));
  EXPECT_EQ(-1, vorn_execCommand(""));

  // Every line of a text runs; a failing or malformed line stops the rest.
  Captured lines = capture(
      [] { return vorn_execCommand("it-echo name=a\n\nit-echo name=b\n"); });
  EXPECT_EQ(0, lines.Status);
  EXPECT_EQ("it-echo name:string=a\nit-echo name:string=b\n", lines.Out);
  Captured stopped = capture([] {
    return vorn_execCommand("it-echo name=a\n(it-echo\nit-echo name=c\n");
  });
  EXPECT_EQ(-1, stopped.Status);
  EXPECT_EQ("it-echo name:string=a\n", stopped.Out);
}

TEST_F(InterpTest, ABodyThatThrowsFailsOnlyItsCommand) {
  TextInterpreter t("it-throw\nit-echo name=next\n");
  Captured run = capture([&] { return t.Interp.readEvalLoop(); });
  EXPECT_EQ(0, run.Status);
  EXPECT_EQ("1: error: it-throw: body threw\n", run.Err);
  EXPECT_EQ("it-echo name:string=next\n", run.Out);
}

TEST_F(InterpTest, StoredBodiesEvaluateIndexesAgain) {
  TextInterpreter t("TObj.new name=t0\n"
                    "i = 1\n"
                    "defcmd put(v: int) { t0.regs[$i] = $v }\n"
                    "put v=5\n"
                    "put v=6\n"
                    "t0.regs[1]\n");
  Captured run = capture([&] { return t.Interp.readEvalLoop(); });
  EXPECT_EQ("6\n", run.Out);
  EXPECT_EQ("", run.Err);
}

//===----------------------------------------------------------------------===//
// Dynamic invocation
//===----------------------------------------------------------------------===//

struct DynCall {
  std::string Name;
  std::vector<std::string> Args;
};
std::vector<DynCall> &dynCalls() {
  static std::vector<DynCall> calls;
  return calls;
}

vorn_Propval dynInvoke(vorn_Object *, const char *name, int argc,
                       vorn_CmdArg *argv) {
  DynCall call{name, {}};
  for (int i = 0; i < argc; ++i)
    call.Args.push_back(std::string(argv[i].Name) + ":" +
                        std::to_string(int(argv[i].Type)) + ":" +
                        (argv[i].Type == voCOK_String
                             ? std::string(argv[i].String)
                             : std::to_string(argv[i].Integer)));
  dynCalls().push_back(call);
  vorn_Propval none = {};
  return none;
}
int dynFind(vorn_Object *, const char *name) {
  return std::strcmp(name, "op") == 0;
}
vorn_Type dynArgs(vorn_Object *, const char *, const char *param) {
  if (std::strcmp(param, "n") == 0)
    return voTY_U32;
  if (std::strcmp(param, "s") == 0)
    return voTY_String;
  if (std::strcmp(param, "buf") == 0)
    return voTY_Buffer;
  return voTY_Invalid;
}
DynCallIface TheDynIface = {dynInvoke, dynFind, dynArgs};

TEST_F(InterpTest, DynamicInvocationConvertsByReportedTypes) {
  vorn_Class *cls = vorn_registerClass(
      "DynObj",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return static_cast<vorn_Object *>(calloc(1, sizeof(vorn_Object)));
      },
      [](void *obj) { free(obj); });
  ASSERT_NE(nullptr, cls);
  vorn_addInterface(cls, VORN_DYNCALL_IFACE_NAME, "DynCallIface", &TheDynIface,
                    0, "");
  ASSERT_NE(nullptr, vorn_createObject("DynObj", "d", nullptr));
  dynCalls().clear();

  TextInterpreter t("d.op n=0x10 s=2024-run.log\n"
                    "d.op\n"
                    "d.op bad=1\n"
                    "d.op buf=1\n"
                    "d.other\n");
  Captured run = capture([&] { return t.Interp.readEvalLoop(); });
  ASSERT_EQ(2u, dynCalls().size());
  EXPECT_EQ("op", dynCalls()[0].Name);
  EXPECT_EQ((std::vector<std::string>{"n:3:16", "s:0:2024-run.log"}),
            dynCalls()[0].Args);
  EXPECT_TRUE(dynCalls()[1].Args.empty());
  EXPECT_EQ("3: error: operation doesn't have parameter 'bad'\n"
            "4: error: invalid type for dyncall interface\n"
            "5: error: unknown command 'undef' res = ''\n",
            run.Err);
}

} // namespace
