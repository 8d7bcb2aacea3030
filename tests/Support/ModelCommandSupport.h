//===- ModelCommandSupport.h - Class commands of built-in models -*- C++ -*-===//
//
// Runs a class command with named arguments through an interpreter, so that
// a command's error text can be read back.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_MODELCOMMANDSUPPORT_H
#define VORN_TESTS_SUPPORT_MODELCOMMANDSUPPORT_H

#include "CommandTestSupport.h"
#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace modeltest {

using cmdtest::intArg;
using cmdtest::pathArg;
using cmdtest::realArg;
inline vorn_CmdArg stringArg(const char *name, const char *text) {
  return cmdtest::textArg(name, text);
}

inline vorn_CmdArg propArg(const char *name, vorn_Object *obj,
                           const char *prop) {
  vorn_CmdArg a{};
  a.Name = name;
  a.Type = voCOK_Prop;
  a.Prop.Obj = obj;
  a.Prop.Name = prop;
  return a;
}

/// Runs class command \p name of \p obj; the status, with the error text in
/// \p error.
inline int invoke(vorn_Object *obj, const char *name,
                  std::vector<vorn_CmdArg> args, std::string *error = nullptr) {
  cl::Interpreter interp;
  interp.clearError();
  int status = vorn_objectInvokeCmd(obj, &interp, name, int(args.size()),
                                    args.empty() ? nullptr : args.data());
  if (error)
    *error = interp.getErrorMessage();
  return status;
}

inline std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

} // namespace modeltest
} // namespace vorn

#endif
