//===- RunStepTraceCommands.cpp - object-run, object-step, object-trace ---===//
//
// The bodies decide from the interfaces an object offers what it drives: a
// machine, a processor or (for runs only) a bare time source. An object
// offering both a processor and a machine interface is ambiguous and is
// refused. The loops themselves live with the run routines.
//
// A run length is checked before anything runs: a negative, infinite or
// not-a-number "time" and a negative "steps" are refused with the values
// that are valid. A negative "cycles" stays accepted and runs nothing.
//
// "board-run" is the end of every board script: it runs the board until
// its processor 0 halts (or for "time"), and judges the end. A guest ends
// normally with "ta 0" while traps are disabled (error mode through trap
// 0x80); error mode through any other trap fails the command, and so does
// a machine that stops before processor 0 halted without a time bound.
// A processor 0 that is halted already (a debugger ran the guest to its
// end) is not run again: its devices only get their time to finish.
// Without "obj" nothing runs (a debugger's server has run the board): the
// end is only judged.
// Ctrl-C ends the run and the command succeeds; the program then ends with
// the status of an interrupted run. Without an image the command says in
// one line that the board stands built and idle.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Positional = std::vector<vorn_CmdArg>;

struct Runnable {
  vorn_Object *Obj = nullptr;
  vorn_CpuIface *Cpu = nullptr;
  vorn_MachineIface *Machine = nullptr;
  vorn_ClockIface *Clock = nullptr;
};

/// Looks the interfaces up; false, with the message, for an object that
/// offers both a processor and a machine interface.
bool classify(const RunArgs &args, bool withClock, Runnable &r) {
  r.Obj = cl::objectArg(args, "obj");
  if (!r.Obj)
    return true;
  r.Cpu = static_cast<vorn_CpuIface *>(vorn_getInterface(r.Obj, "CpuIface", 0));
  r.Machine = static_cast<vorn_MachineIface *>(
      vorn_getInterface(r.Obj, "MachineIface", 0));
  if (withClock)
    r.Clock = static_cast<vorn_ClockIface *>(
        vorn_getInterface(r.Obj, "ClockIface", 0));
  if (r.Cpu && r.Machine) {
    errs() << "object cannot support both CpuIface and MachineIface\n";
    return false;
  }
  return true;
}

/// False, with the error raised, for a "time" that is negative, infinite
/// or not a number.
bool checkTime(cl::Interpreter *interp, const RunArgs &args) {
  const vorn_CmdArg *time = cl::findArg(args, "time", voCOK_Double);
  if (!time || (std::isfinite(time->Real) && time->Real >= 0))
    return true;
  vorn_raiseCmdError(interp,
                     "invalid time %g, valid is a finite number of seconds, "
                     "0 or more",
                     time->Real);
  return false;
}

/// The "steps" option, 1 when absent; false, with the error raised, for a
/// negative count.
bool stepsArg(cl::Interpreter *interp, const RunArgs &args, int64_t &steps) {
  steps = 1;
  cl::intArg(args, "steps", steps);
  if (steps >= 0)
    return true;
  vorn_raiseCmdError(interp, "invalid steps %lld, valid is 0 or more",
                     (long long)steps);
  return false;
}

/// The processor index of a machine step or trace: `cpuidx`, else the
/// machine's current processor. A machine's own step does not check the
/// index, so one that names no processor is refused here.
bool machineCpuIndex(const RunArgs &args, const Runnable &r, uint32_t &index) {
  int64_t given;
  if (cl::intArg(args, "cpuidx", given))
    index = uint32_t(given);
  else
    index = uint32_t(r.Machine->getCurrentCpuId(r.Obj));
  auto cpu = r.Machine->getCpu(r.Obj, index);
  if (cpu.Obj && cpu.Iface)
    return true;
  errs() << "cpuidx " << (unsigned long long)index
         << " names no processor of machine '" << vorn_nameForObject(r.Obj)
         << "'\n";
  return false;
}

int runBody(cl::Interpreter *interp, const RunArgs &args, const Positional &) {
  Runnable r;
  if (!classify(args, true, r))
    return 1;
  if (!checkTime(interp, args))
    return -1;
  if (r.Machine)
    return machineRunCmd(args, r.Obj, r.Machine);
  if (r.Cpu)
    return cpuRunCmd(args, r.Obj, r.Cpu);
  if (r.Clock)
    return clockRunCmd(args, r.Obj, r.Clock);
  errs() << "object does not conform to CpuIface nor MachineIface\n";
  return 1;
}

/// The trap number that brought \p cpu into error mode, -1 when it has
/// none.
int64_t errorModeTrapOf(vorn_Object *cpu) {
  if (!vorn_objectHasProp(cpu, "errorModeTrap"))
    return -1;
  vorn_Propval trap = vorn_readValue(cpu, "errorModeTrap", 0);
  return vorn_isDiscrete(trap) ? vorn_asInteger(trap) : -1;
}

constexpr int64_t NormalEndTrap = 0x80;

int boardRunBody(cl::Interpreter *interp, const RunArgs &args,
                 const Positional &) {
  const char *board = cl::textArg(args, "board");
  if (!board)
    board = "board";
  if (cl::integerOr(args, "image", 1) == 0) {
    outs() << board
           << ": no image given (-D elf=FILE): the board is built and "
              "nothing runs\n";
    return 0;
  }
  Runnable r;
  if (!classify(args, false, r))
    return 1;
  if (r.Obj && !r.Cpu && !r.Machine)
    return vorn_raiseCmdError(interp, "%s: obj must name a machine or a cpu",
                              board);
  if (!checkTime(interp, args))
    return -1;
  vorn_Object *cpu = cl::objectArg(args, "cpu");
  auto *cpuIface =
      cpu ? static_cast<vorn_CpuIface *>(vorn_getInterface(cpu, "CpuIface", 0))
          : nullptr;
  if (!cpuIface)
    return vorn_raiseCmdError(interp, "%s: cpu must name a processor", board);

  // A machine's run gives a halted processor's devices their time itself.
  if (!r.Machine && haltedForGood(cpu)) {
    letDevicesFinish(cpu, cpuIface, INT64_MAX);
  } else if (r.Obj) {
    g_WasStopped.store(0);
    int result = r.Machine ? machineRunCmd(args, r.Obj, r.Machine)
                           : cpuRunCmd(args, r.Obj, r.Cpu);
    if (result != 0)
      return result;
    // Stopped by a ^C during the run or one kept from before it.
    if (g_WasStopped.load() || runWasInterrupted())
      return 0;
  }
  vorn_Propval state = vorn_readValue(cpu, "state", 0);
  if (vorn_isDiscrete(state) && vorn_asInteger(state) == voCS_Halted) {
    // The processor has named any other trap, at warning level.
    if (errorModeTrapOf(cpu) == NormalEndTrap)
      return 0;
    return vorn_raiseCmdError(
        interp, "%s: the guest ended in error mode, not with ta 0", board);
  }
  if (r.Machine && !cl::findArg(args, "time"))
    return vorn_raiseCmdError(
        interp, "%s: the machine stopped before processor 0 halted", board);
  return 0;
}

/// The shared body of step and trace.
int stepOrTrace(cl::Interpreter *interp, const RunArgs &args, bool trace) {
  Runnable r;
  if (!classify(args, false, r))
    return 1;
  int64_t count;
  if (!stepsArg(interp, args, count))
    return -1;
  uint64_t steps = uint64_t(count);
  if (r.Cpu)
    return trace ? cpuTraceCmd(args, r.Obj, r.Cpu, steps)
                 : cpuStepCmd(args, r.Obj, r.Cpu, steps);
  if (!r.Machine) {
    errs() << "object does not support CpuIface or MachineIface\n";
    return 1;
  }
  uint32_t index;
  if (!machineCpuIndex(args, r, index))
    return 1;
  return trace ? machineTraceCmd(args, r.Obj, r.Machine, index, steps)
               : machineStepCmd(args, r.Obj, r.Machine, index, steps);
}

cl::Command ObjectRunCommand(
    "object-run",
    {cl::Option("obj", voCOK_Obj, true, "Object to run (machine or cpu).",
                "DEFAULT_RUNNABLE", false),
     cl::Option("cycles", voCOK_Int, false, "Time in cycles (only for CPUs)",
                "", false),
     cl::Option("time", voCOK_Double, false, "Time in seconds.", "", false),
     cl::Option("perf", voCOK_Int, false,
                "Set to 1 to report emulator performance (MIPS-rating).", "",
                false),
     cl::Option("pc", voCOK_Int, false,
                "Program counter for start address of all CPUs.", "", false)},
    runBody,
    "Run the machine or cpu for the given time. If time is omitted,\nthe "
    "machine or CPU will run forever (or until a non-normal stop\n(halt, "
    "break, watch hit etc.))",
    {"run"}, {});

cl::Command BoardRunCommand(
    "board-run",
    {cl::Option("obj", voCOK_Obj, false,
                "What runs the board (machine or cpu); without it the "
                "board has run already and its end is only judged.",
                "", false),
     cl::Option("cpu", voCOK_Obj, false,
                "Processor 0, whose halt ends the run.", "", false),
     cl::Option("time", voCOK_Double, false,
                "Longest run in simulated seconds; without it the run "
                "lasts until processor 0 halts.",
                "", false),
     cl::Option("board", voCOK_String, false,
                "The board script's name, which the messages begin with.", "",
                false),
     cl::Option("image", voCOK_Int, false,
                "0: no image was given; the command only says so.", "",
                false)},
    boardRunBody,
    "Run a board's guest to its end\n"
    "(processor 0 halted through ta 0, then 10 simulated milliseconds for\n"
    "the devices to finish)",
    {}, {});

cl::Command ObjectStepCommand(
    "object-step",
    {cl::Option("obj", voCOK_Obj, true, "Object to step (machine or cpu).",
                "DEFAULT_RUNNABLE", false),
     cl::Option("cpuidx", voCOK_Int, false,
                "CPU to step in a machine. Defaults to current CPU.", "",
                false),
     cl::Option("steps", voCOK_Int, false, "Number of steps, default is 1.",
                "", false),
     cl::Option("perf", voCOK_Int, false,
                "Set to 1 to report emulator performance of step operation.",
                "", false),
     cl::Option("pc", voCOK_Int, false, "PC to start stepping from.", "",
                false)},
    [](cl::Interpreter *interp, const RunArgs &args, const Positional &) {
      return stepOrTrace(interp, args, false);
    },
    "Step machine or processor", {"step"}, {});

cl::Command ObjectTraceCommand(
    "object-trace",
    {cl::Option("obj", voCOK_Obj, true, "Object to step (machine or cpu).",
                "DEFAULT_RUNNABLE", false),
     cl::Option("cpuidx", voCOK_Int, false,
                "CPU to step in a machine. Defaults to current CPU.", "",
                false),
     cl::Option("steps", voCOK_Int, false, "Number of steps, default is 1.",
                "", false),
     cl::Option("pc", voCOK_Int, false, "PC to start stepping from.", "",
                false)},
    [](cl::Interpreter *interp, const RunArgs &args, const Positional &) {
      return stepOrTrace(interp, args, true);
    },
    "Trace machine or processor", {"trace"}, {});

} // namespace
