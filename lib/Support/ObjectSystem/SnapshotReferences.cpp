//===- SnapshotReferences.cpp - Objects a snapshot names, checked first ---===//
//
// Object names and interface references in a snapshot are checked before
// a restore changes anything, against the objects there
// will be afterwards: in place those that exist, in a full restore those
// the file makes (and the class objects, which stay). A reference that
// would come back as nothing, or as an interface the object does not have,
// refuses the file rather than leaving a connection quietly cut, also one
// inside a dictionary, vector or list.
//
// A component's member lists and its members' owners are checked against
// each other: a member list may leave a member out (the member's owner
// goes with the component all the same), but never takes another's object.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"

#include <set>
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

void checkValue(const json &Value, vorn_Type Kind, bool Bare,
                const RestoreTargets &Targets);

/// The members of a dictionary, each a single-value node; a container
/// member is its own typed node.
void checkMembers(const json &Members, const RestoreTargets &Targets) {
  if (!Members.is_object())
    return;
  for (const json &Member : Members) {
    vorn_Type Kind = stringToTypeId(asString(Member.at("type")));
    KindGroup Group = kindGroup(Kind);
    bool Typed = Group == KindGroup::Dictionary ||
                 Group == KindGroup::Sequence || Group == KindGroup::Chain;
    checkValue(Typed ? Member : Member.at("data"), Kind, false, Targets);
  }
}

/// The elements of a vector or list node.
void checkSequence(const json &Node, const RestoreTargets &Targets) {
  const json &ElemType = Node.at("elemtype");
  const json &Data = Node.at("data");
  if (!ElemType.is_string() || !Data.is_array())
    return;
  vorn_Type Kind = stringToTypeId(asString(ElemType));
  for (const json &El : Data)
    checkValue(El, Kind, false, Targets);
}

/// The references in one value of \p Kind, wherever it stands: read back,
/// a name of no object would become a null element. \p Bare: a property's
/// element, which holds a dictionary as its bare members.
void checkValue(const json &Value, vorn_Type Kind, bool Bare,
                const RestoreTargets &Targets) {
  switch (kindGroup(Kind)) {
  case KindGroup::Object:
    if (!Value.is_null() && asString(Value) != NullObjectName)
      (void)existing(Targets, asString(Value));
    return;
  case KindGroup::Reference:
  case KindGroup::References:
    checkIfaceRef(Value, Targets);
    return;
  case KindGroup::Dictionary:
    checkMembers(Bare ? Value : Value.at("data"), Targets);
    return;
  case KindGroup::Sequence:
  case KindGroup::Chain:
    checkSequence(Value, Targets);
    return;
  default:
    return;
  }
}

} // namespace

void vorn::snapshot::checkReferences(const json &Node,
                                     const RestoreTargets &Targets) {
  vorn_Type Kind = stringToTypeId(asString(Node.at("type")));
  const json &Data = Node.at("data");
  if (Data.is_null())
    return;
  for (const json &El : Data)
    checkValue(El, Kind, true, Targets);
}

namespace {

/// The element \p Index of the property \p Name of \p Entry, or null.
const json *savedElement(const json &Entry, const char *Name, size_t Index) {
  auto Props = Entry.find("properties");
  if (Props == Entry.end() || !Props->is_object())
    return nullptr;
  auto Prop = Props->find(Name);
  if (Prop == Props->end() || !Prop->is_object())
    return nullptr;
  auto Data = Prop->find("data");
  if (Data == Prop->end() || !Data->is_array() || Data->size() <= Index)
    return nullptr;
  return &(*Data)[Index];
}

/// The owner that \p Entry saved, or false when it saved none.
bool savedOwner(const json &Entry, std::string &Owner) {
  const json *Saved = savedElement(Entry, "Component", 0);
  if (!Saved || !Saved->is_string())
    return false;
  Owner = Saved->get<std::string>();
  if (Owner == NullObjectName)
    Owner.clear();
  return true;
}

/// The owner of the live object \p Name that stays, or false.
bool liveOwner(const RestoreTargets &Targets, const std::string &Name,
               std::string &Owner) {
  vorn_Object *Obj = vorn_objectForName(Name.c_str());
  if (!Obj || !(Targets.InPlace || Obj->IsClassObject))
    return false;
  // A component's record begins with its object header.
  const auto *Comp = reinterpret_cast<const vorn_Object *>(Obj->Component);
  Owner = Comp && Comp->Name ? Comp->Name : "";
  return true;
}

/// The owner that \p Name will have: its entry's "Component", else the
/// live one. False when it cannot be told (a full restore whose entry does
/// not say: the component that makes the object sets it).
bool ownerAfter(const RestoreTargets &Targets, const std::string &Name,
                std::string &Owner) {
  auto Entry = Targets.Objects.find(Name);
  if (Entry != Targets.Objects.end() && savedOwner(*Entry, Owner))
    return true;
  return liveOwner(Targets, Name, Owner);
}

bool isComponent(const RestoreTargets &Targets, const std::string &Name) {
  const NativeClass *Cls = Targets.classOf(Name);
  return Cls && Cls->Qualifier == QualComponent;
}

/// The objects a member list names: the elements of its vector node, names
/// or, for "clocks", interface references.
std::vector<std::string> listedNames(const json &Entry, const char *List) {
  std::vector<std::string> Names;
  const json *Vector = savedElement(Entry, List, 0);
  if (!Vector || !Vector->is_object())
    return Names;
  auto Data = Vector->find("data");
  if (Data == Vector->end() || !Data->is_array())
    return Names;
  for (const json &El : *Data) {
    const json *Name = &El;
    if (El.is_object()) {
      auto Obj = El.find("obj");
      if (Obj == El.end())
        continue;
      Name = &*Obj;
    }
    if (Name->is_string() && Name->get<std::string>() != NullObjectName)
      Names.push_back(Name->get<std::string>());
  }
  return Names;
}

} // namespace

void vorn::snapshot::checkComponentMembers(const RestoreTargets &Targets) {
  for (auto It = Targets.Objects.begin(); It != Targets.Objects.end(); ++It) {
    const std::string &Name = It.key();
    std::string Saved, Live;
    if (savedOwner(It.value(), Saved)) {
      if (!Saved.empty() && !isComponent(Targets, Saved))
        throw SnapshotError("snapshot deserialize: " + Name +
                            ".Component: '" + Saved + "' is not a component");
      // Owners are set when objects are made: in place none changes.
      if (liveOwner(Targets, Name, Live) && Live != Saved)
        throw SnapshotError("snapshot deserialize: " + Name +
                            ".Component: the object belongs to " +
                            (Live.empty() ? "no component" : "'" + Live + "'") +
                            ", the snapshot has " +
                            (Saved.empty() ? "none" : "'" + Saved + "'"));
    }
    if (!isComponent(Targets, Name))
      continue;
    for (const char *List : {"objects", "components", "clocks"}) {
      std::set<std::string> Seen;
      for (const std::string &Member : listedNames(It.value(), List)) {
        std::string Context = "snapshot deserialize: " + Name + "." + List +
                              ": '" + Member + "' ";
        if (!Seen.insert(Member).second)
          throw SnapshotError(Context + "is listed twice");
        std::string Owner;
        if (ownerAfter(Targets, Member, Owner) && Owner != Name)
          throw SnapshotError(Context + (Owner.empty()
                                             ? std::string("belongs to no "
                                                           "component")
                                             : "belongs to '" + Owner + "'"));
        if (std::string(List) == "components" && !isComponent(Targets, Member))
          throw SnapshotError(Context + "is not a component");
      }
    }
  }
}
