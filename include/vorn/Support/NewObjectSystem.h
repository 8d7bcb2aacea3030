//===- NewObjectSystem.h - Classes, objects and their properties -*- C++ -*-===//
//
// The registry behind the plain functions of vorn/Objsys.h and
// vorn/Properties.h. A class is a vorn::NativeClass: a record type whose
// fields are the class's normal properties at their offsets in the model's
// record, plus the tables of properties and class commands and the class
// record that is the class object. The live objects are in the singleton
// vorn::ObjectSystem; the classes are owned by the type registry
// (vorn::TypeSystem), which also holds the root class "@MetaClass".
//
// Every table is an ordered map keyed by name (byte order), so listings come
// in name order. Nothing here locks; the registry is used from one thread at
// a time, and the property tables change only while plug-ins register their
// classes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_NEWOBJECTSYSTEM_H
#define VORN_SUPPORT_NEWOBJECTSYSTEM_H

#include "vorn/Compiler.h"
#include "vorn/Objsys.h"
#include "vorn/Support/Bimap.h"
#include "vorn/Support/Function.h"
#include "vorn/Support/Interface.h"
#include "vorn/Support/TypeSystem.h"
#include "vorn/TimeSource.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace cl {
class Interpreter;
}

class NativeClass;

/// The qualifier codes of classes.
enum ClassQualifier : int32_t {
  QualNone = 0,
  QualCpu = 1,
  QualMachine = 2,
  QualMemory = 4,
  QualComponent = 5,
  QualClock = 6,
};

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

/// One declared property of a class, held by value in the class's table.
///
/// The four model functions sit in vorn::Function slots named after the
/// property ("_wr", "_rd", "_set", "_get"); an empty slot has a null address,
/// and only the address decides the access path.
class VORN_API Property {
public:
  Property(NativeClass *parent, const char *name, const vorn::Type *ty,
           const char *doc, bool isPseudo);
  Property(const Property &) = default;
  ~Property();

  void setWriterFn(vorn_PropWriter fn);
  void setReaderFn(vorn_PropReader fn);
  /// On a pseudo-property without a writer the setter becomes the writer.
  void setSetterFn(vorn_PropWriter fn);
  /// On a pseudo-property without a reader the getter becomes the reader.
  void setGetterFn(vorn_PropReader fn);

  vorn_PropWriter writerFn() const { return asWriter(Writer); }
  vorn_PropReader readerFn() const { return asReader(Reader); }
  vorn_PropWriter setterFn() const { return asWriter(Setter); }
  vorn_PropReader getterFn() const { return asReader(Getter); }

  bool isArray() const;
  /// Whether a register bank of the class has a register of this name.
  bool isRegister() const;
  /// One element is an interface reference (a reference array is not).
  bool isIfaceRef() const;
  /// The array length; 1 for one element.
  uint64_t getLength() const;
  /// The array length, a vector property's current size, else 1.
  uint64_t getDynLength(const void *obj) const;
  /// The kind of one element (voTY_Obj for voTY_InternalPtr).
  vorn_Type getKind() const { return Kind; }
  /// The type of one element.
  const vorn::Type *getElementType() const;

  /// Calls the getter, which must exist.
  vorn_Propval getProp(void *obj, int idx) const;
  /// Calls the setter, which must exist.
  void setProp(void *obj, const vorn_Propval *val, int idx) const;

  /// The storage itself, without model code (the raw get and set). An
  /// element outside an array reads as 0 of its kind and is not stored.
  vorn_Propval getRaw(void *obj, int idx) const;
  void setRaw(void *obj, const vorn_Propval *val, int idx) const;

  NativeClass *Parent;
  std::string Name;
  std::string Doc;
  Function Writer;
  Function Reader;
  Function Setter;
  Function Getter;
  /// The interface type of an interface-reference property, when known.
  StructType *IfaceType = nullptr;
  /// The interface type names a connection may give this reference, bound
  /// or not: the declared one first, then those the class also accepts.
  std::vector<std::string> IfaceTypeNames;
  /// The element type, or a vorn::ArrayType for several elements.
  const vorn::Type *Type;
  bool IsPseudo;
  uint64_t Offset = 0;

private:
  static vorn_PropWriter asWriter(const Function &fn) {
    return reinterpret_cast<vorn_PropWriter>(fn.m_Addr);
  }
  static vorn_PropReader asReader(const Function &fn) {
    return reinterpret_cast<vorn_PropReader>(fn.m_Addr);
  }

  vorn_Type Kind;
};

/// "regs[3]" gives "regs"; a text without "[" is its own name.
VORN_API std::string parseName(const char *text);
/// The index in brackets of \p text, or \p defaultIndex when there is none
/// (or a "]" comes before the "["). A missing number throws
/// std::invalid_argument, one outside int throws std::out_of_range.
VORN_API int parseIndex(const char *text, int defaultIndex);

//===----------------------------------------------------------------------===//
// Class commands
//===----------------------------------------------------------------------===//

/// One parameter of a class command.
class VORN_API CmdArg {
public:
  CmdArg(const char *name, vorn_CmdOptionKind kind, bool required,
         const char *doc);

  std::string Name;
  std::string Doc;
  vorn_CmdOptionKind Kind;
  bool Required;
};

/// A command of a class, invoked as object name, ".", command name.
class VORN_API CommandMethod {
public:
  CommandMethod(const char *name, const char *doc,
                vorn_ClassCommandFunc handler);

  /// False, with nothing changed, for a name that is a parameter already.
  bool addArg(const char *name, vorn_CmdOptionKind kind, bool required,
              const char *doc);

  /// Checks every named argument against the parameters (name, then kind)
  /// and that every required parameter is given, raising the error on
  /// \p interp and returning -1 before the handler runs when one fails;
  /// otherwise the handler's result.
  int invokeCommand(vorn_Object *obj, cl::Interpreter *interp,
                    const std::vector<vorn_CmdArg> &args) const;

  std::string Name;
  std::string Doc;
  vorn_ClassCommandFunc Handler;
  std::map<std::string, CmdArg, std::less<>> Args;
};

/// The class commands every class has: "new" (of meta classes, so that it
/// runs on class objects) and "delete".
VORN_API int classNewCommand(vorn_Object *classObject, void *context,
                             int argc, const vorn_CmdArg *argv);
VORN_API int objectDisposeCommand(vorn_Object *obj, void *context, int argc,
                                  const vorn_CmdArg *argv);

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

/// A registered class. Its record ClsObj is the class object.
class VORN_API NativeClass : public StructType {
public:
  // Ordered by name; looked up by C text without making a string.
  using PropertyMap = std::map<std::string, Property, std::less<>>;
  using CommandMap = std::map<std::string, CommandMethod, std::less<>>;
  using InterfaceMap = std::map<std::string, Interface, std::less<>>;

  /// A class with empty tables and a zero-filled record. A meta class gets
  /// the command "new", every class the command "delete".
  NativeClass(const char *name, vorn_ObjectCreateFunc create,
              vorn_ObjectDisposeFunc dispose, bool isMetaClass);
  NativeClass(const NativeClass &) = delete;
  NativeClass &operator=(const NativeClass &) = delete;
  /// Moves everything over and points the record and the properties at the
  /// new place.
  NativeClass &operator=(NativeClass &&other);
  ~NativeClass() override;

  /// The class behind an object's record (a class object's is its meta
  /// class).
  static NativeClass *of(const vorn_Object *obj) {
    return static_cast<NativeClass *>(obj->Class->Impl);
  }
  static NativeClass *of(const vorn_Class *cls) {
    return static_cast<NativeClass *>(cls->Impl);
  }

  vorn_Class *getClassRecord() { return &ClsObj; }
  const vorn_Class *getClassRecord() const { return &ClsObj; }

  /// Run on "@MetaClass": fills the record of the meta class of class
  /// \p className.
  void initMetaClassObject(const char *className);
  /// Fills this class's record; its class is \p metaRecord.
  void initClassObject(const char *className, vorn_Class *metaRecord);
  /// Fills the root's own record (its class is itself).
  void initRootClassObject();
  /// Runs the dispose function on an ordinary object of the class.
  void disposeObject(void *obj);
  /// Takes back the class object, which must be this class's own record.
  void disposeClassObject(vorn_Object *Obj);

  /// The class name, " <", the interface names, ">" and a newline on
  /// standard output.
  void printTypeName() const;

  /// Writes the class reference in AsciiDoc to \p file; the register
  /// pictures are embedded as bytefield blocks when \p embed is set, else
  /// linked as the images generateRegImages makes (ClassReference.cpp).
  void generateDocs(const char *file, bool embed) const;
  /// Writes one bytefield picture description per register with fields into
  /// \p dir and renders each to SVG with bytefield-svg.
  void generateRegImages(const char *dir) const;

  CommandMethod *addCommand(const char *name, const char *doc,
                            vorn_ClassCommandFunc fn);
  CommandMap::iterator cmd_find(const char *name);
  CommandMap::const_iterator cmd_find(const char *name) const;
  bool hasCommand(const char *name) const;
  bool hasInterface(const char *name) const;

  /// "Class", "Name", "TimeSource", "Component", "LoggingFlags" at their
  /// header fields; names already present are left alone.
  void addStandardProperties();
  /// False, with nothing changed, when the name is taken.
  bool addProperty(const char *name, const vorn::Type *ty, uint64_t offset,
                   const char *doc);
  bool addPseudoProperty(const char *name, const vorn::Type *ty,
                         const char *doc);
  PropertyMap::iterator prop_find(const char *name);
  PropertyMap::const_iterator prop_find(const char *name) const;
  /// The property of that exact name, or null.
  Property *findProperty(const char *name);
  const Property *findProperty(const char *name) const;
  bool hasProperty(const char *name) const;

  /// The four access paths: the model function when the property has it,
  /// else the storage of a normal property; nothing (the invalid value) for
  /// a pseudo-property without the function or an absent property.
  vorn_Propval getProp(void *obj, const char *name, int idx) const;
  vorn_Propval readProp(void *obj, const char *name, int idx) const;
  void setProp(void *obj, const char *name, const vorn_Propval *val,
               int idx) const;
  void writeProp(void *obj, const char *name, const vorn_Propval *val,
                 int idx) const;
  vorn_Propval getRawProp(void *obj, const char *name, int idx) const;
  void setRawProp(void *obj, const char *name, const vorn_Propval *val,
                  int idx) const;

  // Interfaces and ports (Interfaces.cpp).
  /// False, with nothing changed, for a null name, a name the class has or
  /// a count of 0; the records are first + i * stride.
  bool addInterface(const char *name, const StructType *type, void *first,
                    size_t count, size_t stride, const char *doc);
  InterfaceMap::iterator iface_find(const char *name);
  InterfaceMap::const_iterator iface_find(const char *name) const;
  /// The interface of that exact name, or null.
  Interface *findInterface(const char *name);
  const Interface *findInterface(const char *name) const;
  /// The interface that first published the record \p impl, or null.
  const Interface *interfaceForImpl(const void *impl) const;
  /// Pairs a reference property (kind 15 or 16) with an interface of this
  /// class; false, with nothing changed, when either is missing.
  bool addPort(const char *propertyName, const char *interfaceName,
               const char *doc);
  Interface *getPortIface(Property *prop) const;
  Property *getPortProp(Interface *iface) const;

  vorn_ObjectCreateFunc Create;
  vorn_ObjectDisposeFunc Dispose;
  PropertyMap Props;
  InterfaceMap Ifaces;
  CommandMap Cmds;
  bimap<Property *, Interface *> Ports;
  std::map<Property *, std::string> PortDocs;
  std::map<const void *, Interface *> ImplIfaces;
  vorn_Class ClsObj;
  int32_t Qualifier = QualNone;
  /// Whether the objects of the class are time sources (processors,
  /// machines and clocks).
  bool makesTimeSources() const {
    return Qualifier == QualCpu || Qualifier == QualMachine ||
           Qualifier == QualClock;
  }

  /// The stored properties that can name another object (object and
  /// interface references, reference arrays), found once and again only
  /// when the class has gained properties (ReferenceRelease.cpp).
  const std::vector<const Property *> &referenceProperties() const;

private:
  mutable std::vector<const Property *> m_ReferenceProps;
  mutable size_t m_ReferencePropsOf = 0;

  void fillRecord(vorn_Class *record, vorn_Class *cls, NativeClass *impl);
};

/// The class behind a class record, or null for none or a record that no
/// registered class stands behind.
inline NativeClass *classOf(const vorn_Class *cls) {
  return cls && cls->Impl ? NativeClass::of(cls) : nullptr;
}
/// The class behind an object's record, or null as above.
inline NativeClass *classOf(const vorn_Object *obj) {
  return obj ? classOf(obj->Class) : nullptr;
}

/// A zero-filled value, of the invalid type: what a failed read returns.
inline vorn_Propval invalidValue() {
  vorn_Propval value;
  std::memset(&value, 0, sizeof(value));
  return value;
}

/// The create and dispose functions of meta classes and of "@MetaClass":
/// bare class records.
VORN_API vorn_Object *createMetaClass(const char *name, int32_t argc,
                                      const vorn_CreateArg *args);
VORN_API void disposeMetaClass(void *obj);
VORN_API vorn_Object *createClass(const char *name, int32_t argc,
                                  const vorn_CreateArg *args);
VORN_API void disposeClass(void *obj);

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

/// A named description of an object that lives outside the object system:
/// its name, its address and the table of its published fields.
class VORN_API Object {
public:
  Object(const char *name, void *address = nullptr);

  /// The first publication of a name stays.
  void addField(const char *name, void *address, const vorn::Type *type);
  /// The field's address, or null.
  void *getField(const char *name) const;
  std::map<void *, const vorn::Type *> getFieldsTypeMap() const {
    return FieldTypes;
  }

  std::string Name;
  void *Address;
  bimap<std::string, void *> Fields;
  std::map<void *, const vorn::Type *> FieldTypes;
};

/// The live objects.
class VORN_API ObjectSystem {
public:
  ObjectSystem();
  ObjectSystem(const ObjectSystem &) = delete;
  ObjectSystem &operator=(const ObjectSystem &) = delete;
  ~ObjectSystem();

  /// The new object, or null for a null class or name, a name in use (by
  /// an object, a class or a meta class) or a failing create function.
  vorn_Object *createObject(NativeClass *cls, const char *name,
                            std::vector<vorn_CreateArg> &args);
  vorn_Object *createObject(const char *className, const char *name,
                            std::vector<vorn_CreateArg> &args);
  /// False when the disposal was refused: a member of a component that is
  /// not being disposed by its component.
  bool disposeObject(vorn_Object *obj);
  /// Every object but the members of components, then (when asked) the
  /// classes, meta classes and last "@MetaClass", each group in name order.
  void disposeAllObjects(bool withClassObjects);

  vorn_Object *getObjectForName(const char *name) const;
  const char *getNameForObject(const void *obj) const;
  /// The class of a registered ordinary object, else null.
  NativeClass *getTypeForObject(const void *obj) const;

  /// Replaces any earlier description of the same address.
  Object *registerObject(const char *name, void *address);

  /// Fill and register the two class objects of a newly registered class.
  void initMetaClassObject(const char *className);
  void initClassObject(const char *className, vorn_Class *metaRecord);

  const bimap<std::string, vorn_Object *> &getNameMap() const {
    return m_Names;
  }
  const std::vector<vorn_Object *> &getClassObjects() const {
    return m_ClassObjects;
  }
  const std::vector<vorn_Object *> &getProcessors() const {
    return m_Processors;
  }
  const std::vector<vorn_Component *> &getComponents() const {
    return m_Components;
  }
  const std::vector<vorn_Object *> &getObjectsWithRegisters() const {
    return m_WithRegisters;
  }
  const std::vector<vorn_Object *> &getObjectsWithDebuggerAttachIface() const {
    return m_WithDebugger;
  }
  void clearClassObjects() { m_ClassObjects.clear(); }

  const FunctionType &getCreateFuncType() const { return m_CreateFuncTy; }
  const FunctionType &getDisposeFuncType() const { return m_DisposeFuncTy; }

private:
  bool mayDispose(const vorn_Object *obj) const;
  /// Clears every object and interface reference that another object's
  /// stored properties hold to \p obj (ReferenceRelease.cpp).
  void releaseReferencesTo(const vorn_Object *obj);

  bimap<std::string, vorn_Object *> m_Names;
  std::map<const void *, NativeClass *> m_ClassOfObject;
  std::vector<vorn_Object *> m_ClassObjects;
  std::vector<vorn_Object *> m_Processors;
  std::vector<vorn_Component *> m_Components;
  std::vector<vorn_Object *> m_WithRegisters;
  std::vector<vorn_Object *> m_WithDebugger;
  std::map<const void *, std::unique_ptr<Object>> m_Foreign;
  FunctionType m_CreateFuncTy;
  FunctionType m_DisposeFuncTy;
  /// The objects whose dispose functions are running; their members may be
  /// disposed meanwhile.
  std::vector<const vorn_Object *> m_Disposing;
};

/// The object registry, made on first use.
VORN_API ObjectSystem &getObjSys();

// The registries and their lists.
VORN_API ObjectSystem &getAllObjects();
VORN_API TypeSystem &getAllClasses();
VORN_API const std::vector<vorn_Object *> &getAllClassObjects();
VORN_API const std::vector<vorn_Object *> &getAllProcessors();
VORN_API const std::vector<vorn_Component *> &getAllComponents();
VORN_API const std::vector<vorn_Object *> &getAllObjectsWithRegisters();
VORN_API const std::vector<vorn_Object *> &
getAllObjectsWithDebuggerAttachIface();
VORN_API vorn_Type getIDForType(const Type *ty);

} // namespace vorn

#endif
