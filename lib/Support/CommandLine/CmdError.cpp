//===- CmdError.cpp - Error channel of command bodies ---------------------===//
//
// Plug-ins hold the interpreter only as an untyped context pointer, so the
// channel is a C function; it is called on the failure path and must itself
// never throw into C code.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <cstdarg>

using namespace vorn;

int vorn_raiseCmdError(void *interp, const char *format, ...) {
  va_list args;
  va_start(args, format);
  try {
    cl::Interpreter *target =
        interp ? static_cast<cl::Interpreter *>(interp) : &*cl::Interp;
    target->raiseErrorVargs(format, args);
  } catch (...) {
    // Out of memory while recording the message: the command still fails.
  }
  va_end(args);
  return -1;
}
