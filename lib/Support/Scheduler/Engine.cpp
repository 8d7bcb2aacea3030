//===- Engine.cpp - Runs, quanta and the quantum-end step -----------------===//
//
// A run hands the groups a command and waits until every group has left the
// run. Groups join a run by its generation number rather than by counting
// who is still running: a run that ends at once (zero ticks) lets a fast
// group finish before a slow one has even woken, and the slow one must
// still join that run and leave it.
//
// The quantum is cut at the first of: its start plus the quantum length,
// the run end, and the scheduler's next event. The cut never lies before
// the quantum start: an event due in the past or a stack event left by a
// handler gives a quantum of length zero, whose end runs it.
//
// Every quantum end runs the callbacks posted to the scheduler's queue from
// the group threads: that is the safe way for a model on one thread to act
// on a time source that another thread advances, since the step runs on
// one thread while every other waits at the barrier. Checking for them is
// one atomic load.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Assert.h"
#include "vorn/Cpu.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/Saturating.h"
#include "vorn/Time.h"

#include <algorithm>
#include <climits>

namespace vorn {

ParallelScheduler *globalScheduler = nullptr;

Scheduler::Scheduler(ParallelScheduler *owner) : owner(owner) {
  std::fill(std::begin(affinity), std::end(affinity), int64_t(-1));
  spinBarrier.completion = [this] {
    synchronizeThreads(spinBarrier.anyFlagged());
  };
  // The owner's fields that every quantum-end step reads and writes, from
  // its queue to its quantum length.
  const char *first = reinterpret_cast<const char *>(&owner->Super.Queue);
  const char *end = reinterpret_cast<const char *>(&owner->quanta + 1);
  spinBarrier.setCompletionMemory(first, size_t(end - first));
}

Scheduler::~Scheduler() { stopAllThreads(); }

//===----------------------------------------------------------------------===//
// Configuration
//===----------------------------------------------------------------------===//

void Scheduler::setThreads(unsigned n) {
  stopAllThreads();
  // The old groups took their members with them; work items left behind
  // would be stepped, listed and measured twice once they are bound again.
  workItems.clear();
  stepCounters.clear();
  processorMap.clear();
  for (unsigned i = 0; i < n; ++i)
    groups.push_back(std::make_unique<Group>(this, i));
  spinBarrier.setThreads(n);
}

void Scheduler::bindToGroup(unsigned group, vorn_TimeSource *ts) {
  VORN_ASSERT(group < groups.size(), "no such group");
  Group &g = *groups[group];
  VORN_ASSERT(g.members.size() < MaxGroupMembers, "group is full");
  int slot = g.add(ts);
  if (!vorn_isCpu(&ts->Super))
    return;
  int32_t index =
      static_cast<int32_t>(reinterpret_cast<vorn_Cpu *>(ts)->CPUIndex);
  if (index < 0)
    return;
  if (processorMap.size() <= static_cast<size_t>(index))
    processorMap.resize(static_cast<size_t>(index) + 1, ProcessorSlot{-1, -1});
  processorMap[static_cast<size_t>(index)] =
      ProcessorSlot{static_cast<int32_t>(group), slot};
}

void Scheduler::addWorkItem(vorn_ClockIfaceRef ref) {
  workItems.push_back(ref);
  stepCounters.push_back(0);
}

int Scheduler::groupOf(const vorn_TimeSource *ts) const {
  for (size_t g = 0; g < groups.size(); ++g)
    for (const vorn_ClockIfaceRef &member : groups[g]->members)
      if (member.Obj == &ts->Super)
        return static_cast<int>(g);
  return -1;
}

bool Scheduler::isBound(const vorn_TimeSource *ts) const {
  for (const vorn_ClockIfaceRef &ref : workItems)
    if (ref.Obj == &ts->Super)
      return true;
  return false;
}

const ProcessorSlot *Scheduler::findProcessor(const vorn_TimeSource *ts) const {
  if (!ts || !vorn_isCpu(&ts->Super))
    return nullptr;
  int32_t index =
      static_cast<int32_t>(reinterpret_cast<const vorn_Cpu *>(ts)->CPUIndex);
  if (index < 0 || static_cast<size_t>(index) >= processorMap.size())
    return nullptr;
  const ProcessorSlot &entry = processorMap[static_cast<size_t>(index)];
  if (entry.group < 0 || static_cast<size_t>(entry.group) >= groups.size())
    return nullptr;
  const Group &g = *groups[static_cast<size_t>(entry.group)];
  if (entry.slot < 0 || static_cast<size_t>(entry.slot) >= g.members.size() ||
      g.members[static_cast<size_t>(entry.slot)].Obj != &ts->Super)
    return nullptr;
  return &entry;
}

int64_t Scheduler::getQuanta() const { return owner->quanta; }
int64_t Scheduler::getQuantaStart() const { return owner->Super.StartSteps; }
int64_t Scheduler::getQuantaEnd() const { return owner->Super.TargetSteps; }
int64_t Scheduler::getFreq() const { return owner->Super.Frequency; }

//===----------------------------------------------------------------------===//
// Threads
//===----------------------------------------------------------------------===//

int32_t Scheduler::waitForCommand(uint64_t &generation) {
  std::unique_lock<std::mutex> lock(mutex);
  commandCond.wait(lock, [&] {
    return command == 2 || (command == 1 && RunGeneration != generation);
  });
  if (command == 1)
    generation = RunGeneration;
  return command;
}

void Scheduler::notifyDone() {
  std::lock_guard<std::mutex> guard(mutex);
  if (--runningGroups == 0) {
    if (command == 1)
      command = 0;
    doneCond.notify_one();
  }
}

void Scheduler::stopAllThreads() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    command = 2;
  }
  commandCond.notify_all();
  for (std::unique_ptr<Group> &g : groups) {
    if (!g->Joined) {
      pthread_join(g->thread, nullptr);
      g->Joined = true;
    }
  }
  groups.clear();
  std::lock_guard<std::mutex> guard(mutex);
  command = 0;
  runningGroups = 0;
}

//===----------------------------------------------------------------------===//
// Runs
//===----------------------------------------------------------------------===//

void Scheduler::initQuantas(uint64_t steps) {
  vorn_TimeSource &ts = owner->Super;
  uint64_t length = std::min(static_cast<uint64_t>(owner->quanta), steps);
  int64_t start = ts.StartSteps;
  int64_t end = static_cast<int64_t>(static_cast<uint64_t>(start) + length);
  ts.Steps = start;
  ts.TargetSteps = end < start ? INT64_MAX : end;
  if (ts.NextEvent >= 0 && ts.NextEvent < ts.TargetSteps)
    ts.TargetSteps = std::max(ts.NextEvent, start);
}

void Scheduler::run(int64_t steps, bool measure) {
  vorn_TimeSource &ts = owner->Super;
  // A quantum of no length never moves time on: the run would not end.
  if (owner->quanta <= 0) {
    vorn_logError(owner, "run refused: quanta %lld is not a positive length",
                  static_cast<long long>(owner->quanta));
    return;
  }
  StdBarrier runBarrier(static_cast<unsigned>(groups.size()),
                        [this] { synchronizeThreads(true); });

  uint64_t startTime = 0;
  {
    std::unique_lock<std::mutex> guard(mutex);
    const bool heldAtStart = holdAtRunStart(guard);
    if (measure) {
      startSteps.clear();
      endSteps.clear();
      executedSteps.clear();
      for (const vorn_ClockIfaceRef &ref : workItems)
        startSteps.push_back(
            static_cast<int64_t>(ref.Iface->getSteps(ref.Obj)));
      startTime = vorn_timeGetMonotonicWct();
    }
    state.store(1);
    RunUsesSpin = useSpinBarrier != 0;
    stdBarrier = RunUsesSpin ? nullptr : &runBarrier;
    // A stop asked while a debugger held the run at its start (it killed
    // the target there) leaves the run without a quantum.
    stopping = heldAtStart ? stopRequested.load() : 0;
    if (owner->currentProcessor == 0 && owner->syncBits == 0)
      initQuantas(static_cast<uint64_t>(steps));
    runEnd = addSaturated(ts.StartSteps, steps);
    VORN_ASSERT(ts.StartSteps <= ts.TargetSteps,
                "quantum start after quantum end");
  }

  // Subscribers run without the engine's lock: they may ask for a stop.
  vorn_notify(owner->startNotification, nullptr);

  // Steps moved between runs (a step, a debugger, a property) are what
  // the other threads read until each member's first advance.
  for (std::unique_ptr<Group> &g : groups)
    g->publishSteps();
  {
    std::lock_guard<std::mutex> guard(mutex);
    command = 1;
    runningGroups = static_cast<uint32_t>(groups.size());
    ++RunGeneration;
  }
  commandCond.notify_all();

  {
    std::unique_lock<std::mutex> lock(mutex);
    doneCond.wait(lock, [&] { return runningGroups == 0; });
    if (command == 1)
      command = 0;
    owner->syncBits = 0;
    stopRequested.store(0);
    stopping = 0;
    stdBarrier = nullptr;
    state.store(0);
  }
  stoppedCond.notify_all();

  if (measure) {
    elapsedWct = static_cast<int64_t>(vorn_timeGetMonotonicWct() - startTime);
    for (const vorn_ClockIfaceRef &ref : workItems)
      endSteps.push_back(static_cast<int64_t>(ref.Iface->getSteps(ref.Obj)));
    for (size_t i = 0; i < endSteps.size() && i < startSteps.size(); ++i)
      executedSteps.push_back(endSteps[i] - startSteps[i]);
  }
  vorn_notify(owner->stopNotification, nullptr);
}

void Scheduler::stop() {
  std::unique_lock<std::mutex> lock(mutex);
  stopRequested.store(1);
  stoppedCond.wait(lock, [&] { return state.load() == 0; });
  stopRequested.store(0);
  stopping = 0;
}

//===----------------------------------------------------------------------===//
// The quantum-end step
//===----------------------------------------------------------------------===//

void Scheduler::cutNextQuantum() {
  vorn_TimeSource &ts = owner->Super;
  event::triggerThreadSafeCallbacks(&ts);
  int64_t t = ts.TargetSteps;
  if (t >= ts.NextEvent) {
    event::trigger(&ts, t);
    t = ts.TargetSteps;
  }
  ts.StartSteps = t;
  ts.TargetSteps = addSaturated(t, owner->quanta);
  ts.Steps = t;
  ts.NextEvent = event::firstTime(&ts);
  if (ts.TargetSteps > runEnd)
    ts.TargetSteps = std::max(runEnd, t);
  if (ts.NextEvent >= 0 && ts.NextEvent < ts.TargetSteps)
    ts.TargetSteps = std::max(ts.NextEvent, t);
}

void Scheduler::synchronize(bool flagged) {
  // The group threads read these every quantum: they are written only when
  // they change, so that their line stays shared.
  const uint8_t stop = stopRequested.load();
  if (stopping != stop)
    stopping = stop;

  bool synced = false;
  bool reported = false;
  if (flagged) {
    for (std::unique_ptr<Group> &g : groups)
      synced |= g->synchronize();
    for (std::unique_ptr<Group> &g : groups)
      if (g->breakpointHit)
        reported |= g->handleBreakpoints();
    // Before the stop requests: a halt's report may ask for one.
    for (std::unique_ptr<Group> &g : groups)
      if (g->stopped | g->halted)
        g->reportHalts();
  }

  if (synced || reported) {
    // The same quantum again, with the synchronising forms, for the
    // members that have not arrived.
    fastForms = 0;
  } else {
    if (fastForms != 1)
      fastForms = 1;
    cutNextQuantum();
    if (owner->currentProcessor != 0)
      owner->currentProcessor = 0;
  }

  if (debuggerConnected.load())
    waitOnAttachedDebugger();
  else if (debuggerStopRequested.load())
    notifyInterrupt();
}

void Scheduler::synchronizeThreads(bool flagged) {
  const Group *running = markRunningGroup(nullptr);
  synchronize(flagged || serialMode.load(std::memory_order_relaxed));
  // A region (begun now or before) runs the members from here: each group
  // leaves this quantum end first, as its thread would.
  if (serialMode.load(std::memory_order_relaxed)) {
    for (std::unique_ptr<Group> &g : groups)
      g->leaveQuantumEnd();
    runSerially();
  }
  spinBarrier.setReleaseWords(owner->Super.StartSteps,
                              owner->Super.TargetSteps);
  markRunningGroup(running);
}

} // namespace vorn
