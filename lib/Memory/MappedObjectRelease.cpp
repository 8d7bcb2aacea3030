//===- MappedObjectRelease.cpp - Mappings of objects that go away ---------===//
//
// A memory space holds plain pointers to the objects it maps. So that none
// of them outlives its object, the space subscribes to the will-dispose
// notification of every object it maps (publishing it for the object when
// nobody has) and, when one is disposed, unmaps every range of it and drops
// it from the reset list. A space that is disposed first withdraws its
// subscriptions, and its processors let go of it: they hold it through
// model-kept references that the object system does not clear.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace vorn;

namespace {

const char *const WillDispose = "vorn.willDispose";

/// The objects each live space watches. Never destroyed: spaces are still
/// disposed by the object system's clean-up at exit.
std::map<vorn_MemSpace *, std::set<vorn_Object *>> &watched() {
  static auto *spaces = new std::map<vorn_MemSpace *, std::set<vorn_Object *>>;
  return *spaces;
}

void unmapAll(vorn_MemSpace *ms, vorn_Object *obj) {
  // Every word of its ranges goes, so that no page keeps a pointer to it;
  // where another mapping lay below it in part, that part is unmapped too.
  for (const vorn_MemSpaceMapEntry &e : ms->MapEntries)
    if (e.Object == obj)
      memory::unmapPages(ms, e.Base, e.Length);
  ms->MapEntries.erase(std::remove_if(ms->MapEntries.begin(),
                                      ms->MapEntries.end(),
                                      [obj](const vorn_MemSpaceMapEntry &e) {
                                        return e.Object == obj;
                                      }),
                       ms->MapEntries.end());
  ms->ResetEntries.erase(std::remove_if(ms->ResetEntries.begin(),
                                        ms->ResetEntries.end(),
                                        [obj](const vorn_MemSpaceMapEntry &e) {
                                          return e.Object == obj;
                                        }),
                         ms->ResetEntries.end());
  memory::dropPredecodedState(ms);
}

void objectWillDispose(void *arg, vorn_Object *source, void *) {
  auto *ms = static_cast<vorn_MemSpace *>(arg);
  auto space = watched().find(ms);
  if (space == watched().end() || !space->second.erase(source))
    return;
  unmapAll(ms, source);
  vorn_unsubscribeNotificationArg(WillDispose, source, objectWillDispose, ms);
}

} // namespace

void vorn::memory::watchMappedObject(vorn_MemSpace *ms, vorn_Object *obj) {
  if (!obj || obj == &ms->Super)
    return;
  if (!watched()[ms].insert(obj).second)
    return;
  if (obj->WillDisposeNotification < 1)
    obj->WillDisposeNotification = vorn_publishNotification(WillDispose, obj);
  vorn_subscribeNotification(WillDispose, obj, ms, objectWillDispose);
}

void vorn::memory::releaseProcessors(vorn_MemSpace *ms) {
  // The references by which the processor models reach their space.
  static const char *const SpaceRefs[] = {"memAccessL2", "pdcManager"};
  for (uint32_t i = 0; i < ms->Cpus.Size; ++i) {
    vorn_Object *cpu = ms->Cpus.Ifaces[i].Obj;
    if (!cpu)
      continue;
    for (const char *name : SpaceRefs) {
      if (!vorn_objectHasProp(cpu, name))
        continue;
      vorn_Propval held = vorn_getValue(cpu, name, 0);
      if (held.Typ != voTY_IfaceRef || held.IfaceRef.Obj != &ms->Super)
        continue;
      held.IfaceRef.Obj = nullptr;
      held.IfaceRef.Iface = nullptr;
      vorn_setValue(cpu, name, held, 0);
    }
  }
}

void vorn::memory::forgetMappedObjects(vorn_MemSpace *ms) {
  auto space = watched().find(ms);
  if (space == watched().end())
    return;
  for (vorn_Object *obj : space->second)
    vorn_unsubscribeNotificationArg(WillDispose, obj, objectWillDispose, ms);
  watched().erase(space);
}
