//===- CLIVariable.h - Script variables of an interpreter -------*- C++ -*-===//
//
// A script variable is a name, a value and an optional description. The
// interpreter keeps them by value in its scope maps; setting a variable
// that exists moves a new record over the old one, which therefore also
// loses its description.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_CLIVARIABLE_H
#define VORN_SUPPORT_COMMANDLINE_CLIVARIABLE_H

#include "vorn/Support/CommandLine/CLIValue.h"
#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"

#include <string>

namespace vorn {
namespace cl {

class VORN_API CLIVariable {
public:
  std::string Name;
  CLIValue Value;
  /// Empty when none was given.
  std::string Doc;

  /// The value is read from \p text (a number when it spells one; the text
  /// is kept). A null \p doc gives an empty description.
  CLIVariable(const std::string &name, const char *text, const char *doc);
  CLIVariable(const std::string &name, const vorn_CmdArg &arg,
              const char *doc);
  CLIVariable(const std::string &name, const CLIValue &value,
              const char *doc);

  /// Moves the name and the description and copies the value by its kind;
  /// a dynamic command reference does not stay dynamic.
  CLIVariable(CLIVariable &&other);
  CLIVariable &operator=(CLIVariable &&other);
  CLIVariable(const CLIVariable &) = delete;
  CLIVariable &operator=(const CLIVariable &) = delete;
};

} // namespace cl
} // namespace vorn

#endif
