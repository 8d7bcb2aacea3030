//===- SchedulerSnapshot.cpp - The scheduler's groups in a snapshot -------===//
//
// Besides its pending events a scheduler keeps in its model data how many
// groups it has and which time sources each runs, in order: the groups
// are made by set-threads and filled by bind-to-group, and are no
// property. A restore makes them again as saved, so that a scheduler
// restored in full runs its processors, and one restored in place runs
// exactly the saved ones. A snapshot saved before the scheduler kept them
// leaves the groups as they are.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Snapshot.h"

#include <set>
#include <string>
#include <vector>

namespace vorn {

namespace {

const char *const GroupSizesName = "groupSizes";
const char *const GroupMembersName = "groupMembers";

using Layout = std::vector<std::vector<vorn_Object *>>;

Layout liveLayout(const Scheduler &engine) {
  Layout groups;
  for (const std::unique_ptr<Group> &g : engine.groups) {
    groups.emplace_back();
    for (const vorn_ClockIfaceRef &member : g->members)
      groups.back().push_back(member.Obj);
  }
  return groups;
}

bool hasLayout(void *ctx) {
  return ctx && vorn_snapshotHasValue(ctx, GroupSizesName) &&
         vorn_snapshotHasValue(ctx, GroupMembersName);
}

/// The saved groups, or false (the restore refused, saying why) when they
/// are not groups the scheduler can hold. \p NeedObjects: the members must
/// be time sources that can be run, as bind-to-group requires; a check
/// before the restore cannot tell yet.
bool savedLayout(void *ctx, Layout &groups, bool NeedObjects) {
  auto refused = [](const std::string &why) {
    vorn_snapshotRefuse(("restoring the scheduler's groups failed: " + why)
                            .c_str());
    return false;
  };
  int count = vorn_checkpointGetLength(ctx, GroupSizesName);
  int members = vorn_checkpointGetLength(ctx, GroupMembersName);
  if (count > int(MaxThreads))
    return refused(std::to_string(count) + " groups");
  std::set<vorn_Object *> seen;
  int taken = 0;
  for (int g = 0; g < count; ++g) {
    vorn_Propval size = vorn_checkpointGetValue(ctx, GroupSizesName, g);
    if (size.Typ != voTY_U32 || size.u32 > MaxGroupMembers ||
        int(size.u32) > members - taken)
      return refused("the sizes do not fit the members");
    groups.emplace_back();
    for (uint32_t i = 0; i < size.u32; ++i, ++taken) {
      vorn_Propval member =
          vorn_checkpointGetValue(ctx, GroupMembersName, taken);
      if (member.Typ != voTY_Obj)
        return refused("a member is not an object");
      if (!NeedObjects)
        continue;
      vorn_Object *obj = member.Obj;
      if (!obj || !obj->IsTimeSource ||
          !vorn_getInterface(obj, "ClockIface", 0) || !seen.insert(obj).second)
        return refused(std::string("'") +
                      (obj && obj->Name ? obj->Name : "<null>") +
                      "' is not a time source to run, or is bound twice");
      groups.back().push_back(obj);
    }
  }
  if (taken != members)
    return refused("the sizes do not fit the members");
  return true;
}

} // namespace

void schedulerSerialize(void *obj, const char *, void *ctx) {
  ParallelScheduler *sched = static_cast<ParallelScheduler *>(obj);
  vorn_eventSerialise(&sched->Super, ctx);
  Layout groups = liveLayout(*sched->scheduler);
  std::vector<uint32_t> sizes;
  std::vector<vorn_Object *> members;
  for (const std::vector<vorn_Object *> &g : groups) {
    sizes.push_back(uint32_t(g.size()));
    members.insert(members.end(), g.begin(), g.end());
  }
  vorn_serialiseProp(ctx, GroupSizesName, voTY_U32, int(sizes.size()),
                     sizes.data());
  vorn_serialiseProp(ctx, GroupMembersName, voTY_Obj, int(members.size()),
                     members.data());
}

void schedulerCheckSnapshot(const char *, const char *, void *, void *ctx) {
  Layout groups;
  if (hasLayout(ctx))
    savedLayout(ctx, groups, false);
}

void schedulerDeserialize(void *obj, const char *, void *ctx) {
  ParallelScheduler *sched = static_cast<ParallelScheduler *>(obj);
  Layout groups;
  // Everything is checked before the groups change.
  if (hasLayout(ctx) && !savedLayout(ctx, groups, true))
    return;
  vorn_eventDeserialise(&sched->Super, ctx);
  Scheduler &engine = *sched->scheduler;
  if (!hasLayout(ctx) || groups == liveLayout(engine))
    return;
  engine.setThreads(unsigned(groups.size()));
  for (size_t g = 0; g < groups.size(); ++g)
    for (vorn_Object *member : groups[g]) {
      auto *ts = reinterpret_cast<vorn_TimeSource *>(member);
      engine.bindToGroup(unsigned(g), ts);
      member->TimeSource = &sched->Super;
      ts->ParentTimeSource = &sched->Super;
    }
}

} // namespace vorn
