//===- Process.cpp - Starting outside programs ----------------------------===//
//
// The library runs threads (logging, the scheduler, plug-ins), and between
// fork and exec a child of a threaded process may only make async-signal-safe
// calls: a lock held by another thread at the fork stays locked for ever in
// the child. So children are started with posix_spawnp, which does the path
// search and the exec without running any of the caller's code in the child.
//
// popen hands a command line to the shell. Only the command is shell syntax;
// every argument is quoted so that blanks, operators and quotes in it reach
// the program as one unchanged word.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Process.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vorn {
namespace os {
namespace process {

namespace {

/// The status a shell gives a command it cannot run.
constexpr int CannotRunExitStatus = 127;

std::string shellQuote(const char *word) {
  std::string quoted = "'";
  for (const char *c = word; *c; ++c) {
    if (*c == '\'')
      quoted += "'\\''";
    else
      quoted += *c;
  }
  quoted += '\'';
  return quoted;
}

} // namespace

bool notStarted(int status) {
  return status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

int exec(const char *program, const char **argv) {
  if (!program)
    return -1;
  const char *programOnly[] = {program, nullptr};
  char *const *arguments = const_cast<char *const *>(argv ? argv : programOnly);

  pid_t child;
  int error =
      ::posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
  if (error != 0) {
    // Lack of resources means no child was made. Anything else means the
    // child was made but could not become the program (it has already been
    // reaped); the caller sees it as a child that failed to start.
    if (error == EAGAIN || error == ENOMEM || error == ENOSYS)
      return -1;
    return W_EXITCODE(CannotRunExitStatus, 0);
  }

  int status = 0;
  pid_t waited;
  do
    waited = ::waitpid(child, &status, 0);
  while (waited == -1 && errno == EINTR);
  if (waited == -1)
    return -1;
  return status;
}

std::pair<int, std::string> popen(const char *command, const char **args) {
  if (!command)
    return {-1, std::string()};

  std::string line = command;
  if (args)
    for (const char **arg = args; *arg; ++arg) {
      line += ' ';
      line += shellQuote(*arg);
    }

#ifdef __GLIBC__
  // Close-on-exec, so that children started meanwhile by other threads do
  // not hold the pipe open and keep this reader from seeing the end.
  FILE *pipe = ::popen(line.c_str(), "re");
#else
  FILE *pipe = ::popen(line.c_str(), "r");
#endif
  if (!pipe)
    return {-1, std::string()};

  std::string output;
  char piece[255];
  for (;;) {
    size_t got = std::fread(piece, 1, sizeof(piece), pipe);
    output.append(piece, got);
    if (got < sizeof(piece)) {
      if (std::ferror(pipe) && errno == EINTR) {
        std::clearerr(pipe);
        continue;
      }
      break;
    }
  }
  int status = ::pclose(pipe);

  size_t keep = output.size();
  while (keep > 0 && std::isspace(static_cast<unsigned char>(output[keep - 1])))
    --keep;
  output.resize(keep);
  return {status, output};
}

} // namespace process
} // namespace os
} // namespace vorn
