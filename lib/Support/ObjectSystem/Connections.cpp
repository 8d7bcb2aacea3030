//===- Connections.cpp - Connecting reference properties to interfaces ----===//
//
// vorn_connect stores a reference to an interface of object B in a
// reference property of object A. What "store" means follows the kind of
// A's property: a single reference or a fixed array of them takes the
// reference into the element named in brackets or else the first free one;
// a growable reference array or a vector of references appends it.
//
// Between two ports the connection is made both ways: A's property gets
// B's interface and B's paired property gets A's paired interface. The
// forward reference is written first and stays when the way back is full,
// so that a failing back link leaves A as a caller that B does not know of
// rather than losing the connection the user asked for.
//
// A model calls through the record it is given as the type its property
// declares, so an interface of another type would be called with the wrong
// operations. Such a connection is refused with both types named, when the
// declared type is one that some class publishes; "vorn::CpuIface" and
// "CpuIface" are one type, and a class may let a reference whose object
// alone it uses take further types (vorn_acceptInterfaceType).
//
//===----------------------------------------------------------------------===//

#include "InterfacesInternal.h"
#include "ObjsysGuard.h"

#include "vorn/Assert.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/Interface.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/TypeSystem.h"
#include "vorn/Vector.h"

#include <cstring>
#include <string>
#include <string_view>

using namespace vorn;

/// The type name without its namespace.
static std::string_view unqualified(std::string_view name) {
  size_t colons = name.rfind("::");
  return colons == std::string_view::npos ? name : name.substr(colons + 2);
}

/// Whether some class has published an interface of the type, spelt bare or
/// in the vorn namespace.
static bool isPublishedType(const std::string &name) {
  const TypeSystem &types = getTypeSys();
  std::string bare(unqualified(name));
  return types.getIfaceType(name.c_str()) || types.getIfaceType(bare.c_str()) ||
         types.getIfaceType(("vorn::" + bare).c_str());
}

/// Whether \p prop may refer to an interface of type \p type. A declared
/// type that no class publishes is a label only.
static bool takesType(const Property &prop, const char *type) {
  if (prop.IfaceTypeNames.empty() || !type ||
      !isPublishedType(prop.IfaceTypeNames.front()))
    return true;
  for (const std::string &name : prop.IfaceTypeNames)
    if (unqualified(name) == unqualified(type))
      return true;
  return false;
}

static vorn_Propval referenceValue(vorn_Object *obj, void *iface) {
  vorn_Propval pv;
  std::memset(&pv, 0, sizeof(pv));
  pv.Typ = voTY_IfaceRef;
  pv.IfaceRef.Obj = obj;
  pv.IfaceRef.Iface = iface;
  return pv;
}

/// The link back from B's port property \p Q to A's port interface \p P,
/// after A's element \p e got B's interface element \p m.
static int linkBack(vorn_Object *A, const char *propName, vorn_Object *B,
                    NativeClass *clsB, Property *Q, Interface *P, int e,
                    int m) {
  void *g = P->at(static_cast<size_t>(e));
  vorn_Propval back = referenceValue(A, g);
  // A reference array takes every caller that connects to it.
  if (Q->getKind() == voTY_IfaceRefArray && !Q->isArray()) {
    vorn_PropRef ref = vorn_getPropref(B, Q->Name.c_str());
    if (ref.Ptr) {
      vorn_ifaceRefArrayPush(static_cast<vorn_IfaceRefArray *>(ref.Ptr), A, g);
      return 0;
    }
    clsB->writeProp(B, Q->Name.c_str(), &back, 0);
    return 0;
  }
  int64_t k = static_cast<int64_t>(Q->getLength());
  bool taken = m < 0 || m >= k;
  if (!taken) {
    vorn_Propval held = clsB->readProp(B, Q->Name.c_str(), m);
    taken = held.Typ == voTY_IfaceRef && held.IfaceRef.Obj;
  }
  if (taken) {
    vorn_logError(A, "property '%s' is full, cannot add more connections",
                  propName);
    return -1;
  }
  clsB->writeProp(B, Q->Name.c_str(), &back, m);
  return 0;
}

static int connectReference(vorn_Object *A, NativeClass *clsA, Property *prop,
                            const char *propName, bool indexed, int propIdx,
                            vorn_Object *B, const std::string &ifaceBase,
                            int ifaceIdx, vorn_Object *T, void *I) {
  NativeClass *clsB = classOf(B);
  Interface *target = clsB ? clsB->findInterface(ifaceBase.c_str()) : nullptr;
  if (!target)
    return -1;
  Interface *P = clsA->getPortIface(prop);
  Property *Q = clsB->getPortProp(target);

  int64_t n = static_cast<int64_t>(prop->getLength());
  int e = -1;
  if (indexed) {
    if (propIdx < 0 || propIdx >= n)
      return -1;
    e = propIdx;
  } else {
    for (int64_t i = 0; i < n; ++i) {
      vorn_Propval PV =
          clsA->readProp(A, prop->Name.c_str(), static_cast<int>(i));
      VORN_ASSERT(PV.Typ == voTY_IfaceRef, "");
      if (!PV.IfaceRef.Obj) {
        e = static_cast<int>(i);
        break;
      }
    }
    if (e < 0) {
      vorn_logError(A, "property array '%s' is full", propName);
      return -1;
    }
  }

  vorn_Propval forward = referenceValue(T, I);
  clsA->writeProp(A, prop->Name.c_str(), &forward, e);

  if (P && Q)
    return linkBack(A, propName, B, clsB, Q, P, e, ifaceIdx);
  return 0;
}

static int connect(vorn_Object *A, const char *PropName, vorn_Object *B,
                   const char *IfaceName) {
  if (vorn_isComponent(A)) {
    vorn_PropName delegated = vorn_componentGetDelegateProp(
        reinterpret_cast<vorn_Component *>(A), PropName);
    if (!delegated.Obj || !delegated.Name)
      return -1;
    A = delegated.Obj;
    PropName = delegated.Name;
  }

  std::string propBase, ifaceBase;
  int propIdx = 0, ifaceIdx = 0;
  if (!objsys::splitIndexedName(PropName, 0, propBase, propIdx)) {
    vorn_logError(A, "vorn_connect: invalid element index in '%s'", PropName);
    return -1;
  }
  if (!objsys::splitIndexedName(IfaceName, 0, ifaceBase, ifaceIdx)) {
    vorn_logError(B, "vorn_connect: invalid element index in '%s'", IfaceName);
    return -1;
  }
  bool indexed = std::strchr(PropName, '[') != nullptr;

  vorn_Object *T = B;
  void *I = nullptr;
  if (vorn_isComponent(B)) {
    vorn_IfaceRef delegated = vorn_componentGetDelegateIface(
        reinterpret_cast<vorn_Component *>(B), ifaceBase.c_str());
    T = delegated.Obj;
    I = delegated.Iface;
  } else {
    I = vorn_getInterface(B, ifaceBase.c_str(), ifaceIdx);
  }

  NativeClass *clsA = classOf(A);
  Property *prop = clsA ? clsA->findProperty(propBase.c_str()) : nullptr;
  vorn_Type c = prop ? prop->getKind() : voTY_Invalid;

  if (!T || !I)
    return -1;
  const char *type = vorn_typenameForInterface(T, I);
  if (prop && !takesType(*prop, type)) {
    vorn_logError(A,
                  "property '%s' takes interfaces of type %s, not %s:%s of "
                  "type %s",
                  PropName, prop->IfaceTypeNames.front().c_str(),
                  vorn_nameForObject(B), IfaceName, type);
    return -1;
  }

  switch (c) {
  case voTY_IfaceRef:
    return connectReference(A, clsA, prop, PropName, indexed, propIdx, B,
                            ifaceBase, ifaceIdx, T, I);
  case voTY_IfaceRefArray: {
    vorn_PropRef Pref = vorn_getPropref(A, propBase.c_str());
    VORN_ASSERT(Pref.Ptr != nullptr, "ifacerefarray is not allocated");
    vorn_ifaceRefArrayPush(static_cast<vorn_IfaceRefArray *>(Pref.Ptr), T, I);
    return 0;
  }
  case voTY_Vector: {
    vorn_Propval held = clsA->readProp(A, propBase.c_str(), 0);
    if (held.Typ != voTY_Vector || held.Vector.Typ != voTY_IfaceRef)
      return -1;
    // The push may move the elements: the property gets the grown record.
    vorn_vecPush(&held.Vector, referenceValue(T, I));
    clsA->writeProp(A, propBase.c_str(), &held, 0);
    return 0;
  }
  default:
    return -1;
  }
}

extern "C" VORN_API int vorn_connect(vorn_Object *A, const char *PropName,
                                     vorn_Object *B, const char *IfaceName) {
  if (!A || !PropName) {
    vorn_logError(A, "vorn_connect: A/PropName is null");
    return -1;
  }
  if (!B || !IfaceName) {
    vorn_logError(B, "vorn_connect: B/IfaceName is null");
    return -1;
  }
  return objsys::guarded(__func__, -1,
                         [&] { return connect(A, PropName, B, IfaceName); });
}
