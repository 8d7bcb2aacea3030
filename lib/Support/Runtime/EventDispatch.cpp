//===- EventDispatch.cpp - Running what is due on an event queue ----------===//
//
// The owner of a time source calls vorn_eventTrigger when its Steps reach
// NextEvent: from a processor's interpreter loop, from a clock or from the
// scheduler's quantum-end step. Each step (re-inserting the cyclic event
// that just ran and taking the next one due) is decided under one hold of
// the queue lock, never held while a handler runs, so handlers post and
// deschedule freely on their own queue; phases with nothing to run are
// skipped on the queue's atomic counts without locking at all. The memory
// space's device lock is held around each handler instead, so that handlers
// are mutually excluded with device accesses of processors on other threads.
// It is taken before the event leaves its queue and released once the event
// has run (and a cyclic one is back on the heap): a device access of another
// thread, which asks under that lock whether the event is scheduled, never
// finds a due event neither queued nor run, and so never starts its work a
// second time beside the run. The order is device lock, then queue lock, as
// for a device access that posts. Only a real-time event's wait for its
// deadline is made without the device lock, so that other processors' device
// accesses are not held up by a sleep.
//
// A handler may depublish its own event or dispose its owner. The record is
// then still needed until the handler returns, so every running handler
// leaves a frame on a per-thread stack of frames; the registry marks the
// frame instead of freeing the record, and the dispatcher frees it
// afterwards and skips the cyclic re-insertion.
//
// A handler may also leave by long jump (a processor leaving its run), so
// that its frame is never popped. Each frame therefore keeps the address of
// the machine frame it runs in: a frame at or below the current one is dead,
// and is dropped (freeing a record it owns) before the stack of frames is
// used; the landing site of such a jump drops the frames below it at once.
// A cyclic event whose run was left so is put back one period later when
// its frame is dropped, unless it was depublished meanwhile.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/EventQueue.h"

#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>

using namespace vorn;
using namespace vorn::event;

namespace {

/// One running handler on this thread.
struct RunFrame {
  vorn_Event *Ev;
  uintptr_t Mark; ///< The machine frame it runs in; inner runs lie below.
  bool Released;  ///< Depublished: hands off the record.
  bool Frees;     ///< The outermost run of it frees the record.
  /// A cyclic event run from the heap: where it goes back after the run.
  vorn_EventQueue *Queue;
  vorn_TimeSource *Source;
  bool Late;
};

/// Handlers that run handlers of other queues; far beyond any real model.
constexpr unsigned MaxNesting = 128;

// The support library is loaded with the program, so its thread-local
// variables can live in the static TLS block. The frames are kept here, not
// on the machine stack, so that dropping dead ones reads no dead stack.
__attribute__((tls_model("initial-exec"))) thread_local RunFrame
    RunningFrames[MaxNesting];
__attribute__((tls_model("initial-exec"))) thread_local unsigned
    RunningDepth = 0;

uintptr_t frameMark(const void *address) {
  return reinterpret_cast<uintptr_t>(address);
}

void reinsertCyclic(vorn_EventQueue *q, vorn_TimeSource *ts, vorn_Event *ev,
                    bool late);

/// Drops the frames of runs that were left by long jump: those whose mark
/// is at or below \p mark. A record only such a frame still held is freed;
/// a cyclic event still published goes back on its queue.
void dropFramesAtOrBelow(uintptr_t mark) {
  while (RunningDepth != 0 && RunningFrames[RunningDepth - 1].Mark <= mark) {
    RunFrame dead = RunningFrames[--RunningDepth];
    if (dead.Frees) {
      free(dead.Ev);
    } else if (dead.Queue && !dead.Released &&
               events->lookup(dead.Ev->EventId) == dead.Ev) {
      std::lock_guard<QueueLock> guard(dead.Queue->Lock);
      reinsertCyclic(dead.Queue, dead.Source, dead.Ev, dead.Late);
    }
  }
}

std::atomic<DeviceLockLocator> TheLocator{nullptr};

const char *const HeapFailure = "Event handler raised exception.";
const char *const StackFailure = "Stacked event handler raised exception.";

/// Sleeps until the deadline or reports the slip; true when the run is
/// late.
bool waitForDeadline(vorn_Event *ev) {
  uint64_t now = vorn_timeGetMonotonicWct();
  if (ev->RTTime <= now) {
    if (g_TimeSlipNotification != 0)
      vorn_notify(g_TimeSlipNotification, nullptr);
    return true;
  }
  uint64_t wait = ev->RTTime - now;
  struct timespec request, remaining;
  request.tv_sec = static_cast<time_t>(wait / 1000000000u);
  request.tv_nsec = static_cast<long>(wait % 1000000000u);
  int Res;
  while ((Res = nanosleep(&request, &remaining)) == -1 && errno == EINTR)
    request = remaining;
  VORN_ASSERT(Res != -1, "");
  return false;
}

/// Runs the handler once; the caller holds the device lock. True when the
/// record was depublished meanwhile (the frame owns it then). \p cyclic: the
/// event goes back on the heap after the run, \p late saying how.
__attribute__((noinline)) bool runHandler(vorn_EventQueue *q,
                                          vorn_TimeSource *ts, vorn_Event *ev,
                                          const char *failure,
                                          bool cyclic = false,
                                          bool late = false) {
  uintptr_t mark = frameMark(__builtin_frame_address(0));
  dropFramesAtOrBelow(mark);
  if (RunningDepth == MaxNesting)
    vorn_logFatal(ev->Obj, "Event handlers nested more than %u deep",
                  MaxNesting);
  unsigned index = RunningDepth++;
  RunningFrames[index] =
      RunFrame{ev, mark, false, false, cyclic ? q : nullptr, ts, late};
  ++ev->TriggerCount;
  try {
    if (ev->Func)
      ev->Func(ev);
  } catch (abi::__forced_unwind &) {
    // Thread cancellation must go on unwinding.
    if (DeviceLock *device = q->Device)
      device->unlock(ts);
    RunningDepth = index;
    throw;
  } catch (...) {
    // Once depublished the owner may be gone as well.
    vorn_logError(RunningFrames[index].Released ? nullptr : ev->Obj, "%s",
                  failure);
  }
  RunFrame frame = RunningFrames[index];
  RunningDepth = index;
  if (frame.Frees)
    free(ev);
  return frame.Released;
}

/// One period later for a cyclic event that ran from the heap and was not
/// posted again by its handler; the queue lock is held.
void reinsertCyclic(vorn_EventQueue *q, vorn_TimeSource *ts, vorn_Event *ev,
                    bool late) {
  // A handler that posted the event again keeps the time it gave.
  if (ev->TimeSource)
    return;
  ev->Cycles += ev->Period;
  ev->Steps = static_cast<int64_t>(
      vorn_cyclesToStepsRoundedUp(ts, static_cast<uint64_t>(ev->Cycles)));
  if (ev->Flags & voEF_RealTime) {
    uint64_t period = static_cast<uint64_t>(ev->RTPeriod);
    ev->RTTime =
        late ? vorn_timeGetMonotonicWct() + period : ev->RTTime + period;
  }
  q->eventInsertInternal(ev);
}

/// Real-time wait, run and release of an event just taken off the heap,
/// the device lock held. Returns the event when it is cyclic and still to
/// be re-inserted.
vorn_Event *runFromHeap(vorn_EventQueue *q, vorn_TimeSource *ts,
                        vorn_Event *ev, bool &late) {
  late = false;
  if (ev->Flags & voEF_RealTime) {
    DeviceLock *device = q->Device;
    if (device)
      device->unlock(ts);
    late = waitForDeadline(ev);
    if (device)
      device->lock(ts);
  }
  bool cyclic = (ev->Flags & (voEF_Cyclic | voEF_AdHoc)) == voEF_Cyclic;
  if (runHandler(q, ts, ev, HeapFailure, cyclic, late))
    return nullptr;
  if (ev->Flags & voEF_AdHoc) {
    events->releaseAdHoc(ev);
    return nullptr;
  }
  return (ev->Flags & voEF_Cyclic) ? ev : nullptr;
}

void runCallbacks(vorn_EventQueue *q) {
  std::unique_lock<QueueLock> guard(q->Lock, std::try_to_lock);
  if (!guard.owns_lock())
    return; // a poster holds it; the list waits for the next call
  // Callbacks may post new callbacks; those wait in the fresh list.
  q->AsyncRunning.swap(q->AsyncCallbacks);
  q->AsyncPending.store(0, std::memory_order_relaxed);
  for (const AsyncEntry &entry : q->AsyncRunning) {
    try {
      entry.Func(entry.Arg);
    } catch (abi::__forced_unwind &) {
      q->AsyncRunning.clear();
      throw;
    } catch (...) {
      vorn_logError(nullptr, "Thread safe callback raised exception.");
    }
  }
  q->AsyncRunning.clear();
}

} // namespace

//===----------------------------------------------------------------------===//
// The device lock of memory spaces
//===----------------------------------------------------------------------===//

void DeviceLock::lock(void *owner) {
  if (UseSpinLocks) {
    void *expected = nullptr;
    while (!SpinWord.compare_exchange_weak(expected, owner,
                                           std::memory_order_acquire))
      expected = nullptr;
    return;
  }
  Mutex.lock();
  __atomic_store_n(&Owner, static_cast<vorn_Object *>(owner),
                   __ATOMIC_RELAXED);
}

void DeviceLock::unlock(void *owner) {
  if (UseSpinLocks) {
    void *expected = owner;
    SpinWord.compare_exchange_strong(expected, nullptr,
                                     std::memory_order_release);
    return;
  }
  // A caller that does not hold the lock reads another thread's Owner (or
  // none): never its own, so it returns.
  if (__atomic_load_n(&Owner, __ATOMIC_RELAXED) != owner)
    return;
  __atomic_store_n(&Owner, static_cast<vorn_Object *>(nullptr),
                   __ATOMIC_RELAXED);
  Mutex.unlock();
}

void vorn::event::setDeviceLockLocator(DeviceLockLocator locator) {
  TheLocator.store(locator);
}

void vorn::event::dropRunsBelow(const void *mark) {
  uintptr_t at = frameMark(mark);
  if (at != 0)
    dropFramesAtOrBelow(at - 1);
}

unsigned vorn::event::runningHandlerCount() { return RunningDepth; }

bool vorn::event::noteReleasedWhileRunning(vorn_Event *ev) {
  // Runs below the caller's frame have ended, by return or by long jump.
  dropFramesAtOrBelow(frameMark(__builtin_frame_address(0)));
  RunFrame *outermost = nullptr;
  for (unsigned i = RunningDepth; i-- != 0;)
    if (RunningFrames[i].Ev == ev) {
      RunningFrames[i].Released = true;
      outermost = &RunningFrames[i];
    }
  if (!outermost)
    return false;
  // Nested runs of one record return inner first; the last one out frees.
  outermost->Frees = (ev->Flags & (voEF_AdHoc | voEF_RegistryAllocated)) != 0;
  return true;
}

extern "C" {

int64_t vorn_eventTrigger(vorn_TimeSource *ts, int64_t now) {
  vorn_EventQueue *q = ts->Queue;
  if (q->AsyncPending.load(std::memory_order_relaxed) != 0)
    runCallbacks(q);

  // Stack events posted by stack handlers run in the stack phase too; those
  // posted from the immediate phase on wait for the next call.
  enum { Stack, Immediate, Heap } phase =
      q->QueuedCount.load(std::memory_order_relaxed) != 0 ? Stack : Heap;
  DeviceLock *device = q->Device;
  // A cyclic event that ran keeps the device lock until it is back on the
  // heap, under the next step's hold of the queue lock.
  vorn_Event *cyclic = nullptr;
  bool late = false;
  for (;;) {
    if (!cyclic) {
      if (phase == Heap) {
        // Nothing due on the heap: the next-event rule without the lock.
        int64_t head = q->HeadSteps.load(std::memory_order_relaxed);
        if (head > now)
          return q->QueuedCount.load(std::memory_order_relaxed) != 0
                     ? ts->Steps
                     : std::min(head, ts->TargetSteps);
      }
      if (device)
        device->lock(ts);
    }
    vorn_Event *ev = nullptr;
    int64_t next = 0;
    {
      std::lock_guard<QueueLock> guard(q->Lock);
      if (cyclic) {
        reinsertCyclic(q, ts, cyclic, late);
        cyclic = nullptr;
      }
      if (phase == Stack) {
        if (!q->StackQueue.empty())
          ev = q->StackQueue.popBack();
        else
          phase = Immediate;
      }
      if (phase == Immediate && !ev) {
        if (!q->ImmediateQueue.empty())
          ev = q->ImmediateQueue.popFront();
        else
          phase = Heap;
      }
      if (ev) {
        q->noteQueued();
      } else if (q->Heap.empty() || q->Heap.front()->Steps > now) {
        next = q->nextEventTime();
      } else {
        ev = q->Heap.front();
        q->eventRemoveHeadInternal();
      }
    }
    if (!ev) {
      if (device)
        device->unlock(ts);
      return next;
    }
    if (phase == Heap)
      cyclic = runFromHeap(q, ts, ev, late);
    else
      runHandler(q, ts, ev, StackFailure);
    if (!cyclic && device)
      device->unlock(ts);
  }
}

int64_t vorn_eventTriggerFirst(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  DeviceLock *device = q->Device;
  if (device)
    device->lock(ts);
  vorn_Event *ev = nullptr;
  bool fromHeap = false;
  {
    std::lock_guard<QueueLock> guard(q->Lock);
    if (!q->StackQueue.empty()) {
      ev = q->StackQueue.popBack();
    } else if (!q->ImmediateQueue.empty()) {
      ev = q->ImmediateQueue.popFront();
    } else if (!q->Heap.empty()) {
      ev = q->Heap.front();
      q->eventRemoveHeadInternal();
      fromHeap = true;
    }
    q->noteQueued();
  }
  bool late = false;
  vorn_Event *cyclic = nullptr;
  if (ev) {
    if (fromHeap)
      cyclic = runFromHeap(q, ts, ev, late);
    else
      runHandler(q, ts, ev, StackFailure);
  }
  int64_t next;
  {
    std::lock_guard<QueueLock> guard(q->Lock);
    if (cyclic)
      reinsertCyclic(q, ts, cyclic, late);
    next = q->nextEventTime();
  }
  if (device)
    device->unlock(ts);
  return next;
}

void vorn_eventTriggerThreadSafeCallbacks(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  if (q->AsyncPending.load(std::memory_order_relaxed) != 0)
    runCallbacks(q);
}

void vorn_postCallbackInQueue(vorn_TimeSource *ts, vorn_AsyncCallback func,
                              void *arg) {
  vorn_EventQueue *q = ts->Queue;
  std::lock_guard<QueueLock> guard(q->Lock);
  q->AsyncCallbacks.push_back(AsyncEntry{func, arg});
  q->AsyncPending.store(q->AsyncCallbacks.size(), std::memory_order_relaxed);
}

void vorn_removeCallbackInQueue(vorn_TimeSource *ts, vorn_AsyncCallback func,
                                void *arg) {
  vorn_EventQueue *q = ts->Queue;
  std::lock_guard<QueueLock> guard(q->Lock);
  std::vector<AsyncEntry> &list = q->AsyncCallbacks;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->Func == func && it->Arg == arg) {
      list.erase(it);
      break;
    }
  q->AsyncPending.store(list.size(), std::memory_order_relaxed);
}

void vorn_eventSetMemorySpace(vorn_TimeSource *ts, vorn_Object *ms) {
  vorn_EventQueue *q = ts->Queue;
  if (!ms) {
    q->MemorySpace = nullptr;
    q->Device = nullptr;
    return;
  }
  vorn_Class *spaceClass = vorn_classForName("MemorySpace");
  if (!spaceClass || vorn_classForObject(ms) != spaceClass)
    vorn_logConfigFatal(ts, "Object %s is not a memory space",
                        vorn_nameForObject(ms));
  DeviceLockLocator locator = TheLocator.load();
  q->Device = locator ? locator(ms) : nullptr;
  q->MemorySpace = ms;
}

void vorn_eventLock(vorn_TimeSource *ts) {
  DeviceLock *device = ts->Queue->Device;
  VORN_ASSERT(ts->Queue->MemorySpace, "event lock without a memory space");
  if (device)
    device->lock(ts);
}

void vorn_eventUnlock(vorn_TimeSource *ts) {
  DeviceLock *device = ts->Queue->Device;
  VORN_ASSERT(ts->Queue->MemorySpace, "event lock without a memory space");
  if (device)
    device->unlock(ts);
}

int vorn_eventTryLock(vorn_TimeSource *) {
  vorn_assertionFailed("0", "try lock used", __PRETTY_FUNCTION__, __FILE__,
                       __LINE__);
}

} // extern "C"
