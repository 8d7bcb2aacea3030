//===- SnapshotReferences.cpp - Objects a snapshot names, checked first ---===//
//
// Object names and interface references in a snapshot are checked before
// a restore changes anything, against the objects there
// will be afterwards: in place those that exist, in a full restore those
// the file makes (and the class objects, which stay). A reference that
// would come back as nothing, or as an interface the object does not have,
// refuses the file rather than leaving a connection quietly cut.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"

#include <string>

using namespace vorn;
using namespace vorn::snapshot;

RestoreTargets::RestoreTargets(const json &Objects, bool InPlace)
    : Objects(Objects), InPlace(InPlace) {}

const NativeClass *RestoreTargets::classOf(const std::string &Name,
                                           const char **ClassName) const {
  const char *Ignored;
  const char *&Named = ClassName ? *ClassName : Ignored;
  Named = nullptr;
  vorn_Object *Obj = vorn_objectForName(Name.c_str());
  bool Stays = Obj && Obj->Class && Obj->Class->Impl &&
               (InPlace || Obj->IsClassObject);
  if (Stays) {
    Named = Obj->Class->Super.Name;
    return NativeClass::of(Obj);
  }
  auto Entry = Objects.find(Name);
  if (InPlace || Entry == Objects.end())
    return nullptr;
  // An entry without its class name fails here as it would on its own.
  const std::string &Saved = asString(Entry->at("className"));
  vorn_Class *Cls = vorn_classForName(Saved.c_str());
  if (!Cls || !Cls->Impl)
    return nullptr;
  Named = Cls->Super.Name;
  return NativeClass::of(Cls);
}

bool RestoreTargets::isTimeSource(const std::string &Name) const {
  const NativeClass *Cls = classOf(Name);
  // A scheduler publishes the time-source properties without the qualifier.
  return Cls &&
         (Cls->makesTimeSources() || Cls->findProperty("parentTimeSource"));
}

namespace {

const NativeClass *existing(const RestoreTargets &Targets,
                            const std::string &Name) {
  const NativeClass *Cls = Targets.classOf(Name);
  if (!Cls)
    throw SnapshotError("there is no object '" + Name + "'");
  return Cls;
}

void checkIfaceRef(const json &Node, const RestoreTargets &Targets) {
  if (Node.is_null())
    return;
  const std::string &Obj = asString(Node.at("obj"));
  const std::string &Iface = asString(Node.at("iface"));
  int64_t Idx = asSigned(Node.at("idx"));
  const Interface *Found = existing(Targets, Obj)->findInterface(Iface.c_str());
  if (!Found)
    throw SnapshotError("'" + Obj + "' has no interface '" + Iface + "'");
  if (Idx < 0 || uint64_t(Idx) >= Found->size())
    throw SnapshotError("the interface '" + Iface + "' of '" + Obj +
                        "' has no element " + std::to_string(Idx));
}

} // namespace

void vorn::snapshot::checkReferences(const json &Node,
                                     const RestoreTargets &Targets) {
  vorn_Type Kind = stringToTypeId(asString(Node.at("type")));
  const json &Data = Node.at("data");
  if (Data.is_null())
    return;
  for (const json &El : Data) {
    if (Kind == voTY_IfaceRef || Kind == voTY_IfaceRefArray) {
      checkIfaceRef(El, Targets);
      continue;
    }
    if (Kind != voTY_Obj || El.is_null())
      continue;
    const std::string &Name = asString(El);
    if (Name == NullObjectName)
      continue;
    (void)existing(Targets, Name);
  }
}
