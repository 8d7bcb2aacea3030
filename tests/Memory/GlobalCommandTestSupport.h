//===- GlobalCommandTestSupport.h - Global commands in tests ----*- C++ -*-===//
//
// Runs a global command by name with named arguments, as the interpreter
// would after parsing, and catches what it writes to the console streams.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MEMORY_GLOBALCOMMANDTESTSUPPORT_H
#define VORN_TESTS_MEMORY_GLOBALCOMMANDTESTSUPPORT_H

#include "vorn/CmdArg.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace memtest {

/// What one command call returned and printed.
struct CommandResult {
  int Status = -99;
  std::string Out, Err;
};

/// Runs \p name with \p args through the option checks (\p checked) or
/// straight into its body.
inline CommandResult runGlobalCommand(cl::Interpreter *interp, const char *name,
                                      const std::vector<vorn_CmdArg> &args,
                                      bool checked = true) {
  CommandResult result;
  cl::Command *cmd = cl::Command::findCommand(name);
  EXPECT_NE(cmd, nullptr) << name;
  if (!cmd)
    return result;
  std::map<std::string, vorn_CmdArg> named;
  for (const vorn_CmdArg &arg : args)
    named[arg.Name] = arg;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  result.Status =
      checked ? cmd->invoke(interp, named, {}) : cmd->run(interp, named, {});
  outs().flush();
  errs().flush();
  result.Out = ::testing::internal::GetCapturedStdout();
  result.Err = ::testing::internal::GetCapturedStderr();
  return result;
}

} // namespace memtest
} // namespace vorn

#endif
