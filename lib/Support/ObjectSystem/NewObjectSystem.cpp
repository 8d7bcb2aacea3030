//===- NewObjectSystem.cpp - The class and object registry ----------------===//
//
// Classes live in the type registry, objects in the object registry. A
// class X comes with a meta class @X; the records of both are class objects
// entered in the same name map as ordinary objects, so a name is either an
// object, a class or a meta class, never two of them. The root class
// "@MetaClass" is the class of every meta class object and of itself.
//
// Disposal sends the object's notifications around the model's dispose
// function. Members of a component are disposed by their component only:
// the component's list of members would otherwise name a freed object,
// which it would dispose a second time.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/NewObjectSystem.h"

#include "vorn/Assert.h"
#include "vorn/Cpu.h"
#include "vorn/Support/ForgetLoggedObject.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/ObjectUse.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RegisterBank.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn {

static const uint64_t DefaultLoggingFlags = 0x5555555555555555ULL;
static const char RootClassName[] = "@MetaClass";

static void presetCategories(vorn_Class *record) {
  record->LoggingCategories[0] = "";
  record->LoggingCategories[1] = "sim";
  record->LoggingCategories[2] = "target";
  record->LoggingCategories[3] = "config";
}

// The class's own categories (slots 8 to 15) are strdup()'ed by the logging
// engine and go with the record.
static void freeOwnCategories(vorn_Class *record) {
  for (unsigned slot = 8; slot < 16; ++slot) {
    std::free(const_cast<char *>(record->LoggingCategories[slot]));
    record->LoggingCategories[slot] = nullptr;
  }
}

//===----------------------------------------------------------------------===//
// Bare class records
//===----------------------------------------------------------------------===//

vorn_Object *createMetaClass(const char *, int32_t, const vorn_CreateArg *) {
  vorn_Class *record =
      static_cast<vorn_Class *>(std::calloc(1, sizeof(vorn_Class)));
  if (!record)
    return nullptr;
  presetCategories(record);
  return &record->Super;
}

void disposeMetaClass(void *obj) {
  if (!obj)
    return;
  vorn_Class *record = static_cast<vorn_Class *>(obj);
  freeOwnCategories(record);
  std::free(record);
}

vorn_Object *createClass(const char *name, int32_t argc,
                         const vorn_CreateArg *args) {
  return createMetaClass(name, argc, args);
}

void disposeClass(void *obj) { disposeMetaClass(obj); }

//===----------------------------------------------------------------------===//
// NativeClass, registry side
//===----------------------------------------------------------------------===//

NativeClass::NativeClass(const char *name, vorn_ObjectCreateFunc create,
                         vorn_ObjectDisposeFunc dispose, bool isMetaClass)
    : StructType(name, ""), Create(create), Dispose(dispose) {
  std::memset(&ClsObj, 0, sizeof(ClsObj));
  if (isMetaClass) {
    std::string described = "Create new instance of ";
    described += getName().empty() ? "" : getName().substr(1);
    if (CommandMethod *cmd =
            addCommand("new", described.c_str(), classNewCommand))
      cmd->addArg("name", voCOK_String, true, "Name of object to create");
  }
  std::string described = "Dispose instance of " + getName();
  addCommand("delete", described.c_str(), objectDisposeCommand);
}

NativeClass &NativeClass::operator=(NativeClass &&other) {
  if (this == &other)
    return *this;
  freeOwnCategories(&ClsObj);
  StructType::operator=(std::move(other));
  Create = other.Create;
  Dispose = other.Dispose;
  Props = std::move(other.Props);
  Ifaces = std::move(other.Ifaces);
  Cmds = std::move(other.Cmds);
  // Map nodes move as they are: the pointers into them stay valid.
  Ports = std::move(other.Ports);
  PortDocs = std::move(other.PortDocs);
  ImplIfaces = std::move(other.ImplIfaces);
  ClsObj = other.ClsObj;
  Qualifier = other.Qualifier;
  // Whatever pointed at the old place now points here.
  for (auto &entry : Props)
    entry.second.Parent = this;
  for (auto &entry : Ifaces)
    entry.second.Class = this;
  if (ClsObj.Impl == &other)
    ClsObj.Impl = this;
  if (ClsObj.Super.Class == &other.ClsObj)
    ClsObj.Super.Class = &ClsObj;
  if (ClsObj.Super.Name)
    ClsObj.Super.Name = const_cast<char *>(m_Name.c_str());
  // The category names moved with the record.
  for (unsigned slot = 8; slot < 16; ++slot)
    other.ClsObj.LoggingCategories[slot] = nullptr;
  return *this;
}

NativeClass::~NativeClass() {
  // The register banks are kept beside the class.
  registers::forgetClass(this);
  freeOwnCategories(&ClsObj);
}

void NativeClass::fillRecord(vorn_Class *record, vorn_Class *cls,
                             NativeClass *impl) {
  std::memset(record, 0, sizeof(*record));
  vorn_Object &header = record->Super;
  header.Class = cls;
  header.Name = const_cast<char *>(impl->getName().c_str());
  header.LoggingFlags = DefaultLoggingFlags;
  header.IsClassObject = 1;
  record->Impl = impl;
  record->Create = impl->Create;
  record->Dispose = impl->Dispose;
  presetCategories(record);
}

void NativeClass::initMetaClassObject(const char *className) {
  VORN_ASSERT(getName() == RootClassName,
              "meta class objects are filled by the root class");
  std::string metaName = std::string("@") + className;
  NativeClass *Type = getTypeSys().getClassTypeForName(metaName.c_str());
  VORN_ASSERT(Type != nullptr, "");
  fillRecord(&Type->ClsObj, &ClsObj, Type);
}

void NativeClass::initClassObject(const char *, vorn_Class *metaRecord) {
  fillRecord(&ClsObj, metaRecord, this);
}

void NativeClass::initRootClassObject() { fillRecord(&ClsObj, &ClsObj, this); }

void NativeClass::disposeObject(void *obj) {
  VORN_ASSERT(Dispose, "");
  Dispose(obj);
}

void NativeClass::disposeClassObject(vorn_Object *Obj) {
  VORN_ASSERT(Obj == &ClsObj.Super, "");
  // The name is the class's own string.
  Obj->Name = nullptr;
}

bool NativeClass::hasInterface(const char *name) const {
  return name && Ifaces.count(name);
}

void NativeClass::printTypeName() const {
  OutStream &out = outs();
  out << getName() << " <";
  const char *separator = "";
  for (const auto &entry : Ifaces) {
    out << separator << entry.first;
    separator = ", ";
  }
  out << ">\n";
}

//===----------------------------------------------------------------------===//
// Foreign objects
//===----------------------------------------------------------------------===//

Object::Object(const char *name, void *address)
    : Name(name ? name : ""), Address(address) {}

void Object::addField(const char *name, void *address,
                      const vorn::Type *type) {
  if (!name || Fields.containsKey(name))
    return;
  Fields.insert(name, address);
  FieldTypes[address] = type;
}

void *Object::getField(const char *name) const {
  if (!name)
    return nullptr;
  void *const *address = Fields.findByKey(name);
  return address ? *address : nullptr;
}

//===----------------------------------------------------------------------===//
// ObjectSystem
//===----------------------------------------------------------------------===//

ObjectSystem::ObjectSystem() {
  m_CreateFuncTy.setReturnType(&PointerType::s_VoidPtrTy);
  m_CreateFuncTy.recomputeName();
  m_CreateFuncTy.addArg(&PointerType::s_CharPtrTy);
  m_CreateFuncTy.addArg(&IntegerType::s_I32Ty);
  m_CreateFuncTy.addArg(&PointerType::s_VoidPtrTy);
  m_DisposeFuncTy.setReturnType(&VoidType::s_VoidTy);
  m_DisposeFuncTy.recomputeName();
  m_DisposeFuncTy.addArg(&PointerType::s_VoidPtrTy);
}

// The registry is destroyed at exit after the type registry: the class
// records it points to may be gone, so it touches nothing but its own
// containers.
ObjectSystem::~ObjectSystem() = default;

vorn_Object *ObjectSystem::createObject(NativeClass *cls, const char *name,
                                        std::vector<vorn_CreateArg> &args) {
  if (!cls || !name || !cls->Create)
    return nullptr;
  if (m_Names.containsKey(name))
    return nullptr;

  vorn_Object *obj = cls->Create(name, static_cast<int32_t>(args.size()),
                                 args.empty() ? nullptr : args.data());
  if (!obj)
    return nullptr;

  char *copy = strdup(name);
  if (!copy) {
    cls->disposeObject(obj);
    return nullptr;
  }
  obj->Class = &cls->ClsObj;
  obj->Name = copy;
  obj->TimeSource = nullptr;
  obj->Component = nullptr;
  obj->LoggingFlags = DefaultLoggingFlags;
  obj->WillDisposeNotification = -1;
  obj->DisposedNotification = -1;
  obj->IsClassObject = 0;
  obj->IsCheckpointable = 1;
  obj->IsTimeSource = cls->makesTimeSources() ? 1 : 0;
  obj->TraceMemoryReads = 0;
  obj->TraceMemoryWrites = 0;
  obj->BreakOnMemoryRead = 0;
  obj->BreakOnMemoryWrite = 0;

  m_Names.insert(name, obj);
  m_ClassOfObject[obj] = cls;

  if (cls->Qualifier == QualComponent)
    m_Components.push_back(reinterpret_cast<vorn_Component *>(obj));
  if (cls->Qualifier == QualCpu) {
    reinterpret_cast<vorn_Cpu *>(obj)->CPUIndex =
        static_cast<uint32_t>(m_Processors.size());
    m_Processors.push_back(obj);
  }
  if (cls->hasInterface("RegisterIface"))
    m_WithRegisters.push_back(obj);
  if (cls->hasInterface("DebuggerAttachIface"))
    m_WithDebugger.push_back(obj);
  return obj;
}

vorn_Object *ObjectSystem::createObject(const char *className,
                                        const char *name,
                                        std::vector<vorn_CreateArg> &args) {
  return createObject(getTypeSys().getClassTypeForName(className), name,
                      args);
}

template <class T> static void eraseAll(std::vector<T> &list, const void *p) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [p](T entry) {
                              return static_cast<const void *>(entry) == p;
                            }),
             list.end());
}

bool ObjectSystem::mayDispose(const vorn_Object *obj) const {
  if (isObjectInUse(obj))
    return false;
  if (!obj->Component || obj->IsClassObject)
    return true;
  const vorn_Object *owner = reinterpret_cast<const vorn_Object *>(
      obj->Component);
  // The owner is taking its members with it, or is gone and left them.
  return std::find(m_Disposing.begin(), m_Disposing.end(), owner) !=
             m_Disposing.end() ||
         !m_ClassOfObject.count(owner);
}

namespace {
/// Marks an object as being disposed while its dispose function runs.
class DisposingScope {
public:
  DisposingScope(std::vector<const vorn_Object *> &stack,
                 const vorn_Object *obj)
      : Stack(stack) {
    Stack.push_back(obj);
  }
  ~DisposingScope() { Stack.pop_back(); }

private:
  std::vector<const vorn_Object *> &Stack;
};
} // namespace

bool ObjectSystem::disposeObject(vorn_Object *obj) {
  if (!obj)
    return false;
  if (!mayDispose(obj))
    return false;

  vorn_eventEraseAssociatedEvents(obj);
  int64_t disposed = obj->DisposedNotification;
  vorn_notify(obj->WillDisposeNotification, obj);

  if (obj->IsClassObject) {
    eraseAll(m_ClassObjects, obj);
    NativeClass::of(reinterpret_cast<vorn_Class *>(obj))
        ->disposeClassObject(obj);
  } else {
    auto known = m_ClassOfObject.find(obj);
    if (known == m_ClassOfObject.end())
      return true;
    NativeClass *cls = known->second;
    if (cls->Qualifier == QualComponent)
      eraseAll(m_Components, obj);
    if (cls->Qualifier == QualCpu)
      eraseAll(m_Processors, obj);
    if (cls->hasInterface("RegisterIface"))
      eraseAll(m_WithRegisters, obj);
    if (cls->hasInterface("DebuggerAttachIface"))
      eraseAll(m_WithDebugger, obj);

    char *name = obj->Name;
    forgetLoggedObject(obj, true);
    {
      DisposingScope scope(m_Disposing, obj);
      cls->disposeObject(obj);
    }
    forgetLoggedObject(obj, false);
    std::free(name);
    m_ClassOfObject.erase(obj);
  }

  m_Names.erase(obj);
  releaseReferencesTo(obj);
  vorn_notify(disposed, obj);
  return true;
}

void ObjectSystem::disposeAllObjects(bool withClassObjects) {
  std::vector<vorn_Object *> objects, classes, metas;
  vorn_Object *root = nullptr;
  for (const auto &entry : m_Names) {
    vorn_Object *obj = entry.second;
    if (obj->Component)
      continue;
    if (!obj->IsClassObject) {
      objects.push_back(obj);
      continue;
    }
    if (!withClassObjects)
      continue;
    if (entry.first == RootClassName)
      root = obj;
    else if (entry.first[0] == '@')
      metas.push_back(obj);
    else
      classes.push_back(obj);
  }

  m_Processors.clear();
  m_Components.clear();
  m_WithRegisters.clear();
  m_WithDebugger.clear();

  // A dispose function may take other objects with it; those are gone from
  // the map by the time their turn comes.
  for (vorn_Object *obj : objects)
    if (m_ClassOfObject.count(obj))
      disposeObject(obj);
  // Members that their component did not take with it would outlive their
  // classes: also one that its component no longer listed, whose owner was
  // cleared as a reference to the component went. Rounds end when one
  // disposes nothing, so an object in use cannot hold them.
  for (bool progress = true; progress;) {
    std::vector<vorn_Object *> orphans;
    for (const auto &entry : m_Names) {
      vorn_Object *obj = entry.second;
      if (!obj->IsClassObject && m_ClassOfObject.count(obj) &&
          (!obj->Component || !m_ClassOfObject.count(obj->Component)))
        orphans.push_back(obj);
    }
    progress = false;
    for (vorn_Object *obj : orphans)
      if (m_ClassOfObject.count(obj) && disposeObject(obj))
        progress = true;
  }
  for (const std::vector<vorn_Object *> *group : {&classes, &metas})
    for (vorn_Object *obj : *group)
      if (m_Names.containsValue(obj))
        disposeObject(obj);
  if (root && m_Names.containsValue(root))
    disposeObject(root);
}

vorn_Object *ObjectSystem::getObjectForName(const char *name) const {
  if (!name)
    return nullptr;
  vorn_Object *const *obj = m_Names.findByKey(name);
  return obj ? *obj : nullptr;
}

const char *ObjectSystem::getNameForObject(const void *obj) const {
  const std::string *name =
      m_Names.findByValue(static_cast<vorn_Object *>(const_cast<void *>(obj)));
  return name ? name->c_str() : nullptr;
}

NativeClass *ObjectSystem::getTypeForObject(const void *obj) const {
  auto known = m_ClassOfObject.find(obj);
  return known == m_ClassOfObject.end() ? nullptr : known->second;
}

Object *ObjectSystem::registerObject(const char *name, void *address) {
  std::unique_ptr<Object> &slot = m_Foreign[address];
  slot.reset(new Object(name, address));
  return slot.get();
}

void ObjectSystem::initMetaClassObject(const char *className) {
  NativeClass &root = getTypeSys().getMetaClass();
  root.initMetaClassObject(className);
  std::string metaName = std::string("@") + className;
  NativeClass *meta = getTypeSys().getClassTypeForName(metaName.c_str());
  m_Names.insert(metaName, &meta->ClsObj.Super);
  m_ClassObjects.push_back(&meta->ClsObj.Super);
}

void ObjectSystem::initClassObject(const char *className,
                                   vorn_Class *metaRecord) {
  NativeClass *Type = getTypeSys().getClassTypeForName(className);
  VORN_ASSERT(Type != nullptr, "");
  Type->initClassObject(className, metaRecord);
  m_Names.insert(className, &Type->ClsObj.Super);
  m_ClassObjects.push_back(&Type->ClsObj.Super);
}

static ManagedStatic<ObjectSystem> TheObjectSystem;

ObjectSystem &getObjSys() { return *TheObjectSystem; }

ObjectSystem &getAllObjects() { return getObjSys(); }
TypeSystem &getAllClasses() { return getTypeSys(); }
const std::vector<vorn_Object *> &getAllClassObjects() {
  return getObjSys().getClassObjects();
}
const std::vector<vorn_Object *> &getAllProcessors() {
  return getObjSys().getProcessors();
}
const std::vector<vorn_Component *> &getAllComponents() {
  return getObjSys().getComponents();
}
const std::vector<vorn_Object *> &getAllObjectsWithRegisters() {
  return getObjSys().getObjectsWithRegisters();
}
const std::vector<vorn_Object *> &getAllObjectsWithDebuggerAttachIface() {
  return getObjSys().getObjectsWithDebuggerAttachIface();
}
vorn_Type getIDForType(const Type *ty) { return getTypeSys().getIDForType(ty); }

//===----------------------------------------------------------------------===//
// TypeSystem, class side
//===----------------------------------------------------------------------===//

void TypeSystem::initMetaClass() {
  m_MetaClass.reset(
      new NativeClass(RootClassName, createClass, disposeClass, true));
  m_MetaClass->initRootClassObject();
  enterMetaClass();
}

void TypeSystem::enterMetaClass() {
  if (m_MetaClass)
    m_Classes.insert(m_MetaClass->getName(), m_MetaClass.get());
}

NativeClass *TypeSystem::registerClass(const char *name,
                                       vorn_ObjectCreateFunc create,
                                       vorn_ObjectDisposeFunc dispose) {
  if (!name)
    return nullptr;
  std::string metaName = std::string("@") + name;
  // Classes, meta classes and objects share the name map of the object
  // registry: a class may take neither name of an existing class or object.
  ObjectSystem &objects = getObjSys();
  if (m_Classes.containsKey(name) || m_Classes.containsKey(metaName) ||
      objects.getObjectForName(name) ||
      objects.getObjectForName(metaName.c_str()))
    return nullptr;

  std::unique_ptr<NativeClass> meta(new NativeClass(
      metaName.c_str(), createMetaClass, disposeMetaClass, true));
  std::unique_ptr<NativeClass> cls(new NativeClass(name, create, dispose,
                                                   false));
  NativeClass *metaRaw = meta.get();
  NativeClass *clsRaw = cls.get();
  m_Classes.insert(metaName, metaRaw);
  m_Classes.insert(name, clsRaw);
  metaRaw->addStandardProperties();
  clsRaw->addStandardProperties();
  takeOwnership(std::move(meta));
  takeOwnership(std::move(cls));

  objects.initMetaClassObject(name);
  objects.initClassObject(name, &metaRaw->ClsObj);
  return clsRaw;
}

} // namespace vorn
