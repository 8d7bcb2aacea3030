//===- RunCommands.cpp - Chunked run, step and trace loops ----------------===//
//
// Every loop calls into the model in long chunks and, between two chunks,
// reads the stop flag once: Ctrl-C ends a run at the next chunk boundary
// and the simulated state stays where the last finished call left it. The
// loops allocate nothing; the performance reports sample the host thread's
// CPU time at the start and the end only.
//
// Run lengths come from doubles given by the user; every conversion to an
// integer saturates, so an infinite or huge time is a long run rather than
// an undefined one.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/RunCommands.h"

#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Saturating.h"
#include "vorn/Time.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

std::atomic<int> g_WasStopped{0};
MachineRef g_MachineRef = {nullptr, nullptr};

namespace {

/// Set on the command thread once a loop has ended on a stop request.
bool RunInterrupted = false;

void stopped(int) { g_WasStopped.store(1); }

/// Set by the batch's SIGINT handler between runs.
std::atomic<int> StopPendingBetweenRuns{0};
bool HoldingInterrupts = false;
struct sigaction BeforeHolding = {};

/// A second Ctrl-C before a run took the first ends the process, so that a
/// command that blocks outside any run still gives way.
void pendStop(int) {
  if (StopPendingBetweenRuns.exchange(1)) {
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
  }
}

void stopClock(int) { g_WasStopped.store(1); }

void stopMachine(int) {
  vorn_Object *machine = g_MachineRef.Obj;
  if (!machine)
    return;
  g_WasStopped.store(1);
  g_MachineRef.Iface->asyncStop(machine);
}

/// Installs a SIGINT handler for its lifetime and then puts the previous
/// disposition back.
class SigintScope {
public:
  explicit SigintScope(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    Installed = sigaction(SIGINT, &action, &Previous) == 0;
  }
  ~SigintScope() {
    if (Installed)
      sigaction(SIGINT, &Previous, nullptr);
  }
  SigintScope(const SigintScope &) = delete;
  SigintScope &operator=(const SigintScope &) = delete;

private:
  struct sigaction Previous = {};
  bool Installed = false;
};

/// The processor's simulated time in seconds.
double cpuSeconds(vorn_Object *cpu, const vorn_CpuIface *iface) {
  if (!iface->getCycles || !iface->getFreq)
    return 0.0;
  return vorn_cyclesToSecs(uint64_t(iface->getCycles(cpu)),
                           uint64_t(iface->getFreq(cpu)));
}

/// The machine's simulated time in seconds.
double machineSeconds(vorn_Object *machine, const vorn_MachineIface *iface) {
  return iface->getTime ? double(iface->getTime(machine)) / 1e9 : 0.0;
}

/// Reports the stop when Ctrl-C ended the run.
void reportIfStopped(double seconds) {
  if (g_WasStopped.load())
    reportRunStopped(seconds);
}

bool argReal(const RunArgs &args, const char *key, double &value) {
  auto found = args.find(key);
  if (found == args.end())
    return false;
  if (found->second.Type == voCOK_Double)
    value = found->second.Real;
  else if (found->second.Type == voCOK_Int)
    value = double(found->second.Integer);
  else
    return false;
  return true;
}

int64_t argIntOr(const RunArgs &args, const char *key, int64_t fallback) {
  int64_t value = fallback;
  cl::intArg(args, key, value);
  return value;
}

/// The "perf" option, 0 when absent; only its low 32 bits count.
uint32_t perfArg(const RunArgs &args) {
  return uint32_t(argIntOr(args, "perf", 0));
}

/// A time source's "steps"; 0 for an object that publishes none.
int64_t objectSteps(vorn_Object *obj) {
  vorn_Propval value = vorn_getValue(obj, "steps", 0);
  return vorn_isDiscrete(value) ? vorn_asInteger(value) : 0;
}

struct Sample {
  uint64_t Steps;
  uint64_t Cycles;
};

Sample sampleOf(vorn_Object *obj) {
  uint64_t steps = uint64_t(objectSteps(obj));
  return {steps, vorn_stepsToCycles(
                     reinterpret_cast<const vorn_TimeSource *>(obj), steps)};
}

/// The performance report of a processor run or step: when asked for, the
/// processor and the thread time are sampled at construction and again by
/// print.
class CpuReport {
public:
  CpuReport(vorn_Object *cpu, bool wanted) : Cpu(cpu), Wanted(wanted) {
    if (!Wanted)
      return;
    Start = sampleOf(cpu);
    StartWct = vorn_timeGetThreadWct();
  }

  void print() const {
    if (!Wanted)
      return;
    uint64_t endWct = vorn_timeGetThreadWct();
    Sample end = sampleOf(Cpu);
    double secs = double(endWct - StartWct) / 1e9;
    double mips = double(end.Steps - Start.Steps) / 1e6 / secs;
    double mcps = double(end.Cycles - Start.Cycles) / 1e6 / secs;
    outs() << "Execution time: " << secs << "s, " << mips << " MIPS, " << mcps
           << " MCycles/s\n";
  }

private:
  vorn_Object *Cpu;
  bool Wanted;
  Sample Start = {0, 0};
  uint64_t StartWct = 0;
};

/// The processor at position \p index of the machine's "cpus", or null at
/// the first element that holds no processor reference.
vorn_IfaceRef machineCpu(vorn_Object *machine, int index) {
  vorn_Propval value = vorn_getValue(machine, "cpus", index);
  if (value.Typ != voTY_IfaceRef || !value.IfaceRef.Obj)
    return {nullptr, nullptr};
  return value.IfaceRef;
}

int machineCpuCount(vorn_Object *machine) {
  return std::max(0, vorn_getPropDynLength(machine, "cpus"));
}

/// Per-processor samples of a machine, in "cpus" order. The machine has at
/// most a few dozen processors; the samples are taken once per run.
struct MachineSample {
  std::vector<Sample> Cpus;
  uint64_t Wct = 0;
};

void sampleCpus(vorn_Object *machine, std::vector<Sample> &samples) {
  int count = machineCpuCount(machine);
  for (int i = 0; i < count; ++i) {
    vorn_IfaceRef ref = machineCpu(machine, i);
    if (!ref.Obj)
      break;
    samples.push_back(sampleOf(ref.Obj));
  }
}

void printMachineReport(vorn_Object *machine, const MachineSample &start,
                        const MachineSample &end, uint64_t startNanos,
                        uint64_t endNanos) {
  double secs = double(end.Wct - start.Wct) / 1e9;
  int64_t totalSteps = 0, totalCycles = 0;
  size_t common = std::min(start.Cpus.size(), end.Cpus.size());
  OutStream &os = outs();
  for (size_t i = 0; i < common; ++i) {
    int64_t steps = int64_t(end.Cpus[i].Steps - start.Cpus[i].Steps);
    int64_t cycles = int64_t(end.Cpus[i].Cycles - start.Cpus[i].Cycles);
    totalSteps += steps;
    totalCycles += cycles;
    vorn_IfaceRef ref = machineCpu(machine, int(i));
    os << vorn_nameForObject(ref.Obj) << " execution time: "
       << " " << double(steps) / 1e6 / secs << " MIPS, "
       << double(cycles) / 1e6 / secs << " MCycles/s\n";
  }
  os << "Total execution time: " << secs << "s (wct), "
     << double(int64_t(endNanos - startNanos)) / 1e9 << "s (srt), "
     << double(totalSteps) / 1e6 / secs << " MIPS, "
     << double(totalCycles) / 1e6 / secs << " MCycles/s\n";
}

/// The performance report of a machine run or step. The machine's time is
/// read at construction and by finish whether a report was asked for or
/// not; the processors and the thread time are sampled only when it was.
class MachineReport {
public:
  MachineReport(vorn_Object *machine, vorn_MachineIface *iface, bool wanted)
      : Machine(machine), Iface(iface), Wanted(wanted) {
    if (Wanted) {
      sampleCpus(machine, Start.Cpus);
      Start.Wct = vorn_timeGetThreadWct();
    }
    StartNanos = iface->getTime(machine);
  }

  void finish() const {
    uint64_t endNanos = Iface->getTime(Machine);
    if (!Wanted)
      return;
    MachineSample end;
    end.Wct = vorn_timeGetThreadWct();
    sampleCpus(Machine, end.Cpus);
    printMachineReport(Machine, Start, end, StartNanos, endNanos);
  }

private:
  vorn_Object *Machine;
  vorn_MachineIface *Iface;
  bool Wanted;
  MachineSample Start;
  uint64_t StartNanos = 0;
};

void printCpuIndex(vorn_Object *machine, vorn_MachineIface *iface) {
  outs() << vorn_nameForObject(machine) << ": cpuidx = "
         << (unsigned long long)(unsigned)iface->getCurrentCpuId(machine)
         << "\n";
}

void setMachinePc(vorn_Object *machine, uint64_t pc) {
  int count = machineCpuCount(machine);
  for (int i = 0; i < count; ++i) {
    vorn_IfaceRef ref = machineCpu(machine, i);
    if (!ref.Obj || !ref.Iface)
      break;
    static_cast<vorn_CpuIface *>(ref.Iface)->setPc(ref.Obj, pc);
  }
}

/// Moves the processor to the "pc" option, when one was given.
void setPcOption(const RunArgs &args, vorn_Object *cpu, vorn_CpuIface *iface) {
  int64_t pc;
  if (cl::intArg(args, "pc", pc))
    iface->setPc(cpu, uint64_t(pc));
}

/// "0x", the address in at least eight hexadecimal digits, a blank and the
/// instruction text.
void printTraceLine(uint64_t va, const char *text) {
  char address[24];
  std::snprintf(address, sizeof address, "0x%08" PRIx64 " ", va);
  outs() << (std::string(address) + (text ? text : "") + "\n");
}

uint64_t physicalPc(vorn_Object *cpu, uint64_t va) {
  uint64_t pa = va;
  if (vorn_cpuTranslateAddress(cpu, va, 0, &pa) != 0)
    pa = va;
  return pa;
}

void reportHalted(vorn_Object *cpu) {
  const char *name = vorn_nameForObject(cpu);
  errs() << (name ? name : "") << " is halted: it runs again after a reset ("
         << "reset cpu=" << (name ? name : "") << ", then set its pc)\n";
}

/// A step or trace of a halted processor executes nothing: it says so, as
/// a run of the processor does.
void reportIfHalted(vorn_Object *cpu, uint64_t steps) {
  if (steps > 0 && cpu && haltedForGood(cpu))
    reportHalted(cpu);
}

/// The same for processor \p cpuIndex of a machine.
void reportIfMachineCpuHalted(vorn_Object *machine, vorn_MachineIface *iface,
                              uint32_t cpuIndex, uint64_t steps) {
  if (steps > 0 && iface->getCpu)
    reportIfHalted(iface->getCpu(machine, cpuIndex).Obj, steps);
}

/// After a machine's run ended in a halt: the machine runs on for up to
/// HaltGraceSeconds, within the run's \p limit nanoseconds, its halted
/// processors keeping their time (bit 0 of "stickyFlags"), so that their
/// devices finish what the guest left them. A processor that halts
/// meanwhile ends it.
void letMachineDevicesFinish(vorn_Object *machine, vorn_MachineIface *iface,
                             uint64_t limit) {
  uint64_t nanos = std::min(limit, uint64_t(HaltGraceSeconds * 1e9));
  if (nanos == 0)
    return;
  std::vector<std::pair<vorn_Object *, uint32_t>> halted;
  for (unsigned i = 0;; ++i) {
    vorn_CpuRef ref = iface->getCpu(machine, i);
    if (!ref.Obj)
      break;
    if (!haltedForGood(ref.Obj))
      continue;
    uint32_t flags =
        uint32_t(vorn_asUnsigned(vorn_readValue(ref.Obj, "stickyFlags", 0)));
    halted.push_back({ref.Obj, flags});
    vorn_writeValue(ref.Obj, "stickyFlags",
                    vorn_unsignedPropval(voTY_U32, flags | 1), 0);
  }
  iface->run(machine, nanos);
  for (const auto &entry : halted)
    vorn_writeValue(entry.first, "stickyFlags",
                    vorn_unsignedPropval(voTY_U32, entry.second), 0);
}

} // namespace

void reportRunStopped(double simulatedSeconds) {
  RunInterrupted = true;
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", simulatedSeconds);
  outs() << "\nstopped at simulated time " << text << " s\n";
  outs().flush();
}

bool runWasInterrupted() {
  return RunInterrupted || StopPendingBetweenRuns.load();
}

void holdInterruptsBetweenRuns() {
  struct sigaction action = {};
  action.sa_handler = pendStop;
  sigemptyset(&action.sa_mask);
  HoldingInterrupts = sigaction(SIGINT, &action, &BeforeHolding) == 0;
}

void releaseInterruptsBetweenRuns() {
  if (HoldingInterrupts)
    sigaction(SIGINT, &BeforeHolding, nullptr);
  HoldingInterrupts = false;
}

bool interruptedBeforeRun(double simulatedSeconds) {
  if (!HoldingInterrupts)
    return false;
  if (StopPendingBetweenRuns.exchange(0) && !RunInterrupted)
    reportRunStopped(simulatedSeconds);
  return RunInterrupted;
}

bool interruptedBeforeWait() {
  if (!HoldingInterrupts)
    return false;
  if (StopPendingBetweenRuns.exchange(0))
    RunInterrupted = true;
  return RunInterrupted;
}

void noteRunInterrupted() { RunInterrupted = true; }

bool haltedForGood(vorn_Object *cpu) {
  if (!vorn_objectHasProp(cpu, "state") ||
      !vorn_objectHasProp(cpu, "stickyFlags"))
    return false;
  vorn_Propval state = vorn_readValue(cpu, "state", 0);
  vorn_Propval sticky = vorn_readValue(cpu, "stickyFlags", 0);
  return vorn_isDiscrete(state) && vorn_asInteger(state) == voCS_Halted &&
         vorn_isDiscrete(sticky) && !(vorn_asUnsigned(sticky) & 1);
}

void letDevicesFinish(vorn_Object *cpu, vorn_CpuIface *iface, int64_t limit) {
  int64_t cycles = std::min(
      limit, toSignedSaturated(HaltGraceSeconds * double(iface->getFreq(cpu))));
  if (cycles <= 0)
    return;
  uint32_t flags =
      uint32_t(vorn_asUnsigned(vorn_readValue(cpu, "stickyFlags", 0)));
  vorn_writeValue(cpu, "stickyFlags", vorn_unsignedPropval(voTY_U32, flags | 1),
                  0);
  iface->run(cpu, uint64_t(cycles));
  vorn_writeValue(cpu, "stickyFlags", vorn_unsignedPropval(voTY_U32, flags), 0);
}

int cpuRunCmd(const RunArgs &args, vorn_Object *cpu, vorn_CpuIface *iface) {
  setPcOption(args, cpu, iface);
  bool wasHalted = haltedForGood(cpu);
  if (wasHalted)
    reportHalted(cpu);

  int64_t amount = 0;
  bool hasCycles = cl::intArg(args, "cycles", amount);
  double time = 0;
  bool hasTime = argReal(args, "time", time);
  if (hasTime && !std::isnan(time))
    amount = toSignedSaturated(time * double(iface->getFreq(cpu)));
  bool forever = !hasCycles && !hasTime;
  uint32_t perf = perfArg(args);
  if (amount == 0)
    amount = int64_t(iface->getFreq(cpu));

  g_WasStopped.store(0);
  SigintScope sigint(stopped);
  if (interruptedBeforeRun(cpuSeconds(cpu, iface)))
    return 0;
  CpuReport report(cpu, perf != 0);

  int64_t now = iface->getCycles(cpu);
  if (amount > 0) {
    int64_t target = addSaturated(now, amount);
    vorn_CpuExitReason reason = voCER_Normal;
    do {
      uint64_t chunk = std::min(uint64_t(target - now), RunChunk);
      reason = iface->run(cpu, chunk);
      if (reason != voCER_Normal || g_WasStopped.load())
        break;
      now = iface->getCycles(cpu);
      if (forever)
        target = addSaturated(target, amount);
    } while (target > now);
    if (reason == voCER_Halt && !wasHalted && !g_WasStopped.load() &&
        haltedForGood(cpu))
      letDevicesFinish(cpu, iface,
                       forever ? INT64_MAX : target - iface->getCycles(cpu));
  }

  reportIfStopped(cpuSeconds(cpu, iface));
  report.print();
  return 0;
}

int machineRunCmd(const RunArgs &args, vorn_Object *machine,
                  vorn_MachineIface *iface) {
  int64_t pc;
  if (cl::intArg(args, "pc", pc))
    setMachinePc(machine, uint64_t(pc));
  double time = 0;
  bool hasTime = argReal(args, "time", time);
  uint64_t duration = hasTime ? toUnsignedSaturated(time * 1e9) : MachineRunNanos;
  uint32_t perf = perfArg(args);
  // The machine resumes at its current processor: halted, it ends the run
  // at once.
  vorn_CpuRef current = iface->getCurrentCpu ? iface->getCurrentCpu(machine)
                                             : vorn_CpuRef{nullptr, nullptr};
  bool wasHalted = current.Obj && haltedForGood(current.Obj);
  if (wasHalted)
    reportHalted(current.Obj);

  g_MachineRef = {machine, iface};
  g_WasStopped.store(0);
  {
    SigintScope sigint(stopMachine);
    if (interruptedBeforeRun(machineSeconds(machine, iface)))
      return 0;
    MachineReport report(machine, iface, perf != 0);
    uint64_t start = iface->getTime(machine);
    vorn_CpuExitReason reason;
    if (hasTime) {
      reason = iface->run(machine, duration);
    } else {
      while ((reason = iface->run(machine, MachineRunNanos)) ==
                 voCER_Normal &&
             !g_WasStopped.load()) {
      }
    }
    if (reason == voCER_Halt && !wasHalted && !g_WasStopped.load()) {
      uint64_t spent = iface->getTime(machine) - start;
      letMachineDevicesFinish(machine, iface,
                              hasTime ? (duration > spent ? duration - spent : 0)
                                      : UINT64_MAX);
    }
    reportIfStopped(machineSeconds(machine, iface));
    report.finish();
    printCpuIndex(machine, iface);
  }
  return 0;
}

int clockRunCmd(const RunArgs &args, vorn_Object *clock,
                vorn_ClockIface *iface) {
  int64_t amount = ClockDefaultCycles;
  bool hasCycles = cl::intArg(args, "cycles", amount);
  double time = 0;
  bool hasTime = argReal(args, "time", time);
  if (hasTime && !std::isnan(time))
    amount = int64_t(std::min(toUnsignedSaturated(time * iface->getFreq(clock)),
                              uint64_t(INT64_MAX)));
  bool forever = !hasCycles && !hasTime;

  double freq = iface->getFreq(clock);
  int64_t now = int64_t(iface->getCycles(clock));
  uint64_t chunk = toUnsignedSaturated(freq * 0.1);
  if (chunk == 0)
    chunk = 1;

  g_WasStopped.store(0);
  SigintScope sigint(stopClock);
  if (interruptedBeforeRun(freq > 0 ? double(now) / freq : 0.0))
    return 0;
  int64_t target = addSaturated(now, amount);
  while (target > now) {
    uint64_t cycles = std::min(uint64_t(target - now), chunk);
    if (iface->advanceCycles(clock, cycles) != voCSR_Normal ||
        g_WasStopped.load())
      break;
    now = int64_t(iface->getCycles(clock));
    if (forever)
      target = addSaturated(target, amount);
  }
  reportIfStopped(freq > 0 ? double(iface->getCycles(clock)) / freq : 0.0);
  return 0;
}

int cpuStepCmd(const RunArgs &args, vorn_Object *cpu, vorn_CpuIface *iface,
               uint64_t steps) {
  setPcOption(args, cpu, iface);
  reportIfHalted(cpu, steps);
  uint32_t perf = perfArg(args);

  g_WasStopped.store(0);
  SigintScope sigint(stopped);
  CpuReport report(cpu, perf != 0);

  int64_t now = iface->getSteps(cpu);
  int64_t target = addSaturated(now, int64_t(steps));
  while (target > now) {
    uint64_t chunk = std::min(uint64_t(target - now), RunChunk);
    if (iface->step(cpu, chunk) != voCER_Normal || g_WasStopped.load())
      break;
    now = iface->getSteps(cpu);
  }

  reportIfStopped(cpuSeconds(cpu, iface));
  report.print();
  return 0;
}

int machineStepCmd(const RunArgs &args, vorn_Object *machine,
                   vorn_MachineIface *iface, uint32_t cpuIndex,
                   uint64_t steps) {
  uint32_t perf = perfArg(args);
  reportIfMachineCpuHalted(machine, iface, cpuIndex, steps);
  g_MachineRef = {machine, iface};
  g_WasStopped.store(0);
  {
    SigintScope sigint(stopMachine);
    MachineReport report(machine, iface, perf != 0);
    iface->step(machine, int(cpuIndex), steps);
    reportIfStopped(machineSeconds(machine, iface));
    report.finish();
  }
  printCpuIndex(machine, iface);
  return 0;
}

int cpuTraceCmd(const RunArgs &args, vorn_Object *cpu, vorn_CpuIface *iface,
                uint64_t steps) {
  setPcOption(args, cpu, iface);
  reportIfHalted(cpu, steps);
  int64_t now = iface->getSteps(cpu);
  int64_t target = addSaturated(now, int64_t(steps));
  while (now < target) {
    uint64_t va = iface->getPc(cpu);
    uint64_t pa = physicalPc(cpu, va);
    if (iface->step(cpu, 1) != voCER_Normal)
      break;
    printTraceLine(va, vorn_disassembleMemoryAuto(cpu, pa));
    now = iface->getSteps(cpu);
  }
  return 0;
}

int machineTraceCmd(const RunArgs &, vorn_Object *machine,
                    vorn_MachineIface *iface, uint32_t cpuIndex,
                    uint64_t steps) {
  reportIfMachineCpuHalted(machine, iface, cpuIndex, steps);
  int32_t count = int32_t(uint32_t(steps));
  for (int32_t i = 0; i < count; ++i) {
    auto ref = iface->getCpu(machine, cpuIndex);
    if (!ref.Obj || !ref.Iface)
      break;
    uint64_t va = static_cast<vorn_CpuIface *>(ref.Iface)->getPc(ref.Obj);
    uint64_t pa = physicalPc(ref.Obj, va);
    iface->step(machine, int(cpuIndex), 1);
    printTraceLine(va, vorn_disassembleMemoryAuto(ref.Obj, pa));
  }
  return 0;
}

} // namespace vorn
