//===- Scheduler.h - The parallel scheduler engine --------------*- C++ -*-===//
//
// The scheduler advances a set of time sources (processors and clocks) in
// lock step. Simulated time is cut into quanta of the scheduler's own clock;
// the time sources are divided into groups, each run by one host thread
// that advances its members to the quantum end one after another. All group
// threads then meet at a barrier and the last to arrive runs the quantum-end
// step: synchronisation requests, breakpoints, the scheduler's own events,
// the cut of the next quantum and the debugger hold.
//
// Threads and what they own:
//  - the command thread runs, steps and configures;
//  - each group thread touches only its own group and members while a
//    quantum runs, so a quantum pass takes no lock and allocates nothing;
//  - the quantum-end step runs on exactly one thread while all others wait,
//    so it reads and writes every group and the owner's time fields freely;
//  - stop requests and debuggers come from any thread and change the
//    engine's fields under `mutex` (the stop flag is atomic so that the
//    keyboard-interrupt handler can set it without a lock).
//
// The scheduler object's record is vorn::ParallelScheduler; the class
// "Scheduler" and its commands live with the class (SchedulerClass.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_SCHEDULER_SCHEDULER_H
#define VORN_SUPPORT_SCHEDULER_SCHEDULER_H

#include "vorn/Clock.h"
#include "vorn/Compiler.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/Scheduler/Barrier.h"
#include "vorn/TimeSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <utility>
#include <vector>

/// A member of the exported classes below that only this library calls:
/// hidden, so that no other object can replace it and the calls within the
/// library may inline it.
#define VORN_SCHEDULER_LOCAL __attribute__((visibility("hidden")))

namespace vorn {

class Scheduler;
class Group;

/// The record of a "Scheduler" object.
struct ParallelScheduler {
  /// Frequency 1 GHz, level voSE_Machine. StartSteps and TargetSteps are
  /// the current quantum; Steps is the quantum start while a quantum runs.
  vorn_TimeSource Super;
  int64_t quanta; ///< quantum length in ticks
  int64_t nullEvent;
  Scheduler *scheduler;      ///< the engine, owned
  int64_t startNotification; ///< "vorn.start"
  int64_t stopNotification;  ///< "vorn.stop"
  /// Work items that have still to reach the quantum end in a scheduler
  /// step; 0 outside a step.
  uint64_t syncBits;
  /// The work item a scheduler step is at; 0 at every quantum start.
  int32_t currentProcessor;
  int64_t endSerialEvent;
  double serializationTime; ///< simulated seconds of a serial region
  uint8_t measureTime;
  uint64_t accumulatedTime; ///< host ns spent in the run functions
};

/// The most recently created scheduler object; null when there is none.
extern VORN_API ParallelScheduler *globalScheduler;

/// The notification callback that starts a serial region.
VORN_API void serializationNotificaton(void *schedulerObject,
                                       vorn_Object *source, void *info);

/// The snapshot operations of the class's "ObjectIface": the scheduler's
/// pending events and its groups with their members. The path is not
/// used. The check runs before a restore changes anything.
VORN_API void schedulerSerialize(void *obj, const char *path, void *ctx);
VORN_API void schedulerDeserialize(void *obj, const char *path, void *ctx);
VORN_API void schedulerCheckSnapshot(const char *objName, const char *path,
                                     void *properties, void *ctx);

/// Where a processor is bound; -1 for neither.
struct ProcessorSlot {
  int32_t group;
  int32_t slot;
};

/// The most members one group holds: members are bits of 64-bit masks,
/// formed from 32-bit values where results are recorded.
constexpr unsigned MaxGroupMembers = 32;
constexpr unsigned MaxThreads = 32;

class VORN_API Scheduler {
public:
  explicit Scheduler(ParallelScheduler *owner);
  Scheduler(const Scheduler &) = delete;
  Scheduler &operator=(const Scheduler &) = delete;
  /// Stops and joins the group threads.
  ~Scheduler();

  //===--- Configuration (command thread, while idle) -------------------===//

  /// Replaces the groups by \p n new, empty ones, each with its thread.
  /// The bindings go with the old groups.
  void setThreads(unsigned n);
  /// Appends \p ts to the group, which must exist and have room.
  void bindToGroup(unsigned group, vorn_TimeSource *ts);
  void addWorkItem(vorn_ClockIfaceRef ref);
  /// Whether \p ts is a work item.
  bool isBound(const vorn_TimeSource *ts) const;
  /// The group \p ts is a member of, or -1.
  int groupOf(const vorn_TimeSource *ts) const;

  //===--- Running -------------------------------------------------------===//

  /// One run of \p steps ticks; with \p measure the host time and the
  /// steps every work item made are recorded.
  void run(int64_t steps, bool measure);
  /// Requests a stop and waits until a run or step in progress has ended.
  void stop();
  /// Requests a stop; the run ends at the next quantum end.
  void asyncStop() { stopRequested.store(1); }
  /// The quantum of a run of \p steps ticks, starting at StartSteps.
  void initQuantas(uint64_t steps);
  /// The quantum-end step; without \p flagged no group has anything for
  /// it (no synchronisation request, breakpoint, stop or halt), and the
  /// groups clear their own `done` masks (Group::leaveQuantumEnd).
  void synchronize(bool flagged = true);
  /// The barrier's completion: the quantum-end step and any serial region;
  /// \p flagged as for synchronize.
  VORN_SCHEDULER_LOCAL void synchronizeThreads(bool flagged);
  void runSerially();
  void beginSerial();
  void endSerial();
  /// Subscribes serializationNotificaton, with the owner as argument, to
  /// the notification \p name of \p source; the subscription's result.
  int subscribeSerialization(const char *name, vorn_Object *source);
  /// Drops every subscription made by subscribeSerialization.
  void unsubscribeSerialization();
  /// The barrier; \p flagged when the thread's group has something for
  /// the quantum-end step (Group::needsQuantumEnd).
  void arrive_and_wait(int thread, bool flagged) {
    if (RunUsesSpin)
      spinBarrier.wait(thread, flagged);
    else
      stdBarrier->arriveAndWait();
  }
  void notifyDone();
  /// Blocks until there is a command for a group that last joined run
  /// \p generation; 1 (and \p generation updated) for a run, 2 for exit.
  int32_t waitForCommand(uint64_t &generation);
  void stopAllThreads();

  int64_t getQuanta() const;
  int64_t getQuantaStart() const;
  int64_t getQuantaEnd() const;
  int64_t getFreq() const;

  //===--- Stepping and the debugger hold --------------------------------===//

  /// The scheduler step: \p steps steps of \p ts on the calling thread.
  void step(vorn_TimeSource *ts, int steps);
  void attachDebugger(void *debugger, vorn_DebuggerIface *iface);
  void detachDebugger(void *);
  void attachRemote();
  void waitOnDebugger();
  void waitOnAttachedDebugger();
  /// The holds of a run start, under \p lock, which holds `mutex` and is
  /// held again on return; whether the run was held.
  bool holdAtRunStart(std::unique_lock<std::mutex> &lock);
  /// After attachRemote: blocks until the simulation holds, or runs no
  /// more, so that the debugger finds every processor still.
  void waitForDebuggerHold();
  void releaseAllFromDebugger();
  void releaseOneFromDebugger();
  void debuggerStop();
  void debuggerCont();
  /// Releases the hold for \p cpu alone: the other members stay where
  /// they are until the next release of all, debugger step or detach.
  void debuggerContOnly(vorn_TimeSource *cpu);
  /// The processor that debuggerContOnly resumed alone; null for all.
  const vorn_TimeSource *resumedAlone() const { return resumeOnly.load(); }
  void debuggerStep(vorn_TimeSource *cpu, int steps);
  /// As debuggerStep, with every other member held where it is until the
  /// next release of all.
  void debuggerStepOnly(vorn_TimeSource *cpu, int steps);
  void stepDone();
  void notifyInterrupt();
  /// Whether a thread holds for the debugger.
  bool isHeld();
  /// Where \p ts is bound as a processor; null when it is not.
  const ProcessorSlot *findProcessor(const vorn_TimeSource *ts) const;

  ParallelScheduler *owner;
  std::atomic<uint8_t> stopRequested{0};
  uint8_t stopping = 0;
  int64_t elapsedWct = 0;
  std::vector<int64_t> startSteps, endSteps, executedSteps;
  std::vector<vorn_ClockIfaceRef> workItems;
  std::vector<int64_t> stepCounters;
  /// 0 idle, 1 running, 2 stepping. Changed under `mutex`; read freely.
  std::atomic<int32_t> state{0};
  int32_t command = 0; ///< 0 none, 1 run, 2 exit
  std::mutex mutex;
  std::condition_variable commandCond;
  std::condition_variable doneCond;
  /// Signalled when a run or step ends and when a debugger hold begins.
  std::condition_variable stoppedCond;
  std::condition_variable debuggerCond;
  bool held = false;
  std::condition_variable stepDoneCond;
  bool stepPending = false;
  StdBarrier *stdBarrier = nullptr;
  std::vector<std::unique_ptr<Group>> groups;
  std::vector<ProcessorSlot> processorMap;
  uint32_t runningGroups = 0;
  int64_t runEnd = 0;
  /// Changed under `mutex`; the quantum-end step polls them without it.
  std::atomic<uint8_t> debuggerConnected{0};
  std::atomic<uint8_t> debuggerStopRequested{0};
  int64_t affinity[MaxThreads];
  uint8_t fastForms = 1;
  /// Set from group threads by the notification that starts a region.
  std::atomic<uint8_t> serialMode{0};
  barrier spinBarrier;
  uint8_t useSpinBarrier = 1;
  void *debugger = nullptr;
  vorn_DebuggerIface *debuggerIface = nullptr;

private:
  friend class Group;

  /// Step 5 of the quantum-end step: due events and the next quantum.
  VORN_SCHEDULER_LOCAL void cutNextQuantum();
  /// Holds while `held` is set and a debugger is attached; `mutex` is held
  /// by \p lock.
  void holdLocked(std::unique_lock<std::mutex> &lock);
  /// Arms a debugger step of \p cpu and releases the hold; \p alone is the
  /// one processor that moves meanwhile, null for all.
  void armStep(vorn_TimeSource *cpu, int steps, vorn_TimeSource *alone);

  /// What subscribeSerialization subscribed to: the subscriptions carry
  /// the owner's address and must not outlive it.
  std::vector<std::pair<std::string, vorn_Object *>> SerialSubscriptions;
  /// Runs started; a group joins each once.
  uint64_t RunGeneration = 0;
  /// Debugger steps armed, so that a breakpoint report can tell whether
  /// the debugger stepped while it was being told.
  uint64_t StepArms = 0;
  /// The one processor a debugger continue resumes; null for all.
  std::atomic<const vorn_TimeSource *> resumeOnly{nullptr};
  bool RunUsesSpin = true;
};

class VORN_API Group {
public:
  /// Starts the group's thread; ends the process when it cannot.
  Group(Scheduler *scheduler, unsigned id);
  Group(const Group &) = delete;
  Group &operator=(const Group &) = delete;
  /// The thread must have been joined.
  ~Group();

  /// Appends \p ts; the new slot.
  int add(vorn_TimeSource *ts);
  static void *startGroupTask(void *group);
  void runTask();
  /// Advances member \p slot to \p target (its own cycles).
  VORN_SCHEDULER_LOCAL void run(int slot, uint64_t target);
  /// The group's part of the quantum-end step: purges after synchronisation
  /// requests; whether there was one.
  bool synchronize();
  /// Arms a debugger step of \p steps steps.
  void step(int slot, uint64_t steps);
  /// One stretch of a debugger step, at most \p steps steps.
  void stepUntil(int slot, uint64_t steps, uint64_t target);
  /// Reports the breakpoint stops to the debugger; whether any was.
  bool handleBreakpoints();
  /// Reports each processor that has halted since it last ran unhalted,
  /// once, to the debugger.
  void reportHalts();
  void handleStepDone();

  /// One quantum pass over the members.
  void runPass();
  /// Whether the quantum-end step has work in this group: a member asked
  /// for synchronisation, hit a breakpoint, stopped early or is halted.
  bool needsQuantumEnd() const {
    return (syncNeeded | breakpointHit | stopped | halted) != 0;
  }
  /// The group's thread after the barrier: once the quantum has moved on,
  /// no member is done in the next.
  void leaveQuantumEnd() {
    if (scheduler->fastForms && done != 0)
      done = 0;
  }
  /// Member \p slot's quantum end in its own cycles, for quantum end \p end.
  VORN_SCHEDULER_LOCAL uint64_t targetOf(int slot, int64_t end);
  /// Publishes every member's Steps for the other threads to read.
  void publishSteps();
  /// The Steps that member \p ts last published, into \p steps; false
  /// when \p ts is no member.
  bool publishedSteps(const vorn_TimeSource *ts, int64_t &steps) const;

  Scheduler *scheduler;
  uint32_t id;
  pthread_t thread;
  pthread_attr_t attr;
  /// What the group's thread writes in a quantum, on lines of its own.
  alignas(64) uint64_t done = 0;
  uint64_t breakpointHit = 0;
  /// Written by the debugger's thread while the group is held.
  std::atomic<uint64_t> stepping{0};
  uint64_t syncNeeded = 0;
  /// Members that stopped early in this quantum (halts among them).
  uint64_t stopped = 0;
  /// Processors found halted and reported; a bit goes once its processor
  /// is no longer halted.
  uint64_t halted = 0;
  int64_t quanta = 20000;
  /// The owner's frequency, taken when a run starts.
  int64_t frequency = 1000000000;
  int64_t quantumStart = 0;
  int64_t quantumEnd = 0;
  std::vector<vorn_ClockIfaceRef> members;
  std::vector<uint64_t> stepCount;
  /// Each member's Steps as it stood when its last advance returned (or
  /// the run began): what another thread may read of its time.
  std::deque<std::atomic<int64_t>> PublishedSteps;

private:
  friend class Scheduler;

  /// targetOf and run, for the group pass, which inlines them.
  inline uint64_t memberTarget(int slot, int64_t end);
  inline void advance(int slot, uint64_t target);
  VORN_SCHEDULER_LOCAL void record(int slot, vorn_ClockStopReason result);
  /// The mask that a member stopping for \p result joins; null for a
  /// normal end, which each caller counts in its own way.
  VORN_SCHEDULER_LOCAL uint64_t *maskFor(vorn_ClockStopReason result);
  /// The debugger step of member \p slot in this pass.
  void debuggerStepMember(int slot, uint64_t target);

  /// The conversion of each member's quantum end as targetOf last made
  /// it: from the scheduler's frequency to the member's, and the ticks per
  /// member cycle when that is a whole number (0: the general conversion).
  struct Rate {
    uint64_t from = 0, to = 0, ticksPerCycle = 0;
  };
  std::vector<Rate> Rates;
  uint64_t Generation = 0;
  bool Joined = false;
};

/// Why \p ts may not join \p group of \p sched: one of its objects is
/// joined through a link to an object of a processor in another group
/// (vorn_joinOnOneThread); empty when it may.
VORN_API std::string linkAcrossGroups(const ParallelScheduler &sched,
                                      const vorn_TimeSource *ts, int group);

/// Calls purgeDirtyPages of a processor; nothing for other time sources.
VORN_API void purgeDirtyPagesOf(vorn_Object *obj);

/// True while a group thread other than the calling one advances \p ts in
/// a run: its queue, time fields and processor state are that thread's
/// until the quantum end, whose step runs on one thread with every other
/// waiting (and counts as no group's thread).
VORN_API bool runsOnOtherThread(const vorn_TimeSource *ts);
/// The cycle count of \p ts that the calling thread may read: its own, or,
/// while another group thread advances it (runsOnOtherThread), the count
/// that thread published when the member's last advance returned, at a
/// quantum boundary. Log lines and device time stamps read a processor's
/// clock so from a thread that does not run it.
VORN_API uint64_t readableCycles(const vorn_TimeSource *ts);
/// Marks the calling thread as the one that advances \p group's members
/// (null: none); the previous mark.
const Group *markRunningGroup(const Group *group);

/// The time source a clock interface reference leads to: the member's
/// record begins with it.
inline vorn_TimeSource *timeSourceOf(const vorn_ClockIfaceRef &ref) {
  return reinterpret_cast<vorn_TimeSource *>(ref.Obj);
}

namespace scheduler {
/// Registers the class "Scheduler" (declared for start-up in
/// BuiltinModels.h; exported here for tests and embedding programs).
VORN_API void init();
} // namespace scheduler

} // namespace vorn

#endif
