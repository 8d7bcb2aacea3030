//===- CLIVariable.cpp - Script variables of an interpreter ---------------===//
//
// Dynamic invocation is a property of the expression that found a command,
// not of a stored value, so a variable never keeps it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/CLIVariable.h"

#include <utility>

namespace vorn {
namespace cl {

CLIVariable::CLIVariable(const std::string &name, const char *text,
                         const char *doc)
    : Name(name), Value(text ? text : "", false), Doc(doc ? doc : "") {}

CLIVariable::CLIVariable(const std::string &name, const vorn_CmdArg &arg,
                         const char *doc)
    : Name(name), Value(arg), Doc(doc ? doc : "") {}

CLIVariable::CLIVariable(const std::string &name, const CLIValue &value,
                         const char *doc)
    : Name(name), Value(value), Doc(doc ? doc : "") {}

CLIVariable::CLIVariable(CLIVariable &&other)
    : Name(std::move(other.Name)), Value(other.Value),
      Doc(std::move(other.Doc)) {}

CLIVariable &CLIVariable::operator=(CLIVariable &&other) {
  if (this == &other)
    return *this;
  Name = std::move(other.Name);
  Value = other.Value;
  Value.Dynamic = false;
  Doc = std::move(other.Doc);
  return *this;
}

} // namespace cl
} // namespace vorn
