//===- DebuggerHold.cpp - Holding the simulation for a debugger -----------===//
//
// A thread holds by setting `held` and waiting while it stays set and a
// debugger is attached; continuing, stepping and detaching clear it. The
// debugger's thread drives all of that, concurrently with the simulation.
//
// Whenever the scheduler tells the debugger something it may answer at once
// from its own thread (a stop report, a breakpoint, a finished step), `held`
// is set before the debugger is called, not after: an answer that arrives
// while the call is still running then finds the hold armed and releases
// it, instead of being lost and leaving the simulation held for good. The
// debugger is never called with the engine's mutex held, so it may call
// back into the scheduler from inside its callbacks.
//
// A processor that halts (a halted one stops early in every quantum) is
// told to the debugger once, at the quantum end, as a breakpoint without a
// transaction; it is told again only after it has run unhalted.
//
// Holds happen on the command thread (run start) and on group threads: in
// the quantum-end step, while every other thread waits at the barrier, and
// on the stepping processor's own thread when its debugger step is done.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Clock.h"
#include "vorn/Cpu.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Time.h"

#include <algorithm>

namespace vorn {

//===----------------------------------------------------------------------===//
// The hold
//===----------------------------------------------------------------------===//

void Scheduler::holdLocked(std::unique_lock<std::mutex> &lock) {
  // A debugger waiting for the simulation to hold learns of it here.
  stoppedCond.notify_all();
  debuggerCond.wait(lock, [&] { return !held || !debugger; });
}

bool Scheduler::holdAtRunStart(std::unique_lock<std::mutex> &lock) {
  // Checked under the lock that marks the run as started, so a debugger
  // that finds the scheduler idle may rely on being held for here.
  bool heldHere = false;
  while (debugger &&
         (debuggerConnected.load() || debuggerStopRequested.load())) {
    heldHere = true;
    lock.unlock();
    if (debuggerConnected.load())
      waitOnAttachedDebugger();
    if (debuggerStopRequested.load())
      notifyInterrupt();
    lock.lock();
  }
  return heldHere;
}

void Scheduler::waitForDebuggerHold() {
  std::unique_lock<std::mutex> lock(mutex);
  // Idle, nothing runs until the next run start, which holds; a connection
  // taken back or a debugger gone leaves nothing to wait for.
  stoppedCond.wait(lock, [&] {
    return held || state.load() == 0 || !debugger ||
           !debuggerConnected.load();
  });
}

void Scheduler::attachDebugger(void *dbg, vorn_DebuggerIface *iface) {
  std::lock_guard<std::mutex> guard(mutex);
  debugger = dbg;
  debuggerIface = iface;
}

void Scheduler::detachDebugger(void *) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    resumeOnly.store(nullptr);
    held = false;
    debuggerConnected.store(0);
    debuggerStopRequested.store(0);
    debugger = nullptr;
    debuggerIface = nullptr;
  }
  debuggerCond.notify_all();
}

void Scheduler::attachRemote() {
  std::lock_guard<std::mutex> guard(mutex);
  debuggerConnected.store(1);
}

void Scheduler::waitOnDebugger() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!debugger)
    return;
  held = true;
  holdLocked(lock);
}

void Scheduler::waitOnAttachedDebugger() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!debugger || !debuggerConnected.load())
    return;
  debuggerConnected.store(0);
  debuggerStopRequested.store(0);
  held = true;
  holdLocked(lock);
}

void Scheduler::releaseAllFromDebugger() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    resumeOnly.store(nullptr);
    held = false;
    debuggerConnected.store(0);
    debuggerStopRequested.store(0);
  }
  debuggerCond.notify_all();
}

void Scheduler::releaseOneFromDebugger() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    held = false;
  }
  debuggerCond.notify_one();
}

void Scheduler::debuggerStop() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    debuggerStopRequested.store(1);
  }
  debuggerCond.notify_all();
}

void Scheduler::debuggerCont() { releaseAllFromDebugger(); }

void Scheduler::debuggerContOnly(vorn_TimeSource *cpu) {
  if (!findProcessor(cpu))
    return releaseAllFromDebugger();
  {
    std::lock_guard<std::mutex> guard(mutex);
    resumeOnly.store(cpu);
    held = false;
    debuggerConnected.store(0);
    debuggerStopRequested.store(0);
  }
  debuggerCond.notify_all();
}

bool Scheduler::isHeld() {
  std::lock_guard<std::mutex> guard(mutex);
  return held;
}

void Scheduler::notifyInterrupt() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!debugger)
    return;
  if (debuggerStopRequested.load()) {
    debuggerStopRequested.store(0);
    held = true;
    void *dbg = debugger;
    vorn_DebuggerIface *iface = debuggerIface;
    lock.unlock();
    if (iface && iface->stopped)
      iface->stopped(dbg);
    lock.lock();
  } else {
    held = true;
  }
  holdLocked(lock);
}

//===----------------------------------------------------------------------===//
// Debugger steps
//===----------------------------------------------------------------------===//

void Scheduler::debuggerStep(vorn_TimeSource *cpu, int steps) {
  armStep(cpu, steps, nullptr);
}

void Scheduler::debuggerStepOnly(vorn_TimeSource *cpu, int steps) {
  armStep(cpu, steps, cpu);
}

void Scheduler::armStep(vorn_TimeSource *cpu, int steps,
                        vorn_TimeSource *alone) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    stepPending = true;
    const ProcessorSlot *where = findProcessor(cpu);
    if (!where) {
      // Not ours to step; whatever holds goes on holding.
      stepPending = false;
    } else {
      Group &g = *groups[static_cast<size_t>(where->group)];
      // A negative count is no count: the step ends at once.
      g.step(where->slot, static_cast<uint64_t>(std::max(steps, 0)));
      ++StepArms;
      // Whatever processor a continue moved alone before, a step moves
      // the processors it names: all, or the stepped one alone.
      resumeOnly.store(alone);
      held = false;
      debuggerConnected.store(0);
      debuggerStopRequested.store(0);
    }
  }
  debuggerCond.notify_all();
}

void Scheduler::stepDone() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    stepPending = false;
  }
  stepDoneCond.notify_all();
}

void Group::step(int slot, uint64_t steps) {
  stepCount[static_cast<size_t>(slot)] = steps;
  stepping.store(uint64_t(1) << slot, std::memory_order_release);
}

void Group::handleStepDone() {
  scheduler->stepDone();
  std::unique_lock<std::mutex> lock(scheduler->mutex);
  if (!scheduler->debugger)
    return;
  scheduler->held = true;
  void *dbg = scheduler->debugger;
  vorn_DebuggerIface *iface = scheduler->debuggerIface;
  lock.unlock();
  if (iface && iface->stepped)
    iface->stepped(dbg, nullptr, 0);
  lock.lock();
  scheduler->holdLocked(lock);
}

void Group::stepUntil(int slot, uint64_t steps, uint64_t target) {
  const size_t i = static_cast<size_t>(slot);
  const uint64_t bit = uint64_t(1) << slot;
  const vorn_ClockIfaceRef &ref = members[i];
  auto *ts = reinterpret_cast<vorn_TimeSource *>(ref.Obj);

  int64_t before = ts->Steps;
  if (vorn_stepsToCycles(ts, static_cast<uint64_t>(before)) >= target) {
    done |= bit;
    return;
  }
  uint64_t m = std::min(stepCount[i], steps);
  vorn_ClockStopReason result =
      (scheduler->fastForms || !ref.Iface->synchronizingStepUntil)
          ? ref.Iface->stepUntil(ref.Obj, m, target)
          : ref.Iface->synchronizingStepUntil(ref.Obj, m, target);
  int64_t moved = ts->Steps - before;
  uint64_t d = moved > 0 ? static_cast<uint64_t>(moved) : 0;
  stepCount[i] = d >= stepCount[i] ? 0 : stepCount[i] - d;

  if (uint64_t *mask = maskFor(result))
    *mask |= bit;

  if (stepCount[i] == 0) {
    stepping.fetch_and(~bit, std::memory_order_acq_rel);
    handleStepDone();
  }
}

void Group::debuggerStepMember(int slot, uint64_t target) {
  const size_t i = static_cast<size_t>(slot);
  const uint64_t bit = uint64_t(1) << slot;
  auto *ts = reinterpret_cast<vorn_TimeSource *>(members[i].Obj);
  // The debugger may arm the next step while this thread holds after the
  // last one; that step is done in the same pass.
  while (stepping.load(std::memory_order_acquire) & bit) {
    if (stepCount[i] == 0) {
      stepping.fetch_and(~bit, std::memory_order_acq_rel);
      handleStepDone();
      continue;
    }
    int64_t before = ts->Steps;
    uint64_t left = stepCount[i];
    stepUntil(slot, left, target);
    // At the quantum end the steps left carry over into the next quantum;
    // breakpoints and synchronisation are dealt with at the quantum end.
    if ((done | breakpointHit | syncNeeded) & bit)
      break;
    if (ts->Steps == before && stepCount[i] == left)
      break;
  }
}

//===----------------------------------------------------------------------===//
// Breakpoints at a quantum end
//===----------------------------------------------------------------------===//

namespace {

/// The transaction of the processor's last fetch, null for other sources.
vorn_MemTransaction *fetchTransactionOf(vorn_TimeSource *ts) {
  if (!vorn_isCpu(&ts->Super))
    return nullptr;
  return reinterpret_cast<vorn_Cpu *>(ts)->fetchTransaction;
}

int cpuIndexOf(vorn_TimeSource *ts) {
  if (!vorn_isCpu(&ts->Super))
    return -1;
  return static_cast<int>(reinterpret_cast<vorn_Cpu *>(ts)->CPUIndex);
}

} // namespace

bool Group::handleBreakpoints() {
  bool reported = false;
  uint64_t deferred = 0;
  for (uint64_t bits = breakpointHit; bits; bits &= bits - 1) {
    const int slot = __builtin_ctzll(bits);
    const size_t i = static_cast<size_t>(slot);
    const uint64_t bit = uint64_t(1) << slot;
    auto *ts = reinterpret_cast<vorn_TimeSource *>(members[i].Obj);
    // While the debugger resumes one processor alone, only that one's stop
    // answers it; the others stay at their breakpoints, told later.
    const vorn_TimeSource *only = scheduler->resumeOnly.load();
    if (only && only != ts) {
      deferred |= bit;
      continue;
    }

    std::unique_lock<std::mutex> lock(scheduler->mutex);
    if (!scheduler->debugger)
      break;
    void *dbg = scheduler->debugger;
    vorn_DebuggerIface *iface = scheduler->debuggerIface;
    const uint64_t arms = scheduler->StepArms;
    scheduler->held = true;
    lock.unlock();

    int goOn = 1;
    if (iface && iface->handleBreakpoint)
      goOn = iface->handleBreakpoint(dbg, ts, cpuIndexOf(ts),
                                     fetchTransactionOf(ts));
    reported = true;

    lock.lock();
    if (goOn != 0) {
      scheduler->held = false;
      continue;
    }
    // The debugger keeps the processor: a debugger step in progress ends
    // here, unless the debugger has armed a new one while it was told.
    if (scheduler->StepArms == arms) {
      stepCount[i] = 0;
      stepping.fetch_and(~bit, std::memory_order_acq_rel);
    }
    scheduler->holdLocked(lock);
  }
  breakpointHit = deferred;
  return reported;
}

void Group::reportHalts() {
  const vorn_TimeSource *only = scheduler->resumeOnly.load();
  for (uint64_t bits = stopped | halted; bits; bits &= bits - 1) {
    const int slot = __builtin_ctzll(bits);
    const uint64_t bit = uint64_t(1) << slot;
    auto *ts = reinterpret_cast<vorn_TimeSource *>(
        members[static_cast<size_t>(slot)].Obj);
    if (!vorn_isCpu(&ts->Super) ||
        reinterpret_cast<vorn_Cpu *>(ts)->State != voCS_Halted) {
      halted &= ~bit;
      continue;
    }
    // A halted processor stops early in every quantum: it is told once.
    // While the debugger resumes another processor alone, the halt waits
    // to be told as a breakpoint does.
    if ((halted & bit) || (only && only != ts))
      continue;
    halted |= bit;

    std::unique_lock<std::mutex> lock(scheduler->mutex);
    if (!scheduler->debugger)
      continue;
    void *dbg = scheduler->debugger;
    vorn_DebuggerIface *iface = scheduler->debuggerIface;
    scheduler->held = true;
    lock.unlock();
    int goOn = 1;
    if (iface && iface->handleBreakpoint)
      goOn = iface->handleBreakpoint(dbg, ts, cpuIndexOf(ts), nullptr);
    lock.lock();
    if (goOn != 0)
      scheduler->held = false;
    else
      scheduler->holdLocked(lock);
  }
  stopped = 0;
}

} // namespace vorn
