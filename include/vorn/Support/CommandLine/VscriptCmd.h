//===- VscriptCmd.h - Commands defined in the script language ---*- C++ -*-===//
//
// `defcmd name(param: type, ...) { body }` stores a deep copy of its syntax
// tree, with every token text copied into the command's own pool, so the
// command outlives the script text it was read from. Invoking it binds the
// named arguments as variables of a new scope and runs the body there.
// Every parameter is required.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_VSCRIPTCMD_H
#define VORN_SUPPORT_COMMANDLINE_VSCRIPTCMD_H

#include "vorn/Support/CommandLine/AST.h"
#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class Interpreter;

class VORN_API VscriptCmd {
public:
  std::string Name;
  /// Owns the texts the definition's tokens point at.
  std::set<std::string> TextPool;
  std::unique_ptr<CmdDefNode> Definition;
  /// Parameter name to kind; a name declared twice keeps its first kind.
  std::map<std::string, vorn_CmdOptionKind> Parameters;

  /// Takes the copy of a checked definition (every type name known).
  explicit VscriptCmd(std::unique_ptr<CmdDefNode> definition);
  VscriptCmd(VscriptCmd &&) = default;
  VscriptCmd &operator=(VscriptCmd &&) = default;
  ~VscriptCmd();

  /// The kind of a parameter type name ("int", "path", ...); false for a
  /// name that is no type.
  static bool kindForTypeName(const std::string &typeName,
                              vorn_CmdOptionKind &kind);

  /// Runs the body with the named arguments as variables; the positional
  /// ones are not used.
  int invoke(Interpreter *interp,
             const std::map<std::string, vorn_CmdArg> &named,
             const std::vector<vorn_CmdArg> &positional = {});
};

} // namespace cl
} // namespace vorn

#endif
