//===- Machine.cpp - Processors advanced in lockstep, quantum by quantum --===//
//
// A machine is a 1 GHz time source: its steps are nanoseconds, and so are
// its quantum length, quantum bounds and run targets. Each quantum runs the
// processors one after another, in list order, to the quantum end converted
// to each processor's cycles, then the machine's own due events. A quantum
// ends early at the machine's next event. While every processor idles, a
// quantum reaches on to the first event of any of them, the earliest time
// at which anything can change: a finished program idles through the rest
// of a run at once.
//
// A run or step that returns before the quantum is done (a breakpoint, a
// watchpoint, a halt, or a step count reached) leaves the quantum in
// progress: the completed mask and the current processor index say where it
// stands, and the next run or step resumes there, not running again the
// processors that already reached the quantum end.
//
// A processor's start steps mark where it began the current quantum: what
// it posts one level up, on the machine, counts from the machine's quantum
// start plus what it has run since. So a processor that goes on in a
// quantum it has begun (after a stop, or step by step) keeps them, and
// every processor's start steps move with the machine's at each quantum
// end, where commands between runs find them.
//
// One bit of a 64-bit mask per processor: a machine runs at most 64. The
// "cpus" writer refuses a 65th; a connection appends without asking, so run
// and step refuse a list that has grown beyond 64.
//
// Everything runs on the thread that drives the machine; asyncStop only
// sets a flag that the quantum loop reads at each quantum end.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

constexpr uint64_t MachineFrequency = 1000000000;
constexpr uint64_t DefaultQuantum = 10000;
constexpr unsigned MaxCpus = 64;
/// How often a processor other than the stepped one is run again in one
/// quantum when it keeps leaving its run for a passing reason.
constexpr unsigned MaxRetries = 64;

struct Machine {
  vorn_TimeSource Super;
  uint64_t QuantumLength; ///< "quanta"
  uint64_t QuantumStart;  ///< "quantaStart"
  uint64_t QuantumEnd;    ///< "quantaEnd"
  uint64_t SyncMask;      ///< "syncMask"
  uint64_t CompletedMask; ///< processors at the end of the current quantum
  uint64_t StartedMask;   ///< processors that have begun the current quantum
  std::atomic<int32_t> StopFlag;
  int32_t CurrentCpuIdx;      ///< "currentCPUIdx"
  vorn_IfaceRef CurrentCpu;   ///< "currentCPU"
  vorn_IfaceRefArray Cpus;    ///< "cpus": CpuIface references
  vorn_IfaceRefArray Devices; ///< "devices": first operation reset(obj, kind)
};

Machine *self(void *Obj) { return static_cast<Machine *>(Obj); }

vorn_CpuIface *cpuIface(const vorn_IfaceRef &Ref) {
  return static_cast<vorn_CpuIface *>(Ref.Iface);
}

uint64_t lowBits(unsigned Count) {
  return Count >= 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
}

bool stopsTheRun(vorn_CpuExitReason Reason) {
  return Reason == voCER_Halt || Reason == voCER_Break ||
         Reason == voCER_WatchR || Reason == voCER_WatchW;
}

/// The frequencies of the processors, read once per run or step; false,
/// with the error logged, for a list longer than the masks hold.
bool readFrequencies(Machine *M, uint64_t (&Freqs)[MaxCpus]) {
  if (M->Cpus.Size > MaxCpus) {
    vorn_logError(M, "machine cannot contain more than 64 CPUs");
    return false;
  }
  for (uint32_t I = 0; I < M->Cpus.Size; ++I) {
    const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
    Freqs[I] = cpuIface(Ref)->getFreq(Ref.Obj);
  }
  return true;
}

/// The step time of the processor's first waiting event: its current steps
/// while anything waits to run now, none (INT64_MAX) when nothing waits.
int64_t firstWaiting(vorn_TimeSource *TS) {
  vorn_EventQueue *Q = TS->Queue;
  std::lock_guard<vorn::event::QueueLock> Guard(Q->Lock);
  if (!Q->StackQueue.empty() || !Q->ImmediateQueue.empty() ||
      !Q->AsyncCallbacks.empty())
    return TS->Steps;
  return Q->Heap.empty() ? std::numeric_limits<int64_t>::max()
                         : Q->Heap.front()->Steps;
}

/// While every processor idles, nothing changes before the first event of
/// any of them: the machine time at which that event falls due (rounded up
/// to the nanosecond), or 0 when a processor does not idle.
uint64_t idleUntil(Machine *M, const uint64_t (&Freqs)[MaxCpus]) {
  if (M->Cpus.Size == 0)
    return 0;
  for (uint32_t I = 0; I < M->Cpus.Size; ++I) {
    const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
    if (cpuIface(Ref)->getState(Ref.Obj) != voCS_Idling)
      return 0;
  }
  uint64_t Wake = ~uint64_t(0);
  for (uint32_t I = 0; I < M->Cpus.Size; ++I) {
    // Every processor record begins with its time source.
    auto *TS = reinterpret_cast<vorn_TimeSource *>(M->Cpus.Ifaces[I].Obj);
    int64_t Due = firstWaiting(TS);
    if (Due == std::numeric_limits<int64_t>::max())
      continue;
    uint64_t Cycles = vorn_stepsToCycles(TS, static_cast<uint64_t>(Due));
    uint64_t Nanos = vorn_cyclesToNanos(Cycles, Freqs[I]);
    if (vorn_nanosToCycles(Nanos, Freqs[I]) < Cycles)
      ++Nanos;
    Wake = std::min(Wake, Nanos);
  }
  return Wake;
}

/// The quantum end: the quantum length on from its start, or on to Idle
/// when that is later (the time to which every processor idles), cut at
/// Limit and at the machine's next event time Next.
uint64_t cutQuantum(Machine *M, uint64_t Limit, int64_t Next,
                    uint64_t Idle = 0) {
  uint64_t End = M->QuantumStart + M->QuantumLength;
  if (Idle > End)
    End = Idle;
  if (End > Limit)
    End = Limit;
  if (Next < static_cast<int64_t>(End))
    End = static_cast<uint64_t>(Next < 0 ? 0 : Next);
  if (End < M->QuantumStart)
    End = M->QuantumStart;
  return End;
}

/// The quantum begins anew for every processor: each stands at its start.
void beginQuantum(Machine *M) {
  M->StartedMask = 0;
  for (uint32_t I = 0; I < M->Cpus.Size; ++I) {
    auto *TS = reinterpret_cast<vorn_TimeSource *>(M->Cpus.Ifaces[I].Obj);
    TS->StartSteps = TS->Steps;
  }
}

/// True when processor I goes on in a quantum it has begun; it has begun
/// it from now on.
bool goesOn(Machine *M, uint32_t I) {
  uint64_t Bit = uint64_t(1) << I;
  bool Begun = (M->StartedMask & Bit) != 0;
  M->StartedMask |= Bit;
  return Begun;
}

/// Runs processor I to EndCycles within the current quantum.
vorn_CpuExitReason runInQuantum(Machine *M, uint32_t I, uint64_t EndCycles) {
  const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
  vorn_CpuIface *Cpu = cpuIface(Ref);
  if (goesOn(M, I) && Cpu->synchronizingRunUntil)
    return Cpu->synchronizingRunUntil(Ref.Obj, EndCycles);
  return Cpu->runUntil(Ref.Obj, EndCycles);
}

/// Steps processor I by Steps, up to EndCycles, within the current quantum.
vorn_CpuExitReason stepInQuantum(Machine *M, uint32_t I, uint64_t Steps,
                                 uint64_t EndCycles) {
  const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
  vorn_CpuIface *Cpu = cpuIface(Ref);
  if (goesOn(M, I) && Cpu->synchronizingStepUntil)
    return Cpu->synchronizingStepUntil(Ref.Obj, Steps, EndCycles);
  return Cpu->stepUntil(Ref.Obj, Steps, EndCycles);
}

void selectCpu(Machine *M, uint32_t I) {
  M->CurrentCpuIdx = static_cast<int32_t>(I);
  M->CurrentCpu = M->Cpus.Ifaces[I];
}

/// The machine's due events at the quantum end, then the next quantum.
/// Handlers see the machine's time at the quantum end. Returns the
/// machine's next event time as the queue gives it (capped at the target
/// steps), which holds until anything runs again.
int64_t finishQuantum(Machine *M) {
  M->Super.Steps = static_cast<int64_t>(M->QuantumEnd);
  int64_t Next =
      vorn::event::trigger(&M->Super, static_cast<int64_t>(M->QuantumEnd));
  M->CurrentCpuIdx = 0;
  M->QuantumStart = M->QuantumEnd;
  M->Super.StartSteps = M->Super.Steps =
      static_cast<int64_t>(M->QuantumEnd);
  beginQuantum(M);
  return Next;
}

//===----------------------------------------------------------------------===//
// MachineIface
//===----------------------------------------------------------------------===//

void machineReset(void *Obj, int Kind) {
  VORN_ASSERT(Obj, "machine reset on null-machine");
  Machine *M = self(Obj);
  for (uint32_t I = 0; I < M->Cpus.Size; ++I) {
    const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
    cpuIface(Ref)->reset(Ref.Obj, Kind);
  }
  for (uint32_t I = 0; I < M->Devices.Size; ++I) {
    const vorn_IfaceRef &Ref = M->Devices.Ifaces[I];
    if (auto *Reset = static_cast<vorn_ResetIface *>(Ref.Iface))
      Reset->reset(Ref.Obj, Kind);
  }
}

vorn_CpuExitReason runMachine(void *Obj, uint64_t Nanoseconds) {
  Machine *M = self(Obj);
  uint64_t Target = M->QuantumStart + Nanoseconds;
  M->Super.TargetSteps = static_cast<int64_t>(Target);
  M->QuantumEnd = M->QuantumStart + M->QuantumLength;
  uint64_t Freqs[MaxCpus];
  if (!readFrequencies(M, Freqs))
    return voCER_Panic;
  M->StopFlag = 0;
  // The target steps stay put for the whole run, so the next event time
  // that ends one quantum cuts the next: one queue look-up per quantum.
  int64_t Next = vorn_eventGetFirstTime(&M->Super);
  uint64_t Idle = 0;
  while (static_cast<int64_t>(M->QuantumStart) < static_cast<int64_t>(Target)) {
    M->CompletedMask = 0;
    M->QuantumEnd = cutQuantum(M, Target, Next, Idle);
    for (uint32_t I = static_cast<uint32_t>(M->CurrentCpuIdx);
         I < M->Cpus.Size; ++I) {
      selectCpu(M, I);
      uint64_t Bit = uint64_t(1) << I;
      if (M->CompletedMask & Bit)
        continue;
      const vorn_IfaceRef &Ref = M->Cpus.Ifaces[I];
      vorn_CpuIface *Cpu = cpuIface(Ref);
      int64_t Cycles = Cpu->getCycles(Ref.Obj);
      int64_t EndCycles =
          static_cast<int64_t>(vorn_nanosToCycles(M->QuantumEnd, Freqs[I]));
      // A processor run on its own (run obj=cpu) is ahead of the machine:
      // it waits, its quanta done, until the machine's time reaches it.
      if (EndCycles < Cycles - static_cast<int64_t>(M->QuantumLength)) {
        M->CompletedMask |= Bit;
        continue;
      }
      vorn_CpuExitReason Reason =
          runInQuantum(M, I, static_cast<uint64_t>(EndCycles));
      if (Reason != voCER_Normal)
        return Reason;
      M->CompletedMask |= Bit;
    }
    Next = finishQuantum(M);
    if (M->StopFlag)
      return voCER_Normal;
    Idle = idleUntil(M, Freqs);
  }
  return voCER_Normal;
}

/// Runs processor I to EndCycles for a step of another processor: Normal
/// and Halt finish its quantum (a halted processor has nothing to run);
/// breakpoints and watchpoints stop the step; other reasons are run
/// through a bounded number of times.
vorn_CpuExitReason keepPace(Machine *M, uint32_t I, uint64_t EndCycles) {
  vorn_CpuExitReason Reason = voCER_Normal;
  for (unsigned Try = 0; Try < MaxRetries; ++Try) {
    Reason = runInQuantum(M, I, EndCycles);
    if (Reason == voCER_Normal || Reason == voCER_Halt)
      return voCER_Normal;
    if (stopsTheRun(Reason))
      return Reason;
  }
  return Reason;
}

vorn_CpuExitReason stepMachine(void *Obj, int CpuIndex, uint64_t Steps) {
  Machine *M = self(Obj);
  if (CpuIndex < 0 || static_cast<uint32_t>(CpuIndex) >= M->Cpus.Size) {
    vorn_logError(M, "no processor %d in the machine", CpuIndex);
    return voCER_Panic;
  }
  M->QuantumEnd = M->QuantumStart + M->QuantumLength;
  M->Super.TargetSteps = static_cast<int64_t>(M->QuantumEnd);
  uint64_t Freqs[MaxCpus];
  if (!readFrequencies(M, Freqs))
    return voCER_Panic;
  M->StopFlag = 0;
  const uint32_t K = static_cast<uint32_t>(CpuIndex);
  const vorn_IfaceRef &Stepped = M->Cpus.Ifaces[K];
  vorn_CpuIface *SteppedCpu = cpuIface(Stepped);
  const int64_t Base = SteppedCpu->getSteps(Stepped.Obj);
  uint64_t Executed = 0;
  while (Executed < Steps) {
    M->CompletedMask = 0;
    M->Super.TargetSteps =
        static_cast<int64_t>(M->QuantumStart + M->QuantumLength);
    M->QuantumEnd =
        cutQuantum(M, ~uint64_t(0), vorn_eventGetFirstTime(&M->Super));
    for (uint32_t I = static_cast<uint32_t>(M->CurrentCpuIdx);
         I < M->Cpus.Size; ++I) {
      selectCpu(M, I);
      uint64_t Bit = uint64_t(1) << I;
      if (M->CompletedMask & Bit)
        continue;
      uint64_t EndCycles = vorn_nanosToCycles(M->QuantumEnd, Freqs[I]);
      if (I != K) {
        vorn_CpuExitReason Reason = keepPace(M, I, EndCycles);
        if (Reason != voCER_Normal)
          return Reason;
        M->CompletedMask |= Bit;
        continue;
      }
      // Later quanta ask only for the steps still to go, so a step that
      // spans quanta executes exactly the count asked for.
      vorn_CpuExitReason Reason =
          stepInQuantum(M, K, Steps - Executed, EndCycles);
      int64_t Now = SteppedCpu->getSteps(Stepped.Obj);
      if (Reason != voCER_Normal)
        return Reason;
      if (static_cast<uint64_t>(SteppedCpu->getCycles(Stepped.Obj)) <
          EndCycles) {
        VORN_ASSERT(static_cast<uint64_t>(Now - Base) >= Steps,
                    "ExecutedSteps >= Steps");
        return voCER_Normal;
      }
      M->CompletedMask |= Bit;
      Executed = static_cast<uint64_t>(Now - Base);
    }
    finishQuantum(M);
    if (M->StopFlag)
      return voCER_Normal;
  }
  return voCER_Normal;
}

vorn_CpuRef toCpuRef(const vorn_IfaceRef &Ref) {
  return {Ref.Obj, cpuIface(Ref)};
}

vorn_CpuRef getCurrentCpu(void *Obj) { return toCpuRef(self(Obj)->CurrentCpu); }

vorn_CpuRef getCpu(void *Obj, unsigned Index) {
  Machine *M = self(Obj);
  if (Index >= M->Cpus.Size)
    return {nullptr, nullptr};
  return toCpuRef(M->Cpus.Ifaces[Index]);
}

uint64_t getTime(void *Obj) { return self(Obj)->QuantumStart; }

int getCurrentCpuId(void *Obj) { return self(Obj)->CurrentCpuIdx; }

void asyncStop(void *Obj) { self(Obj)->StopFlag = 1; }

vorn_MachineIface MachineTable = {machineReset,  runMachine, stepMachine,
                                  getCurrentCpu, getCpu,     getTime,
                                  getCurrentCpuId, asyncStop};
vorn_MachineVTable MachineVTable = {&MachineTable};
vorn_ResetIface ResetTable = {machineReset};

//===----------------------------------------------------------------------===//
// Snapshots
//===----------------------------------------------------------------------===//

void machineSerialise(void *Obj, const char *, void *Ctx) {
  vorn_eventSerialise(&self(Obj)->Super, Ctx);
}

void machineDeserialise(void *Obj, const char *, void *Ctx) {
  vorn_eventDeserialise(&self(Obj)->Super, Ctx);
}

vorn_ObjectIface ObjectTable = {machineSerialise, machineDeserialise, nullptr,
                                nullptr, nullptr};

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

void writeQuanta(void *Obj, vorn_Propval Value, int) {
  Machine *M = self(Obj);
  M->QuantumLength = vorn_asUnsigned(Value);
  M->QuantumEnd = M->QuantumStart + M->QuantumLength;
}

void writeQuantaStart(void *Obj, vorn_Propval Value, int) {
  Machine *M = self(Obj);
  M->QuantumStart = vorn_asUnsigned(Value);
  M->Super.StartSteps = M->Super.Steps =
      static_cast<int64_t>(M->QuantumStart);
  M->QuantumEnd = M->QuantumStart + M->QuantumLength;
  beginQuantum(M);
}

/// Appends a processor: the value is its CpuIface reference, or the
/// processor object itself.
void writeCpus(void *Obj, vorn_Propval Value, int) {
  Machine *M = self(Obj);
  vorn_IfaceRef Ref = {};
  if (Value.Typ == voTY_IfaceRef)
    Ref = Value.IfaceRef;
  else if (Value.Typ == voTY_Obj)
    Ref.Obj = Value.Obj;
  if (Ref.Obj && !Ref.Iface)
    Ref.Iface = vorn_getInterface(Ref.Obj, "CpuIface", 0);
  if (!Ref.Obj || !Ref.Iface) {
    vorn_logError(M, "a processor of the machine needs a CpuIface");
    return;
  }
  if (M->Cpus.Size >= MaxCpus) {
    vorn_logError(M, "machine cannot contain more than 64 CPUs");
    return;
  }
  vorn_ifaceRefArrayPush(&M->Cpus, Ref.Obj, Ref.Iface);
  M->SyncMask = lowBits(M->Cpus.Size);
}

//===----------------------------------------------------------------------===//
// The class
//===----------------------------------------------------------------------===//

vorn_Object *machineCreate(const char *, int32_t, const vorn_CreateArg *) {
  Machine *M = new Machine();
  vorn_initTimeSource(&M->Super, MachineFrequency, voSE_Machine);
  M->Cpus = vorn_ifaceRefArrayAlloc(8);
  M->Devices = vorn_ifaceRefArrayAlloc(4);
  M->QuantumLength = DefaultQuantum;
  return &M->Super.Super;
}

void machineDispose(void *Obj) {
  Machine *M = self(Obj);
  vorn_ifaceRefArrayDispose(&M->Cpus);
  vorn_ifaceRefArrayDispose(&M->Devices);
  vorn_deinitTimeSource(&M->Super);
  delete M;
}

int offsetOf(const void *Member, const Machine &Layout) {
  return static_cast<int>(static_cast<const char *>(Member) -
                          reinterpret_cast<const char *>(&Layout));
}

} // namespace

extern "C" VORN_API void vorn_pluginInit(void) {
  vorn::errs().warn()
      << "The Machine model is deprecated in favour of the global "
         "`Scheduler`.\n";
  vorn_Class *Cls = vorn_registerClass("Machine", machineCreate,
                                       machineDispose);
  if (!Cls)
    return;
  vorn_publishTimeSource(Cls);
  vorn_setVTable(Cls, &MachineVTable);
  vorn_qualifyAsMachine(Cls);

  static const Machine Layout{};
  auto At = [](const void *Member) { return offsetOf(Member, Layout); };
  vorn_addProperty(Cls, "quanta", At(&Layout.QuantumLength), voTY_U64, 1,
                   writeQuanta, nullptr, "Quanta length in nanoseconds");
  vorn_addProperty(Cls, "quantaStart", At(&Layout.QuantumStart), voTY_U64, 1,
                   writeQuantaStart, nullptr, "Quanta start in nanoseconds");
  vorn_addProperty(Cls, "quantaEnd", At(&Layout.QuantumEnd), voTY_U64, 1,
                   nullptr, nullptr,
                   "End point of current quanta in nanoseconds");
  vorn_addProperty(Cls, "syncMask", At(&Layout.SyncMask), voTY_U64, 1,
                   nullptr, nullptr, "Synchronised CPU mask");
  vorn_addInterfaceReference(Cls, "currentCPU", At(&Layout.CurrentCpu),
                             "vorn::CpuIface", 1, 0, nullptr, nullptr,
                             "Current CPU");
  vorn_addProperty(Cls, "currentCPUIdx", At(&Layout.CurrentCpuIdx), voTY_I32,
                   1, nullptr, nullptr, "Current CPU Index");
  vorn_addProperty(Cls, "cpus", At(&Layout.Cpus), voTY_IfaceRefArray, 1,
                   writeCpus, nullptr, "Processors in the machine");
  vorn_addProperty(Cls, "devices", At(&Layout.Devices), voTY_IfaceRefArray, 1,
                   nullptr, nullptr, "Devices to reset when machine is reset");

  vorn_addInterface(Cls, "MachineIface", "MachineIface", &MachineTable, 0, "");
  vorn_addInterface(Cls, "ObjectIface", "ObjectIface", &ObjectTable, 0, "");
  vorn_addInterface(Cls, "ResetIface", "ResetIface", &ResetTable, 0, "");
}
