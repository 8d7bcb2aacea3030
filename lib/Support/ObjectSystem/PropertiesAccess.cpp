//===- PropertiesAccess.cpp - Plain functions of properties ---------------===//
//
// The plug-in interface of properties: declaration while a class is
// registered, queries, and the four access paths with their typed
// families. Each function reaches the class through the object's record
// (object, class record, its vorn::NativeClass) and looks the name up
// exactly. Misuse by a model (a wrong kind for a typed family) stops the
// process; anything the C++ side throws is reported and becomes the
// function's failure result.
//
//===----------------------------------------------------------------------===//

#include "ObjsysGuard.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Vector.h"

#include <cstring>
#include <memory>

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

static const Property *lookupProperty(const vorn_Object *obj,
                                      const char *name) {
  NativeClass *cls = name ? classOf(obj) : nullptr;
  return cls ? cls->findProperty(name) : nullptr;
}

//===----------------------------------------------------------------------===//
// Declaration
//===----------------------------------------------------------------------===//

// A kind outside 1 to 21 has no type, and a negative offset would place the
// storage before the record: neither can be declared.
static const vorn::Type *declarableType(NativeClass *cls, const char *name,
                                        vorn_Type kind, int offset) {
  if (!cls || !name)
    return nullptr;
  const vorn::Type *ty = kind > voTY_Invalid && kind < VORN_TYPE_COUNT
                             ? getTypeSys().getTypeForID(kind)
                             : nullptr;
  if (!ty || offset < 0) {
    vorn_logError(nullptr,
                  "cannot declare property '%s' of class '%s': %s", name,
                  cls->getName().c_str(),
                  ty ? "negative offset" : "invalid kind");
    return nullptr;
  }
  return ty;
}

static bool addArray(NativeClass *cls, const char *name, int offset,
                     vorn_Type kind, int count, const char *doc,
                     bool pseudo) {
  const vorn::Type *elem = declarableType(cls, name, kind, pseudo ? 0 : offset);
  if (!elem || count <= 0)
    return false;
  std::unique_ptr<ArrayType> arr(
      new ArrayType(elem, static_cast<uint64_t>(count)));
  const ArrayType *raw = arr.get();
  getTypeSys().registerType(std::move(arr));
  return pseudo ? cls->addPseudoProperty(name, raw, doc)
                : cls->addProperty(name, raw, static_cast<uint64_t>(offset),
                                   doc);
}

extern "C" {

VORN_API void vorn_addProperty(vorn_Class *Cls, const char *Name, int Offset,
                               vorn_Type Kind, int Count, vorn_PropWriter Wr,
                               vorn_PropReader Rd, const char *Doc) {
  guardedVoid(__func__, [&] {
    NativeClass *cls = classOf(Cls);
    if (!cls || Count <= 0)
      return;
    if (Count == 1) {
      const vorn::Type *ty = declarableType(cls, Name, Kind, Offset);
      if (!ty || !cls->addProperty(Name, ty, static_cast<uint64_t>(Offset),
                                   Doc))
        return;
    } else if (!addArray(cls, Name, Offset, Kind, Count, Doc, false)) {
      return;
    }
    Property *prop = cls->findProperty(Name);
    prop->setWriterFn(Wr);
    prop->setReaderFn(Rd);
  });
}

VORN_API int vorn_addScalarProperty(vorn_Class *Cls, const char *Name,
                                    int Offset, vorn_Type Kind,
                                    const char *Doc) {
  return guarded(__func__, 1, [&] {
    NativeClass *cls = classOf(Cls);
    const vorn::Type *ty = declarableType(cls, Name, Kind, Offset);
    return ty && cls->addProperty(Name, ty, static_cast<uint64_t>(Offset), Doc)
               ? 0
               : 1;
  });
}

VORN_API int vorn_addArrayProperty(vorn_Class *Cls, const char *Name,
                                   int Offset, vorn_Type Kind, int Count,
                                   const char *Doc) {
  return guarded(__func__, 1, [&] {
    return addArray(classOf(Cls), Name, Offset, Kind, Count, Doc, false) ? 0
                                                                        : 1;
  });
}

VORN_API void vorn_addPseudoProperty(vorn_Class *Cls, const char *Name,
                                     vorn_Type Kind, int Count,
                                     vorn_PropWriter Wr, vorn_PropReader Rd,
                                     vorn_PropWriter Setter,
                                     vorn_PropReader Getter,
                                     const char *Doc) {
  guardedVoid(__func__, [&] {
    NativeClass *cls = classOf(Cls);
    if (!cls || Count <= 0)
      return;
    if (Count == 1) {
      const vorn::Type *ty = declarableType(cls, Name, Kind, 0);
      if (!ty || !cls->addPseudoProperty(Name, ty, Doc))
        return;
    } else if (!addArray(cls, Name, 0, Kind, Count, Doc, true)) {
      return;
    }
    Property *prop = cls->findProperty(Name);
    prop->setWriterFn(Wr);
    prop->setReaderFn(Rd);
    prop->setSetterFn(Setter);
    prop->setGetterFn(Getter);
  });
}

VORN_API int vorn_addScalarPseudoProperty(vorn_Class *Cls, const char *Name,
                                          vorn_Type Kind, const char *Doc) {
  return guarded(__func__, 1, [&] {
    NativeClass *cls = classOf(Cls);
    const vorn::Type *ty = declarableType(cls, Name, Kind, 0);
    return ty && cls->addPseudoProperty(Name, ty, Doc) ? 0 : 1;
  });
}

VORN_API int vorn_addArrayPseudoProperty(vorn_Class *Cls, const char *Name,
                                         vorn_Type Kind, int Count,
                                         const char *Doc) {
  return guarded(__func__, 1, [&] {
    return addArray(classOf(Cls), Name, 0, Kind, Count, Doc, true) ? 0 : 1;
  });
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

VORN_API int vorn_objectHasProp(vorn_Object *Obj, const char *Name) {
  return lookupProperty(Obj, Name) ? 1 : 0;
}

VORN_API int vorn_objectHasIface(vorn_Object *Obj, const char *Name) {
  NativeClass *cls = Name ? classOf(Obj) : nullptr;
  return cls && cls->hasInterface(Name) ? 1 : 0;
}

VORN_API int vorn_objectHasCmd(vorn_Object *Obj, const char *Name) {
  NativeClass *cls = Name ? classOf(Obj) : nullptr;
  return cls && cls->hasCommand(Name) ? 1 : 0;
}

VORN_API int vorn_isPseudoProperty(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  return prop && prop->IsPseudo ? 1 : 0;
}

VORN_API int vorn_isNormalProperty(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  return prop && !prop->IsPseudo ? 1 : 0;
}

VORN_API vorn_Type vorn_getPropType(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  return prop ? prop->getKind() : voTY_Invalid;
}

VORN_API int vorn_getPropLength(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  return prop ? static_cast<int>(prop->getLength()) : -1;
}

VORN_API int vorn_getPropDynLength(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  if (!prop)
    return -1;
  if (prop->isArray())
    return static_cast<int>(prop->getLength());
  vorn_Type kind = prop->getKind();
  if (kind != voTY_IfaceRefArray && kind != voTY_Vector)
    return 1;
  if (prop->IsPseudo)
    return -1;
  const unsigned char *field =
      reinterpret_cast<const unsigned char *>(Obj) + prop->Offset;
  if (kind == voTY_IfaceRefArray)
    return static_cast<int>(
        reinterpret_cast<const vorn_IfaceRefArray *>(field)->Size);
  return static_cast<int>(
      vorn_vecGetSize(reinterpret_cast<const vorn_Vector *>(field)));
}

VORN_API vorn_PropRef vorn_getPropref(vorn_Object *Obj, const char *Name) {
  vorn_PropRef ref = {voTY_Invalid, nullptr};
  const Property *prop = lookupProperty(Obj, Name);
  if (prop && !prop->IsPseudo) {
    ref.Typ = prop->getKind();
    ref.Ptr = reinterpret_cast<unsigned char *>(Obj) + prop->Offset;
  }
  return ref;
}

VORN_API vorn_PropName vorn_getPropName(vorn_Object *Obj, const char *Name) {
  vorn_PropName given = {Obj, Name};
  if (Obj && vorn_isComponent(Obj)) {
    vorn_PropName delegated = vorn_componentGetDelegateProp(
        reinterpret_cast<vorn_Component *>(Obj), Name);
    if (delegated.Obj && delegated.Name)
      return delegated;
  }
  return given;
}

VORN_API void vorn_foreachProperty(vorn_Class *Cls,
                                   void (*Fn)(vorn_Class *Cls,
                                              const char *Name, void *Arg),
                                   void *Arg) {
  NativeClass *cls = classOf(Cls);
  if (!cls || !Fn)
    return;
  for (const auto &entry : cls->Props)
    Fn(Cls, entry.second.Name.c_str(), Arg);
}

VORN_API int vorn_propInfoForClass(vorn_Class *Cls, uint32_t First,
                                   uint32_t Count, vorn_PropInfo *Infos) {
  NativeClass *cls = classOf(Cls);
  if (!cls)
    return 0;
  uint64_t total = cls->Props.size();
  if (!Infos)
    return static_cast<int>(total);
  if (First >= total || Count == 0 ||
      static_cast<uint64_t>(First) + Count > UINT32_MAX)
    return 0;
  auto it = cls->Props.begin();
  std::advance(it, First);
  int filled = 0;
  for (; it != cls->Props.end() && static_cast<uint32_t>(filled) < Count;
       ++it, ++filled) {
    const Property &prop = it->second;
    vorn_PropInfo &info = Infos[filled];
    info.Name = prop.Name.c_str();
    info.Typ = prop.getKind();
    info.Count = prop.getLength();
    info.Offset = prop.IsPseudo ? 0 : prop.Offset;
    info.Type = prop.Type;
  }
  return filled;
}

//===----------------------------------------------------------------------===//
// The four paths
//===----------------------------------------------------------------------===//

VORN_API vorn_Propval vorn_getValue(vorn_Object *Obj, const char *Name,
                                    int Idx) {
  return guarded(__func__, invalidValue(), [&] {
    NativeClass *cls = classOf(Obj);
    return cls ? cls->getProp(Obj, Name, Idx) : invalidValue();
  });
}

VORN_API vorn_Propval vorn_readValue(vorn_Object *Obj, const char *Name,
                                     int Idx) {
  return guarded(__func__, invalidValue(), [&] {
    NativeClass *cls = classOf(Obj);
    return cls ? cls->readProp(Obj, Name, Idx) : invalidValue();
  });
}

VORN_API vorn_Propval vorn_readProp(vorn_Object *Obj, const char *Name,
                                    int Idx) {
  return vorn_readValue(Obj, Name, Idx);
}

VORN_API void vorn_setValue(vorn_Object *Obj, const char *Name,
                            vorn_Propval Val, int Idx) {
  VORN_ASSERT(Obj != nullptr, "null object");
  guardedVoid(__func__, [&] {
    if (NativeClass *cls = classOf(Obj))
      cls->setProp(Obj, Name, &Val, Idx);
  });
}

VORN_API void vorn_writeValue(vorn_Object *Obj, const char *Name,
                              vorn_Propval Val, int Idx) {
  VORN_ASSERT(Obj != nullptr, "null object");
  guardedVoid(__func__, [&] {
    if (NativeClass *cls = classOf(Obj))
      cls->writeProp(Obj, Name, &Val, Idx);
  });
}

VORN_API int vorn_writeProp(vorn_Object *Obj, const char *Name, int Idx,
                            const vorn_Propval *Val) {
  VORN_ASSERT(Val != nullptr, "null value");
  vorn_writeValue(Obj, Name, *Val, Idx);
  return 0;
}

//===----------------------------------------------------------------------===//
// Typed families
//===----------------------------------------------------------------------===//

#define VORN_TYPED_FAMILY(Suffix, CType, Kind, Member)                         \
  VORN_API CType vorn_getValue##Suffix(vorn_Object *Obj, const char *Name,    \
                                       int Idx) {                             \
    vorn_Propval Pv = vorn_getValue(Obj, Name, Idx);                          \
    VORN_ASSERT(Pv.Typ == Kind, "invalid type");                              \
    return Pv.Member;                                                         \
  }                                                                           \
  VORN_API CType vorn_readValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        int Idx) {                            \
    vorn_Propval Pv = vorn_readValue(Obj, Name, Idx);                         \
    VORN_ASSERT(Pv.Typ == Kind, "invalid type");                              \
    return Pv.Member;                                                         \
  }                                                                           \
  VORN_API void vorn_setValue##Suffix(vorn_Object *Obj, const char *Name,     \
                                      CType Val, int Idx) {                   \
    vorn_Propval Pv = invalidValue();                                         \
    Pv.Typ = Kind;                                                            \
    Pv.Member = Val;                                                          \
    vorn_setValue(Obj, Name, Pv, Idx);                                        \
  }                                                                           \
  VORN_API void vorn_writeValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        CType Val, int Idx) {                 \
    vorn_Propval Pv = invalidValue();                                         \
    Pv.Typ = Kind;                                                            \
    Pv.Member = Val;                                                          \
    vorn_writeValue(Obj, Name, Pv, Idx);                                      \
  }

VORN_TYPED_FAMILY(U8, uint8_t, voTY_U8, u8)
VORN_TYPED_FAMILY(U16, uint16_t, voTY_U16, u16)
VORN_TYPED_FAMILY(U32, uint32_t, voTY_U32, u32)
VORN_TYPED_FAMILY(U64, uint64_t, voTY_U64, u64)
VORN_TYPED_FAMILY(I8, int8_t, voTY_I8, i8)
VORN_TYPED_FAMILY(I16, int16_t, voTY_I16, i16)
VORN_TYPED_FAMILY(I32, int32_t, voTY_I32, i32)
VORN_TYPED_FAMILY(I64, int64_t, voTY_I64, i64)

#undef VORN_TYPED_FAMILY

VORN_API void vorn_writeValueObj(vorn_Object *Obj, const char *Name,
                                 vorn_Object *Val, int Idx) {
  vorn_Propval Pv = invalidValue();
  Pv.Typ = voTY_Obj;
  Pv.Obj = Val;
  vorn_writeValue(Obj, Name, Pv, Idx);
}

// The converting families read any number kind and hand the model a value
// already in the property's own kind and width; the builders stop the
// process for a property of another group.
static vorn_Type kindOf(vorn_Object *Obj, const char *Name) {
  const Property *prop = lookupProperty(Obj, Name);
  return prop ? prop->getKind() : voTY_Invalid;
}

#define VORN_CONVERTING_FAMILY(Suffix, CType, Convert, Build)                  \
  VORN_API CType vorn_getValue##Suffix(vorn_Object *Obj, const char *Name,    \
                                       int Idx) {                             \
    return Convert(vorn_getValue(Obj, Name, Idx));                            \
  }                                                                           \
  VORN_API CType vorn_readValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        int Idx) {                            \
    return Convert(vorn_readValue(Obj, Name, Idx));                           \
  }                                                                           \
  VORN_API void vorn_setValue##Suffix(vorn_Object *Obj, const char *Name,     \
                                      CType Val, int Idx) {                   \
    vorn_setValue(Obj, Name, Build(kindOf(Obj, Name), Val), Idx);             \
  }                                                                           \
  VORN_API void vorn_writeValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        CType Val, int Idx) {                 \
    vorn_writeValue(Obj, Name, Build(kindOf(Obj, Name), Val), Idx);           \
  }

VORN_CONVERTING_FAMILY(Unsigned, uint64_t, vorn_asUnsigned,
                       vorn_unsignedPropval)
VORN_CONVERTING_FAMILY(Signed, int64_t, vorn_asInteger, vorn_signedPropval)
VORN_CONVERTING_FAMILY(Double, double, vorn_asDouble,
                       vorn_floatingPointPropval)

#undef VORN_CONVERTING_FAMILY

} // extern "C"
