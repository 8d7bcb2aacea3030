//===- EventRegistry.cpp - Publishing, erasing and looking up events ------===//
//
// The registry owns the records it allocated and forgets a record in three
// ways: depublishing one id, erasing every event of an object that is being
// disposed, and clearing everything at exit. A record it forgets is first
// taken off the heap that holds it and off every stack and immediate queue,
// so that no queue runs it afterwards: the owner is usually about to be
// freed, and those queues hold bare pointers.
//
// Two records may be published under the same name for the same owner. The
// name map then keeps the earlier id; when that one goes, the key moves to
// the next live id of the same key rather than vanishing while a record of
// that key still lives.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/EventRegistry.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Support/EventQueue.h"

#include <cstdlib>
#include <vector>

using namespace vorn;
using namespace vorn::event;

namespace vorn {
namespace event {
ManagedStatic<Events> events;
int64_t g_TimeSlipNotification = 0;
} // namespace event
} // namespace vorn

//===----------------------------------------------------------------------===//
// The table
//===----------------------------------------------------------------------===//

EventTable::~EventTable() {
  for (auto &chunk : Chunks)
    delete[] chunk.load(std::memory_order_relaxed);
}

int64_t EventTable::append(vorn_Event *ev) {
  size_t n = Size.load(std::memory_order_relaxed);
  unsigned k = chunkOf(n);
  VORN_ASSERT(k < ChunkCount, "event ids exhausted");
  if (!Chunks[k].load(std::memory_order_relaxed)) {
    size_t count = chunkSlots(k);
    Slot *chunk = new Slot[count];
    for (size_t i = 0; i < count; ++i)
      chunk[i].store(nullptr, std::memory_order_relaxed);
    Chunks[k].store(chunk, std::memory_order_release);
  }
  slot(n).store(ev, std::memory_order_release);
  Size.store(n + 1, std::memory_order_release);
  return static_cast<int64_t>(n) + 1;
}

void EventTable::reset() {
  size_t count = Size.load(std::memory_order_relaxed);
  Size.store(0, std::memory_order_release);
  for (size_t n = 0; n < count; ++n)
    slot(n).store(nullptr, std::memory_order_release);
}

//===----------------------------------------------------------------------===//
// The registry
//===----------------------------------------------------------------------===//

int64_t Events::publish(const char *name, vorn_Event *ev, void *obj,
                        vorn_EventFunc func, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  // The id goes into the record before the record is in the table.
  int64_t id = static_cast<int64_t>(Table.size()) + 1;
  ev->Steps = -1;
  ev->EventId = id;
  ev->Flags = flags;
  ev->QueueIdx = -1;
  ev->TimeSource = nullptr;
  ev->Obj = static_cast<vorn_Object *>(obj);
  ev->Func = func;
  ev->Period = 0;
  ev->RTTime = 0;
  ev->RTPeriod = 0;
  ev->TriggerCount = 0;
  Table.append(ev);
  EventKey key{name ? name : "", ev->Obj};
  eventMap.emplace(key, id); // an existing key keeps its earlier id
  IdMap.emplace(id, std::move(key));
  return id;
}

void Events::forgetKey(int64_t id) {
  auto entry = IdMap.find(id);
  if (entry == IdMap.end())
    return;
  EventKey key = std::move(entry->second);
  IdMap.erase(entry);
  auto jj = eventMap.find(key);
  VORN_ASSERT(jj != eventMap.end(), "");
  if (jj->second != id)
    return;
  eventMap.erase(jj);
  for (const auto &other : IdMap)
    if (other.second.Obj == key.Obj && other.second.Name == key.Name) {
      eventMap.emplace(key, other.first);
      break;
    }
}

void Events::remove(int64_t id, vorn_Event *ev) {
  vorn_EventQueue::removeFromHolder(ev);
  purgeFromAllQueues(ev);
  forgetKey(id);
  Table.set(id, nullptr);
  bool running = noteReleasedWhileRunning(ev);
  if (!running && (ev->Flags & (voEF_AdHoc | voEF_RegistryAllocated)))
    free(ev);
}

void Events::depublish(int64_t id) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  if (!isValid(id)) {
    vorn_logError(nullptr, "Depublishing invalid event");
    return;
  }
  if (vorn_Event *ev = Table.lookup(id))
    remove(id, ev);
}

void Events::eraseAssociatedEvents(vorn_Object *obj) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  int64_t count = static_cast<int64_t>(Table.size());
  for (int64_t id = 1; id <= count; ++id) {
    vorn_Event *ev = Table.lookup(id);
    if (ev && ev->Obj == obj)
      remove(id, ev);
  }
}

namespace {
bool isRegistrysToFree(const vorn_Event *ev) {
  return (ev->Flags & (voEF_AdHoc | voEF_RegistryAllocated)) != 0;
}
} // namespace

void Events::clear() {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  // Records the registry does not own stay where they are; the ones it
  // frees must not stay behind on a queue.
  purgeRecordsFromAllQueues(isRegistrysToFree);
  IdMap.clear();
  eventMap.clear();
  std::vector<vorn_Event *> table;
  int64_t count = static_cast<int64_t>(Table.size());
  for (int64_t id = 1; id <= count; ++id)
    table.push_back(Table.lookup(id));
  Table.reset();
  for (vorn_Event *ev : table)
    if (ev && isRegistrysToFree(ev) && !noteReleasedWhileRunning(ev))
      free(ev);
}

void Events::releaseAdHoc(vorn_Event *ev) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  // Posted again, or waiting on a stack or immediate queue: still in use.
  // The registry frees it at the latest when it is cleared.
  if (ev->TimeSource || isQueuedAnywhere(ev))
    return;
  int64_t id = ev->EventId;
  if (lookup(id) == ev) {
    forgetKey(id);
    Table.set(id, nullptr);
  }
  if (!noteReleasedWhileRunning(ev))
    free(ev);
}

void vorn::event::init() {
  g_TimeSlipNotification =
      vorn_publishNotification("vorn.realtime-slip", nullptr);
  atexit(vorn_eventDepublishAll);
}

extern "C" {

int64_t vorn_eventPublish(const char *name, void *obj, vorn_EventFunc func) {
  vorn_Event *ev = static_cast<vorn_Event *>(calloc(1, sizeof(vorn_Event)));
  if (!ev)
    vorn_logFatal(obj, "out of memory publishing event %s", name ? name : "");
  return events->publish(name, ev, obj, func, voEF_RegistryAllocated);
}

int64_t vorn_eventPublishStruct(const char *name, vorn_Event *ev, void *obj,
                                vorn_EventFunc func) {
  if (!ev) {
    vorn_logError(obj, "publishing event %s without a record",
                  name ? name : "");
    return -1;
  }
  return events->publish(name, ev, obj, func, 0);
}

void vorn_eventDepublish(int64_t id) { events->depublish(id); }

void vorn_eventEraseAssociatedEvents(vorn_Object *obj) {
  events->eraseAssociatedEvents(obj);
}

void vorn_eventDepublishAll(void) { events->clear(); }

vorn_Event *vorn_eventPtrNS(int64_t id) {
  Events &registry = *events;
  VORN_ASSERT(registry.isValid(id), "invalid event id");
  return registry.lookup(id);
}

} // extern "C"
