//===- Scripting.cpp - Python scripts, Python commands and script-run -----===//
//
// A Python command is a global command whose body is a Python callable: its
// kept positional words become a tuple of strings and its named arguments a
// dictionary, and an integer result is its status (None is success, other
// values fail the command; a SystemExit's code is the status). Commands are never taken
// out of the registry, so removing one leaves it registered but inert. A
// command holds a reference on its callable until it is removed.
// Everything here runs on the command thread.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scripting.h"

#include "PythonRuntime.h"

#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Object.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace vorn;
using Obj = python::Object;
using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

namespace vorn {
namespace scripting {

class PythonCommand;

/// Callable to its command; one entry per callable.
std::map<Obj *, PythonCommand *> &cmdMap() {
  static std::map<Obj *, PythonCommand *> map;
  return map;
}

class PythonCommand : public cl::Command {
public:
  PythonCommand(const std::string &name, Obj *callable)
      : cl::Command(name, {}, "", {}, {}), Callable(callable) {
    pythonRuntime().IncRef(callable);
  }

  ~PythonCommand() override { retire(); }

  /// Leaves the map and lets the callable go; running the command
  /// afterwards reports the removal.
  void retire() {
    if (!Callable)
      return;
    auto entry = cmdMap().find(Callable);
    if (entry != cmdMap().end() && entry->second == this)
      cmdMap().erase(entry);
    // A runtime that has ended took the callable with it.
    if (pythonRuntimeAlive()) {
      PythonInterpreter &py = pythonRuntime();
      PythonInterpreter::Lock lock(py);
      py.DecRef(Callable);
    }
    Callable = nullptr;
  }

  int run(cl::Interpreter *interp, const Named &named, const Positional &) override;

private:
  // A reference is held: a lambda or a function deleted from its module
  // must outlive its command.
  Obj *Callable;
};

namespace {

/// The Python value of a named argument, a new reference (null on failure).
Obj *pythonValueOf(PythonInterpreter &py, const vorn_CmdArg &arg) {
  auto objectName = [](vorn_Object *obj) {
    const char *name = obj ? vorn_nameForObject(obj) : nullptr;
    return std::string(name ? name : "");
  };
  auto text = [&](const std::string &s) { return py.StringFromString(s.c_str()); };
  switch (arg.Type) {
  case voCOK_String:
  case voCOK_Path: return text(arg.String ? arg.String : "");
  case voCOK_Obj: return text(objectName(arg.Obj));
  case voCOK_Int: return py.IntFromLong(long(arg.Integer));
  case voCOK_Double: return py.FloatFromDouble(arg.Real);
  case voCOK_Prop:
  case voCOK_Reg:
  case voCOK_Field:
    return text(objectName(arg.Prop.Obj) + "." + (arg.Prop.Name ? arg.Prop.Name : ""));
  case voCOK_Iface: {
    const char *iface = vorn_nameForInterface(arg.Iface.Obj, arg.Iface.Iface);
    return text(objectName(arg.Iface.Obj) + ":" + (iface ? iface : ""));
  }
  case voCOK_Class: {
    const char *cls = arg.Class ? vorn_nameForClass(arg.Class) : nullptr;
    return text(cls ? cls : "");
  }
  }
  return text("");
}

} // namespace

int PythonCommand::run(cl::Interpreter *interp, const Named &named, const Positional &) {
  if (!Callable)
    return vorn_raiseCmdError(interp, "python command '%s' was removed", Name.c_str());
  if (!pythonRuntimeAlive())
    return vorn_raiseCmdError(interp, "python command '%s': the Python runtime has ended",
                              Name.c_str());
  PythonInterpreter &py = pythonRuntime();
  PythonInterpreter::Lock lock(py);
  Obj *args = py.TupleNew(intptr_t(ArgTexts.size()));
  for (size_t i = 0; i < ArgTexts.size(); ++i)
    py.TupleSetItem(args, intptr_t(i), py.StringFromString(ArgTexts[i].c_str()));
  Obj *kwargs = py.DictNew();
  for (const auto &[key, arg] : named) {
    if (Obj *value = pythonValueOf(py, arg)) {
      py.DictSetItemString(kwargs, key.c_str(), value);
      py.DecRef(value);
    }
  }
  outs().flush();
  Obj *result = nullptr;
  {
    PythonInterpreter::InterruptScope interrupts(py);
    result = py.ObjectCall(Callable, args, kwargs);
  }
  py.DecRef(args);
  py.DecRef(kwargs);
  if (!result) {
    // SystemExit ends the function with its code as the status; anything
    // else prints its traceback.
    bool exited = py.ErrExceptionMatches(*py.ExcSystemExit);
    int status = py.takeException();
    py.run("");
    if (exited)
      return status;
    return vorn_raiseCmdError(interp, "python command '%s' raised an exception",
                              Name.c_str());
  }
  // An integer is the status and None (no return) success; anything else
  // is a mistake in the function, not a success.
  int status = 0;
  std::string wrongType;
  if (py.isInteger(result))
    status = int(uint32_t(py.IntAsLong(result)));
  else if (result != py.NoneValue)
    wrongType = py.typeName(result);
  py.DecRef(result);
  py.run(""); // flushes what the function printed
  if (!wrongType.empty())
    return vorn_raiseCmdError(interp,
                              "python command '%s' returned a value of type '%s', "
                              "not an integer status",
                              Name.c_str(), wrongType.c_str());
  return status;
}

void init() {}
void clean() {}

int run(ScriptLang language, const std::string &text) {
  return run(language, text, "<string>");
}

int run(ScriptLang language, const std::string &text,
        const std::string &fileName) {
  if (language != Python)
    return 1;
  PythonInterpreter &py = pythonRuntime();
  if (!py.loaded()) {
    vorn_logError(nullptr, "%s", PythonNotLoadedMessage);
    return 1;
  }
  return py.run(text, fileName);
}

namespace {

int scriptRun(cl::Interpreter *, const Named &named, const Positional &) {
  const char *file = cl::textArg(named, "file");
  const char *script = cl::textArg(named, "script");
  const char *lang = cl::textArg(named, "lang");
  std::string language = lang ? lang : "python";
  if (!file && !script) {
    errs() << "neither file nor script specified\n";
    return 1;
  }
  std::string text;
  if (script) {
    text = script;
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      errs() << "could not open '" << file << "'\n";
      return -1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (language != "python") {
    errs() << "unsupported language '" << language << "'\n";
    return 1;
  }
  return script ? run(Python, text) : run(Python, text, file);
}

cl::Command ScriptRunCommand("script-run",
                             {cl::Option("file", voCOK_Path, false, "", "", false),
                              cl::Option("lang", voCOK_String, false, "", "", false),
                              cl::Option("script", voCOK_String, false, "", "", false)},
                             scriptRun, "Run script", {}, {});

} // namespace
} // namespace scripting
} // namespace vorn

void vorn_initPythonScriptingSupportModule(void) {}

void *vorn_addPythonCommand(void *, void *arguments) {
  PythonInterpreter &py = pythonRuntime();
  const char *name = nullptr;
  Obj *callable = nullptr, *options = nullptr;
  if (!py.ArgParseTuple(static_cast<Obj *>(arguments), "sOO", &name, &callable, &options))
    return nullptr; // the runtime's argument error is raised in the script
  // The options are walked but declare nothing: options are added to the
  // command through the command interface.
  intptr_t position = 0;
  Obj *key = nullptr, *value = nullptr;
  while (py.DictNext(options, &position, &key, &value)) {
  }
  // The command registers itself; a taken name is reported by the registry
  // and leaves nothing registered.
  auto *command = new scripting::PythonCommand(name, callable);
  if (cl::CommandRegistry::getGlobalCmdRegistry()->getCommand(name) != command) {
    command->retire();
    delete command;
    return py.IntFromLong(-1);
  }
  scripting::cmdMap()[callable] = command; // lives until the process ends
  return py.IntFromLong(0);
}

void vorn_removePythonCommand(void *callable) {
  auto entry = scripting::cmdMap().find(static_cast<Obj *>(callable));
  if (entry != scripting::cmdMap().end())
    entry->second->retire();
}
