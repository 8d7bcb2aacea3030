//===- Notifications.cpp - Named broadcasts from objects ------------------===//
//
// Four tables: (name, source) pairs and names to their slots, the pairs'
// entries with their subscribers, and per name the subscribers of every
// source. An id is the index of a pair's entry plus one, so notifying is
// two index operations and no lookup: cheap enough for per-instruction
// events. The tables only grow.
//
// Delivery walks the subscriber lists by index and copies each subscriber
// before calling it, so a callback may publish, subscribe or unsubscribe
// while it runs without invalidating the walk.
//
//===----------------------------------------------------------------------===//

#include "NotificationsInternal.h"
#include "../ObjectSystem/ObjsysGuard.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Nothing prevents the same Fn and Arg from being stored twice; such a subscriber is called twice
// per notification.
struct NotificationSubscriber {
  vorn_NotificationFunc Fn;
  void *Arg;
};

using SubscriberList = std::vector<NotificationSubscriber>;

// GlobalIndex selects the name's list in GlobalNotificationTable, which pairs with the same name
// share. Subscribers stays empty for a pair published with a null source, because find sends a
// null source to the name's list instead.
struct NotificationTableEntry {
  int64_t GlobalIndex;
  vorn_Object *Source;
  SubscriberList Subscribers;
};

// The maps hold indices rather than pointers because the vectors move their elements as they grow.
// An index stays valid for good, since no entry is removed.
struct NotificationTables {
  /// Ordered by name, then by the source's address.
  std::map<std::pair<std::string, uintptr_t>, size_t> NotificationMap;
  // The transparent comparator lets a plain C string be looked up without building a std::string
  // first.
  std::map<std::string, size_t, std::less<>> GlobalNotificationMap;
  std::vector<NotificationTableEntry> NotificationTable;
  std::vector<SubscriberList> GlobalNotificationTable;

  // A null source selects the list that hears every source of that name. The returned pointer
  // holds only until the next publish, which may move the tables, so use it at once.
  SubscriberList *find(const char *name, vorn_Object *source) {
    if (source) {
      auto it = NotificationMap.find(
          {name, reinterpret_cast<uintptr_t>(source)});
      return it == NotificationMap.end()
                 ? nullptr
                 : &NotificationTable[it->second].Subscribers;
    }
    auto it = GlobalNotificationMap.find(name);
    return it == GlobalNotificationMap.end()
               ? nullptr
               : &GlobalNotificationTable[it->second];
  }
};

vorn::ManagedStatic<NotificationTables> Tables;

// Removes every match, duplicates included, and returns 0 even if there was none. The result is -1
// only for a null name or one not published for that source.
template <class Match> int unsubscribe(const char *name, vorn_Object *source,
                                       Match match) {
  if (!name)
    return -1;
  SubscriberList *list = Tables->find(name, source);
  if (!list)
    return -1;
  list->erase(std::remove_if(list->begin(), list->end(), match), list->end());
  return 0;
}

} // namespace

using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

extern "C" {

// Publishing a known pair again returns its existing id and adds nothing. Ids start at 1, and -1
// reports failure.
VORN_API int64_t vorn_publishNotification(const char *Name,
                                          vorn_Object *Source) {
  if (!Name) {
    vorn_logError(Source, "cannot publish a notification without a name");
    return -1;
  }
  return guarded(__func__, int64_t(-1), [&]() -> int64_t {
    NotificationTables &T = *Tables;
    std::pair<std::string, uintptr_t> key(Name,
                                          reinterpret_cast<uintptr_t>(Source));
    auto known = T.NotificationMap.find(key);
    if (known != T.NotificationMap.end())
      return static_cast<int64_t>(known->second) + 1;

    if (!T.GlobalNotificationMap.count(Name)) {
      // The list is appended before the name is mapped to it. If the insertion threw, an unused
      // list would remain, but no name would point past the table.
      T.GlobalNotificationTable.emplace_back();
      T.GlobalNotificationMap.emplace(Name,
                                      T.GlobalNotificationTable.size() - 1);
    }
    auto global = T.GlobalNotificationMap.find(Name);
    VORN_ASSERT(global != T.GlobalNotificationMap.end(),
                "global notification id not allocated");

    T.NotificationTable.push_back(
        {static_cast<int64_t>(global->second), Source, {}});
    T.NotificationMap.emplace(std::move(key), T.NotificationTable.size() - 1);
    // After the push the size equals the new index plus one: the third pair has index 2 and id 3,
    // the same id a repeated publish computes above.
    return static_cast<int64_t>(T.NotificationTable.size());
  });
}

// The name, or the pair when a source is given, must already be published; otherwise the result is
// -1 and nothing is stored.
VORN_API int vorn_subscribeNotification(const char *Name, vorn_Object *Source,
                                        void *Arg, vorn_NotificationFunc Fn) {
  if (!Name || !Fn)
    return -1;
  return guarded(__func__, -1, [&] {
    SubscriberList *list = Tables->find(Name, Source);
    if (!list)
      return -1;
    list->push_back({Fn, Arg});
    return 0;
  });
}

// Drops every subscription of Fn in the chosen list, whatever its Arg; the Arg variant below
// leaves those with other arguments in place.
VORN_API int vorn_unsubscribeNotification(const char *Name,
                                          vorn_Object *Source,
                                          vorn_NotificationFunc Fn) {
  return guarded(__func__, -1, [&] {
    return unsubscribe(Name, Source, [Fn](const NotificationSubscriber &s) {
      return s.Fn == Fn;
    });
  });
}

VORN_API int vorn_unsubscribeNotificationArg(const char *Name,
                                             vorn_Object *Source,
                                             vorn_NotificationFunc Fn,
                                             void *Arg) {
  return guarded(__func__, -1, [&] {
    return unsubscribe(Name, Source,
                       [Fn, Arg](const NotificationSubscriber &s) {
                         return s.Fn == Fn && s.Arg == Arg;
                       });
  });
}

// Subscribers to the name run first, then those of this one source, each group in order of
// subscription. The -1 of a failed publish is ignored here.
VORN_API void vorn_notify(int64_t Id, void *Info) {
  if (Id < 1)
    return;
  guardedVoid(__func__, [&] {
    NotificationTables &T = *Tables;
    size_t entry = static_cast<size_t>(Id - 1);
    // Ids come only from vorn_publishNotification; anything else is
    // dropped rather than read past the table.
    if (entry >= T.NotificationTable.size())
      return;
    // The index and the source are copied out before any callback runs, because a callback that
    // publishes may move the table's entries.
    size_t global =
        static_cast<size_t>(T.NotificationTable[entry].GlobalIndex);
    vorn_Object *source = T.NotificationTable[entry].Source;
    // The size is read again on each pass, so a subscriber added by a callback to this list is
    // called within the same delivery.
    for (size_t i = 0; i < T.GlobalNotificationTable[global].size(); ++i) {
      NotificationSubscriber s = T.GlobalNotificationTable[global][i];
      s.Fn(s.Arg, source, Info);
    }
    for (size_t i = 0; i < T.NotificationTable[entry].Subscribers.size();
         ++i) {
      NotificationSubscriber s = T.NotificationTable[entry].Subscribers[i];
      s.Fn(s.Arg, source, Info);
    }
  });
}

// Prints each name once, in sorted order, however many sources publish it.
VORN_API void vorn_printNotificationList(void) {
  guardedVoid(__func__, [] {
    vorn::OutStream &out = vorn::outs();
    out << "List of Registered Notifications\n";
    for (const auto &entry : Tables->GlobalNotificationMap)
      out << entry.first << "\n";
  });
}

} // extern "C"

// The callback runs while the map is being iterated, outside guardedVoid, so an exception it
// throws reaches the caller. This implementation returns true in every case.
bool vorn::notifications::forEachPublishedNotification(
    const PublishedNotificationFn &fn) {
  NotificationTables &T = *Tables;
  for (const auto &entry : T.NotificationMap)
    fn(entry.first.first, T.NotificationTable[entry.second].Source);
  return true;
}
