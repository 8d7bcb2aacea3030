//===- EventPosting.cpp - Posting, moving and querying published events ---===//
//
// Every posting form turns its delay into an absolute step and cycle time
// on the destination time source and ends in one heap insertion there. The
// destination is found by climbing the parent chain by synchronisation
// level, so a device's event fires inside its processor's run while a
// machine-level event fires in the scheduler at a quantum end.
//
// With instructions per cycle and cycles per instruction of 1.0 (the common
// case) the conversions never touch floating point, and a post is a lookup,
// a lock and a sift-up: this is called on every device access that starts a
// timed action.
//
// A negative relative delay would put the event before the current time,
// where the unsigned conversions would turn it into a time that never
// comes; it is taken as "now" with a warning instead.
//
// In a parallel run a destination that another group thread advances
// (a device of one processor touched by another) is not posted to from
// here: its Steps and NextEvent belong to that thread. The post goes to
// the scheduler's callback list instead and is made, in posting order, at
// the next quantum end, counted from there; a later post or a deschedule
// of the same event replaces or cancels it, and until then the event
// counts as scheduled.
//
//===----------------------------------------------------------------------===//

#include "vorn/Event.h"

#include "vorn/Logging.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Support/Saturating.h"
#include "vorn/Support/Scheduler/Scheduler.h"
#include "vorn/Time.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

using namespace vorn;
using namespace vorn::event;

namespace {

constexpr int64_t MaxTime = std::numeric_limits<int64_t>::max();

vorn_TimeSource *destination(vorn_TimeSource *ts, vorn_SyncEvent level) {
  while (ts->ParentTimeSource &&
         static_cast<int32_t>(ts->Level) < static_cast<int32_t>(level))
    ts = ts->ParentTimeSource;
  return ts;
}

int64_t nonNegative(int64_t delay, int64_t id) {
  if (delay >= 0)
    return delay;
  vorn_Event *ev = events->lookup(id);
  vorn_logWarning(ev ? ev->Obj : nullptr,
                  "Posting event %" PRId64 " with negative delay %" PRId64
                  ", posting it now",
                  id, delay);
  return 0;
}

uint64_t freqOf(const vorn_TimeSource *ts) {
  return static_cast<uint64_t>(ts->Frequency);
}

// The conversions with their common case (one instruction per cycle) in
// line: a post is on the path of every run call and of device accesses.
uint64_t stepsOf(const vorn_TimeSource *ts, uint64_t cycles) {
  return ts->InstructionsPerCycle == 1.0 ? cycles
                                         : vorn_cyclesToSteps(ts, cycles);
}
uint64_t cyclesOf(const vorn_TimeSource *ts, uint64_t steps) {
  return ts->CyclesPerInstruction == 1.0 ? steps
                                         : vorn_stepsToCycles(ts, steps);
}
uint64_t otherFreq(uint64_t cycles, uint64_t from, uint64_t to) {
  return from == to ? cycles : vorn_cyclesToOtherFreqTruncated(cycles, from, to);
}

/// A post for a time source that another thread advances.
struct DeferredPost {
  int64_t (*post)(vorn_TimeSource *, int64_t, int64_t, vorn_SyncEvent);
  vorn_TimeSource *ts;
  int64_t id;
  int64_t amount;
  vorn_SyncEvent level;
  bool cancelled;
};

/// The deferred posts not made yet, oldest first.
struct DeferredPosts {
  std::mutex Mutex;
  std::vector<DeferredPost *> Pending;
  /// Pending's size, read without the lock: nothing to cancel is the
  /// common case.
  std::atomic<size_t> Count{0};

  /// Cancels the pending posts of \p id; the caller holds Mutex.
  void cancelLocked(int64_t id) {
    for (DeferredPost *p : Pending)
      if (p->id == id)
        p->cancelled = true;
  }
  void cancel(int64_t id) {
    if (Count.load(std::memory_order_relaxed) == 0)
      return;
    std::lock_guard<std::mutex> guard(Mutex);
    cancelLocked(id);
  }
  /// True while a post of \p id waits for the quantum end.
  bool pending(int64_t id) {
    if (Count.load(std::memory_order_acquire) == 0)
      return false;
    std::lock_guard<std::mutex> guard(Mutex);
    for (const DeferredPost *p : Pending)
      if (p->id == id && !p->cancelled)
        return true;
    return false;
  }
};

inline __attribute__((always_inline)) DeferredPosts &deferredPosts() {
  static DeferredPosts *posts = new DeferredPosts;
  return *posts;
}

void makeDeferredPost(void *arg) {
  auto *p = static_cast<DeferredPost *>(arg);
  DeferredPosts &all = deferredPosts();
  bool cancelled;
  {
    std::lock_guard<std::mutex> guard(all.Mutex);
    cancelled = p->cancelled;
  }
  // Posted before it leaves Pending: a thread asking whether the event is
  // scheduled sees the post pending or the event queued, never neither.
  if (!cancelled)
    p->post(p->ts, p->id, p->amount, p->level);
  {
    std::lock_guard<std::mutex> guard(all.Mutex);
    all.Pending.erase(std::find(all.Pending.begin(), all.Pending.end(), p));
    all.Count.store(all.Pending.size(), std::memory_order_release);
  }
  delete p;
}

/// The post handed to the scheduler when \p destination is advanced by
/// another thread: true then. Either way a pending deferred post of the
/// event is replaced.
bool deferredThroughGroups(vorn_TimeSource *destination,
                           int64_t (*post)(vorn_TimeSource *, int64_t, int64_t,
                                           vorn_SyncEvent),
                           vorn_TimeSource *ts, int64_t id, int64_t amount,
                           vorn_SyncEvent level) {
  DeferredPosts &all = deferredPosts();
  if (!runsOnOtherThread(destination)) {
    all.cancel(id);
    return false;
  }
  auto *p = new DeferredPost{post, ts, id, amount, level, false};
  {
    std::lock_guard<std::mutex> guard(all.Mutex);
    all.cancelLocked(id);
    all.Pending.push_back(p);
    all.Count.store(all.Pending.size(), std::memory_order_relaxed);
  }
  vorn_postCallbackInQueue(destination->ParentTimeSource, makeDeferredPost, p);
  return true;
}

/// True, and the post handed to the scheduler, when \p destination is
/// advanced by another thread. Only a time source under the scheduler is:
/// one without a parent (a processor on its own, or a machine's, on every
/// run call) is decided here in line.
inline __attribute__((always_inline)) bool
deferred(vorn_TimeSource *destination,
         int64_t (*post)(vorn_TimeSource *, int64_t, int64_t, vorn_SyncEvent),
         vorn_TimeSource *ts, int64_t id, int64_t amount,
         vorn_SyncEvent level) {
  if (destination->ParentTimeSource)
    return deferredThroughGroups(destination, post, ts, id, amount, level);
  deferredPosts().cancel(id);
  return false;
}

int64_t postStackOf(vorn_TimeSource *ts, int64_t id, int64_t,
                    vorn_SyncEvent level) {
  return vorn_eventPostStack(ts, id, level);
}

int64_t postImmediateOf(vorn_TimeSource *ts, int64_t id, int64_t,
                        vorn_SyncEvent level) {
  return vorn_eventPostImmediate(ts, id, level);
}

/// The event of \p id at an absolute time on \p q, the owner's new
/// NextEvent returned; in line where a post must be cheap.
inline __attribute__((always_inline)) int64_t
postOnQueue(vorn_EventQueue *q, int64_t id, int64_t steps, int64_t cycles,
            bool warn) {
  std::lock_guard<QueueLock> guard(q->Lock);
  vorn_Event *ev = events->lookup(id);
  if (!ev) {
    vorn_logError(nullptr, "posting absolute invalid event");
    return q->updateNextEvent();
  }
  if (ev->TimeSource) {
    if (warn)
      vorn_logWarning(ev->Obj,
                      "Absolute reposting of scheduled event %" PRId64
                      " steps: %" PRId64 " cycles: %" PRId64,
                      id, steps, cycles);
    vorn_EventQueue::removeFromHolder(ev);
  }
  ev->Steps = steps;
  ev->Cycles = cycles;
  q->eventInsertInternal(ev);
  return q->updateNextEvent();
}

/// What a deferred post returns: the destination's next event is decided
/// at the quantum end.
constexpr int64_t DeferredResult = MaxTime;

vorn_Event *publishedOrComplain(int64_t id, const char *func) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev)
    vorn_logError(nullptr, "%s: event id %" PRId64 " is not published", func,
                  id);
  return ev;
}

} // namespace

//===----------------------------------------------------------------------===//
// The queue's posting members
//===----------------------------------------------------------------------===//

int64_t vorn_EventQueue::postAbsolute(int64_t id, int64_t steps, int64_t cycles,
                                      bool warn) {
  return postOnQueue(this, id, steps, cycles, warn);
}

int64_t vorn_EventQueue::postAbsoluteSteps(int64_t id, int64_t steps,
                                           int64_t cycles) {
  return postAbsolute(id, steps, cycles, true);
}

int64_t vorn_EventQueue::repostAbsoluteSteps(int64_t id, int64_t steps,
                                             int64_t cycles) {
  return postAbsolute(id, steps, cycles, false);
}

int64_t vorn_EventQueue::postQueued(int64_t id, bool stack) {
  std::lock_guard<QueueLock> guard(Lock);
  vorn_Event *ev = events->lookup(id);
  if (!ev) {
    vorn_logError(nullptr, stack ? "stack posting invalid event"
                                 : "immediate posting invalid event");
    return updateNextEvent();
  }
  if (ev->TimeSource) {
    vorn_logWarning(ev->Obj, stack
                                 ? "event already scheduled when stack posting"
                                 : "event already scheduled when immediate "
                                   "posting");
    // Kept, also when ad-hoc: the entry below refers to it.
    removeFromHolder(ev);
  }
  (stack ? StackQueue : ImmediateQueue).pushBack(ev);
  noteQueued();
  TimeSource->NextEvent = TimeSource->Steps;
  return TimeSource->NextEvent;
}

int64_t vorn_EventQueue::postStack(int64_t id) { return postQueued(id, true); }

int64_t vorn_EventQueue::postImmediate(int64_t id) {
  return postQueued(id, false);
}

void vorn_EventQueue::deschedule(int64_t id) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev)
    return;
  if (removeFromHolder(ev) && (ev->Flags & voEF_AdHoc))
    events->releaseAdHoc(ev);
}

extern "C" {

//===----------------------------------------------------------------------===//
// Posting
//===----------------------------------------------------------------------===//

int64_t vorn_eventPostSteps(vorn_TimeSource *ts, int64_t id, int64_t steps,
                            vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventPostSteps, ts, id, steps, level))
    return DeferredResult;
  int64_t at =
      laterSaturated(D->Steps, static_cast<uint64_t>(nonNegative(steps, id)));
  int64_t cycles = static_cast<int64_t>(cyclesOf(D, static_cast<uint64_t>(at)));
  return D->Queue->postAbsoluteSteps(id, at, cycles);
}

int64_t vorn_eventPostCycles(vorn_TimeSource *ts, int64_t id, int64_t cycles,
                             vorn_SyncEvent level) {
  // A time source without a parent is its own destination, advanced by
  // this thread; with one instruction per cycle the conversions below give
  // the delay itself. A processor on its own posts its null event so on
  // every run call.
  if (!ts->ParentTimeSource && cycles >= 0 &&
      ts->InstructionsPerCycle == 1.0 && ts->CyclesPerInstruction == 1.0) {
    deferredPosts().cancel(id);
    const uint64_t now = static_cast<uint64_t>(ts->Steps);
    return postOnQueue(
        ts->Queue, id, laterSaturated(ts->Steps, static_cast<uint64_t>(cycles)),
        static_cast<int64_t>(static_cast<uint64_t>(cycles) + now), true);
  }
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventPostCycles, ts, id, cycles, level))
    return DeferredResult;
  uint64_t c = otherFreq(static_cast<uint64_t>(nonNegative(cycles, id)),
                         freqOf(ts), freqOf(D));
  int64_t from = D->Steps;
  if (D != ts) {
    // The poster's present on the destination: their common quantum start
    // plus what the poster has run of the quantum.
    uint64_t run = vorn_cyclesToOtherFreqTruncated(
        vorn_stepsToCycles(ts, ts->Steps > ts->StartSteps
                                   ? static_cast<uint64_t>(ts->Steps -
                                                           ts->StartSteps)
                                   : 0),
        freqOf(ts), freqOf(D));
    // A destination that dispatches at its quantum end stands ahead of its
    // start; a poster that stopped early in the quantum (halted) stands
    // behind the destination, and its delay counts from the destination's
    // present, so that an event it posts again from its handler never
    // falls due before the dispatch that runs it.
    if (laterSaturated(D->StartSteps, stepsOf(D, run)) >= D->Steps) {
      from = D->StartSteps;
      c += run;
    }
  }
  const uint64_t now = static_cast<uint64_t>(from);
  int64_t at = laterSaturated(from, stepsOf(D, c));
  int64_t stored = static_cast<int64_t>(c + cyclesOf(D, now));
  return D->Queue->postAbsoluteSteps(id, at, stored);
}

int64_t vorn_eventRescheduleCycles(vorn_TimeSource *ts, int64_t id,
                                   int64_t cycles, vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventRescheduleCycles, ts, id, cycles, level))
    return DeferredResult;
  uint64_t c0 = vorn_cyclesToOtherFreqTruncated(
      static_cast<uint64_t>(nonNegative(cycles, id)), freqOf(ts), freqOf(D));
  const uint64_t now = static_cast<uint64_t>(D->Steps);
  int64_t at = laterSaturated(D->Steps, vorn_cyclesToStepsRoundedUp(D, c0));
  int64_t stored = static_cast<int64_t>(c0 + vorn_stepsToCycles(D, now));
  return D->Queue->repostAbsoluteSteps(id, at, stored);
}

int64_t vorn_eventPostCyclesAbsolute(vorn_TimeSource *ts, int64_t id,
                                     int64_t cycles, vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventPostCyclesAbsolute, ts, id, cycles, level))
    return DeferredResult;
  // Before time began is in the past as well.
  uint64_t c0 = vorn_cyclesToOtherFreqTruncated(
      cycles < 0 ? 0 : static_cast<uint64_t>(cycles), freqOf(ts), freqOf(D));
  if (c0 < vorn_getCycles(D) || cycles < 0)
    if (vorn_Event *ev = events->lookup(id))
      vorn_logWarning(ev->Obj,
                      "Absolute posting of event %" PRId64 " in the past", id);
  uint64_t at = vorn_cyclesToStepsRoundedUp(D, c0);
  return D->Queue->postAbsoluteSteps(id, laterSaturated(0, at),
                                     static_cast<int64_t>(c0));
}

int64_t vorn_eventPostNanos(vorn_TimeSource *ts, int64_t id, int64_t nanos,
                            vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventPostNanos, ts, id, nanos, level))
    return DeferredResult;
  uint64_t n = vorn_nanosToCycles(static_cast<uint64_t>(nonNegative(nanos, id)),
                                  freqOf(D));
  const uint64_t now = static_cast<uint64_t>(D->Steps);
  int64_t at = laterSaturated(D->Steps, vorn_cyclesToStepsRoundedUp(D, n));
  int64_t stored =
      static_cast<int64_t>(n + vorn_stepsToCyclesRoundedUp(D, now));
  return D->Queue->postAbsoluteSteps(id, at, stored);
}

int64_t vorn_eventPostNanosAbsolute(vorn_TimeSource *ts, int64_t id,
                                    int64_t nanos, vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, vorn_eventPostNanosAbsolute, ts, id, nanos, level))
    return DeferredResult;
  uint64_t m = vorn_cyclesToOtherFreqTruncated(
      nanos < 0 ? 0 : static_cast<uint64_t>(nanos), 1000000000u, freqOf(D));
  uint64_t at = vorn_cyclesToStepsRoundedUp(D, m);
  return D->Queue->postAbsoluteSteps(id, laterSaturated(0, at),
                                     static_cast<int64_t>(m));
}

int64_t vorn_eventPostSecs(vorn_TimeSource *ts, int64_t id, double secs,
                           vorn_SyncEvent level) {
  return vorn_eventPostNanos(ts, id, vorn_secsToNanos(secs), level);
}

int64_t vorn_eventPostStack(vorn_TimeSource *ts, int64_t id,
                            vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, postStackOf, ts, id, 0, level))
    return DeferredResult;
  return D->Queue->postStack(id);
}

int64_t vorn_eventPostImmediate(vorn_TimeSource *ts, int64_t id,
                                vorn_SyncEvent level) {
  vorn_TimeSource *D = destination(ts, level);
  if (deferred(D, postImmediateOf, ts, id, 0, level))
    return DeferredResult;
  return D->Queue->postImmediate(id);
}

void vorn_eventPostAsync(vorn_TimeSource *ts, vorn_AsyncCallback func,
                         void *arg, vorn_SyncEvent level) {
  vorn_postCallbackInQueue(destination(ts, level), func, arg);
}

void vorn_eventRemoveAsync(vorn_TimeSource *ts, vorn_AsyncCallback func,
                           void *arg, vorn_SyncEvent level) {
  vorn_removeCallbackInQueue(destination(ts, level), func, arg);
}

//===----------------------------------------------------------------------===//
// Changing one event
//===----------------------------------------------------------------------===//

void vorn_eventDeschedule(int64_t id) {
  // vorn_eventPtrNS in line: this runs after every run call.
  Events &registry = *events;
  VORN_ASSERT(registry.isValid(id), "invalid event id");
  vorn_Event *ev = registry.lookup(id);
  if (!ev)
    return;
  deferredPosts().cancel(id);
  if (vorn_EventQueue::removeFromHolder(ev) && (ev->Flags & voEF_AdHoc))
    events->releaseAdHoc(ev);
}

void vorn_eventSetPeriodCycles(int64_t id, int64_t period) {
  vorn_Event *ev = publishedOrComplain(id, __func__);
  if (!ev)
    return;
  if (period > 0) {
    ev->Flags |= voEF_Cyclic;
    ev->Period = period;
  } else {
    ev->Flags &= ~uint32_t(voEF_Cyclic);
    ev->Period = 0;
  }
}

int vorn_eventSetRealTime(int64_t id) {
  vorn_Event *ev = publishedOrComplain(id, __func__);
  if (!ev)
    return -1;
  if (ev->TimeSource) {
    vorn_logError(nullptr, "%s: event id %ld is already scheduled", __func__,
                  static_cast<long>(id));
    return -1;
  }
  ev->Flags |= voEF_RealTime;
  return 0;
}

void vorn_eventSetRTTime(int64_t id, uint64_t nanos) {
  if (vorn_Event *ev = publishedOrComplain(id, __func__))
    ev->RTTime = nanos;
}

void vorn_eventSetRTPeriodNanos(int64_t id, int64_t nanos) {
  if (vorn_Event *ev = publishedOrComplain(id, __func__))
    ev->RTPeriod = nanos < 0 ? 0 : nanos;
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

int vorn_eventIsScheduled(int64_t id) {
  vorn_Event *ev = events->lookup(id);
  if (!ev)
    return 0;
  // A post that waits for the quantum end counts: the model must not
  // start what the event will do a second time. Pending is asked first:
  // a deferred post is queued before it leaves Pending.
  return deferredPosts().pending(id) ||
                 __atomic_load_n(&ev->TimeSource, __ATOMIC_ACQUIRE)
             ? 1
             : 0;
}

int64_t vorn_eventGetRawTime(int64_t id) {
  vorn_Event *ev = events->lookup(id);
  if (!ev) {
    vorn_logError(nullptr, "get time on invalid event");
    return -1;
  }
  return ev->Steps;
}

int64_t vorn_eventGetSteps(vorn_TimeSource *ts, int64_t id) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev || !ev->TimeSource)
    return -1;
  return ev->Steps - ts->Steps;
}

int64_t vorn_eventGetCycles(vorn_TimeSource *ts, int64_t id) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev || !ev->TimeSource)
    return -1;
  vorn_TimeSource *H = ev->TimeSource;
  // Counted from the quantum start that both time sources share.
  int64_t ahead = ev->Steps - H->StartSteps;
  uint64_t fromStart = vorn_cyclesToOtherFreqTruncated(
      vorn_stepsToCyclesRoundedUp(H, ahead < 0 ? 0 : uint64_t(ahead)),
      freqOf(H), freqOf(ts));
  return static_cast<int64_t>(fromStart +
                              vorn_stepsToCycles(ts, uint64_t(ts->StartSteps)) -
                              vorn_stepsToCycles(ts, uint64_t(ts->Steps)));
}

int64_t vorn_eventGetNanos(vorn_TimeSource *ts, int64_t id) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev || !ev->TimeSource)
    return -1;
  vorn_TimeSource *H = ev->TimeSource;
  uint64_t due =
      vorn_cyclesToNanos(vorn_stepsToCycles(H, uint64_t(ev->Steps)), freqOf(H));
  uint64_t now = vorn_cyclesToNanos(vorn_stepsToCycles(ts, uint64_t(ts->Steps)),
                                    freqOf(ts));
  return static_cast<int64_t>(due - now);
}

double vorn_eventGetSecs(vorn_TimeSource *ts, int64_t id) {
  vorn_Event *ev = vorn_eventPtrNS(id);
  if (!ev || !ev->TimeSource)
    return std::numeric_limits<double>::quiet_NaN();
  vorn_TimeSource *H = ev->TimeSource;
  return vorn_cyclesToSecs(vorn_stepsToCycles(H, uint64_t(ev->Steps)),
                           freqOf(H)) -
         vorn_cyclesToSecs(vorn_stepsToCycles(ts, uint64_t(ts->Steps)),
                           freqOf(ts));
}

int64_t vorn_eventQueueGetFreq(vorn_TimeSource *ts) { return ts->Frequency; }

} // extern "C"
