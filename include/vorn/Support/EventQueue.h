//===- EventQueue.h - The event queue behind every time source --*- C++ -*-===//
//
// Plug-ins see vorn_EventQueue only as a handle. The definition is here for
// the runtime itself (posting, snapshots, listing commands) and for tools and
// tests that inspect a heap.
//
// The dispatcher runs on the processor's hot path, so nothing here allocates
// once the containers have grown to the deepest backlog seen: the stack and
// immediate queues share one ring type that never shrinks, the heap is an
// array of pointers sifted in place, and the callback list is swapped with a
// spare list instead of being copied.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_EVENTQUEUE_H
#define VORN_SUPPORT_EVENTQUEUE_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Event.h"
#include "vorn/Memory/DeviceLock.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace event {

/// A double-ended queue of event pointers in one power-of-two ring.
class VORN_API EventDeque {
public:
  bool empty() const { return Count == 0; }
  size_t size() const { return Count; }
  void pushBack(vorn_Event *ev) {
    if (Count == Ring.size())
      grow();
    Ring[(Head + Count) & (Ring.size() - 1)] = ev;
    ++Count;
  }
  /// The queue must not be empty.
  vorn_Event *popBack() {
    --Count;
    return Ring[(Head + Count) & (Ring.size() - 1)];
  }
  /// The queue must not be empty.
  vorn_Event *popFront() {
    vorn_Event *ev = Ring[Head];
    Head = (Head + 1) & (Ring.size() - 1);
    --Count;
    return ev;
  }
  /// Element \p i counted from the front.
  vorn_Event *at(size_t i) const {
    return Ring[(Head + i) & (Ring.size() - 1)];
  }
  void clear() {
    Head = 0;
    Count = 0;
  }
  bool contains(const vorn_Event *ev) const;
  /// Drops every entry of \p ev, keeping the order of the others.
  void removeAll(const vorn_Event *ev);
  void removeIf(bool (*doomed)(const vorn_Event *));

private:
  void grow();
  std::vector<vorn_Event *> Ring;
  size_t Head = 0;
  size_t Count = 0;
};

/// The lock of one queue. The thread that holds it may take it again (a
/// post that takes a record off the heap it is about to go on); it is held
/// only around a few heap and ring operations, never while a handler runs,
/// so a waiter spins, yielding the processor, instead of sleeping.
class QueueLock {
public:
  void lock() {
    if (try_lock())
      return;
    do {
      while (Held.load(std::memory_order_relaxed))
        std::this_thread::yield();
    } while (Held.exchange(true, std::memory_order_acquire));
    Owner.store(self(), std::memory_order_relaxed);
    Depth = 1;
  }
  bool try_lock() {
    if (Owner.load(std::memory_order_relaxed) == self()) {
      ++Depth;
      return true;
    }
    if (Held.exchange(true, std::memory_order_acquire))
      return false;
    Owner.store(self(), std::memory_order_relaxed);
    Depth = 1;
    return true;
  }
  void unlock() {
    if (--Depth != 0)
      return;
    Owner.store(nullptr, std::memory_order_relaxed);
    Held.store(false, std::memory_order_release);
  }

private:
  /// The thread pointer: one value per live thread.
  static const void *self() { return __builtin_thread_pointer(); }
  std::atomic<bool> Held{false};
  std::atomic<const void *> Owner{nullptr};
  unsigned Depth = 0; ///< Changed only by the holder.
};

struct AsyncEntry {
  vorn_AsyncCallback Func;
  void *Arg;
};

} // namespace event
} // namespace vorn

struct VORN_API vorn_EventQueue {
  vorn_TimeSource *TimeSource = nullptr;
  vorn::event::EventDeque StackQueue;     ///< Popped from the back.
  vorn::event::EventDeque ImmediateQueue; ///< Popped from the front.
  std::vector<vorn_Event *> Heap;         ///< Binary min-heap on Steps.
  vorn::event::QueueLock Lock;
  std::vector<vorn::event::AsyncEntry> AsyncCallbacks;
  vorn_Object *MemorySpace = nullptr;

  // The heap primitives; the caller holds Lock. An event's TimeSource
  // changes under the lock but is asked for (vorn_eventIsScheduled) by
  // models on any thread, hence the atomic accesses. The common cases (an
  // event that stays a leaf, the last leaf taken off: a processor's null
  // event around every run call) are in line.
  void eventInsertInternal(vorn_Event *ev) {
    __atomic_store_n(&ev->TimeSource, TimeSource, __ATOMIC_RELAXED);
    unsigned idx = static_cast<unsigned>(Heap.size());
    Heap.push_back(ev);
    // No earlier than its parent: a leaf, the head unchanged.
    if (idx > 0 && Heap[(idx - 1) / 2]->Steps <= ev->Steps) {
      ev->QueueIdx = static_cast<int32_t>(idx);
      return;
    }
    if (idx == 0) {
      ev->QueueIdx = 0;
      noteHead();
      return;
    }
    insertBelowHead(idx);
  }
  /// The removed event keeps its old QueueIdx.
  void eventRemoveIndexInternal(unsigned idx) {
    VORN_ASSERT(idx < Heap.size(), "heap slot out of range");
    __atomic_store_n(&Heap[idx]->TimeSource,
                     static_cast<vorn_TimeSource *>(nullptr), __ATOMIC_RELAXED);
    if (idx + 1 != Heap.size()) {
      refillSlot(idx);
      return;
    }
    Heap.pop_back();
    if (idx == 0)
      noteHead();
  }
  void eventRemoveHeadInternal();

  /// Post the event of \p id at an absolute time on this queue and return
  /// the owner's new NextEvent. The repost form does not warn when the
  /// event is already posted.
  int64_t postAbsoluteSteps(int64_t id, int64_t steps, int64_t cycles);
  int64_t repostAbsoluteSteps(int64_t id, int64_t steps, int64_t cycles);
  int64_t postStack(int64_t id);
  int64_t postImmediate(int64_t id);
  /// Takes the event of \p id off whichever heap holds it, under that
  /// queue's lock; an ad-hoc event is then freed.
  void deschedule(int64_t id);
  /// Takes \p ev off this queue's heap; the caller holds Lock and the event
  /// is on this heap.
  void descheduleWithoutLock(vorn_Event *ev) {
    VORN_ASSERT(ev->TimeSource == TimeSource && ev->QueueIdx >= 0 &&
                    size_t(ev->QueueIdx) < Heap.size() &&
                    Heap[size_t(ev->QueueIdx)] == ev,
                "event is not on this heap");
    eventRemoveIndexInternal(static_cast<unsigned>(ev->QueueIdx));
  }

  /// The next-event rule; the caller holds Lock.
  int64_t nextEventTime() const {
    if (!StackQueue.empty() || !ImmediateQueue.empty())
      return TimeSource->Steps;
    if (!Heap.empty())
      return std::min(Heap.front()->Steps, TimeSource->TargetSteps);
    return TimeSource->TargetSteps;
  }
  /// Stores nextEventTime() in the owner's NextEvent; the caller holds Lock.
  int64_t updateNextEvent() {
    int64_t next = nextEventTime();
    TimeSource->NextEvent = next;
    return next;
  }

  /// Takes \p ev off the heap that holds it, taking that queue's lock. True
  /// when it was on one. The record is kept.
  __attribute__((always_inline)) static bool removeFromHolder(vorn_Event *ev) {
    // The holder can change between the read and the lock when another
    // thread reposts the event; read again under the lock.
    for (;;) {
      vorn_TimeSource *holder =
          __atomic_load_n(&ev->TimeSource, __ATOMIC_RELAXED);
      if (!holder)
        return false;
      vorn_EventQueue *q = holder->Queue;
      std::lock_guard<vorn::event::QueueLock> guard(q->Lock);
      if (ev->TimeSource != holder)
        continue;
      q->descheduleWithoutLock(ev);
      return true;
    }
  }

  // Private to the dispatcher.
  vorn::event::DeviceLock *Device = nullptr;
  std::vector<vorn::event::AsyncEntry> AsyncRunning;
  std::atomic<size_t> AsyncPending{0};
  /// Entries of the stack and immediate queues, and the Steps of the heap's
  /// head (the largest time when it is empty): stored under Lock after
  /// every change, read without it so that the dispatcher skips empty
  /// phases and finds nothing due without locking.
  std::atomic<size_t> QueuedCount{0};
  std::atomic<int64_t> HeadSteps{INT64_MAX};
  void noteQueued() {
    QueuedCount.store(StackQueue.size() + ImmediateQueue.size(),
                      std::memory_order_relaxed);
  }

private:
  int64_t postAbsolute(int64_t id, int64_t steps, int64_t cycles, bool warn);
  int64_t postQueued(int64_t id, bool stack);
  void siftUp(unsigned idx);
  /// The slow parts of the heap primitives: \p idx is not a leaf below its
  /// parent, or not the last slot.
  void insertBelowHead(unsigned idx);
  void refillSlot(unsigned idx);
  void noteHead() {
    HeadSteps.store(Heap.empty() ? INT64_MAX : Heap.front()->Steps,
                    std::memory_order_relaxed);
  }
  void siftDown(unsigned idx);
};

namespace vorn {
namespace event {

/// Whether nothing is due at \p now, by the same lock-free reading as the
/// dispatcher's own; then \p next is what vorn_eventTrigger(ts, now) would
/// return without dispatching anything.
inline bool noneDue(const vorn_TimeSource *ts, int64_t now, int64_t &next) {
  const vorn_EventQueue *q = ts->Queue;
  if (q->AsyncPending.load(std::memory_order_relaxed) != 0 ||
      q->QueuedCount.load(std::memory_order_relaxed) != 0)
    return false;
  int64_t head = q->HeadSteps.load(std::memory_order_relaxed);
  if (head <= now)
    return false;
  next = std::min(head, ts->TargetSteps);
  return true;
}

/// vorn_eventTrigger(ts, now) with its answer for nothing due in line: the
/// run loops ask at every run end and quantum end, where as a rule nothing
/// is.
inline int64_t trigger(vorn_TimeSource *ts, int64_t now) {
  int64_t next;
  if (noneDue(ts, now, next))
    return next;
  return vorn_eventTrigger(ts, now);
}

/// vorn_eventTriggerThreadSafeCallbacks(ts) with its answer for none
/// posted in line.
inline void triggerThreadSafeCallbacks(vorn_TimeSource *ts) {
  if (ts->Queue->AsyncPending.load(std::memory_order_relaxed) != 0)
    vorn_eventTriggerThreadSafeCallbacks(ts);
}

/// vorn_eventGetFirstTime(ts) by the same lock-free reading, for a queue
/// that no other thread changes meanwhile: the scheduler's own at a
/// quantum end, while every group thread waits.
inline int64_t firstTime(const vorn_TimeSource *ts) {
  const vorn_EventQueue *q = ts->Queue;
  if (q->QueuedCount.load(std::memory_order_relaxed) != 0)
    return ts->Steps;
  return std::min(q->HeadSteps.load(std::memory_order_relaxed),
                  ts->TargetSteps);
}

/// vorn_eventUnlock(ts) with its answer for a lock not held in line.
inline void releaseDevice(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  if (q->MemorySpace && q->Device && !q->Device->heldBy(ts))
    return;
  vorn_eventUnlock(ts);
}

/// Marks \p ev as depublished if a handler of it is running on this thread.
/// True then: the dispatcher, not the caller, frees the record (when its
/// flags say it is to be freed) once the handler has returned.
VORN_API bool noteReleasedWhileRunning(vorn_Event *ev);
/// Forgets the handler runs on this thread whose frames lie below \p mark
/// (an address on the stack of the caller): called where a long jump out
/// of handlers lands, since those runs never return. A record that only
/// such a run still held is freed.
VORN_API void dropRunsBelow(const void *mark);
/// Handlers running on this thread, counting runs left by long jump that
/// have not been dropped yet.
VORN_API unsigned runningHandlerCount();
/// True when a stack or immediate queue of any live queue refers to \p ev.
VORN_API bool isQueuedAnywhere(const vorn_Event *ev);
/// Drops every stack and immediate entry of \p ev from every live queue.
VORN_API void purgeFromAllQueues(const vorn_Event *ev);
/// Takes every record for which \p doomed holds off the heaps, stack and
/// immediate queues of every live queue.
VORN_API void purgeRecordsFromAllQueues(bool (*doomed)(const vorn_Event *));

} // namespace event
} // namespace vorn

#endif
