//===- IsolatedRun.cpp - A check run in a child process -------------------===//

#include "IsolatedRun.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace difftest {

namespace {

// Forks a child per check and turns the way it ends into a ChildEnd. The child puts its run's name
// in shared memory, which the parent reads after a death. A fatal signal's handler prints that
// name too.
constexpr size_t NameSize = 256;

/// The name of the run under way, in memory that a child shares.
char *runNameBuffer() {
  static char *buffer = [] {
    void *m = mmap(nullptr, NameSize, PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return m == MAP_FAILED ? nullptr : static_cast<char *>(m);
  }();
  return buffer;
}

void sayWhichRun(int signal) {
  const char intro[] = "\ndied in the run of ";
  const char *name = runNameBuffer() ? runNameBuffer() : "?";
  if (write(2, intro, sizeof intro - 1) < 0 ||
      write(2, name, std::strlen(name)) < 0 || write(2, "\n", 1) < 0) {
  }
  // With the default action back, the raise ends the process by the same signal, which the parent
  // then reports.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

} // namespace

void nameRun(const std::string &name) {
  if (char *buffer = runNameBuffer())
    std::snprintf(buffer, NameSize, "%s", name.c_str());
  for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    std::signal(s, sayWhichRun);
}

ChildEnd runIsolated(const std::function<bool()> &check, bool quiet) {
  // Maps the buffer before the fork, since a mapping first made in the child would not reach the
  // parent, and clears the last run's name.
  if (char *buffer = runNameBuffer())
    buffer[0] = '\0';
  // Output still buffered at the fork would be printed by both processes.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    if (quiet) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0)
        dup2(null, 2);
    }
    bool held = check();
    std::fflush(stdout);
    std::fflush(stderr);
    // Skips exit handlers and static destructors inherited from the parent.
    _exit(held ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return {ChildEnd::Died, "", "no child"};
  // A check that itself calls exit(3) falls through to Died with "exit status 3".
  if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
    return {WEXITSTATUS(status) == 0 ? ChildEnd::Held : ChildEnd::Failed, "",
            ""};
  std::string name = runNameBuffer() ? runNameBuffer() : "";
  std::string what = WIFSIGNALED(status)
                         ? std::string("signal ") + strsignal(WTERMSIG(status))
                         : "exit status " + std::to_string(WEXITSTATUS(status));
  return {ChildEnd::Died, name, what};
}

} // namespace difftest
} // namespace vorn
