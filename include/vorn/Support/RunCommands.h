//===- RunCommands.h - Running, stepping and tracing from commands -*- C++ -*-//
//
// The routines behind "object-run", "object-step" and "object-trace". Each
// drives one object through its own interface on the calling thread:
// processors in chunks of at most RunChunk cycles or steps, machines one
// simulated second per call, bare time sources a tenth of a simulated
// second per call. Between chunks the loops read one flag, which the
// SIGINT handler installed for the duration of a run sets; the previous
// SIGINT disposition is put back before a routine returns. Every routine
// reads its options from the command's named arguments and returns 0.
// A processor's or a machine's run that ends in a halt gives the halted
// processor's devices HaltGraceSeconds more, within the run's length.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_RUNCOMMANDS_H
#define VORN_SUPPORT_RUNCOMMANDS_H

#include "vorn/Clock.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace vorn {

using RunArgs = std::map<std::string, vorn_CmdArg>;

/// The largest cycle count of one processor run call and the largest step
/// count of one processor step call.
constexpr uint64_t RunChunk = 10000000;
/// The duration of one machine run call without a given time.
constexpr uint64_t MachineRunNanos = 1000000000;
/// The run length of a time source without cycles or time.
constexpr int64_t ClockDefaultCycles = 1000000000;

/// The stop request: 1 once SIGINT arrived during a run or step.
VORN_API extern std::atomic<int> g_WasStopped;
static_assert(std::atomic<int>::is_always_lock_free,
              "the stop flag is written from a signal handler");

/// The machine that the latest machine run or step works on; the machine
/// SIGINT handler asks it to stop.
struct MachineRef {
  vorn_Object *Obj;
  vorn_MachineIface *Iface;
};
VORN_API extern MachineRef g_MachineRef;

/// After Ctrl-C has ended a run: a line of its own (the terminal has echoed
/// "^C" where the cursor stood) saying the run stopped and where simulated
/// time stands, so that the prompt starts on a fresh line. The stop is
/// remembered for runWasInterrupted.
VORN_API void reportRunStopped(double simulatedSeconds);

/// True once Ctrl-C has ended a run or step of this process: the command
/// that ran it succeeded, yet what the user asked for did not run to its
/// end.
VORN_API bool runWasInterrupted();

/// Marks this process's run as ended by Ctrl-C without a run's own report,
/// as when Ctrl-C ends a wait for a debugger.
VORN_API void noteRunInterrupted();

/// For the commands of a batch run: SIGINT between two runs is kept rather
/// than ignored or fatal, so that it stops the batch as one during a run
/// does. releaseInterruptsBetweenRuns gives SIGINT its previous disposition.
VORN_API void holdInterruptsBetweenRuns();
VORN_API void releaseInterruptsBetweenRuns();

/// Called by a run once its own SIGINT handler is installed: true when the
/// batch was interrupted before it (the stop is reported once, at
/// \p simulatedSeconds), and then the run must not start.
VORN_API bool interruptedBeforeRun(double simulatedSeconds);

/// The same for a wait that is not a run (for a debugger to connect): no
/// stop is reported, as none is for a ^C during the wait.
VORN_API bool interruptedBeforeWait();

/// The simulated time a halted processor's devices get to finish what the
/// guest left them, such as the UART's last characters.
constexpr double HaltGraceSeconds = 0.01;

/// Whether \p cpu is halted and its run returns at once (bit 0 of
/// "stickyFlags" clear).
VORN_API bool haltedForGood(vorn_Object *cpu);

/// Runs the halted \p cpu for up to HaltGraceSeconds, at most \p limit
/// cycles, so that its devices finish while it stays halted.
VORN_API void letDevicesFinish(vorn_Object *cpu, vorn_CpuIface *iface,
                               int64_t limit);

VORN_API int cpuRunCmd(const RunArgs &args, vorn_Object *cpu,
                       vorn_CpuIface *iface);
VORN_API int machineRunCmd(const RunArgs &args, vorn_Object *machine,
                           vorn_MachineIface *iface);
VORN_API int clockRunCmd(const RunArgs &args, vorn_Object *clock,
                         vorn_ClockIface *iface);
VORN_API int cpuStepCmd(const RunArgs &args, vorn_Object *cpu,
                        vorn_CpuIface *iface, uint64_t steps);
VORN_API int machineStepCmd(const RunArgs &args, vorn_Object *machine,
                            vorn_MachineIface *iface, uint32_t cpuIndex,
                            uint64_t steps);
VORN_API int cpuTraceCmd(const RunArgs &args, vorn_Object *cpu,
                         vorn_CpuIface *iface, uint64_t steps);
VORN_API int machineTraceCmd(const RunArgs &args, vorn_Object *machine,
                             vorn_MachineIface *iface, uint32_t cpuIndex,
                             uint64_t steps);

} // namespace vorn

#endif
