//===- ChildProcess.cpp - Starting and ending a console's display program -===//
//
// The child's record on the status pipe is three ints: the failed step,
// its errno and the placement that failed. Writes of that size to a pipe
// are atomic, so the parent reads either nothing or the whole record.
//
//===----------------------------------------------------------------------===//

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace vorn {
namespace console {

namespace {

[[noreturn]] void failInChild(int StatusFd, StartStep Step, int Index) {
  int record[3] = {int(Step), errno, Index};
  ssize_t n;
  do
    n = write(StatusFd, record, sizeof record);
  while (n < 0 && errno == EINTR);
  _exit(127);
}

[[noreturn]] void runChild(int StatusFd, const char *Path, char *const Argv[],
                           const FdPlacement *Placements, int Count,
                           bool NewSession) {
  // The forking thread's mask and ignored SIGPIPE would be inherited.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);

  for (int i = 0; i < Count; ++i) {
    const FdPlacement &p = Placements[i];
    int ok = p.From == p.To ? fcntl(p.To, F_SETFD, 0) : dup2(p.From, p.To);
    if (ok < 0)
      failInChild(StatusFd, StartStep::Place, i);
  }
  if (NewSession && setsid() < 0)
    failInChild(StatusFd, StartStep::Session, 0);
  execv(Path, Argv);
  failInChild(StatusFd, StartStep::Exec, 0);
}

void sleepMs(long Ms) {
  struct timespec t = {Ms / 1000, (Ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) < 0 && errno == EINTR) {
  }
}

} // namespace

StartResult startProgram(const char *Path, char *const Argv[],
                         const FdPlacement *Placements, int PlacementCount,
                         bool NewSession) {
  StartResult result;
  int status[2];
  if (pipe2(status, O_CLOEXEC) < 0) {
    result.FailedStep = StartStep::StatusPipe;
    result.Error = errno;
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(status[0]);
    runChild(status[1], Path, Argv, Placements, PlacementCount, NewSession);
  }
  close(status[1]);
  if (pid < 0) {
    result.FailedStep = StartStep::Fork;
    result.Error = errno;
    close(status[0]);
    return result;
  }
  int record[3];
  ssize_t n;
  do
    n = read(status[0], record, sizeof record);
  while (n < 0 && errno == EINTR);
  close(status[0]);
  if (n == ssize_t(sizeof record)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    result.FailedStep = StartStep(record[0]);
    result.Error = record[1];
    result.PlacementIndex = record[2];
    return result;
  }
  result.Pid = pid;
  return result;
}

bool reapIfEnded(pid_t Pid) {
  pid_t r;
  do
    r = waitpid(Pid, nullptr, WNOHANG);
  while (r < 0 && errno == EINTR);
  // ECHILD: someone else reaped it, or children are reaped automatically.
  return r == Pid || (r < 0 && errno == ECHILD);
}

bool awaitEnd(pid_t Pid, int Ms) {
  for (int waited = 0; waited < Ms; waited += 10) {
    if (reapIfEnded(Pid))
      return true;
    sleepMs(10);
  }
  return reapIfEnded(Pid);
}

void endProgram(pid_t Pid, int Signal) {
  if (Pid <= 0)
    return;
  kill(Pid, Signal);
  if (awaitEnd(Pid, 2000))
    return;
  kill(Pid, SIGKILL);
  while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ignoreSigpipe() {
  struct sigaction old = {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace console
} // namespace vorn
