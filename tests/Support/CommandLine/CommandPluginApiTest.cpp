//===- CommandPluginApiTest.cpp - Commands of the plug-in interface -------===//

#include "InterpTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/PlainCCommand.h"
#include "vorn/Support/NewObjectSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cl;
using namespace interp_test;

namespace {

vorn_CmdArg intArg(const char *name, int64_t value) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = voCOK_Int;
  arg.Integer = value;
  return arg;
}

vorn_CmdArg realArg(const char *name, double value) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = voCOK_Double;
  arg.Real = value;
  return arg;
}

vorn_CmdArg textArg(const char *name, const char *value,
                    vorn_CmdOptionKind kind = voCOK_String) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = kind;
  arg.String = value;
  return arg;
}

//===----------------------------------------------------------------------===//
// Class commands
//===----------------------------------------------------------------------===//

TEST(ClassCmdOptionTest, LookupAndRawAccessors) {
  vorn_CmdArg args[] = {intArg("n", -1), intArg("n", 5), realArg("r", 1.5),
                        textArg(nullptr, "positional")};
  EXPECT_EQ(&args[0], vorn_classCmdGetOption(4, args, "n"));
  EXPECT_EQ(&args[2], vorn_classCmdGetOption(4, args, "r"));
  EXPECT_EQ(nullptr, vorn_classCmdGetOption(4, args, "x"));
  EXPECT_EQ(nullptr, vorn_classCmdGetOption(4, args, nullptr));
  EXPECT_EQ(nullptr, vorn_classCmdGetOption(0, nullptr, "n"));

  EXPECT_EQ(-1, vorn_classCmdGetOptionAsInteger(4, args, "n"));
  EXPECT_EQ(std::numeric_limits<uint64_t>::max(),
            vorn_classCmdGetOptionAsUnsigned(4, args, "n"));
  uint64_t bits;
  double real = 1.5;
  std::memcpy(&bits, &real, sizeof(bits));
  EXPECT_EQ(bits, vorn_classCmdGetOptionAsUnsigned(4, args, "r"));
  EXPECT_EQ(int64_t(bits), vorn_classCmdGetOptionAsInteger(4, args, "r"));
}

TEST(ClassCmdOptionDeathTest, MissingArgumentStopsTheProcess) {
  vorn_CmdArg args[] = {intArg("n", 1)};
  EXPECT_DEATH(vorn_classCmdGetOptionAsInteger(1, args, "x"), "opt != nullptr");
  EXPECT_DEATH(vorn_classCmdGetOptionAsUnsigned(1, args, "x"),
               "opt != nullptr");
}

int firstHandler(vorn_Object *, void *, int, const vorn_CmdArg *) { return 0; }
int secondHandler(vorn_Object *, void *, int, const vorn_CmdArg *) { return 9; }

TEST_F(InterpTest, ClassCommandsAreCreatedOnceAndChecked) {
  vorn_Class *cls = vorn_classForName("TObj");
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ(nullptr, vorn_createClassCmd(nullptr, "x", "", firstHandler));
  EXPECT_EQ(nullptr, vorn_createClassCmd(cls, nullptr, "", firstHandler));

  void *cmd = vorn_createClassCmd(cls, "twice", "first doc", firstHandler);
  ASSERT_NE(nullptr, cmd);
  EXPECT_EQ(cmd, vorn_createClassCmd(cls, "twice", "second", secondHandler));
  EXPECT_EQ(cmd, vorn_classGetCmd(cls, "twice"));
  EXPECT_EQ(nullptr, vorn_classGetCmd(cls, "nope"));
  auto *method = static_cast<CommandMethod *>(cmd);
  EXPECT_EQ("first doc", method->Doc);
  EXPECT_EQ(&firstHandler, method->Handler);

  Captured clash = capture([&] {
    return vorn_createClassCmd(cls, "freq", "", firstHandler) ? 1 : 0;
  });
  EXPECT_EQ(0, clash.Status);
  EXPECT_EQ("registering command 'freq' but class 'TObj' already has a "
            "property with that name\n",
            clash.Err);

  EXPECT_EQ(-1, vorn_classCmdAddParam(nullptr, "a", voCOK_Int, 1, ""));
  EXPECT_EQ(-1, vorn_classCmdAddParam(cmd, nullptr, voCOK_Int, 1, ""));
  EXPECT_EQ(0, vorn_classCmdAddParam(cmd, "a", voCOK_Int, 1, "an int"));
  EXPECT_EQ(0, vorn_classCmdAddParam(cmd, "a", voCOK_String, 0, "again"));
  EXPECT_EQ(voCOK_Int, method->Args.at("a").Kind);

  vorn_Object *t0 = vorn_createObject("TObj", "t0", nullptr);
  ASSERT_NE(nullptr, t0);
  Interpreter &interp = *Interp;
  EXPECT_EQ(-1, vorn_objectInvokeCmd(nullptr, &interp, "twice", 0, nullptr));
  EXPECT_EQ(-1, vorn_objectInvokeCmd(t0, &interp, nullptr, 0, nullptr));
  EXPECT_EQ(-1, vorn_objectInvokeCmd(t0, &interp, "nope", 0, nullptr));
  EXPECT_FALSE(interp.isErrorPending());

  EXPECT_EQ(-1, vorn_objectInvokeCmd(t0, &interp, "twice", 0, nullptr));
  EXPECT_EQ("Required option a is not set.", interp.getErrorMessage());
  vorn_CmdArg wrongKind[] = {textArg("a", "1")};
  EXPECT_EQ(-1, vorn_objectInvokeCmd(t0, &interp, "twice", 1, wrongKind));
  EXPECT_EQ("Argument a is not of the expected type.",
            interp.getErrorMessage());
  vorn_CmdArg good[] = {intArg("a", 1)};
  EXPECT_EQ(0, vorn_objectInvokeCmd(t0, &interp, "twice", 1, good));
}

//===----------------------------------------------------------------------===//
// Global commands backed by C functions
//===----------------------------------------------------------------------===//

TEST(PlainCCommandTest, AccessorsReadTheContext) {
  std::map<std::string, vorn_CmdArg> named = {
      {"i", intArg("i", 7)},
      {"up", realArg("up", 2.9)},
      {"down", realArg("down", -2.9)},
      {"huge", realArg("huge", 1e300)},
      {"s", textArg("s", "text")},
      {"p", textArg("p", "a/b", voCOK_Path)},
  };
  vorn_CmdArg object = {};
  object.Name = "o";
  object.Type = voCOK_Obj;
  object.Obj = reinterpret_cast<vorn_Object *>(&named);
  named["o"] = object;
  std::vector<vorn_CmdArg> positional = {textArg(nullptr, "w1"),
                                         textArg(nullptr, "w2")};
  static int data = 0;
  Interpreter *interp = reinterpret_cast<Interpreter *>(&positional);
  // Commands are never deleted: the registry keeps pointing at them.
  static PlainCCommand *cmd =
      new PlainCCommand("pa-accessors", nullptr, "", &data);
  PlainCCommand::Context ctx{cmd, interp, &named, &positional};

  struct Case {
    const char *name;
    int64_t integer;
    double real;
    bool valid;
  } cases[] = {
      {"i", 7, 7.0, true},       {"up", 2, 2.9, true},
      {"down", -2, -2.9, true},  {"huge", 0, 1e300, true},
      {"s", 0, 0.0, true},       {"o", 0, 0.0, true},
      {"missing", 0, 0.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.integer, vorn_cmdGetOptionAsInteger(&ctx, c.name));
    EXPECT_DOUBLE_EQ(c.real, vorn_cmdGetOptionAsReal(&ctx, c.name));
    EXPECT_EQ(c.valid ? 1 : 0, vorn_cmdOptionIsValid(&ctx, c.name));
  }
  EXPECT_STREQ("text", vorn_cmdGetOptionAsString(&ctx, "s"));
  EXPECT_STREQ("a/b", vorn_cmdGetOptionAsString(&ctx, "p"));
  EXPECT_EQ(nullptr, vorn_cmdGetOptionAsString(&ctx, "i"));
  EXPECT_EQ(object.Obj, vorn_cmdGetOptionAsObject(&ctx, "o"));
  EXPECT_EQ(nullptr, vorn_cmdGetOptionAsObject(&ctx, "s"));
  EXPECT_EQ(2u, vorn_cmdGetPosOptSize(&ctx));
  EXPECT_STREQ("w2", vorn_cmdGetPosOpt(&ctx, 1));
  EXPECT_EQ(&data, vorn_cmdGetData(&ctx));
  EXPECT_EQ(interp, vorn_cmdGetInterpreter(&ctx));
}

struct CCall {
  int Count = 0;
  int64_t Value = 0;
  std::string Word;
  void *Interp = nullptr;
};

int cBody(void *ctx) {
  CCall *call = static_cast<CCall *>(vorn_cmdGetData(ctx));
  ++call->Count;
  call->Value = vorn_cmdGetOptionAsInteger(ctx, "value");
  call->Word = vorn_cmdGetPosOptSize(ctx) ? vorn_cmdGetPosOpt(ctx, 0) : "";
  call->Interp = vorn_cmdGetInterpreter(ctx);
  return call->Value < 0 ? vorn_raiseCmdError(call->Interp, "negative") : 0;
}

TEST_F(InterpTest, CCommandsAreRegisteredTrimmedAndRun) {
  static CCall call;
  EXPECT_EQ(nullptr, vorn_createCmd("  while ", cBody, "", &call));
  EXPECT_EQ(nullptr, vorn_createCmd("if", cBody, "", &call));
  EXPECT_EQ(nullptr, Command::findCommand("while"));

  void *cmd = vorn_createCmd("pa-c-cmd\n", cBody, "runs cBody", &call);
  ASSERT_NE(nullptr, cmd);
  EXPECT_EQ(cmd, Command::findCommand("pa-c-cmd"));
  vorn_cmdAddOption(cmd, "value", voCOK_Int, 1, "a value", nullptr);
  vorn_cmdAddOption(cmd, "value", voCOK_String, 0, "ignored", "X");
  auto *plain = static_cast<PlainCCommand *>(cmd);
  ASSERT_EQ(2u, plain->getOptions().size());
  EXPECT_EQ("runs cBody", plain->getDescription());

  EXPECT_EQ(0, vorn_execCommand("pa-c-cmd value=0x20 word"));
  EXPECT_EQ(1, call.Count);
  EXPECT_EQ(32, call.Value);
  EXPECT_EQ("word", call.Word);
  EXPECT_NE(nullptr, call.Interp);

  Captured missing = capture([] { return vorn_execCommand("pa-c-cmd"); });
  EXPECT_EQ(-1, missing.Status);
  EXPECT_EQ(1, call.Count) << "the option check runs before the body";
  EXPECT_EQ(-1, vorn_execCommand("pa-c-cmd value=0 - 1"));
  EXPECT_EQ(2, call.Count);
}

//===----------------------------------------------------------------------===//
// Variables
//===----------------------------------------------------------------------===//

TEST_F(InterpTest, GlobalVariablesThroughPlainFunctions) {
  struct Case {
    const char *name;
    int result;
  } cases[] = {{"a_1", 0},  {"Z", 0},      {"1abc", -1},
               {"a-b", -1}, {"_a", -1},    {"", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, vorn_cmdSetVariable(c.name, "v"));
  }
  EXPECT_EQ(-1, vorn_cmdSetVariable(nullptr, "v"));
  EXPECT_EQ(-1, vorn_cmdSetVariable("a", nullptr));

  ASSERT_EQ(0, vorn_cmdSetVariable("num", "0x10"));
  ASSERT_EQ(0, vorn_cmdSetVariable("word", "hello"));
  const char *num = vorn_cmdGetVariable("num");
  ASSERT_NE(nullptr, num);
  EXPECT_STREQ("16", num);
  EXPECT_STREQ("hello", vorn_cmdGetVariable("word"));
  EXPECT_EQ(nullptr, vorn_cmdGetVariable("nope"));
  EXPECT_EQ(nullptr, vorn_cmdGetVariable(nullptr));
  EXPECT_EQ(CLIValue::Integer, Interp->getGlobal("num")->Value.Kind);
}

} // namespace
