//===- Interfaces.cpp - Interfaces, references, ports and lookups ---------===//
//
// The interface side of a class: its interface table, the map from each
// published record back to its interface, the ports, and the plain
// functions that publish, declare, look up and trace records. Connections
// are in Connections.cpp.
//
// Published records are the plug-in's static data and are never copied;
// everything here stores and returns their addresses. The reverse map keeps
// the first interface a record was published under, so a record shared by
// two names answers with the first.
//
// The growable reference arrays are plain records of the models, allocated
// with the C allocator so that models written in C may free them too.
//
//===----------------------------------------------------------------------===//

#include "InterfacesInternal.h"
#include "ObjsysGuard.h"

#include "vorn/Assert.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/Interface.h"
#include "vorn/Support/InterfaceRegistry.h"
#include "vorn/Support/NewObjectSystem.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vorn {

//===----------------------------------------------------------------------===//
// Interface
//===----------------------------------------------------------------------===//

Interface::Interface(NativeClass *cls, const char *name, const StructType *type,
                     void *first, const char *doc)
    : Class(cls), Name(name ? name : ""), Doc(doc ? doc : ""), Type(type) {
  Impls.push_back(first);
}

Interface::Interface(const Interface &other) = default;

Interface::~Interface() = default;

void Interface::push_iface(void *impl) { Impls.push_back(impl); }

//===----------------------------------------------------------------------===//
// NativeClass, interface side
//===----------------------------------------------------------------------===//

bool NativeClass::addInterface(const char *name, const StructType *type,
                               void *first, size_t count, size_t stride,
                               const char *doc) {
  if (!name || count == 0 || Ifaces.count(name))
    return false;
  Interface entry(this, name, type, first, doc);
  for (size_t i = 1; i < count; ++i)
    entry.push_iface(static_cast<char *>(first) + i * stride);
  Interface &kept = Ifaces.emplace(name, std::move(entry)).first->second;
  // A null record stands for nothing a reference could name.
  for (void *impl : kept.Impls)
    if (impl)
      ImplIfaces.emplace(impl, &kept);
  return true;
}

NativeClass::InterfaceMap::iterator NativeClass::iface_find(const char *name) {
  return name ? Ifaces.find(name) : Ifaces.end();
}

NativeClass::InterfaceMap::const_iterator
NativeClass::iface_find(const char *name) const {
  return name ? Ifaces.find(name) : Ifaces.end();
}

Interface *NativeClass::findInterface(const char *name) {
  auto it = iface_find(name);
  return it == Ifaces.end() ? nullptr : &it->second;
}

const Interface *NativeClass::findInterface(const char *name) const {
  auto it = iface_find(name);
  return it == Ifaces.end() ? nullptr : &it->second;
}

const Interface *NativeClass::interfaceForImpl(const void *impl) const {
  if (!impl)
    return nullptr;
  auto found = ImplIfaces.find(impl);
  return found == ImplIfaces.end() ? nullptr : found->second;
}

bool NativeClass::addPort(const char *propertyName, const char *interfaceName,
                          const char *doc) {
  Property *prop = findProperty(propertyName);
  Interface *iface = findInterface(interfaceName);
  if (!prop || !iface)
    return false;
  vorn_Type kind = prop->getKind();
  if (kind != voTY_IfaceRef && kind != voTY_IfaceRefArray)
    return false;
  Ports.insert(prop, iface);
  PortDocs.emplace(prop, doc ? doc : "");
  return true;
}

Interface *NativeClass::getPortIface(Property *prop) const {
  Interface *const *iface = Ports.findByKey(prop);
  return iface ? *iface : nullptr;
}

Property *NativeClass::getPortProp(Interface *iface) const {
  Property *const *prop = Ports.findByValue(iface);
  return prop ? *prop : nullptr;
}

bool Property::isIfaceRef() const { return getKind() == voTY_IfaceRef; }

//===----------------------------------------------------------------------===//
// Indexed names
//===----------------------------------------------------------------------===//

namespace objsys {

bool splitIndexedName(const char *text, int defaultIndex, std::string &base,
                      int &index) {
  if (!text)
    return false;
  base = parseName(text);
  try {
    index = parseIndex(text, defaultIndex);
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace objsys

} // namespace vorn

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

/// The interface type of a publication: the label of the type name, made
/// the first time the name is used.
static const StructType *labelForTypeName(const char *typeName) {
  if (!typeName)
    return nullptr;
  TypeSystem &types = getTypeSys();
  if (StructType *known = types.getIfaceType(typeName))
    return known;
  types.registerIfaceType(
      std::unique_ptr<StructType>(new StructType(typeName, "")));
  return types.getIfaceType(typeName);
}

static void publish(vorn_Class *Cls, const char *Name, const char *TypeName,
                    void *First, size_t Count, size_t Stride, const char *Doc) {
  NativeClass *cls = classOf(Cls);
  if (!cls || !Name)
    return;
  if (cls->findInterface(Name))
    return;
  if (Count == 0) {
    vorn_logError(nullptr,
                  "cannot publish interface array '%s' of class '%s' without "
                  "records",
                  Name, cls->getName().c_str());
    return;
  }
  cls->addInterface(Name, labelForTypeName(TypeName), First, Count, Stride,
                    Doc);
}

static vorn_IfaceRef noReference() {
  vorn_IfaceRef none = {nullptr, nullptr};
  return none;
}

static void *lookupInterface(vorn_Object *Obj, const char *Name, int Idx) {
  NativeClass *cls = classOf(Obj);
  if (!cls)
    return nullptr;
  std::string base;
  int index = 0;
  if (!objsys::splitIndexedName(Name, Idx < 0 ? 0 : Idx, base, index) ||
      index < 0)
    return nullptr;
  const Interface *iface = cls->findInterface(base.c_str());
  return iface ? iface->at(static_cast<size_t>(index)) : nullptr;
}

static void growAndAppend(vorn_IfaceRefArray *Arr, vorn_Object *Obj,
                          void *Iface) {
  if (!Arr)
    return;
  if (Arr->Ifaces && Arr->Size < Arr->Reserved) {
    Arr->Ifaces[Arr->Size].Obj = Obj;
    Arr->Ifaces[Arr->Size].Iface = Iface;
    ++Arr->Size;
    return;
  }
  // Only the references the old storage really holds survive; a record
  // whose size ran past its room, or that lost its storage, keeps what
  // fits.
  uint64_t kept =
      Arr->Ifaces ? (Arr->Size < Arr->Reserved ? Arr->Size : Arr->Reserved) : 0;
  uint64_t room = Arr->Ifaces ? uint64_t(Arr->Reserved) * 2 : 0;
  if (room < 4)
    room = 4;
  if (room <= kept)
    room = kept + 1;
  if (room > UINT32_MAX) {
    if (kept >= UINT32_MAX) {
      vorn_logError(nullptr, "interface reference array is full");
      return;
    }
    room = UINT32_MAX;
  }
  vorn_IfaceRef *grown = static_cast<vorn_IfaceRef *>(
      std::malloc(size_t(room) * sizeof(vorn_IfaceRef)));
  if (!grown) {
    vorn_logError(nullptr,
                  "cannot grow interface reference array to %llu "
                  "references",
                  static_cast<unsigned long long>(room));
    return;
  }
  if (kept)
    std::memcpy(grown, Arr->Ifaces, size_t(kept) * sizeof(vorn_IfaceRef));
  std::free(Arr->Ifaces);
  Arr->Ifaces = grown;
  Arr->Reserved = static_cast<uint32_t>(room);
  Arr->Size = static_cast<uint32_t>(kept);
  Arr->Ifaces[Arr->Size].Obj = Obj;
  Arr->Ifaces[Arr->Size].Iface = Iface;
  ++Arr->Size;
}

/// Runs \p change on the class's property \p PropName, when the class,
/// the property and the type name are all there.
template <typename Change>
static void withReference(const char *what, vorn_Class *Cls,
                          const char *PropName, const char *TypeName,
                          Change change) {
  NativeClass *cls = classOf(Cls);
  if (!cls || !PropName || !TypeName)
    return;
  guardedVoid(what, [&] {
    if (Property *prop = cls->findProperty(PropName))
      change(*prop);
  });
}

extern "C" {

//===----------------------------------------------------------------------===//
// Publishing
//===----------------------------------------------------------------------===//

VORN_API void vorn_addInterface(vorn_Class *Cls, const char *Name,
                                const char *TypeName, void *Iface,
                                int /*Deprecated*/, const char *Doc) {
  guardedVoid(__func__,
              [&] { publish(Cls, Name, TypeName, Iface, 1, 0, Doc); });
}

VORN_API void vorn_addInterfaceArray(vorn_Class *Cls, const char *Name,
                                     const char *TypeName, void *First,
                                     size_t Count, size_t Stride,
                                     const char *Doc) {
  guardedVoid(__func__,
              [&] { publish(Cls, Name, TypeName, First, Count, Stride, Doc); });
}

VORN_API void vorn_requireInterface(vorn_Class *Cls, const char *PropName,
                                    const char *TypeName) {
  withReference(__func__, Cls, PropName, TypeName, [&](Property &prop) {
    if (prop.IfaceTypeNames.empty())
      prop.IfaceTypeNames.push_back(TypeName);
    else
      prop.IfaceTypeNames.front() = TypeName;
    if (StructType *type = getTypeSys().getIfaceType(TypeName))
      prop.IfaceType = type;
  });
}

VORN_API void vorn_acceptInterfaceType(vorn_Class *Cls, const char *PropName,
                                       const char *TypeName) {
  withReference(__func__, Cls, PropName, TypeName, [&](Property &prop) {
    if (!prop.IfaceTypeNames.empty())
      prop.IfaceTypeNames.push_back(TypeName);
  });
}

VORN_API void vorn_addInterfaceReference(vorn_Class *Cls, const char *Name,
                                         int Offset, const char *TypeName,
                                         int Count, int /*Reserved*/,
                                         vorn_PropWriter Wr, vorn_PropReader Rd,
                                         const char *Doc) {
  vorn_addProperty(Cls, Name, Offset, voTY_IfaceRef, Count, Wr, Rd, Doc);
  vorn_requireInterface(Cls, Name, TypeName);
}

VORN_API void vorn_addPseudoInterfaceReference(
    vorn_Class *Cls, const char *Name, const char *TypeName, int Count,
    int /*Reserved*/, vorn_PropWriter Wr, vorn_PropReader Rd,
    vorn_PropWriter Setter, vorn_PropReader Getter, const char *Doc) {
  vorn_addPseudoProperty(Cls, Name, voTY_IfaceRef, Count, Wr, Rd, Setter,
                         Getter, Doc);
  vorn_requireInterface(Cls, Name, TypeName);
}

VORN_API int vorn_addPort(vorn_Class *Cls, const char *PropName,
                          const char *IfaceName, const char *Doc) {
  NativeClass *cls = classOf(Cls);
  if (!cls)
    return 0;
  return guarded(__func__, 0, [&] {
    return cls->addPort(PropName, IfaceName, Doc) ? 1 : 0;
  });
}

//===----------------------------------------------------------------------===//
// Lookups
//===----------------------------------------------------------------------===//

VORN_API void *vorn_getInterface(vorn_Object *Obj, const char *Name, int Idx) {
  return guarded(__func__, static_cast<void *>(nullptr),
                 [&] { return lookupInterface(Obj, Name, Idx); });
}

VORN_API vorn_IfaceRef vorn_getInterfaceRef(vorn_Object *Obj, const char *Name,
                                            int Idx) {
  if (!Obj)
    return noReference();
  if (vorn_isComponent(Obj)) {
    vorn_IfaceRef delegated = vorn_componentGetDelegateIface(
        reinterpret_cast<vorn_Component *>(Obj), Name);
    if (delegated.Obj && delegated.Iface)
      return delegated;
  }
  vorn_IfaceRef ref = noReference();
  if (void *impl = vorn_getInterface(Obj, Name, Idx)) {
    ref.Obj = Obj;
    ref.Iface = impl;
  }
  return ref;
}

VORN_API const char *vorn_getInterfaceName(vorn_Object *Obj,
                                           const void *Iface) {
  if (!Obj)
    return nullptr;
  vorn_Class *C = Obj->Class;
  VORN_ASSERT(C, "class object not set for object");
  NativeClass *cls = classOf(C);
  const Interface *iface = cls ? cls->interfaceForImpl(Iface) : nullptr;
  return iface ? iface->Name.c_str() : nullptr;
}

VORN_API const char *vorn_nameForInterface(vorn_Object *Obj,
                                           const void *Iface) {
  NativeClass *cls = Iface ? classOf(Obj) : nullptr;
  const Interface *iface = cls ? cls->interfaceForImpl(Iface) : nullptr;
  return iface ? iface->Name.c_str() : nullptr;
}

VORN_API int vorn_indexForInterface(vorn_Object *Obj, const void *Iface) {
  NativeClass *cls = classOf(Obj);
  const Interface *iface = cls ? cls->interfaceForImpl(Iface) : nullptr;
  if (!iface)
    return -1;
  for (size_t i = 0; i < iface->Impls.size(); ++i)
    if (iface->Impls[i] == Iface)
      return static_cast<int>(i);
  return -1;
}

VORN_API const char *vorn_typenameForInterface(vorn_Object *Obj,
                                               const void *Iface) {
  NativeClass *cls = classOf(Obj);
  const Interface *iface = cls ? cls->interfaceForImpl(Iface) : nullptr;
  return iface && iface->Type ? iface->Type->getName().c_str() : nullptr;
}

VORN_API void vorn_foreachInterface(vorn_Class *Cls,
                                    void (*Fn)(vorn_Class *Cls,
                                               const char *Name, void *Arg),
                                    void *Arg) {
  NativeClass *cls = classOf(Cls);
  if (!cls || !Fn)
    return;
  for (const auto &entry : cls->Ifaces)
    Fn(Cls, entry.first.c_str(), Arg);
}

//===----------------------------------------------------------------------===//
// Growable reference arrays
//===----------------------------------------------------------------------===//

VORN_API vorn_IfaceRefArray vorn_ifaceRefArrayAlloc(uint32_t Room) {
  vorn_IfaceRefArray arr = {0, 0, nullptr};
  uint32_t room = Room < 4 ? 4 : Room;
  arr.Ifaces = static_cast<vorn_IfaceRef *>(
      std::malloc(size_t(room) * sizeof(vorn_IfaceRef)));
  if (arr.Ifaces)
    arr.Reserved = room;
  else
    vorn_logError(nullptr,
                  "cannot allocate interface reference array of %u references",
                  room);
  return arr;
}

VORN_API void vorn_ifaceRefArrayDispose(vorn_IfaceRefArray *Arr) {
  if (!Arr)
    return;
  Arr->Size = 0;
  Arr->Reserved = 0;
  std::free(Arr->Ifaces);
  Arr->Ifaces = nullptr;
}

VORN_API void vorn_ifaceRefArrayPush(vorn_IfaceRefArray *Arr, vorn_Object *Obj,
                                     void *Iface) {
  growAndAppend(Arr, Obj, Iface);
}

VORN_API void vorn_ifaceRefArrayPush2(vorn_IfaceRefArray *Arr, vorn_Object *Obj,
                                      void *Iface) {
  growAndAppend(Arr, Obj, Iface);
}

VORN_API unsigned vorn_ifaceRefArraySize(const vorn_IfaceRefArray *Arr) {
  return Arr ? Arr->Size : 0;
}

VORN_API vorn_IfaceRef vorn_ifaceRefArrayGet(const vorn_IfaceRefArray *Arr,
                                             uint32_t Idx) {
  VORN_ASSERT(Arr, "");
  VORN_ASSERT(Idx < Arr->Size && Arr->Ifaces, "index out of bounds");
  return Arr->Ifaces[Idx];
}

//===----------------------------------------------------------------------===//
// Interface types described by operation
//===----------------------------------------------------------------------===//

VORN_API void *vorn_registerInterfaceType(const char *Name) {
  if (!Name)
    return nullptr;
  return guarded(__func__, static_cast<void *>(nullptr), [&]() -> void * {
    std::unique_ptr<StructType> type(new StructType(Name, ""));
    return getIfTypes().addType(std::move(type));
  });
}

VORN_API void *vorn_getInterfaceType(const char *Name) {
  return getIfTypes().findType(Name);
}

VORN_API void vorn_ifaceTypeAddFunc(void *IfaceType, const char *Name,
                                    const void *RetType, ...) {
  if (!IfaceType || !Name || !RetType) {
    vorn_logError(nullptr, "vorn_ifaceTypeAddFunc: %s is null",
                  !IfaceType ? "the interface type"
                  : !Name    ? "the operation name"
                             : "the return type");
    return;
  }
  std::vector<const vorn::Type *> args;
  va_list list;
  va_start(list, RetType);
  while (const void *arg = va_arg(list, const void *))
    args.push_back(static_cast<const vorn::Type *>(arg));
  va_end(list);

  guardedVoid(__func__, [&] {
    std::unique_ptr<FunctionType> fn(new FunctionType());
    fn->setReturnType(static_cast<const vorn::Type *>(RetType));
    fn->recomputeName();
    fn->addArg(&PointerType::s_VoidPtrTy);
    for (const vorn::Type *arg : args)
      fn->addArg(arg);
    const vorn::Type *kept = getIfTypes().adoptType(std::move(fn));
    static_cast<StructType *>(IfaceType)->addField(Name, kept, "");
  });
}

} // extern "C"
