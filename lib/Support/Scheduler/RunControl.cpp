//===- RunControl.cpp - Plain functions on the global scheduler -----------===//
//
// Everything here acts on the most recently created scheduler object. The
// debugger functions may be called from the debugger's own thread at any
// time; they only change the engine's fields under its mutex and wake the
// threads that wait on them.
//
// Without a scheduler object the getters answer 0 (affinity -1) and the
// stop request is dropped quietly, since it may come from a signal
// handler; everything else reports the missing scheduler and does nothing.
//
//===----------------------------------------------------------------------===//

#include "vorn/Scheduler.h"

#include "vorn/Assert.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Scheduler/Scheduler.h"
#include "vorn/Time.h"

#include <climits>
#include <vector>

using vorn::globalScheduler;
using vorn::ParallelScheduler;
using vorn::Scheduler;

namespace {

/// The global scheduler, or null after reporting that there is none.
ParallelScheduler *required(const char *function) {
  // The pointer is read once into a local, so the test and the returned value agree even if
  // globalScheduler changes in between.
  ParallelScheduler *sched = globalScheduler;
  if (!sched)
    vorn_logError(nullptr, "%s: there is no scheduler object", function);
  return sched;
}

// Reads the monotonic clock on both sides of the engine's run when measureTime is 1. The
// difference is added to accumulatedTime, so successive runs sum up: 2 ms followed by 3 ms leaves
// 5000000 ns. The run command calls the engine directly and adds nothing to this total; it has its
// own perf measurement.
void runMeasured(ParallelScheduler *sched, int64_t steps) {
  uint64_t start = 0;
  if (sched->measureTime == 1)
    start = vorn_timeGetMonotonicWct();
  sched->scheduler->run(steps, false);
  if (sched->measureTime == 1)
    sched->accumulatedTime += vorn_timeGetMonotonicWct() - start;
}

std::vector<vorn_Object *> debuggerAttachObjects() {
  return vorn::getAllObjectsWithDebuggerAttachIface();
}

vorn_DebuggerAttachIface *attachIfaceOf(vorn_Object *obj) {
  auto *iface = static_cast<vorn_DebuggerAttachIface *>(
      vorn_getInterface(obj, "DebuggerAttachIface", 0));
  // The callers get their objects from a search for this interface, so the lookup is expected to
  // succeed. The callbacks inside the table may still be null, and the callers test them.
  VORN_ASSERT(iface != nullptr, "object without DebuggerAttachIface");
  return iface;
}

} // namespace

//===----------------------------------------------------------------------===//
// Run control
//===----------------------------------------------------------------------===//

extern "C" VORN_API void vorn_run(void) {
  // INT64_MAX is the largest length the signed parameter can carry. At the default 1 GHz and one
  // step per cycle it is about 292 years, so in practice such a run ends through a stop.
  if (ParallelScheduler *sched = required(__func__))
    runMeasured(sched, INT64_MAX);
}

extern "C" VORN_API void vorn_runForSteps(int64_t Steps) {
  if (ParallelScheduler *sched = required(__func__))
    runMeasured(sched, Steps);
}

extern "C" VORN_API void vorn_runForTime(double Secs) {
  ParallelScheduler *sched = required(__func__);
  if (!sched)
    return;
  // Seconds become cycles at the scheduler's frequency and then steps, rounded up so that the run
  // does not end short of the time asked for when a cycle count falls between two steps.
  uint64_t steps = vorn_cyclesToStepsRoundedUp(
      &sched->Super,
      vorn_secsToCycles(Secs, static_cast<uint64_t>(sched->Super.Frequency)));
  // A step count above INT64_MAX would turn negative in the cast, so it is cut to the same length
  // that vorn_run uses.
  runMeasured(sched, steps > uint64_t(INT64_MAX) ? INT64_MAX
                                                 : static_cast<int64_t>(steps));
}

extern "C" VORN_API int vorn_step(vorn_TimeSource *TS, int Steps) {
  ParallelScheduler *sched = required(__func__);
  if (!sched)
    return -1;
  // The 0 returned below means that a scheduler took the request; the outcome of the step itself
  // is not passed on.
  sched->scheduler->step(TS, Steps);
  return 0;
}

extern "C" VORN_API void vorn_stop(void) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->stop();
}

extern "C" VORN_API void vorn_asyncStop(void) {
  if (ParallelScheduler *sched = globalScheduler)
    sched->scheduler->asyncStop();
}

extern "C" VORN_API int vorn_getExecutionState(void) {
  ParallelScheduler *sched = globalScheduler;
  return sched ? sched->scheduler->state.load() : 0;
}

extern "C" VORN_API int vorn_getScheduledProcessorCount(void) {
  ParallelScheduler *sched = globalScheduler;
  return sched ? static_cast<int>(sched->scheduler->workItems.size()) : 0;
}

// Index counts through workItems, the scheduler-wide list that Group::add feeds, and not through
// the slots of one group. Valid values run from 0 to vorn_getScheduledProcessorCount() - 1; a
// larger one, including a negative number turned unsigned, gives null.
extern "C" VORN_API void *vorn_getScheduledProcessor(unsigned Index) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched || Index >= sched->scheduler->workItems.size())
    return nullptr;
  return sched->scheduler->workItems[Index].Obj;
}

extern "C" VORN_API int vorn_serializeOnNotification(void *Source,
                                                     const char *Notification,
                                                     double Secs) {
  ParallelScheduler *sched = required(__func__);
  if (!sched)
    return -1;
  // The scheduler has one serializationTime, so the latest call replaces the value of earlier
  // ones. It is stored before subscribing, so the new time is in place once the subscription
  // exists.
  sched->serializationTime = Secs;
  return sched->scheduler->subscribeSerialization(
      Notification, static_cast<vorn_Object *>(Source));
}

//===----------------------------------------------------------------------===//
// Debugger
//===----------------------------------------------------------------------===//

extern "C" VORN_API void vorn_debuggerAttach(void *Debugger,
                                             vorn_DebuggerIface *Iface) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched) {
    vorn::errs().error() << "Could not attach debugger to global scheduler.\n";
    vorn::errs().flush();
    return;
  }
  // The engine learns of the debugger before the objects do. An object whose table has no
  // attachDebugger is still logged but gets no call.
  sched->scheduler->attachDebugger(Debugger, Iface);
  for (vorn_Object *obj : debuggerAttachObjects()) {
    vorn_DebuggerAttachIface *attach = attachIfaceOf(obj);
    vorn_logInfo(sched, "Attaching debugger for %s", vorn_nameForObject(obj));
    if (attach->attachDebugger)
      attach->attachDebugger(obj, Debugger, Iface);
  }
}

extern "C" VORN_API void vorn_debuggerConnected(void) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched) {
    vorn::errs().error() << "Could not attach debugger to global scheduler.\n";
    vorn::errs().flush();
    return;
  }
  sched->scheduler->attachRemote();
}

extern "C" VORN_API void vorn_debuggerWaitForHold(void) {
  if (ParallelScheduler *sched = globalScheduler)
    sched->scheduler->waitForDebuggerHold();
}

extern "C" VORN_API void vorn_debuggerDetach(void *) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched) {
    vorn::errs().error()
        << "Could not detach debugger from global scheduler.\n";
    vorn::errs().flush();
    return;
  }
  // This function's own argument is unused: the engine is told with null, and an object's callback
  // receives just the object. disposeScheduler comes through here too, and does so while
  // globalScheduler is still set, since otherwise the objects would not be told.
  sched->scheduler->detachDebugger(nullptr);
  for (vorn_Object *obj : debuggerAttachObjects()) {
    vorn_DebuggerAttachIface *attach = attachIfaceOf(obj);
    if (attach->detachDebugger)
      attach->detachDebugger(obj);
  }
}

extern "C" VORN_API void vorn_debuggerStop(void) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->debuggerStop();
}

extern "C" VORN_API void vorn_debuggerCont(void) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->debuggerCont();
}

extern "C" VORN_API void vorn_debuggerContOnly(vorn_TimeSource *Cpu) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->debuggerContOnly(Cpu);
}

extern "C" VORN_API void vorn_debuggerStep(vorn_TimeSource *Cpu, int Steps) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->debuggerStep(Cpu, Steps);
}

extern "C" VORN_API void vorn_debuggerStepOnly(vorn_TimeSource *Cpu,
                                               int Steps) {
  if (ParallelScheduler *sched = required(__func__))
    sched->scheduler->debuggerStepOnly(Cpu, Steps);
}

// 0 is also the value createScheduler gives currentProcessor, so the answer alone does not tell a
// missing scheduler from a fresh one.
extern "C" VORN_API int vorn_debuggerGetCurrentProcessor(void) {
  ParallelScheduler *sched = globalScheduler;
  return sched ? sched->currentProcessor : 0;
}

//===----------------------------------------------------------------------===//
// Measurements and affinity
//===----------------------------------------------------------------------===//

extern "C" VORN_API uint64_t vorn_schedulerGetAccumulatedTime(void) {
  ParallelScheduler *sched = globalScheduler;
  return sched ? sched->accumulatedTime : 0;
}

extern "C" VORN_API uint64_t vorn_schedulerGetSyncTime(int Thread) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched || Thread < 0)
    return 0;
  // The vector's own size is the bound: with four entries, thread 3 is the last one looked up and
  // thread 4 reads as 0.
  const std::vector<uint64_t> &times = sched->scheduler->spinBarrier.syncTimes;
  return static_cast<size_t>(Thread) < times.size() ? times[size_t(Thread)] : 0;
}

extern "C" VORN_API uint64_t vorn_schedulerGetWaitTime(int Thread) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched || Thread < 0)
    return 0;
  const std::vector<uint64_t> &times = sched->scheduler->spinBarrier.waitTimes;
  return static_cast<size_t>(Thread) < times.size() ? times[size_t(Thread)] : 0;
}

extern "C" VORN_API void vorn_schedulerSetAffinity(unsigned Thread, int Core) {
  ParallelScheduler *sched = globalScheduler;
  // The Group constructor reads this entry just after it starts its thread, so the core has to be
  // set before the groups are created. A negative core leaves the thread unpinned.
  if (sched && Thread < vorn::MaxThreads)
    sched->scheduler->affinity[Thread] = Core;
}

extern "C" VORN_API int64_t vorn_schedulerGetAffinity(unsigned Thread) {
  ParallelScheduler *sched = globalScheduler;
  if (!sched || Thread >= vorn::MaxThreads)
    return -1;
  // The -1 given above for a bad thread number lies in the negative range that the Group
  // constructor takes as unpinned, so callers see the two cases alike.
  return sched->scheduler->affinity[Thread];
}
