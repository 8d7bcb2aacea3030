//===- Dict.cpp - Dictionaries from texts to values -----------------------===//
//
// An ordered map gives the byte-wise key order that iteration and snapshots
// rely on, logarithmic operations, and keys whose texts never move while
// they are in the map, so vorn_dictGetNextKey can hand out the dictionary's
// own copy.
//
// Running out of memory stops the process through the logging engine: these
// are C entry points, and no exception may leave them.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/Dict.h"
#include "vorn/Logging.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

// std::string compares through char_traits<char>, which orders as unsigned
// bytes: exactly the byte-wise order the keys are visited in.
struct vorn_Dict {
  std::map<std::string, vorn_Propval, std::less<>> Entries;
};

namespace {

VORN_NORETURN void outOfMemory() {
  vorn_logFatal(nullptr, "Allocation of dictionary failed");
}

} // namespace

vorn_Dict *vorn_dictCreate(void) {
  auto *D = new (std::nothrow) vorn_Dict;
  if (!D)
    outOfMemory();
  return D;
}

void vorn_dictDispose(vorn_Dict *D) { delete D; }

int vorn_dictInsertValue(vorn_Dict *D, const char *Key, vorn_Propval Val) {
  VORN_ASSERT(D, "insert needs a dictionary");
  VORN_ASSERT(Key, "insert needs a key");
  try {
    auto Hint = D->Entries.lower_bound(Key);
    if (Hint != D->Entries.end() && Hint->first == Key)
      return -1;
    D->Entries.emplace_hint(Hint, Key, Val);
    return 0;
  } catch (const std::bad_alloc &) {
    outOfMemory();
  }
}

vorn_Propval vorn_dictGetValue(const vorn_Dict *D, const char *Key) {
  VORN_ASSERT(D, "lookup needs a dictionary");
  VORN_ASSERT(Key, "lookup needs a key");
  auto It = D->Entries.find(Key);
  if (It == D->Entries.end()) {
    // Every byte clear, not only the tag: callers compare whole values.
    vorn_Propval Invalid;
    std::memset(&Invalid, 0, sizeof(Invalid));
    return Invalid;
  }
  return It->second;
}

int vorn_dictRemoveValue(vorn_Dict *D, const char *Key) {
  VORN_ASSERT(D, "remove needs a dictionary");
  VORN_ASSERT(Key, "remove needs a key");
  auto It = D->Entries.find(Key);
  if (It == D->Entries.end())
    return -1;
  D->Entries.erase(It);
  return 0;
}

const char *vorn_dictGetNextKey(const vorn_Dict *D, const char *Key) {
  VORN_ASSERT(D, "key iteration needs a dictionary");
  auto It = D->Entries.begin();
  if (Key) {
    It = D->Entries.find(Key);
    if (It == D->Entries.end())
      return nullptr;
    ++It;
  }
  return It == D->Entries.end() ? nullptr : It->first.c_str();
}
