//===- ObjectUse.cpp - Objects marked in use ------------------------------===//

#include "vorn/Support/ObjectUse.h"

#include <map>
#include <mutex>

namespace vorn {

namespace {

struct InUse {
  std::mutex Lock;
  std::map<const vorn_Object *, unsigned> Marks;
};

InUse &inUse() {
  static InUse *marks = new InUse();
  return *marks;
}

} // namespace

void markObjectInUse(const vorn_Object *obj) {
  if (!obj)
    return;
  InUse &u = inUse();
  std::lock_guard<std::mutex> guard(u.Lock);
  ++u.Marks[obj];
}

void releaseObjectInUse(const vorn_Object *obj) {
  InUse &u = inUse();
  std::lock_guard<std::mutex> guard(u.Lock);
  auto it = u.Marks.find(obj);
  if (it != u.Marks.end() && --it->second == 0)
    u.Marks.erase(it);
}

bool isObjectInUse(const vorn_Object *obj) {
  InUse &u = inUse();
  std::lock_guard<std::mutex> guard(u.Lock);
  return u.Marks.count(obj) != 0;
}

} // namespace vorn
