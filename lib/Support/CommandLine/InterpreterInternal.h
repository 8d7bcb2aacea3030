//===- InterpreterInternal.h - Shared helpers of the interpreter -*- C++ -*-===//
//
// The interpreter's recursive walks (commands inside statements, operands
// inside operators, script-defined commands calling each other) all count
// one nesting depth, so that a deep or endlessly recursive script fails
// with one message instead of overflowing the host's stack.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_COMMANDLINE_INTERPRETERINTERNAL_H
#define VORN_LIB_SUPPORT_COMMANDLINE_INTERPRETERINTERNAL_H

#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/StackSpace.h"

#include <string>

namespace vorn {
namespace cl {

class EvalDepthGuard {
public:
  EvalDepthGuard(Interpreter &interp, unsigned line) : Interp(interp) {
    // The depth bounds ordinary nesting; the stack left bounds it on small
    // stacks and with the larger frames of instrumented builds.
    if ((++Interp.EvalDepth > Interpreter::MaxEvalDepth ||
         stackSpaceLeft() < StackReserve) &&
        !unwinding()) {
      Interp.Diags.error(line, "nesting too deep");
      unwinding() = true;
    }
  }
  ~EvalDepthGuard() {
    if (--Interp.EvalDepth == 0)
      unwinding() = false;
  }
  EvalDepthGuard(const EvalDepthGuard &) = delete;
  EvalDepthGuard &operator=(const EvalDepthGuard &) = delete;

  /// False once the limit has been passed: the evaluation is being
  /// abandoned, and failures on the way out are not reported again.
  bool ok() const { return !unwinding(); }
  static bool abandoning(const Interpreter &interp);

private:
  Interpreter &Interp;
  bool &unwinding() { return Interp.Unwinding; }
  bool unwinding() const { return Interp.Unwinding; }
};

inline bool EvalDepthGuard::abandoning(const Interpreter &interp) {
  return interp.Unwinding;
}

/// The text between the quotes of a String token (quotes that are missing
/// at the end of an unfinished string are not removed).
std::string stringTokenText(const Token &tok);

} // namespace cl
} // namespace vorn

#endif
