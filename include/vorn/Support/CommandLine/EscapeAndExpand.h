//===- EscapeAndExpand.h - Escapes and variables in arguments - -*- C++ -*-===//
//-*-===//
//
// Command words reach a command with their backslash escapes and $name or
// ${name} references to global variables still in them; these helpers
// rewrite them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_ESCAPEANDEXPAND_H
#define VORN_SUPPORT_COMMANDLINE_ESCAPEANDEXPAND_H

#include "vorn/Compiler.h"

#include <string>

namespace vorn {
namespace cl {

class Interpreter;

/// Rewrites escapes and variable references of `text` in place, reading the
/// variables from the global interpreter (the interpreter argument is not
/// used). False, with a message on the error stream, for an unbalanced brace
/// or an unknown variable; the text then keeps the replacements made so far.
VORN_API bool escapeAndExpand(std::string &text, Interpreter *interp);

/// The signed 32-bit decimal number between the first "[" and the first "]"
/// of `text`, or `defaultIndex` when there is none.
VORN_API long getIndex(const char *text, unsigned long defaultIndex);

} // namespace cl
} // namespace vorn

#endif
