//===- Group.cpp - A group of time sources and its worker thread ----------===//
//
// Each group thread advances its members to the end of every quantum, one
// after another, records why each stopped in the group's bit masks and
// meets the other groups at the barrier. The masks are the only per-member
// state, so a quantum pass allocates nothing and takes no lock; the
// quantum-end step reads and clears them while every thread waits. A group
// arrives at the barrier flagged when any mask but `done` is set; when no
// group is, the step reads none of them, and each thread clears its own
// `done` once the quantum has moved on.
//
// Within a run a group thread reads the scheduler's quantum only from the
// barrier's release, whose line it polls anyway: the owner's time fields
// are written at every quantum end by whichever thread runs the step, and
// reading them would cost every thread one more transfer per quantum.
//
// A member that is already at its target is marked done without a call, so
// a quantum that is run again (after a synchronisation request or a
// breakpoint) only calls the members that have still to arrive.
//
// Each group thread knows its group, so that code running for one member
// can tell whether another time source is advanced by a different thread
// (runsOnOtherThread): models then leave that time source's queue and
// state to the quantum-end step. Its time they read from what its thread
// publishes when each advance returns (readableCycles), never from the
// Steps that thread is writing.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"

#include <cstdlib>
#include <sched.h>

namespace vorn {

namespace {

[[noreturn]] void threadStartFailed(const char *message) {
  errs() << message;
  errs().flush();
  std::abort();
}

/// The group whose members the calling thread advances. Every event post
/// reads it; the support library is loaded with the program, so it lives
/// in the static TLS block and is read without a call.
__attribute__((tls_model("initial-exec"))) thread_local const Group
    *RunningGroup = nullptr;

} // namespace

const Group *markRunningGroup(const Group *group) {
  const Group *previous = RunningGroup;
  RunningGroup = group;
  return previous;
}

bool runsOnOtherThread(const vorn_TimeSource *ts) {
  const Group *group = RunningGroup;
  if (!group || !ts ||
      ts->ParentTimeSource != &group->scheduler->owner->Super)
    return false;
  for (const vorn_ClockIfaceRef &member : group->members)
    if (timeSourceOf(member) == ts)
      return false;
  return true;
}

uint64_t readableCycles(const vorn_TimeSource *ts) {
  int64_t steps;
  if (!runsOnOtherThread(ts))
    return vorn_getCycles(ts);
  for (const std::unique_ptr<Group> &g : RunningGroup->scheduler->groups)
    if (g->publishedSteps(ts, steps))
      return vorn_stepsToCycles(ts, static_cast<uint64_t>(steps));
  // One that no group holds keeps its Steps: no thread advances it.
  return vorn_getCycles(ts);
}

void purgeDirtyPagesOf(vorn_Object *obj) {
  // Other time sources have class tables of their own layout.
  if (!vorn_isCpu(obj))
    return;
  auto *table = static_cast<vorn_CpuVTable *>(vorn_getVTable(obj));
  if (table && table->Cpu && table->Cpu->purgeDirtyPages)
    table->Cpu->purgeDirtyPages(obj);
}

Group::Group(Scheduler *scheduler, unsigned id)
    : scheduler(scheduler), id(id), thread(), attr(),
      Generation(scheduler->RunGeneration) {
  if (pthread_attr_init(&attr) != 0)
    threadStartFailed("Failed to initialize thread attributes\n");
  if (pthread_attr_setstacksize(&attr, 1048576) != 0)
    threadStartFailed("Failed to set thread stack size\n");
  if (pthread_create(&thread, &attr, startGroupTask, this) != 0)
    threadStartFailed("Failed to create thread\n");

  if (id >= MaxThreads || scheduler->affinity[id] < 0)
    return;
  int64_t core = scheduler->affinity[id];
  cpu_set_t set;
  CPU_ZERO(&set);
  if (core <= 1023)
    CPU_SET(static_cast<size_t>(core), &set);
  if (pthread_setaffinity_np(thread, sizeof(set), &set) != 0) {
    errs() << "Failed to set CPU affinity " << static_cast<long long>(core)
           << " for thread " << static_cast<unsigned long long>(id) << "\n";
    errs().flush();
  }
}

Group::~Group() { pthread_attr_destroy(&attr); }

int Group::add(vorn_TimeSource *ts) {
  auto *iface = static_cast<vorn_ClockIface *>(
      vorn_getInterface(&ts->Super, "ClockIface", 0));
  members.push_back({&ts->Super, iface});
  stepCount.push_back(0);
  Rates.emplace_back();
  PublishedSteps.emplace_back(ts->Steps);
  scheduler->addWorkItem(members.back());
  return static_cast<int>(members.size()) - 1;
}

void Group::publishSteps() {
  for (size_t i = 0; i < members.size(); ++i)
    PublishedSteps[i].store(timeSourceOf(members[i])->Steps,
                            std::memory_order_relaxed);
}

bool Group::publishedSteps(const vorn_TimeSource *ts, int64_t &steps) const {
  for (size_t i = 0; i < members.size(); ++i)
    if (timeSourceOf(members[i]) == ts) {
      steps = PublishedSteps[i].load(std::memory_order_relaxed);
      return true;
    }
  return false;
}

void *Group::startGroupTask(void *group) {
  static_cast<Group *>(group)->runTask();
  return nullptr;
}

void Group::runTask() {
  ParallelScheduler *owner = scheduler->owner;
  markRunningGroup(this);
  for (;;) {
    if (scheduler->waitForCommand(Generation) == 2)
      return;
    quanta = owner->quanta;
    frequency = owner->Super.Frequency;
    quantumStart = owner->Super.StartSteps;
    quantumEnd = owner->Super.TargetSteps;
    done = breakpointHit = syncNeeded = stopped = 0;
    while (quantumStart < scheduler->runEnd && scheduler->stopping == 0) {
      runPass();
      scheduler->arrive_and_wait(static_cast<int>(id), needsQuantumEnd());
      leaveQuantumEnd();
      // The quantum the step cut, as the release handed it over.
      quantumStart = scheduler->spinBarrier.releaseWord(0);
      quantumEnd = scheduler->spinBarrier.releaseWord(1);
    }
    scheduler->notifyDone();
  }
}

uint64_t Group::targetOf(int slot, int64_t end) {
  return memberTarget(slot, end);
}

void Group::run(int slot, uint64_t target) { advance(slot, target); }

inline uint64_t Group::memberTarget(int slot, int64_t end) {
  const vorn_ClockIfaceRef &ref = members[static_cast<size_t>(slot)];
  const uint64_t freq = static_cast<uint64_t>(ref.Iface->getFreq(ref.Obj));
  const uint64_t from = static_cast<uint64_t>(frequency);
  const uint64_t cycle = static_cast<uint64_t>(end);
  // The frequencies change rarely, so the division that the general
  // conversion makes of them every quantum is made once; a member at a
  // whole fraction of the scheduler's clock then needs one division.
  Rate &rate = Rates[static_cast<size_t>(slot)];
  if (rate.from != from || rate.to != freq) {
    rate.from = from;
    rate.to = freq;
    rate.ticksPerCycle = freq != 0 && from % freq == 0 ? from / freq : 0;
  }
  const uint64_t ticks = rate.ticksPerCycle;
  if (ticks == 1)
    return cycle;
  if (ticks != 0)
    return cycle / ticks + (cycle % ticks != 0);
  return vorn_cyclesToOtherFreqRoundedUp(cycle, from, freq);
}

void Group::runPass() {
  const int n = static_cast<int>(members.size());
  const vorn_TimeSource *only = scheduler->resumeOnly.load();
  for (int i = 0; i < n; ++i) {
    const uint64_t bit = uint64_t(1) << i;
    // A debugger resuming one processor leaves the others where they are;
    // they catch up once everything is resumed.
    if (only && timeSourceOf(members[static_cast<size_t>(i)]) != only)
      continue;
    uint64_t target = memberTarget(i, quantumEnd);
    uint64_t steppingNow = stepping.load(std::memory_order_acquire);
    if ((steppingNow | breakpointHit | done) & bit) {
      if (steppingNow & bit)
        debuggerStepMember(i, target);
      continue;
    }
    advance(i, target);
  }
}

inline void Group::advance(int slot, uint64_t target) {
  const vorn_ClockIfaceRef &ref = members[static_cast<size_t>(slot)];
  vorn_TimeSource *ts = timeSourceOf(ref);
  // Compared in cycles: a member whose ratio is not 1.0 stands elsewhere
  // in steps.
  const uint64_t steps = static_cast<uint64_t>(ts->Steps);
  if ((ts->CyclesPerInstruction == 1.0 ? steps
                                       : vorn_stepsToCycles(ts, steps)) >=
      target) {
    done |= uint64_t(1) << slot;
    return;
  }
  // Time sources that never synchronise (clocks) have no synchronising
  // forms; their plain form is the same thing for them.
  vorn_ClockStopReason result =
      (scheduler->fastForms || !ref.Iface->synchronizingAdvanceToCycles)
          ? ref.Iface->advanceToCycles(ref.Obj, target)
          : ref.Iface->synchronizingAdvanceToCycles(ref.Obj, target);
  PublishedSteps[static_cast<size_t>(slot)].store(ts->Steps,
                                                  std::memory_order_relaxed);
  record(slot, result);
}

uint64_t *Group::maskFor(vorn_ClockStopReason result) {
  switch (result) {
  case voCSR_Normal:
    return nullptr;
  case voCSR_Halt:
  case voCSR_Early:
  case voCSR_Panic:
    return &stopped;
  case voCSR_BreakWatch:
    return &breakpointHit;
  case voCSR_Sync:
    return &syncNeeded;
  }
  return nullptr;
}

void Group::record(int slot, vorn_ClockStopReason result) {
  const uint64_t bit = uint64_t(uint32_t(1u << (slot % 32)));
  uint64_t *mask = maskFor(result);
  *(mask ? mask : &done) |= bit;
}

bool Group::synchronize() {
  uint64_t requests = syncNeeded;
  syncNeeded = 0;
  for (uint64_t bits = requests; bits; bits &= bits - 1)
    purgeDirtyPagesOf(members[static_cast<size_t>(__builtin_ctzll(bits))].Obj);
  if (!requests)
    done = 0;
  return requests != 0;
}

} // namespace vorn
