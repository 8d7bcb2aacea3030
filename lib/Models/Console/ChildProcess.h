//===- ChildProcess.h - Starting and ending a console's program -*- C++ -*-===//
//
// The consoles start their display program from a process that already runs
// other threads, so between fork and exec the child may only make
// async-signal-safe calls: everything it needs (the program's path, its
// arguments, the descriptors to place) is prepared before fork, and the
// child reports a failed step through a close-on-exec status pipe instead
// of logging. The parent reads that pipe: end of file means the program
// runs; a record names the step that failed, and the child is reaped there.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_CONSOLE_CHILDPROCESS_H
#define VORN_MODELS_CONSOLE_CHILDPROCESS_H

#include <sys/types.h>

namespace vorn {
namespace console {

/// A descriptor the child gets as another number (or as the same number,
/// which is then kept open across exec).
struct FdPlacement {
  int From;
  int To;
};

/// The step of a start that failed; the parent logs it.
enum class StartStep { None, StatusPipe, Fork, Place, Session, Exec };

struct StartResult {
  pid_t Pid = 0; ///< the running child, 0 when none was started
  StartStep FailedStep = StartStep::None;
  int Error = 0;          ///< errno of the failed step
  int PlacementIndex = 0; ///< for Place: which placement failed
};

/// Starts Path with Argv (null-terminated). Placements are applied in order;
/// NewSession detaches the child from the simulator's terminal, so that a
/// ^C typed there does not reach it.
StartResult startProgram(const char *Path, char *const Argv[],
                         const FdPlacement *Placements, int PlacementCount,
                         bool NewSession);

/// Reaps Pid when it has ended; true then.
bool reapIfEnded(pid_t Pid);

/// Waits up to Ms milliseconds for Pid to end by itself and reaps it;
/// true when it ended.
bool awaitEnd(pid_t Pid, int Ms);

/// Sends Signal to Pid and reaps it, killing it when it is still there
/// after a short grace period.
void endProgram(pid_t Pid, int Signal);

/// Writes to a pipe whose reader went away fail with EPIPE instead of
/// ending the simulator. A handler the program installed is kept.
void ignoreSigpipe();

} // namespace console
} // namespace vorn

#endif
