//===- Function.h - Built-in functions of the script language ---*- C++ -*-===//
//
// Expressions call functions by name (`hex(255)`). A function is a plain
// body over values with a fixed list of argument kinds and one result kind.
// The library's table of built-in functions is copied into every
// interpreter when it is created, so functions added to one interpreter are
// not seen by another.
//
// A call is checked (typeCheckArgs), its property-reference arguments are
// read (derefArgs), and then it is invoked.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_FUNCTION_H
#define VORN_SUPPORT_COMMANDLINE_FUNCTION_H

#include "vorn/Compiler.h"
#include "vorn/Support/CommandLine/CLIValue.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class Interpreter;

class VORN_API Function {
public:
  using Body =
      std::function<CLIValue(Interpreter &, const std::vector<CLIValue> &)>;

  std::string Name;
  Body Fn;
  std::vector<CLIValue::ValueKind> ArgKinds;
  CLIValue::ValueKind ResultType = CLIValue::Undef;

  /// True when the call may go on; otherwise the reason becomes the
  /// interpreter's pending error. A property reference stands for the kind
  /// its property's type maps to.
  bool typeCheckArgs(Interpreter &interp,
                     const std::vector<CLIValue> &args) const;
  /// Replaces every property reference by the property's value (Undef when
  /// it cannot be read).
  void derefArgs(Interpreter &interp, std::vector<CLIValue> &args) const;
  /// True when every argument has its declared kind (after derefArgs).
  bool argsHaveKinds(const std::vector<CLIValue> &args) const;
  /// Runs the body; its result has the kind ResultType.
  CLIValue invoke(Interpreter &interp, const std::vector<CLIValue> &args) const;
};

/// Copies every built-in function that the interpreter does not have yet
/// into its function table.
VORN_API void registerBuiltins(Interpreter &interp);

} // namespace cl
} // namespace vorn

#endif
