//===- CommandOutput.h - Standard output of a shell command -----*- C++ -*-===//

#ifndef VORN_TESTS_SUPPORT_COMMANDOUTPUT_H
#define VORN_TESTS_SUPPORT_COMMANDOUTPUT_H

#include <cstdio>
#include <string>

namespace vorn {
namespace test {

/// All that Command, run by the shell, writes to its standard output; ""
/// when it cannot be started.
inline std::string commandOutput(const std::string &Command) {
  std::string out;
  FILE *pipe = popen(Command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

} // namespace test
} // namespace vorn

#endif
