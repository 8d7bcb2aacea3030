//===- EventSnapshots.cpp - Pending events of a time source in snapshots --===//
//
// A time source saves the timed events of its heap as five parallel arrays
// of its snapshot data, in heap order, and rebuilds the heap from them when
// the snapshot is restored. Ids are not stable across processes, so each
// event is saved by the name it was published under and by its owner, and
// found again through the registry's name map: the models must have
// published the same names for the same objects before the restore runs.
//
// Only the timing survives (due step, due cycle, period). Stack and
// immediate entries have no time to save, so a queue that holds any refuses
// both directions rather than dropping them quietly.
//
// Both run on the command thread while the simulation is stopped; the locks
// are taken all the same, in the registry's order (registry, then queue).
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/EventRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::event;

namespace {

const char *const StepsKey = "queueSteps";
const char *const TimesKey = "queueTimes";
const char *const PeriodsKey = "queuePeriods";
const char *const FuncsKey = "queueFuncs";
const char *const ObjsKey = "queueObjs";

/// The message for a queue whose stack or immediate entries cannot be
/// saved or would be lost; null when both are empty.
const char *busyQueue(vorn_EventQueue *q, bool saving) {
  std::lock_guard<QueueLock> guard(q->Lock);
  if (!q->StackQueue.empty())
    return saving ? "Serializing queue with non-empty stack"
                  : "Deserializing queue with non-empty stack";
  if (!q->ImmediateQueue.empty())
    return saving ? "Serializing queue with non-empty immediate queue"
                  : "Deserializing queue with non-empty immediate queue";
  return nullptr;
}

/// Older snapshots carry no periods; the reader would fail the restore for
/// a name that is absent, so look before asking it.
bool hasSavedName(void *ctx, const char *name) {
  const auto *node = static_cast<const snapshot::json *>(ctx);
  return node && node->is_object() && node->contains(name);
}

/// Value \p idx under \p key, when it is of \p kind. Texts that come back
/// of another kind are freed here.
bool readElement(void *ctx, const char *key, int idx, vorn_Type kind,
                 vorn_Propval &out) {
  out = vorn_checkpointGetValue(ctx, key, idx);
  if (out.Typ == kind)
    return true;
  if (out.Typ == voTY_String)
    free(const_cast<char *>(out.String));
  vorn_logError(nullptr, "deserialise queue: element %d of '%s' is not a %s",
                idx, key, kind == voTY_U64      ? "uint64_t"
                          : kind == voTY_String ? "string"
                                                : "object");
  return false;
}

} // namespace

extern "C" {

void vorn_eventSerialise(vorn_TimeSource *ts, void *ctx) {
  if (!ts || !ts->Queue) {
    vorn_logError(nullptr, "Serializing a time source without an event queue");
    return;
  }
  vorn_EventQueue *q = ts->Queue;
  if (const char *message = busyQueue(q, true)) {
    vorn_logError(nullptr, "%s", message);
    return;
  }

  std::vector<uint64_t> steps, times, periods;
  std::vector<std::string> names;
  std::vector<vorn_Object *> objs;
  {
    std::lock_guard<std::recursive_mutex> registryGuard(events->Mutex);
    std::lock_guard<QueueLock> queueGuard(q->Lock);
    for (vorn_Event *ev : q->Heap) {
      auto it = events->IdMap.find(ev->EventId);
      if (it == events->IdMap.end()) {
        vorn_logError(nullptr, "serialising unknown event %d @ %p",
                      static_cast<int32_t>(ev->EventId),
                      reinterpret_cast<void *>(ev->Func));
        continue;
      }
      steps.push_back(static_cast<uint64_t>(ev->Steps));
      times.push_back(static_cast<uint64_t>(ev->Cycles));
      periods.push_back(static_cast<uint64_t>(ev->Period));
      names.push_back(it->second.Name);
      objs.push_back(ev->Obj);
    }
  }

  std::vector<const char *> funcs;
  funcs.reserve(names.size());
  for (const std::string &name : names)
    funcs.push_back(name.c_str());

  // A null pointer saves nothing at all; an empty heap still writes its
  // five (empty) arrays, so point empty ones somewhere valid.
  static uint64_t noNumber;
  static const char *noName;
  static vorn_Object *noObj;
  int count = static_cast<int>(steps.size());
  auto numbers = [](std::vector<uint64_t> &v) {
    return v.empty() ? static_cast<void *>(&noNumber)
                     : static_cast<void *>(v.data());
  };
  vorn_serialiseProp(ctx, StepsKey, voTY_U64, count, numbers(steps));
  vorn_serialiseProp(ctx, TimesKey, voTY_U64, count, numbers(times));
  vorn_serialiseProp(ctx, PeriodsKey, voTY_U64, count, numbers(periods));
  vorn_serialiseProp(ctx, FuncsKey, voTY_String, count,
                     funcs.empty() ? static_cast<void *>(&noName)
                                   : static_cast<void *>(funcs.data()));
  vorn_serialiseProp(ctx, ObjsKey, voTY_Obj, count,
                     objs.empty() ? static_cast<void *>(&noObj)
                                  : static_cast<void *>(objs.data()));
}

void vorn_eventDeserialise(vorn_TimeSource *ts, void *ctx) {
  if (!ts || !ts->Queue) {
    vorn_logError(nullptr, "Deserializing a time source without an event queue");
    return;
  }
  vorn_EventQueue *q = ts->Queue;
  if (const char *message = busyQueue(q, false)) {
    vorn_logError(nullptr, "%s", message);
    return;
  }

  // What was pending before the restore belongs to another moment. The
  // records stay with their owners; only the postings go.
  {
    std::lock_guard<QueueLock> guard(q->Lock);
    while (!q->Heap.empty())
      q->eventRemoveHeadInternal();
    q->updateNextEvent();
  }

  int count = vorn_checkpointGetLength(ctx, StepsKey);
  int timeCount = vorn_checkpointGetLength(ctx, TimesKey);
  int funcCount = vorn_checkpointGetLength(ctx, FuncsKey);
  int objCount = vorn_checkpointGetLength(ctx, ObjsKey);
  int periodCount = hasSavedName(ctx, PeriodsKey)
                        ? vorn_checkpointGetLength(ctx, PeriodsKey)
                        : 0;
  if (timeCount != count || funcCount != count || objCount != count) {
    vorn_logError(nullptr, "deserialise queue times != funcs != objs");
    return;
  }
  // Periods are read by the same index as the rest; a shorter array would
  // run out in the middle of the heap.
  if (periodCount != 0 && periodCount != count) {
    vorn_logError(nullptr, "deserialise queue periods != times");
    return;
  }

  for (int i = 0; i < count; ++i) {
    vorn_Propval step{}, time{}, period{}, func{}, obj{};
    if (!readElement(ctx, StepsKey, i, voTY_U64, step) ||
        !readElement(ctx, TimesKey, i, voTY_U64, time))
      return;
    if (periodCount != 0 && !readElement(ctx, PeriodsKey, i, voTY_U64, period))
      return;
    if (!readElement(ctx, FuncsKey, i, voTY_String, func))
      return;
    std::string name = func.String;
    free(const_cast<char *>(func.String));
    if (!readElement(ctx, ObjsKey, i, voTY_Obj, obj))
      return;

    int64_t id = 0;
    {
      std::lock_guard<std::recursive_mutex> guard(events->Mutex);
      auto it = events->eventMap.find(EventKey{name, obj.Obj});
      if (it != events->eventMap.end())
        id = it->second;
    }
    if (id == 0) {
      vorn_logError(nullptr, "deserialise func '%s' not registered",
                    name.c_str());
      return;
    }
    if (periodCount != 0)
      vorn_eventSetPeriodCycles(id, static_cast<int64_t>(period.u64));
    q->postAbsoluteSteps(id, static_cast<int64_t>(step.u64),
                         static_cast<int64_t>(time.u64));
  }
}

} // extern "C"
