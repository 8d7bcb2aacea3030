//===- EventRegistry.h - Published events by id and by name -----*- C++ -*-===//
//
// Models publish an event once, by name and for an owner, and post it by
// id from then on. The registry hands the ids out (1, 2, 3, ..., never
// reused while it lives), keeps the records, finds an event again by name
// and owner for snapshot restores, and forgets an object's events when the
// object is disposed.
//
// Posting and dispatch look ids up without the mutex, from any thread, while
// another thread may publish. The slots live in chunks that never move: chunk
// k holds 2^k times the first chunk's slots, so 48 chunk pointers cover every
// id there can be. A publisher writes the slot, then the chunk pointer, then
// the size, each a release store; a lookup loads the size first, so every
// slot below it is there to be read.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_EVENTREGISTRY_H
#define VORN_SUPPORT_EVENTREGISTRY_H

#include "vorn/Compiler.h"
#include "vorn/Event.h"
#include "vorn/Support/ManagedStatic.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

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

/// The id -> record table: slots in chunks that never move once allocated.
class VORN_API EventTable {
public:
  EventTable() = default;
  EventTable(const EventTable &) = delete;
  EventTable &operator=(const EventTable &) = delete;
  ~EventTable();

  /// Ids handed out so far (the highest id).
  size_t size() const { return Size.load(std::memory_order_acquire); }
  /// The record of \p id, or null for an id not handed out or an empty
  /// slot. Safe on any thread without the registry's mutex.
  vorn_Event *lookup(int64_t id) const {
    if (id < 1 || static_cast<uint64_t>(id) > size())
      return nullptr;
    return slot(static_cast<size_t>(id - 1)).load(std::memory_order_acquire);
  }

  // Changes, with the registry's mutex held.
  /// Stores \p ev in the next slot and returns its id.
  int64_t append(vorn_Event *ev);
  void set(int64_t id, vorn_Event *ev) {
    slot(static_cast<size_t>(id - 1)).store(ev, std::memory_order_release);
  }
  /// Empties every slot and starts again at id 1; the chunks stay.
  void reset();

private:
  static constexpr unsigned FirstChunkBits = 10;
  static constexpr unsigned ChunkCount = 48;
  using Slot = std::atomic<vorn_Event *>;

  /// Slot n lies in chunk k = floor(log2(n / 2^FirstChunkBits + 1)).
  static unsigned chunkOf(size_t n) {
    return 63u - unsigned(__builtin_clzll((n >> FirstChunkBits) + 1));
  }
  static size_t chunkStart(unsigned k) {
    return ((size_t(1) << k) - 1) << FirstChunkBits;
  }
  static size_t chunkSlots(unsigned k) {
    return size_t(1) << (k + FirstChunkBits);
  }
  Slot &slot(size_t n) const {
    // The first chunk's ids, the common case, need no chunk arithmetic.
    if (n < chunkSlots(0))
      return Chunks[0].load(std::memory_order_acquire)[n];
    unsigned k = chunkOf(n);
    return Chunks[k].load(std::memory_order_acquire)[n - chunkStart(k)];
  }

  std::atomic<Slot *> Chunks[ChunkCount] = {};
  std::atomic<size_t> Size{0};
};

class VORN_API Events {
public:
  std::recursive_mutex Mutex;
  /// id -> {name, owner}, ordered by id.
  std::map<int64_t, EventKey> IdMap;
  /// {name, owner} -> the earliest live id published under that key.
  std::map<EventKey, int64_t, EventKeyLess> eventMap;
  /// Id n is slot n - 1; a removed event leaves its slot empty.
  EventTable Table;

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
  vorn_Event *lookup(int64_t id) const { return Table.lookup(id); }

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
