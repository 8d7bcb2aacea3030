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
// both directions rather than dropping them quietly: the save fails, so
// that no file is written that the restore would refuse.
//
// A restore checks the saved arrays with the rest of the file before it
// changes anything (checkEventQueue): what the restore itself finds wrong
// later, when an owner made anew has not published a name, fails the
// restore instead of losing the event quietly.
//
// Both run on the command thread while the simulation is stopped; the locks
// are taken all the same, in the registry's order (registry, then queue).
//
//===----------------------------------------------------------------------===//

#include "../ObjectSystem/SnapshotInternal.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Support/NewObjectSystem.h"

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

/// An error of a restore: logged, and failing the restore that runs.
void refuse(const std::string &text) {
  vorn_logError(nullptr, "%s", text.c_str());
  vorn_snapshotRefuse(text.c_str());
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
  refuse("deserialise queue: element " + std::to_string(idx) + " of '" + key +
         "' is not a " + snapshot::typeIdToString(kind));
  return false;
}

//===----------------------------------------------------------------------===//
// The check before a restore
//===----------------------------------------------------------------------===//

using snapshot::json;
using snapshot::SnapshotError;

/// The number of values of the model data node \p key of \p extra, which
/// must hold \p kind; 0 for an absent node.
size_t savedCount(const json &extra, const char *key, vorn_Type kind) {
  auto node = extra.find(key);
  if (node == extra.end())
    return 0;
  if (snapshot::stringToTypeId(snapshot::asString(node->at("type"))) != kind)
    throw SnapshotError(std::string("deserialise queue: '") + key +
                        "' does not hold " + snapshot::typeIdToString(kind) +
                        " values");
  const json &data = node->at("data");
  if (data.is_null())
    return 0;
  return kind == voTY_U64 ? (data.size() + 1) / 2 : data.size();
}

const json &savedData(const json &extra, const char *key) {
  return extra.at(key).at("data");
}

/// The class of a live object, or null.
const NativeClass *liveClass(const vorn_Object *obj) {
  return obj && obj->Class && obj->Class->Impl ? NativeClass::of(obj)
                                                : nullptr;
}

/// Whether \p func is published for the owner \p owner (of the class
/// \p cls after the restore). \p known is false when that cannot be told
/// before the restore makes the owner: no live object of its class has
/// published anything.
bool published(const std::string &func, const std::string &owner,
               const NativeClass *cls, bool inPlace, bool &known) {
  std::lock_guard<std::recursive_mutex> guard(events->Mutex);
  bool none = owner == snapshot::NullObjectName;
  vorn_Object *live = none ? nullptr : vorn_objectForName(owner.c_str());
  known = true;
  if (none || (live && (inPlace || liveClass(live) == cls)))
    return events->eventMap.count(EventKey{func, live}) != 0;
  // An owner made anew publishes what every object of its class does.
  known = false;
  for (const auto &entry : events->eventMap) {
    if (liveClass(entry.first.Obj) != cls)
      continue;
    known = true;
    if (entry.first.Name == func)
      return true;
  }
  return false;
}

} // namespace

void vorn::snapshot::checkEventQueue(const std::string &name,
                                     const json &entry,
                                     const RestoreTargets &targets) {
  const json &extra = entry.at("extra");
  if (!extra.is_object())
    return;
  const char *const keys[] = {StepsKey, TimesKey, PeriodsKey, FuncsKey,
                              ObjsKey};
  bool any = false;
  for (const char *key : keys)
    any |= extra.contains(key);
  if (!any)
    return;
  if (!targets.isTimeSource(name))
    throw SnapshotError("'" + name +
                        "' holds pending events but is not a time source");

  size_t count = savedCount(extra, StepsKey, voTY_U64);
  size_t periods = savedCount(extra, PeriodsKey, voTY_U64);
  if (!extra.contains(StepsKey) || !extra.contains(TimesKey) ||
      !extra.contains(FuncsKey) || !extra.contains(ObjsKey) ||
      savedCount(extra, TimesKey, voTY_U64) != count ||
      savedCount(extra, FuncsKey, voTY_String) != count ||
      savedCount(extra, ObjsKey, voTY_Obj) != count)
    throw SnapshotError("deserialise queue times != funcs != objs");
  if (periods != 0 && periods != count)
    throw SnapshotError("deserialise queue periods != times");

  // The time the source will be at: the saved one, else in place its own.
  vorn_Object *live = vorn_objectForName(name.c_str());
  auto *liveTs = targets.InPlace && live && live->IsTimeSource
                     ? reinterpret_cast<vorn_TimeSource *>(live)
                     : nullptr;
  int64_t now = liveTs ? liveTs->Steps : 0;
  const json &props = entry.at("properties");
  if (props.is_object() && props.contains("steps")) {
    const json &data = props.at("steps").at("data");
    if (data.is_array() && data.size() == 2)
      now = int64_t(readPair(data, 0));
  }
  if (liveTs && liveTs->Queue)
    if (const char *message = busyQueue(liveTs->Queue, false))
      throw SnapshotError(message);

  const json &steps = savedData(extra, StepsKey);
  const json &funcs = savedData(extra, FuncsKey);
  const json &owners = savedData(extra, ObjsKey);
  for (size_t i = 0; i < count; ++i) {
    const std::string &func = asString(funcs.at(i));
    const std::string &owner = asString(owners.at(i));
    int64_t due = int64_t(readPair(steps, 2 * i));
    if (due < now)
      throw SnapshotError("the event '" + func + "' of '" + owner +
                          "' is due at step " + std::to_string(due) +
                          ", before the time source's step " +
                          std::to_string(now));
    const NativeClass *ownerClass = nullptr;
    if (owner != NullObjectName) {
      ownerClass = targets.classOf(owner);
      if (!ownerClass)
        throw SnapshotError("the owner '" + owner + "' of the event '" +
                            func + "' does not exist");
    }
    bool known;
    if (!published(func, owner, ownerClass, targets.InPlace, known) && known)
      throw SnapshotError("deserialise func '" + func +
                          "' not registered for '" + owner + "'");
  }
}

extern "C" {

void vorn_eventSerialise(vorn_TimeSource *ts, void *ctx) {
  if (!ts || !ts->Queue) {
    vorn_logError(nullptr, "Serializing a time source without an event queue");
    return;
  }
  vorn_EventQueue *q = ts->Queue;
  if (const char *message = busyQueue(q, true)) {
    // A file without the queue would not restore: the save fails instead.
    vorn_logError(nullptr, "%s", message);
    vorn_snapshotRefuse("its event queue holds events that run before the "
                        "next timed one, which a snapshot cannot keep: run "
                        "on a little and save again");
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
    refuse(message);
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
  // Older snapshots carry no periods.
  int periodCount = vorn_snapshotHasValue(ctx, PeriodsKey)
                        ? vorn_checkpointGetLength(ctx, PeriodsKey)
                        : 0;
  if (timeCount != count || funcCount != count || objCount != count) {
    refuse("deserialise queue times != funcs != objs");
    return;
  }
  // Periods are read by the same index as the rest; a shorter array would
  // run out in the middle of the heap.
  if (periodCount != 0 && periodCount != count) {
    refuse("deserialise queue periods != times");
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
      refuse("deserialise func '" + name + "' not registered");
      return;
    }
    if (periodCount != 0)
      vorn_eventSetPeriodCycles(id, static_cast<int64_t>(period.u64));
    q->postAbsoluteSteps(id, static_cast<int64_t>(step.u64),
                         static_cast<int64_t>(time.u64));
  }
}

} // extern "C"
