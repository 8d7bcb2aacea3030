//===- InterpTestSupport.cpp - A model and commands for interpreter tests -===//

#include "InterpTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <regex>
#include <stdexcept>
#include <vector>

using namespace vorn;

namespace interp_test {

namespace {

vorn_Object *createTObj(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(TObj)));
}

void disposeTObj(void *obj) {
  std::free(static_cast<TObj *>(obj)->Label);
  std::free(obj);
}

int ping(vorn_Object *) { return 7; }
TIface TheIface = {ping};

/// One argument as "name:kind=value".
std::string describe(const vorn_CmdArg &arg) {
  std::string text = arg.Name ? std::string(arg.Name) : std::string("_");
  switch (arg.Type) {
  case voCOK_String:
    return text + ":string=" + arg.String;
  case voCOK_Path:
    return text + ":path=" + arg.String;
  case voCOK_Int:
    return text + ":int=" + std::to_string(arg.Integer);
  case voCOK_Double: {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", arg.Real);
    return text + ":real=" + buffer;
  }
  case voCOK_Obj:
    return text + ":object=" + (arg.Obj ? arg.Obj->Name : "(null)");
  case voCOK_Prop:
    return text + ":prop=" + (arg.Prop.Obj ? arg.Prop.Obj->Name : "(null)") +
           "." + arg.Prop.Name;
  case voCOK_Iface: {
    const char *name = vorn_nameForInterface(arg.Iface.Obj, arg.Iface.Iface);
    return text + ":iface=" + (arg.Iface.Obj ? arg.Iface.Obj->Name : "(null)") +
           ":" + (name ? name : "?");
  }
  case voCOK_Class:
    return text + ":class=" + vorn_nameForClass(arg.Class);
  default:
    return text + ":kind" + std::to_string(int(arg.Type));
  }
}

int pokeCmd(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv) {
  const vorn_CmdArg *addr = vorn_classCmdGetOption(argc, argv, "addr");
  const vorn_CmdArg *file = vorn_classCmdGetOption(argc, argv, "file");
  if (!addr || !file)
    return vorn_raiseCmdError(interp, "poke: missing argument");
  outs() << obj->Name << ".poke addr=" << addr->Integer
         << " file=" << file->String << "\n";
  return 0;
}

int argsCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  outs() << obj->Name << ".args";
  for (int i = 0; i < argc; ++i)
    outs() << " " << describe(argv[i]);
  outs() << "\n";
  return 0;
}

int failCmd(vorn_Object *obj, void *interp, int, const vorn_CmdArg *) {
  return vorn_raiseCmdError(interp, "%s refuses", obj->Name);
}

int quietFailCmd(vorn_Object *, void *, int, const vorn_CmdArg *) { return 3; }

int throwCmd(vorn_Object *, void *, int, const vorn_CmdArg *) {
  throw std::runtime_error("model exploded");
}

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

int printArgs(const char *name, const Named &named,
              const Positional &positional) {
  outs() << name;
  for (const auto &entry : named)
    outs() << " " << describe(entry.second);
  for (const vorn_CmdArg &arg : positional)
    outs() << " " << describe(arg);
  outs() << "\n";
  return 0;
}

cl::Command EchoCommand(
    "it-echo",
    {cl::Option("name", voCOK_String, false, "", "", false),
     cl::Option("file", voCOK_Path, false, "", "", false),
     cl::Option("count", voCOK_Int, false, "", "", false),
     cl::Option("time", voCOK_Double, false, "", "", false),
     cl::Option("target", voCOK_Obj, false, "", "", false),
     cl::Option("prop", voCOK_Prop, false, "", "", false),
     cl::Option("port", voCOK_Iface, false, "", "", false),
     cl::Option("cls", voCOK_Class, false, "", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &positional) {
      return printArgs("it-echo", named, positional);
    },
    "prints its arguments", {}, {});

cl::Command NeedCommand(
    "it-need", {cl::Option("value", voCOK_Int, true, "", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &positional) {
      return printArgs("it-need", named, positional);
    },
    "needs a value", {}, {});

cl::Command FailCommand(
    "it-fail", {},
    [](cl::Interpreter *interp, const Named &, const Positional &) {
      return vorn_raiseCmdError(interp, "it-fail was asked to fail");
    },
    "fails", {}, {});

cl::Command ThrowCommand(
    "it-throw", {},
    [](cl::Interpreter *, const Named &, const Positional &) -> int {
      throw std::runtime_error("body threw");
    },
    "throws", {}, {});

} // namespace

vorn_Class *registerTObj() {
  vorn_Class *cls = vorn_registerClass("TObj", createTObj, disposeTObj);
  if (!cls)
    return nullptr;
  vorn_addScalarProperty(cls, "freq", offsetof(TObj, Freq), voTY_U32,
                         "frequency");
  vorn_addScalarProperty(cls, "small", offsetof(TObj, Small), voTY_U8, "");
  vorn_addScalarProperty(cls, "offset", offsetof(TObj, Offset), voTY_I32, "");
  vorn_addScalarProperty(cls, "ratio", offsetof(TObj, Ratio), voTY_Double, "");
  vorn_addScalarProperty(cls, "label", offsetof(TObj, Label), voTY_String, "");
  vorn_addScalarProperty(cls, "peer", offsetof(TObj, Peer), voTY_Obj, "");
  vorn_addArrayProperty(cls, "regs", offsetof(TObj, Regs), voTY_U32, 4, "");
  vorn_addScalarProperty(cls, "config.timeout", offsetof(TObj, Timeout),
                         voTY_U32, "");
  vorn_addInterface(cls, "TIface", "TIface", &TheIface, 0, "test interface");

  void *poke = vorn_createClassCmd(cls, "poke", "writes a file", pokeCmd);
  vorn_classCmdAddParam(poke, "addr", voCOK_Int, 1, "address");
  vorn_classCmdAddParam(poke, "file", voCOK_Path, 1, "file");
  void *args = vorn_createClassCmd(cls, "args", "prints its arguments", argsCmd);
  vorn_classCmdAddParam(args, "n", voCOK_Int, 0, "");
  vorn_classCmdAddParam(args, "t", voCOK_Double, 0, "");
  vorn_classCmdAddParam(args, "s", voCOK_String, 0, "");
  vorn_classCmdAddParam(args, "p", voCOK_Path, 0, "");
  vorn_classCmdAddParam(args, "o", voCOK_Obj, 0, "");
  vorn_classCmdAddParam(args, "r", voCOK_Prop, 0, "");
  vorn_classCmdAddParam(args, "i", voCOK_Iface, 0, "");
  vorn_classCmdAddParam(args, "c", voCOK_Class, 0, "");
  vorn_createClassCmd(cls, "fail", "fails with a message", failCmd);
  vorn_createClassCmd(cls, "quiet-fail", "fails with status 3", quietFailCmd);
  vorn_createClassCmd(cls, "explode", "throws", throwCmd);
  return cls;
}

static std::string withoutColours(const std::string &text) {
  static const std::regex sequence("\033\\[[0-9;]*m");
  return std::regex_replace(text, sequence, "");
}

Captured capture(const std::function<int()> &body) {
  Captured result;
  outs().flush();
  errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  result.Status = body();
  outs().flush();
  errs().flush();
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  result.Err = withoutColours(testing::internal::GetCapturedStderr());
  result.Out = withoutColours(testing::internal::GetCapturedStdout());
  return result;
}

void InterpTest::resetGlobalInterpreter() {
  cl::Interpreter &interp = *cl::Interp;
  interp.Scopes.clear();
  interp.Scopes.emplace_back();
  interp.resetError();
}

void InterpTest::SetUp() {
  vorn_objsysClear();
  resetGlobalInterpreter();
  ASSERT_NE(registerTObj(), nullptr);
}

void InterpTest::TearDown() {
  vorn_objsysClear();
  resetGlobalInterpreter();
}

} // namespace interp_test
