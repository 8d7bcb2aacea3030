//===- ErrorHandling.h - The fatal stop for impossible states ---*- C++ -*-===//
//
// An impossible state (a switch over a closed set that falls through, a
// record in a state no caller can produce) ends the process through one
// function, so that every such stop leaves the same kind of report on
// standard error before the abort.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_ERRORHANDLING_H
#define VORN_SUPPORT_ERRORHANDLING_H

#include "vorn/Compiler.h"

namespace vorn {

/// Writes "fatal: <message>", a line end, a tab and "unreachable" (followed
/// by " at <file>:<line>" when file is not null) and a line end to the error
/// stream, flushes every console stream and aborts without exit handlers.
[[noreturn]] VORN_API void unreachable(const char *message, const char *file,
                                       unsigned line);

} // namespace vorn

/// Stops the process at an impossible state, naming the place in the source.
#define VORN_UNREACHABLE(msg) ::vorn::unreachable((msg), __FILE__, __LINE__)

#endif
