//===- CommandTestSupport.h - Global commands run from tests ----*- C++ -*-===//
//
// Builds the typed arguments the interpreter passes after parsing and runs a
// global command by name with both console streams captured. An argument
// built without a name is for maps whose keys already say it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_COMMANDTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_COMMANDTESTSUPPORT_H

#include "vorn/CmdArg.h"
#include "vorn/Interfaces.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cmdtest {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

inline vorn_CmdArg objectArg(const char *name, vorn_Object *obj) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Obj;
  arg.Obj = obj;
  return arg;
}
inline vorn_CmdArg objectArg(vorn_Object *obj) {
  return objectArg(nullptr, obj);
}

inline vorn_CmdArg textArg(const char *name, const char *text) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_String;
  arg.String = text;
  return arg;
}

inline vorn_CmdArg pathArg(const char *name, const char *text) {
  vorn_CmdArg arg = textArg(name, text);
  arg.Type = voCOK_Path;
  return arg;
}

inline vorn_CmdArg intArg(const char *name, int64_t value) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Int;
  arg.Integer = value;
  return arg;
}
inline vorn_CmdArg intArg(int64_t value) { return intArg(nullptr, value); }

inline vorn_CmdArg realArg(const char *name, double value) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Double;
  arg.Real = value;
  return arg;
}
inline vorn_CmdArg realArg(double value) { return realArg(nullptr, value); }

inline vorn_CmdArg classArg(const char *name, vorn_Class *cls) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Class;
  arg.Class = cls;
  return arg;
}

inline vorn_CmdArg propArg(const char *name, vorn_Object *obj,
                           const char *prop) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Prop;
  arg.Prop.Obj = obj;
  arg.Prop.Name = prop;
  return arg;
}

inline vorn_CmdArg ifaceArg(const char *name, vorn_Object *obj,
                            const char *iface) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Iface;
  arg.Iface = vorn_getInterfaceRef(obj, iface, 0);
  return arg;
}

/// Named arguments keyed by their own names.
template <typename List> Named argsOf(const List &list) {
  Named named;
  for (const vorn_CmdArg &arg : list)
    named[arg.Name] = arg;
  return named;
}
inline Named args(std::initializer_list<vorn_CmdArg> list) {
  return argsOf(list);
}

/// What one command returned and printed.
struct CommandOutcome {
  int Status = -2;
  std::string Out;
  std::string Err;
};

/// Runs \p body with both console streams captured (at the descriptor, so
/// output of foreign runtimes is caught too). Output pending before the
/// call stays out of the capture.
inline CommandOutcome captureOutcome(const std::function<int()> &body) {
  CommandOutcome outcome;
  outs().flush();
  errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  outcome.Status = body();
  outs().flush();
  errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  outcome.Err = ::testing::internal::GetCapturedStderr();
  outcome.Out = ::testing::internal::GetCapturedStdout();
  return outcome;
}

/// Runs global command \p name through its option checks, or with
/// \p checked clear straight into its body; a missing command fails the
/// test and gives status -2.
inline CommandOutcome runCommand(cl::Interpreter *interp, const char *name,
                                 const Named &named,
                                 const Positional &positional = {},
                                 bool checked = true) {
  cl::Command *cmd = cl::Command::findCommand(name);
  if (!cmd) {
    ADD_FAILURE() << "no command " << name;
    return CommandOutcome();
  }
  return captureOutcome([&] {
    return checked ? cmd->invoke(interp, named, positional)
                   : cmd->run(interp, named, positional);
  });
}

} // namespace cmdtest
} // namespace vorn

#endif
