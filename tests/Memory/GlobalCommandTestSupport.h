//===- GlobalCommandTestSupport.h - Global commands in tests ----*- C++ -*-===//
//
// The memory tests' name for the command runner of the support tests, with
// the arguments given as a list.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MEMORY_GLOBALCOMMANDTESTSUPPORT_H
#define VORN_TESTS_MEMORY_GLOBALCOMMANDTESTSUPPORT_H

#include "../Support/CommandTestSupport.h"

#include <vector>

namespace vorn {
namespace memtest {

using CommandResult = cmdtest::CommandOutcome;

/// Runs \p name with \p args through the option checks (\p checked) or
/// straight into its body.
inline CommandResult runGlobalCommand(cl::Interpreter *interp, const char *name,
                                      const std::vector<vorn_CmdArg> &args,
                                      bool checked = true) {
  return cmdtest::runCommand(interp, name, cmdtest::argsOf(args), {}, checked);
}

} // namespace memtest
} // namespace vorn

#endif
