//===- ThreadLinks.cpp - Links whose ends must run on one host thread -----===//
//
// Links and buses record every pair of objects they join. Through the
// pairs the objects form components: all that reach one another through
// links, directly or across others (the devices of one bus). An object
// runs where its time source leads: up the parent chain to the time source
// a scheduler has as a member. A join, or a binding, that would put two
// objects of one component into different groups of one scheduler is
// refused. Pairs are kept by object name, so a disposed object drops out
// of them. Joins and bindings are made on the command thread only.
//
//===----------------------------------------------------------------------===//

#include "vorn/Scheduler.h"

#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

struct Joint {
  std::string A, B;
};

std::vector<Joint> &joints() {
  static auto *all = new std::vector<Joint>;
  return *all;
}

vorn_TimeSource *ownTimeSource(vorn_Object *obj) {
  return obj->IsTimeSource ? reinterpret_cast<vorn_TimeSource *>(obj)
                           : obj->TimeSource;
}

/// Where an object runs: the scheduler member its time source leads to,
/// and that member's group (-1: bound to none).
struct Placement {
  const vorn_Object *Object = nullptr;
  const vorn_TimeSource *Member = nullptr;
  const ParallelScheduler *Sched = nullptr;
  int Group = -1;
};

/// Parent chains are short; the bound keeps a malformed one from looping.
constexpr unsigned MaxChain = 64;

Placement placementOf(vorn_Object *obj) {
  Placement where;
  where.Object = obj;
  vorn_Class *schedulerClass = vorn_classForName("Scheduler");
  vorn_TimeSource *ts = ownTimeSource(obj);
  for (unsigned depth = 0; ts && schedulerClass && depth < MaxChain;
       ts = ts->ParentTimeSource, ++depth) {
    vorn_TimeSource *parent = ts->ParentTimeSource;
    if (parent && parent->Super.Class == schedulerClass) {
      where.Member = ts;
      where.Sched = reinterpret_cast<const ParallelScheduler *>(parent);
      where.Group = where.Sched->scheduler->groupOf(ts);
      break;
    }
  }
  return where;
}

/// Whether \p obj's time source chain passes \p ts.
bool runsOn(vorn_Object *obj, const vorn_TimeSource *ts) {
  vorn_TimeSource *at = ownTimeSource(obj);
  for (unsigned depth = 0; at && depth < MaxChain;
       at = at->ParentTimeSource, ++depth)
    if (at == ts)
      return true;
  return false;
}

/// The live objects that reach \p start through the joints, itself first.
std::vector<vorn_Object *> componentOf(vorn_Object *start) {
  std::vector<std::string> names{objectNameOrEmpty(start)};
  for (size_t next = 0; next < names.size(); ++next)
    for (const Joint &joint : joints())
      for (const std::string *end : {&joint.A, &joint.B}) {
        const std::string &other = end == &joint.A ? joint.B : joint.A;
        if (*end == names[next] &&
            std::find(names.begin(), names.end(), other) == names.end())
          names.push_back(other);
      }
  std::vector<vorn_Object *> objects;
  for (const std::string &name : names)
    if (vorn_Object *obj = vorn_objectForName(name.c_str()))
      objects.push_back(obj);
  return objects;
}

/// Two placements on different threads of one scheduler.
bool apart(const Placement &a, const Placement &b) {
  return a.Sched && a.Sched == b.Sched && a.Group >= 0 && b.Group >= 0 &&
         a.Group != b.Group;
}

const char *const Reason =
    "the ends of a link or bus call one another directly, so their "
    "processors must be bound to one group";

} // namespace

std::string linkAcrossGroups(const ParallelScheduler &sched,
                             const vorn_TimeSource *ts, int group) {
  for (const Joint &joint : joints())
    for (const std::string *end : {&joint.A, &joint.B}) {
      vorn_Object *own = vorn_objectForName(end->c_str());
      if (!own || !runsOn(own, ts))
        continue;
      for (vorn_Object *other : componentOf(own)) {
        if (runsOn(other, ts))
          continue;
        Placement there = placementOf(other);
        if (there.Sched != &sched || there.Group < 0 || there.Group == group)
          continue;
        return std::string(objectNameOrEmpty(&ts->Super)) +
               " can not join group " + std::to_string(group) + " of " +
               objectNameOrEmpty(&sched.Super.Super) + ": its " +
               objectNameOrEmpty(own) + " is linked with " +
               objectNameOrEmpty(other) + ", which runs in group " +
               std::to_string(there.Group) + " (with " +
               objectNameOrEmpty(&there.Member->Super) + "); " + Reason;
      }
    }
  return std::string();
}

} // namespace vorn

using vorn::Joint;

int vorn_joinOnOneThread(vorn_Object *A, vorn_Object *B) {
  if (!A || !B)
    return 0;
  std::vector<vorn_Object *> one = vorn::componentOf(A);
  std::vector<vorn_Object *> two = vorn::componentOf(B);
  for (vorn_Object *x : one)
    for (vorn_Object *y : two) {
      vorn::Placement px = vorn::placementOf(x), py = vorn::placementOf(y);
      if (!vorn::apart(px, py))
        continue;
      vorn_logError(A,
                    "can not be linked with %s: %s runs in group %d of %s "
                    "(with %s), %s in group %d (with %s); %s",
                    vorn::objectNameOrEmpty(B), vorn::objectNameOrEmpty(x),
                    px.Group, vorn::objectNameOrEmpty(&px.Sched->Super.Super),
                    vorn::objectNameOrEmpty(&px.Member->Super),
                    vorn::objectNameOrEmpty(y), py.Group,
                    vorn::objectNameOrEmpty(&py.Member->Super), vorn::Reason);
      return 0;
    }
  vorn::joints().push_back(
      Joint{vorn::objectNameOrEmpty(A), vorn::objectNameOrEmpty(B)});
  return 1;
}

void vorn_partOnOneThread(vorn_Object *A, vorn_Object *B) {
  if (!A || !B)
    return;
  std::string a = vorn::objectNameOrEmpty(A), b = vorn::objectNameOrEmpty(B);
  std::vector<Joint> &all = vorn::joints();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const Joint &joint) {
                             return (joint.A == a && joint.B == b) ||
                                    (joint.A == b && joint.B == a);
                           }),
            all.end());
}
