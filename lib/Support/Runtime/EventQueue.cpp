//===- EventQueue.cpp - Time sources, their queues and the heap -----------===//
//
// A queue lives from vorn_initTimeSource to vorn_deinitTimeSource. Every live
// queue is also entered in one process-wide list, so that the registry can
// take a record that it frees off every stack and immediate queue: those
// queues hold bare pointers, and a record freed under them would run later
// as freed memory (typically when an object is disposed while an event of it
// waits there).
//
// Lock order: registry mutex, then the list of queues, then a queue's lock.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/AsyncContext.h"
#include "vorn/Support/EventQueue.h"

#include "vorn/Support/EventRegistry.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

using namespace vorn;
using namespace vorn::event;

namespace {

constexpr int64_t MaxSteps = std::numeric_limits<int64_t>::max();

struct LiveQueues {
  std::mutex Mutex;
  std::vector<vorn_EventQueue *> Queues;
};

ManagedStatic<LiveQueues> TheLiveQueues;

void placeAt(std::vector<vorn_Event *> &heap, unsigned idx, vorn_Event *ev) {
  heap[idx] = ev;
  ev->QueueIdx = static_cast<int32_t>(idx);
}

} // namespace

//===----------------------------------------------------------------------===//
// The ring behind the stack and immediate queues
//===----------------------------------------------------------------------===//

void EventDeque::grow() {
  size_t capacity = Ring.empty() ? 16 : Ring.size() * 2;
  std::vector<vorn_Event *> ring(capacity);
  for (size_t i = 0; i < Count; ++i)
    ring[i] = at(i);
  Ring.swap(ring);
  Head = 0;
}

bool EventDeque::contains(const vorn_Event *ev) const {
  for (size_t i = 0; i < Count; ++i)
    if (at(i) == ev)
      return true;
  return false;
}

void EventDeque::removeAll(const vorn_Event *ev) {
  size_t kept = 0;
  for (size_t i = 0; i < Count; ++i) {
    vorn_Event *entry = at(i);
    if (entry != ev)
      Ring[(Head + kept++) & (Ring.size() - 1)] = entry;
  }
  Count = kept;
}

void EventDeque::removeIf(bool (*doomed)(const vorn_Event *)) {
  size_t kept = 0;
  for (size_t i = 0; i < Count; ++i) {
    vorn_Event *entry = at(i);
    if (!doomed(entry))
      Ring[(Head + kept++) & (Ring.size() - 1)] = entry;
  }
  Count = kept;
}

//===----------------------------------------------------------------------===//
// The heap
//===----------------------------------------------------------------------===//

void vorn_EventQueue::siftUp(unsigned idx) {
  vorn_Event *ev = Heap[idx];
  while (idx > 0) {
    unsigned parent = (idx - 1) / 2;
    // Strictly greater: an event equal in time to its parent stays below.
    if (Heap[parent]->Steps <= ev->Steps)
      break;
    placeAt(Heap, idx, Heap[parent]);
    idx = parent;
  }
  placeAt(Heap, idx, ev);
}

void vorn_EventQueue::siftDown(unsigned idx) {
  const size_t size = Heap.size();
  vorn_Event *ev = Heap[idx];
  for (;;) {
    size_t left = 2 * size_t(idx) + 1, right = left + 1;
    int64_t leftSteps = left < size ? Heap[left]->Steps : MaxSteps;
    int64_t rightSteps = right < size ? Heap[right]->Steps : MaxSteps;
    // Equal children: the left one.
    size_t candidate = leftSteps > rightSteps ? right : left;
    int64_t candidateSteps = leftSteps > rightSteps ? rightSteps : leftSteps;
    if (candidate >= size || candidateSteps >= ev->Steps)
      break;
    placeAt(Heap, idx, Heap[candidate]);
    idx = static_cast<unsigned>(candidate);
  }
  placeAt(Heap, idx, ev);
}

void vorn_EventQueue::insertBelowHead(unsigned idx) {
  siftUp(idx);
  noteHead();
}

void vorn_EventQueue::refillSlot(unsigned idx) {
  vorn_Event *moved = Heap.back();
  Heap.pop_back();
  placeAt(Heap, idx, moved);
  if (idx > 0 && Heap[(idx - 1) / 2]->Steps > moved->Steps)
    siftUp(idx);
  else
    siftDown(idx);
  noteHead();
}

void vorn_EventQueue::eventRemoveHeadInternal() { eventRemoveIndexInternal(0); }

//===----------------------------------------------------------------------===//
// The list of live queues
//===----------------------------------------------------------------------===//

bool vorn::event::isQueuedAnywhere(const vorn_Event *ev) {
  std::lock_guard<std::mutex> guard(TheLiveQueues->Mutex);
  for (vorn_EventQueue *q : TheLiveQueues->Queues) {
    std::lock_guard<QueueLock> queueGuard(q->Lock);
    if (q->StackQueue.contains(ev) || q->ImmediateQueue.contains(ev))
      return true;
  }
  return false;
}

void vorn::event::purgeFromAllQueues(const vorn_Event *ev) {
  std::lock_guard<std::mutex> guard(TheLiveQueues->Mutex);
  for (vorn_EventQueue *q : TheLiveQueues->Queues) {
    std::lock_guard<QueueLock> queueGuard(q->Lock);
    q->StackQueue.removeAll(ev);
    q->ImmediateQueue.removeAll(ev);
    q->noteQueued();
  }
}

void vorn::event::purgeRecordsFromAllQueues(
    bool (*doomed)(const vorn_Event *)) {
  std::lock_guard<std::mutex> guard(TheLiveQueues->Mutex);
  for (vorn_EventQueue *q : TheLiveQueues->Queues) {
    std::lock_guard<QueueLock> queueGuard(q->Lock);
    // A removal moves the last record into the freed slot, possibly one
    // already passed: start over after each. This runs only when the
    // registry is cleared.
    for (size_t i = 0; i < q->Heap.size();) {
      if (doomed(q->Heap[i])) {
        q->eventRemoveIndexInternal(static_cast<unsigned>(i));
        i = 0;
      } else {
        ++i;
      }
    }
    q->StackQueue.removeIf(doomed);
    q->ImmediateQueue.removeIf(doomed);
    q->noteQueued();
  }
}

//===----------------------------------------------------------------------===//
// Time sources and queues
//===----------------------------------------------------------------------===//

extern "C" {

vorn_EventQueue *vorn_allocateEventQueue(void) {
  vorn_EventQueue *q = new vorn_EventQueue();
  std::lock_guard<std::mutex> guard(TheLiveQueues->Mutex);
  TheLiveQueues->Queues.push_back(q);
  return q;
}

void vorn_disposeEventQueue(vorn_EventQueue *q) {
  if (!q)
    return;
  for (;;) {
    vorn_Event *ev;
    {
      std::lock_guard<QueueLock> guard(q->Lock);
      if (q->Heap.empty())
        break;
      ev = q->Heap.front();
      q->eventRemoveHeadInternal();
    }
    if (ev->Flags & voEF_AdHoc)
      events->releaseAdHoc(ev);
  }
  {
    std::lock_guard<std::mutex> guard(TheLiveQueues->Mutex);
    std::vector<vorn_EventQueue *> &queues = TheLiveQueues->Queues;
    queues.erase(std::remove(queues.begin(), queues.end(), q), queues.end());
  }
  delete q;
}

void vorn_initTimeSource(vorn_TimeSource *ts, uint64_t freq,
                         vorn_SyncEvent level) {
  vorn_EventQueue *q = vorn_allocateEventQueue();
  q->TimeSource = ts;
  ts->ParentTimeSource = nullptr;
  ts->Queue = q;
  ts->Frequency = static_cast<int64_t>(freq);
  ts->Steps = 0;
  ts->Level = level;
  ts->NextEvent = MaxSteps;
  ts->StartSteps = 0;
  ts->TargetSteps = MaxSteps;
  ts->InstructionsPerCycle = 1.0;
  ts->CyclesPerInstruction = 1.0;
}

void vorn_deinitTimeSource(vorn_TimeSource *ts) {
  if (vorn::g_Ctxt)
    vorn::g_Ctxt->awaitRemovalsOn(ts);
  vorn_disposeEventQueue(ts->Queue);
  ts->Queue = nullptr;
}

int64_t vorn_eventGetFirstTime(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  std::lock_guard<QueueLock> guard(q->Lock);
  return q->nextEventTime();
}

int vorn_verifyHeapOrder(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  std::lock_guard<QueueLock> guard(q->Lock);
  for (size_t i = 1; i < q->Heap.size(); ++i)
    if (q->Heap[(i - 1) / 2]->Steps > q->Heap[i]->Steps)
      return 0;
  return 1;
}

void vorn_printHeap(vorn_TimeSource *ts) {
  vorn_EventQueue *q = ts->Queue;
  std::lock_guard<QueueLock> guard(q->Lock);
  OutStream &os = outs();
  char line[192];
  for (size_t i = 0; i < q->Heap.size(); ++i) {
    const vorn_Event *ev = q->Heap[i];
    snprintf(line, sizeof line,
             "%zu: idx=%" PRId32 " id=%" PRId64 " steps=%" PRId64
             " ts=%p queue=%p\n",
             i, ev->QueueIdx, ev->EventId, ev->Steps,
             static_cast<void *>(ev->TimeSource), static_cast<void *>(q));
    os << line;
  }
}

} // extern "C"
