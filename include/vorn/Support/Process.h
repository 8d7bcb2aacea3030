//===- Process.h - Starting outside programs --------------------*- C++ -*-===//
//
// Both helpers block the calling thread until the child ends and hand back
// the wait status of the system unchanged; neither reports anything itself.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_PROCESS_H
#define VORN_SUPPORT_PROCESS_H

#include "vorn/Compiler.h"

#include <string>
#include <utility>

namespace vorn {
namespace os {
namespace process {

/// Runs \p program (looked up on PATH when it holds no slash) with the
/// null-terminated argument vector \p argv, whose first element is by
/// convention the program name; a null \p argv passes the program name
/// alone. Standard input, output and error are shared with the child.
/// Returns the wait status of the child (0 for a normal exit with status 0);
/// a program that cannot be started shows as a child that exited with status
/// 127; -1 when no child could be created.
VORN_API int exec(const char *program, const char **argv);

/// Whether a result of exec says the program never ran: no child, or a
/// child that could not start it.
VORN_API bool notStarted(int status);

/// Runs \p command through the shell with each element of the
/// null-terminated \p args (may be null) appended as one quoted word, and
/// collects its standard output without trailing white space. The command
/// text itself is shell syntax: it must come from the program, never from
/// the user, whose text belongs in \p args. Returns the close status (a wait
/// status) and the output; -1 and an empty text when the pipe cannot be set
/// up.
VORN_API std::pair<int, std::string> popen(const char *command,
                                           const char **args);

} // namespace process
} // namespace os
} // namespace vorn

#endif
