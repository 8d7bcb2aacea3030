//===- EventRegistry.h - Published events by id and by name -----*- C++ -*-===//
//
// Models publish an event once, by name and for an owner, and post it by
// id from then on. The registry hands the ids out (1, 2, 3, ..., never
// reused while it lives), keeps the records, finds an event again by name
// and owner for snapshot restores, and forgets an object's events when the
// object is disposed.
//
// Posting and dispatch look ids up without the mutex: a bounds check and an
// array index. That relies on the table changing only on the simulation
// thread and on an id being published before anyone uses it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_EVENTREGISTRY_H
#define VORN_SUPPORT_EVENTREGISTRY_H

#include "vorn/Event.h"
#include "vorn/Support/Compiler.h"
#include "vorn/Support/ManagedStatic.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace event {

/// An event's name and owner.
struct EventKey {
  std::string Name;
  vorn_Object *Obj;
};

/// By name, then by the owner's address.
struct EventKeyLess {
  bool operator()(const EventKey &a, const EventKey &b) const {
    int order = a.Name.compare(b.Name);
    if (order != 0)
      return order < 0;
    return std::less<const void *>()(a.Obj, b.Obj);
  }
};

class VORN_API Events {
public:
  std::recursive_mutex Mutex;
  /// id -> {name, owner}, ordered by id.
  std::map<int64_t, EventKey> IdMap;
  /// {name, owner} -> the earliest live id published under that key.
  std::map<EventKey, int64_t, EventKeyLess> eventMap;
  /// Id n is slot n - 1; a removed event leaves its slot empty.
  std::vector<vorn_Event *> Table;

  int64_t publish(const char *name, vorn_Event *ev, void *obj,
                  vorn_EventFunc func, uint32_t flags);
  void depublish(int64_t id);
  void eraseAssociatedEvents(vorn_Object *obj);
  void clear();
  /// Frees an ad-hoc record that has run or been descheduled, unless it is
  /// still posted or waits on a stack or immediate queue.
  void releaseAdHoc(vorn_Event *ev);

  bool isValid(int64_t id) const {
    return id >= 1 && static_cast<uint64_t>(id) <= Table.size();
  }
  /// The record of \p id, or null for an invalid id or an empty slot.
  vorn_Event *lookup(int64_t id) const {
    return isValid(id) ? Table[static_cast<size_t>(id - 1)] : nullptr;
  }

private:
  /// Takes slot \p id out of the tables and frees the record when it is
  /// the registry's to free; the mutex is held.
  void remove(int64_t id, vorn_Event *ev);
  void forgetKey(int64_t id);
};

extern VORN_API ManagedStatic<Events> events;

/// The id of the notification "vorn.realtime-slip"; 0 until init().
extern VORN_API int64_t g_TimeSlipNotification;

/// Publishes "vorn.realtime-slip" and clears the registry at exit. Called
/// once by the library's start-up.
VORN_API void init();

} // namespace event
} // namespace vorn

#endif
