//===- CommandPluginApi.cpp - Commands of the plug-in interface -----------===//
//
// The plain functions behind vorn/Commands.h. They are called from C code,
// so each one catches whatever the C++ below it throws and answers with its
// failure value instead.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/PlainCCommand.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

//===----------------------------------------------------------------------===//
// PlainCCommand
//===----------------------------------------------------------------------===//

namespace vorn {
namespace cl {

PlainCCommand::PlainCCommand(const char *name, vorn_CommandFunc func,
                             const char *help, void *data)
    : Command(name ? name : "", {}, help ? help : "", {}, {}), Func(func),
      Data(data) {}

int PlainCCommand::run(Interpreter *interp,
                       const std::map<std::string, vorn_CmdArg> &named,
                       const std::vector<vorn_CmdArg> &positional) {
  if (!Func)
    return -1;
  Context context{this, interp, &named, &positional};
  return Func(&context);
}

void CommandBase::addOption(const Option &option) {
  OptionIndex.emplace(option.Name, Options.size());
  Options.push_back(option);
}

} // namespace cl
} // namespace vorn

namespace {

cl::PlainCCommand::Context *contextOf(void *ctx) {
  VORN_ASSERT(ctx != nullptr, "null command context");
  return static_cast<cl::PlainCCommand::Context *>(ctx);
}

const vorn_CmdArg *namedArg(void *ctx, const char *name) {
  cl::PlainCCommand::Context *context = contextOf(ctx);
  if (!name || !context->Named)
    return nullptr;
  auto found = context->Named->find(name);
  return found == context->Named->end() ? nullptr : &found->second;
}

const vorn_CmdArg *requiredOption(int argc, const vorn_CmdArg *argv,
                                  const char *name) {
  const vorn_CmdArg *opt = vorn_classCmdGetOption(argc, argv, name);
  VORN_ASSERT(opt != nullptr, "");
  return opt;
}

bool isIdentifier(const char *name) {
  auto isLetter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (!isLetter(name[0]))
    return false;
  for (const char *p = name + 1; *p; ++p)
    if (!isLetter(*p) && !(*p >= '0' && *p <= '9') && *p != '_')
      return false;
  return true;
}

std::string trimmedName(const char *name) {
  std::string text = name;
  const char *blanks = " \t\n\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return "";
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

/// Adds the installation's "sysconfig" directory to the search path.
void addSysconfigPath() {
  std::string dir = os::path::findResourceDir("sysconfig");
  if (!dir.empty())
    cl::Interpreter::appendPath(dir);
}

} // namespace

//===----------------------------------------------------------------------===//
// Class commands
//===----------------------------------------------------------------------===//

void *vorn_createClassCmd(void *Cls, const char *Name, const char *Doc,
                          vorn_ClassCommandFunc Func) {
  if (!Cls || !Name)
    return nullptr;
  try {
    NativeClass *cls = NativeClass::of(static_cast<vorn_Class *>(Cls));
    if (!cls)
      return nullptr;
    return cls->addCommand(Name, Doc ? Doc : "", Func);
  } catch (...) {
    return nullptr;
  }
}

void *vorn_classGetCmd(void *Cls, const char *Name) {
  if (!Cls || !Name)
    return nullptr;
  NativeClass *cls = NativeClass::of(static_cast<vorn_Class *>(Cls));
  if (!cls)
    return nullptr;
  auto found = cls->cmd_find(Name);
  return found == cls->Cmds.end() ? nullptr : &found->second;
}

int vorn_classCmdAddParam(void *Cmd, const char *Name, vorn_CmdOptionKind Kind,
                          int Required, const char *Doc) {
  if (!Cmd || !Name)
    return -1;
  try {
    static_cast<CommandMethod *>(Cmd)->addArg(Name, Kind, Required != 0,
                                              Doc ? Doc : "");
  } catch (...) {
    return -1;
  }
  return 0;
}

const vorn_CmdArg *vorn_classCmdGetOption(int Argc, const vorn_CmdArg *Argv,
                                          const char *Name) {
  if (!Argv || !Name)
    return nullptr;
  for (int i = 0; i < Argc; ++i)
    if (Argv[i].Name && std::strcmp(Argv[i].Name, Name) == 0)
      return &Argv[i];
  return nullptr;
}

int64_t vorn_classCmdGetOptionAsInteger(int Argc, const vorn_CmdArg *Argv,
                                        const char *Name) {
  const vorn_CmdArg *opt = requiredOption(Argc, Argv, Name);
  int64_t value;
  std::memcpy(&value, &opt->String, sizeof(value));
  return value;
}

uint64_t vorn_classCmdGetOptionAsUnsigned(int Argc, const vorn_CmdArg *Argv,
                                          const char *Name) {
  const vorn_CmdArg *opt = requiredOption(Argc, Argv, Name);
  uint64_t value;
  std::memcpy(&value, &opt->String, sizeof(value));
  return value;
}

int vorn_objectInvokeCmd(void *Obj, void *Interp, const char *Name, int Argc,
                         const vorn_CmdArg *Argv) {
  if (!Obj || !Name)
    return -1;
  vorn_Object *obj = static_cast<vorn_Object *>(Obj);
  try {
    NativeClass *cls = NativeClass::of(obj);
    if (!cls)
      return -1;
    auto found = cls->cmd_find(Name);
    if (found == cls->Cmds.end())
      return -1;
    std::vector<vorn_CmdArg> args;
    if (Argv && Argc > 0)
      args.assign(Argv, Argv + Argc);
    return found->second.invokeCommand(
        obj, static_cast<cl::Interpreter *>(Interp), args);
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(Interp, "%s: %s", Name, e.what());
  } catch (...) {
    return vorn_raiseCmdError(Interp, "%s: command failed", Name);
  }
}

//===----------------------------------------------------------------------===//
// Global commands backed by C functions
//===----------------------------------------------------------------------===//

void *vorn_createCmd(const char *Name, vorn_CommandFunc Func, const char *Help,
                     void *Data) {
  if (!Name)
    return nullptr;
  try {
    std::string name = trimmedName(Name);
    if (name == "if" || name == "else" || name == "while" || name == "for")
      return nullptr;
    // The registry only names its commands; these are kept until exit.
    static std::vector<std::unique_ptr<cl::PlainCCommand>> created;
    created.push_back(
        std::make_unique<cl::PlainCCommand>(name.c_str(), Func, Help, Data));
    return static_cast<cl::Command *>(created.back().get());
  } catch (...) {
    return nullptr;
  }
}

void vorn_cmdAddOption(void *Cmd, const char *Name, vorn_CmdOptionKind Kind,
                       int Required, const char *Doc, const char *DefaultVar) {
  if (!Cmd || !Name)
    return;
  try {
    // Any command: those of plug-ins and those of scripts.
    static_cast<cl::Command *>(Cmd)->addOption(
        cl::Option(Name, Kind, Required != 0, Doc ? Doc : "",
                   DefaultVar ? DefaultVar : "", false));
  } catch (...) {
  }
}

void vorn_disposeCmd(const char *) {}

void *vorn_cmdGetData(void *Ctx) { return contextOf(Ctx)->Cmd->getData(); }

void *vorn_cmdGetInterpreter(void *Ctx) { return contextOf(Ctx)->Interp; }

int64_t vorn_cmdGetOptionAsInteger(void *Ctx, const char *Name) {
  const vorn_CmdArg *arg = namedArg(Ctx, Name);
  if (!arg)
    return 0;
  if (arg->Type == voCOK_Int)
    return arg->Integer;
  if (arg->Type == voCOK_Double) {
    // Truncation toward zero; a real beyond the integers has no value.
    if (!(arg->Real >= -9223372036854775808.0 &&
          arg->Real < 9223372036854775808.0))
      return 0;
    return int64_t(arg->Real);
  }
  return 0;
}

double vorn_cmdGetOptionAsReal(void *Ctx, const char *Name) {
  const vorn_CmdArg *arg = namedArg(Ctx, Name);
  if (!arg)
    return 0.0;
  if (arg->Type == voCOK_Double)
    return arg->Real;
  if (arg->Type == voCOK_Int)
    return double(arg->Integer);
  return 0.0;
}

void *vorn_cmdGetOptionAsObject(void *Ctx, const char *Name) {
  const vorn_CmdArg *arg = namedArg(Ctx, Name);
  return arg && arg->Type == voCOK_Obj ? arg->Obj : nullptr;
}

const char *vorn_cmdGetOptionAsString(void *Ctx, const char *Name) {
  const vorn_CmdArg *arg = namedArg(Ctx, Name);
  return arg && (arg->Type == voCOK_String || arg->Type == voCOK_Path)
             ? arg->String
             : nullptr;
}

int vorn_cmdOptionIsValid(void *Ctx, const char *Name) {
  return namedArg(Ctx, Name) ? 1 : 0;
}

size_t vorn_cmdGetPosOptSize(void *Ctx) {
  cl::PlainCCommand::Context *context = contextOf(Ctx);
  return context->Positional ? context->Positional->size() : 0;
}

const char *vorn_cmdGetPosOpt(void *Ctx, size_t Index) {
  cl::PlainCCommand::Context *context = contextOf(Ctx);
  VORN_ASSERT(context->Positional && Index < context->Positional->size(),
              "positional argument index out of range");
  const vorn_CmdArg &arg = (*context->Positional)[Index];
  const char *value;
  std::memcpy(&value, &arg.String, sizeof(value));
  return value;
}

//===----------------------------------------------------------------------===//
// Command text, script files and variables
//===----------------------------------------------------------------------===//

namespace {
/// What the commands printed goes out before the caller prints again (a
/// script's own output to the same stream, when it is not a terminal).
struct FlushOnReturn {
  ~FlushOnReturn() {
    outs().flush();
    errs().flush();
  }
};
} // namespace

int vorn_execCommand(const char *Text) {
  if (!Text)
    return -1;
  FlushOnReturn flush;
  try {
    cl::Interpreter interp(std::strlen(Text), Text);
    addSysconfigPath();
    // Every line of the text runs; the rest is never dropped unseen.
    return interp.readEvalCommands();
  } catch (const std::exception &e) {
    errs().error() << e.what() << "\n";
  } catch (...) {
  }
  return -1;
}

int vorn_execCommandFile(const char *Path) {
  if (!Path)
    return -1;
  FlushOnReturn flush;
  try {
    return cl::Interp->readEvalFile(Path);
  } catch (const std::exception &e) {
    errs().error() << e.what() << "\n";
  } catch (...) {
  }
  return -1;
}

int vorn_cmdSetVariable(const char *Name, const char *Value) {
  if (!Name || !Value || !isIdentifier(Name))
    return -1;
  try {
    cl::Interp->addGlobalVar(Name, Value);
  } catch (...) {
    return -1;
  }
  return 0;
}

const char *vorn_cmdGetVariable(const char *Name) {
  if (!Name)
    return nullptr;
  thread_local std::string text;
  try {
    const cl::CLIVariable *var = cl::Interp->getGlobal(Name);
    if (!var)
      return nullptr;
    text = var->Value.asString();
  } catch (...) {
    return nullptr;
  }
  return text.c_str();
}
