//===- Objsys.cpp - Plain functions of classes and objects ----------------===//
//
// Thin wrappers over the two registries for plug-ins. The qualifier tests
// and vorn_getVTable sit on hot paths of processor and memory models: they
// only follow the object's class record, never look anything up.
//
//===----------------------------------------------------------------------===//

#include "ObjsysGuard.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/ObjectUse.h"
#include "vorn/Support/PluginManager.h"

#include <cctype>
#include <vector>

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

/// The record models publish as "ObjectIface"; only timeSourceSet is
/// called here, so the other slots are kept as bare pointers.
struct ObjectIfaceSlots {
  void *serialise;
  void *deserialise;
  void *checkSanity;
  void (*timeSourceSet)(void *obj);
  void *printObject;
};

static int32_t qualifierOf(const vorn_Object *obj) {
  if (!obj || !obj->Class || !obj->Class->Impl)
    return QualNone;
  return NativeClass::of(obj)->Qualifier;
}

/// Letters and digits are the C library's; the separator may not end the
/// name nor be followed by anything but a letter or "_".
static int followsNamingRule(const char *name, char separator) {
  if (!name)
    return 0;
  auto isStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
  if (!isStart(*p))
    return 0;
  for (++p; *p; ++p) {
    if (*p == static_cast<unsigned char>(separator)) {
      if (!isStart(p[1]))
        return 0;
      continue;
    }
    if (!std::isalnum(*p) && *p != '_')
      return 0;
  }
  return 1;
}

extern "C" {

VORN_API vorn_Class *vorn_registerClass(const char *Name,
                                        vorn_ObjectCreateFunc Create,
                                        vorn_ObjectDisposeFunc Dispose) {
  return guarded(__func__, static_cast<vorn_Class *>(nullptr),
                 [&]() -> vorn_Class * {
                   NativeClass *cls =
                       getTypeSys().registerClass(Name, Create, Dispose);
                   if (!cls)
                     return nullptr;
                   cls->addStandardProperties();
                   return cls->getClassRecord();
                 });
}

VORN_API vorn_Object *vorn_createObject(const char *ClassName,
                                        const char *ObjName,
                                        const vorn_CreateArg *Args) {
  return guarded(__func__, static_cast<vorn_Object *>(nullptr), [&] {
    std::vector<vorn_CreateArg> args;
    for (const vorn_CreateArg *arg = Args; arg && arg->Key; ++arg)
      args.push_back(*arg);
    return getObjSys().createObject(ClassName, ObjName, args);
  });
}

VORN_API void vorn_disposeObject(vorn_Object *Obj) {
  if (!Obj)
    return;
  guardedVoid(__func__, [&] {
    if (getObjSys().disposeObject(Obj)) {
      // The register directory may name the object.
      purgeRegisterCache();
      return;
    }
    if (isObjectInUse(Obj)) {
      vorn_logError(Obj, "cannot dispose object '%s' while it is in use",
                    Obj->Name ? Obj->Name : "");
      return;
    }
    const vorn_Object *owner =
        reinterpret_cast<const vorn_Object *>(Obj->Component);
    vorn_logError(Obj,
                  "cannot dispose object '%s', it is owned by component '%s'",
                  Obj->Name ? Obj->Name : "",
                  owner && owner->Name ? owner->Name : "");
  });
}

VORN_API vorn_Object *vorn_objectForName(const char *Name) {
  return guarded(__func__, static_cast<vorn_Object *>(nullptr),
                 [&] { return getObjSys().getObjectForName(Name); });
}

VORN_API vorn_Class *vorn_classForName(const char *Name) {
  return guarded(__func__, static_cast<vorn_Class *>(nullptr),
                 [&]() -> vorn_Class * {
                   NativeClass *cls = getTypeSys().getClassTypeForName(Name);
                   return cls ? cls->getClassRecord() : nullptr;
                 });
}

VORN_API void vorn_objsysClear(void) {
  guardedVoid(__func__, [] {
    purgeRegisterCache();
    ObjectSystem &objects = getObjSys();
    objects.disposeAllObjects(true);
    objects.clearClassObjects();
    getTypeSys().disposeTypes();
    // The next load of a plug-in registers its classes anew.
    objsys::clearLoadedPlugins();
  });
}

VORN_API void vorn_objsysClearObjects(void) {
  guardedVoid(__func__, [] {
    purgeRegisterCache();
    getObjSys().disposeAllObjects(false);
  });
}

VORN_API void vorn_qualifyAs(vorn_Class *Cls, int32_t Code) {
  if (Cls && Cls->Impl)
    NativeClass::of(Cls)->Qualifier = Code;
}

VORN_API void vorn_qualifyAsCpu(vorn_Class *Cls) { vorn_qualifyAs(Cls, QualCpu); }

VORN_API void vorn_qualifyAsMachine(vorn_Class *Cls) {
  vorn_qualifyAs(Cls, QualMachine);
}

VORN_API void vorn_qualifyAsMemory(vorn_Class *Cls) {
  vorn_qualifyAs(Cls, QualMemory);
}

VORN_API int vorn_isQualifiedAs(const vorn_Object *Obj, int32_t Code) {
  return Obj && qualifierOf(Obj) == Code ? 1 : 0;
}

VORN_API int vorn_isCpu(const vorn_Object *Obj) {
  return vorn_isQualifiedAs(Obj, QualCpu);
}

VORN_API int vorn_isMachine(const vorn_Object *Obj) {
  return vorn_isQualifiedAs(Obj, QualMachine);
}

VORN_API int vorn_isMemory(const vorn_Object *Obj) {
  return vorn_isQualifiedAs(Obj, QualMemory);
}

VORN_API int vorn_isComponent(const vorn_Object *Obj) {
  return vorn_isQualifiedAs(Obj, QualComponent);
}

VORN_API vorn_Object **vorn_getProcessors(void) {
  const std::vector<vorn_Object *> &list = getObjSys().getProcessors();
  return list.empty() ? nullptr : const_cast<vorn_Object **>(list.data());
}

VORN_API vorn_Component **vorn_getComponents(void) {
  const std::vector<vorn_Component *> &list = getObjSys().getComponents();
  return list.empty() ? nullptr : const_cast<vorn_Component **>(list.data());
}

VORN_API size_t vorn_getProcessorCount(void) {
  return getObjSys().getProcessors().size();
}

VORN_API size_t vorn_getComponentCount(void) {
  return getObjSys().getComponents().size();
}

VORN_API void vorn_foreachObject(void (*Fn)(vorn_Object *Obj, void *Arg),
                                 void *Arg) {
  if (!Fn)
    return;
  for (const auto &entry : getObjSys().getNameMap())
    Fn(entry.second, Arg);
}

VORN_API void vorn_foreachClass(void (*Fn)(vorn_Object *ClsObj, void *Arg),
                                void *Arg) {
  if (!Fn)
    return;
  for (vorn_Object *obj : getObjSys().getClassObjects())
    Fn(obj, Arg);
}

VORN_API void vorn_foreachProcessor(void (*Fn)(vorn_Object *Cpu, void *Arg),
                                    void *Arg) {
  if (!Fn)
    return;
  for (vorn_Object *obj : getObjSys().getProcessors())
    Fn(obj, Arg);
}

VORN_API int vorn_classHasCommand(const vorn_Class *Cls, const char *Name) {
  return Cls && Cls->Impl && NativeClass::of(Cls)->hasCommand(Name) ? 1 : 0;
}

VORN_API void vorn_setTimeSource(vorn_Object *Obj, void *TimeSource) {
  if (!Obj)
    return;
  Obj->TimeSource = static_cast<vorn_TimeSource *>(TimeSource);
  guardedVoid(__func__, [&] {
    const ObjectIfaceSlots *iface = static_cast<const ObjectIfaceSlots *>(
        vorn_getInterface(Obj, "ObjectIface", 0));
    if (iface && iface->timeSourceSet)
      iface->timeSourceSet(Obj);
  });
}

VORN_API int vorn_setVTable(vorn_Class *Cls, void *VTable) {
  if (!Cls)
    return -1;
  Cls->VTable = VTable;
  return 0;
}

VORN_API void *vorn_getVTableForClass(const vorn_Class *Cls) {
  return Cls ? Cls->VTable : nullptr;
}

VORN_API void *vorn_getVTable(const vorn_Object *Obj) {
  return Obj->Class->VTable;
}

VORN_API int vorn_isValidObjectName(const char *Name) {
  return followsNamingRule(Name, '-');
}

VORN_API int vorn_isValidClassName(const char *Name) {
  return followsNamingRule(Name, '-');
}

VORN_API int vorn_isValidInterfaceName(const char *Name) {
  return followsNamingRule(Name, '-');
}

VORN_API int vorn_isValidPropertyName(const char *Name) {
  return followsNamingRule(Name, '.');
}

} // extern "C"
