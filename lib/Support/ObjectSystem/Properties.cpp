//===- Properties.cpp - Property records and their storage ----------------===//
//
// A class's properties: the records, the class-side declaration, the choice
// between model functions and storage, and the raw access to the storage in
// the model's record. A normal property is also a field of the class's
// record type, so the class describes the layout of its objects.
//
// The raw access is defined by the type of the property. Elements outside
// an array read as 0 of their kind and are never stored; a reference array
// grows (vorn_ifaceRefArrayPush) when written past its end; text fields own
// their text.
//
//===----------------------------------------------------------------------===//

#include "PropertiesInternal.h"

#include "vorn/Assert.h"
#include "vorn/Buffer.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/RegisterBank.h"
#include "vorn/Vector.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {

//===----------------------------------------------------------------------===//
// Shared storage rules
//===----------------------------------------------------------------------===//

namespace objsys {

void storeOwnedString(void *field, const vorn_Propval &val) {
  VORN_ASSERT(val.Typ == voTY_String, "invalid string value");
  char *old;
  std::memcpy(&old, field, sizeof(old));
  char *copy = nullptr;
  if (val.String) {
    copy = strdup(val.String);
    if (!copy)
      throw std::bad_alloc();
  }
  std::free(old);
  std::memcpy(field, &copy, sizeof(copy));
}

bool isHeaderName(const Property &prop) {
  return prop.getKind() == voTY_String && !prop.IsPseudo &&
         prop.Offset == offsetof(vorn_Object, Name) && prop.Name == "Name";
}

void refuseNameChange(const void *obj) {
  const vorn_Object *header = static_cast<const vorn_Object *>(obj);
  vorn_logError(const_cast<void *>(obj),
                "the name of object '%s' cannot be changed",
                header && header->Name ? header->Name : "");
}

} // namespace objsys

//===----------------------------------------------------------------------===//
// Property
//===----------------------------------------------------------------------===//

Property::Property(NativeClass *parent, const char *name,
                   const vorn::Type *ty, const char *doc, bool isPseudo)
    : Parent(parent), Name(name), Doc(doc ? doc : ""), Type(ty),
      IsPseudo(isPseudo), Kind(getTypeSys().getIDForType(ty)) {}

Property::~Property() = default;

void Property::setWriterFn(vorn_PropWriter fn) {
  if (fn)
    Writer = Function((Name + "_wr").c_str(),
                      &getTypeSys().getPropWriterFuncType(),
                      reinterpret_cast<void *>(fn));
}

void Property::setReaderFn(vorn_PropReader fn) {
  if (fn)
    Reader = Function((Name + "_rd").c_str(),
                      &getTypeSys().getPropReaderFuncType(),
                      reinterpret_cast<void *>(fn));
}

void Property::setSetterFn(vorn_PropWriter fn) {
  if (!fn)
    return;
  Setter = Function((Name + "_set").c_str(),
                    &getTypeSys().getPropWriterFuncType(),
                    reinterpret_cast<void *>(fn));
  if (IsPseudo && !Writer.m_Addr)
    setWriterFn(fn);
}

void Property::setGetterFn(vorn_PropReader fn) {
  if (!fn)
    return;
  Getter = Function((Name + "_get").c_str(),
                    &getTypeSys().getPropReaderFuncType(),
                    reinterpret_cast<void *>(fn));
  if (IsPseudo && !Reader.m_Addr)
    setReaderFn(fn);
}

bool Property::isArray() const {
  return Type && Type->getKind() == vorn::Type::TypeKind::Array;
}

bool Property::isRegister() const {
  return registers::isRegister(Parent, Name.c_str());
}

uint64_t Property::getLength() const {
  return isArray() ? static_cast<const ArrayType *>(Type)->m_Count : 1;
}

const vorn::Type *Property::getElementType() const {
  return isArray() ? static_cast<const ArrayType *>(Type)->m_ElemTy : Type;
}

uint64_t Property::getDynLength(const void *obj) const {
  if (isArray())
    return getLength();
  if (Kind == voTY_Vector && !IsPseudo && obj)
    return vorn_vecGetSize(reinterpret_cast<const vorn_Vector *>(
        static_cast<const unsigned char *>(obj) + Offset));
  return 1;
}

vorn_Propval Property::getProp(void *obj, int idx) const {
  vorn_PropReader G = getterFn();
  VORN_ASSERT(G, "");
  return G(obj, idx);
}

void Property::setProp(void *obj, const vorn_Propval *val, int idx) const {
  vorn_PropWriter S = setterFn();
  VORN_ASSERT(S, "");
  S(obj, *val, idx);
}

//===----------------------------------------------------------------------===//
// Raw access
//===----------------------------------------------------------------------===//

static uint64_t loadUnsigned(const unsigned char *p, uint64_t size) {
  uint64_t v = 0;
  std::memcpy(&v, p, size < 8 ? size : 8);
  return v;
}

static int64_t loadSigned(const unsigned char *p, uint64_t size) {
  uint64_t v = loadUnsigned(p, size);
  if (size > 0 && size < 8) {
    uint64_t sign = uint64_t(1) << (size * 8 - 1);
    v = (v ^ sign) - sign;
  }
  return static_cast<int64_t>(v);
}

static void storeLow(unsigned char *p, uint64_t size, uint64_t v) {
  std::memcpy(p, &v, size < 8 ? size : 8);
}

static double loadReal(const unsigned char *p, uint64_t size) {
  if (size == 4) {
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
  }
  double d;
  std::memcpy(&d, p, sizeof(d));
  return d;
}

static void storeReal(unsigned char *p, uint64_t size, double d) {
  if (size == 4) {
    float f = static_cast<float>(d);
    std::memcpy(p, &f, sizeof(f));
  } else {
    std::memcpy(p, &d, sizeof(d));
  }
}

/// The value of kind \p code with \p bytes copied into its union.
static vorn_Propval recordValue(vorn_Type code, const void *src,
                                size_t bytes) {
  vorn_Propval pv = invalidValue();
  pv.Typ = code;
  if (src)
    std::memcpy(&pv.u64, src, bytes);
  return pv;
}

static size_t unionBytes(vorn_Type code) {
  size_t bytes = elementSizes[code];
  return bytes > sizeof(vorn_Propval) - offsetof(vorn_Propval, u64)
             ? sizeof(vorn_Propval) - offsetof(vorn_Propval, u64)
             : bytes;
}

static vorn_Propval loadNumberValue(const vorn::Type *ty, vorn_Type code,
                                    const unsigned char *p) {
  uint64_t size = ty->getSize();
  switch (ty->getKind()) {
  case vorn::Type::TypeKind::Integer:
    if (static_cast<const IntegerType *>(ty)->m_Signed)
      return vorn_signedPropval(code, p ? loadSigned(p, size) : 0);
    return vorn_unsignedPropval(code, p ? loadUnsigned(p, size) : 0);
  case vorn::Type::TypeKind::BitField:
    return vorn_unsignedPropval(code, p ? loadUnsigned(p, size) : 0);
  default:
    return vorn_floatingPointPropval(code, p ? loadReal(p, size) : 0.0);
  }
}

static void storeNumber(const vorn::Type *ty, unsigned char *p,
                        const vorn_Propval &val) {
  uint64_t size = ty->getSize();
  switch (ty->getKind()) {
  case vorn::Type::TypeKind::Integer:
    if (static_cast<const IntegerType *>(ty)->m_Signed)
      storeLow(p, size, static_cast<uint64_t>(vorn_asInteger(val)));
    else
      storeLow(p, size, vorn_asUnsigned(val));
    return;
  case vorn::Type::TypeKind::BitField:
    storeLow(p, size, vorn_asUnsigned(val));
    return;
  default:
    storeReal(p, size, vorn_asDouble(val));
    return;
  }
}

static bool isNumberType(const vorn::Type *ty) {
  vorn::Type::TypeKind k = ty->getKind();
  return k == vorn::Type::TypeKind::Integer ||
         k == vorn::Type::TypeKind::BitField ||
         k == vorn::Type::TypeKind::Real;
}

static vorn_Propval getArrayElement(const ArrayType *arrTy, vorn_Type code,
                                    const unsigned char *field, int idx) {
  const vorn::Type *elem = arrTy->m_ElemTy;
  uint64_t stride = alignTo(elem->getSize(), elem->getAlignment());
  bool inside = static_cast<uint64_t>(static_cast<unsigned>(idx)) <
                arrTy->m_Count;
  const unsigned char *p =
      inside ? field + static_cast<unsigned>(idx) * stride : nullptr;

  if (isNumberType(elem))
    return loadNumberValue(elem, code, p);
  switch (elem->getKind()) {
  case vorn::Type::TypeKind::Struct:
    switch (code) {
    case voTY_IfaceRef:
    case voTY_Buffer:
    case voTY_Vector:
    case voTY_List:
      return recordValue(code, p, unionBytes(code));
    case voTY_IfaceRefArray:
      VORN_UNREACHABLE("iref array not supported yet");
    default:
      VORN_UNREACHABLE("struct in array not supported yet");
    }
    break;
  case vorn::Type::TypeKind::Pointer:
    switch (code) {
    case voTY_String:
    case voTY_Obj:
    case voTY_Dict:
      return recordValue(code, p, sizeof(void *));
    default:
      VORN_UNREACHABLE("pointer in array not supported yet");
    }
    break;
  default:
    VORN_UNREACHABLE("unhandled type");
  }
  return invalidValue();
}

vorn_Propval Property::getRaw(void *obj, int idx) const {
  if (IsPseudo || !obj)
    return invalidValue();
  const unsigned char *field = static_cast<const unsigned char *>(obj) + Offset;
  vorn_Type code = Kind;

  if (isArray())
    return getArrayElement(static_cast<const ArrayType *>(Type), code, field,
                           idx);
  if (isNumberType(Type))
    return loadNumberValue(Type, code, field);

  switch (Type->getKind()) {
  case vorn::Type::TypeKind::Pointer:
    switch (code) {
    case voTY_String:
    case voTY_Obj:
    case voTY_Dict:
      return recordValue(code, field, sizeof(void *));
    default:
      VORN_UNREACHABLE("pointer not supported yet");
    }
    break;
  case vorn::Type::TypeKind::Struct:
    switch (code) {
    case voTY_IfaceRef:
    case voTY_Buffer:
    case voTY_Vector:
    case voTY_List:
      return recordValue(code, field, unionBytes(code));
    case voTY_IfaceRefArray: {
      const vorn_IfaceRefArray *arr =
          reinterpret_cast<const vorn_IfaceRefArray *>(field);
      if (static_cast<unsigned>(idx) < arr->Size && arr->Ifaces)
        return recordValue(voTY_IfaceRef, &arr->Ifaces[idx],
                           sizeof(vorn_IfaceRef));
      return invalidValue();
    }
    default:
      VORN_UNREACHABLE("struct not supported yet");
    }
    break;
  default:
    break;
  }
  return invalidValue();
}

/// The field holds one reference: the new one is taken before the old one
/// is released, so storing the buffer the field already holds is safe.
static void storeBuffer(unsigned char *p, const vorn_Propval &val) {
  VORN_ASSERT(val.Typ == voTY_Buffer, "invalid buffer value");
  vorn_Buff ref = vorn_buffCopy(&val.Buffer);
  vorn_Buff old;
  std::memcpy(&old, p, sizeof(old));
  std::memcpy(p, &ref, sizeof(ref));
  vorn_buffDispose(&old);
}

static void setArrayElement(const ArrayType *arrTy, vorn_Type code,
                            unsigned char *field, const vorn_Propval &val,
                            int idx) {
  const vorn::Type *elem = arrTy->m_ElemTy;
  uint64_t stride = alignTo(elem->getSize(), elem->getAlignment());
  bool inside = static_cast<uint64_t>(static_cast<unsigned>(idx)) <
                arrTy->m_Count;
  unsigned char *p =
      inside ? field + static_cast<unsigned>(idx) * stride : nullptr;

  if (isNumberType(elem)) {
    if (p)
      storeNumber(elem, p, val);
    return;
  }
  switch (elem->getKind()) {
  case vorn::Type::TypeKind::Struct:
    switch (code) {
    case voTY_IfaceRef:
      if (p)
        std::memcpy(p, &val.IfaceRef, sizeof(val.IfaceRef));
      return;
    case voTY_Buffer:
      if (p)
        storeBuffer(p, val);
      return;
    case voTY_Vector:
      if (p)
        std::memcpy(p, &val.Vector, sizeof(val.Vector));
      return;
    case voTY_List:
      if (p)
        std::memcpy(p, &val.List, sizeof(val.List));
      return;
    case voTY_IfaceRefArray:
      VORN_UNREACHABLE("iface ref array in array not supported yet");
    default:
      VORN_UNREACHABLE("struct in array not supported yet");
    }
  case vorn::Type::TypeKind::Pointer:
    switch (code) {
    case voTY_String:
      if (p)
        objsys::storeOwnedString(p, val);
      return;
    case voTY_Obj:
    case voTY_Dict:
      if (p)
        std::memcpy(p, &val.Obj, sizeof(void *));
      return;
    default:
      VORN_UNREACHABLE("pointer in array not supported yet");
    }
  default:
    VORN_UNREACHABLE("unknown classifier type");
  }
}

void Property::setRaw(void *obj, const vorn_Propval *val, int idx) const {
  if (IsPseudo || !obj || !val)
    return;
  unsigned char *field = static_cast<unsigned char *>(obj) + Offset;
  vorn_Type code = Kind;

  if (isArray()) {
    setArrayElement(static_cast<const ArrayType *>(Type), code, field, *val,
                    idx);
    return;
  }
  if (isNumberType(Type)) {
    storeNumber(Type, field, *val);
    return;
  }
  switch (Type->getKind()) {
  case vorn::Type::TypeKind::Pointer:
    switch (code) {
    case voTY_String:
      if (objsys::isHeaderName(*this))
        objsys::refuseNameChange(obj);
      else
        objsys::storeOwnedString(field, *val);
      return;
    case voTY_Obj:
    case voTY_Dict:
      std::memcpy(field, &val->Obj, sizeof(void *));
      return;
    default:
      VORN_UNREACHABLE("pointer spec not supprted yet");
    }
  case vorn::Type::TypeKind::Struct:
    switch (code) {
    case voTY_IfaceRef:
      std::memcpy(field, &val->IfaceRef, sizeof(val->IfaceRef));
      return;
    case voTY_Buffer:
      storeBuffer(field, *val);
      return;
    case voTY_Vector:
      std::memcpy(field, &val->Vector, sizeof(val->Vector));
      return;
    case voTY_List:
      std::memcpy(field, &val->List, sizeof(val->List));
      return;
    case voTY_IfaceRefArray: {
      vorn_IfaceRefArray *arr = reinterpret_cast<vorn_IfaceRefArray *>(field);
      if (val->Typ == voTY_IfaceRefArray) {
        *arr = val->IfaceRefArray;
      } else if (val->Typ == voTY_IfaceRef) {
        if (static_cast<unsigned>(idx) < arr->Size && arr->Ifaces)
          arr->Ifaces[idx] = val->IfaceRef;
        else
          vorn_ifaceRefArrayPush(arr, val->IfaceRef.Obj, val->IfaceRef.Iface);
      }
      return;
    }
    default:
      VORN_UNREACHABLE("struct not supprted yet");
    }
  default:
    VORN_UNREACHABLE("unknown classifier type");
  }
}

//===----------------------------------------------------------------------===//
// Indexed names
//===----------------------------------------------------------------------===//

std::string parseName(const char *text) {
  if (!text)
    return std::string();
  const char *open = std::strchr(text, '[');
  return open ? std::string(text, open - text) : std::string(text);
}

int parseIndex(const char *text, int defaultIndex) {
  if (!text)
    return defaultIndex;
  const char *open = std::strchr(text, '[');
  if (!open)
    return defaultIndex;
  const char *close = std::strchr(text, ']');
  if (close && close < open)
    return defaultIndex;
  std::string digits = close ? std::string(open + 1, close - open - 1)
                             : std::string(open + 1);
  return std::stoi(digits);
}

//===----------------------------------------------------------------------===//
// NativeClass, property side
//===----------------------------------------------------------------------===//

void NativeClass::addStandardProperties() {
  TypeSystem &ts = getTypeSys();
  const vorn::Type *objTy = ts.getTypeForID(voTY_Obj);
  addProperty("Class", objTy, offsetof(vorn_Object, Class), "Class object");
  addProperty("Name", ts.getTypeForID(voTY_String),
              offsetof(vorn_Object, Name), "Object name");
  addProperty("TimeSource", objTy, offsetof(vorn_Object, TimeSource),
              "Time source object");
  addProperty("Component", objTy, offsetof(vorn_Object, Component),
              "Pointer to component object if part of component");
  addProperty("LoggingFlags", ts.getTypeForID(voTY_U64),
              offsetof(vorn_Object, LoggingFlags), "Flags for logging info");
}

bool NativeClass::addProperty(const char *name, const vorn::Type *ty,
                              uint64_t offset, const char *doc) {
  if (!name || !ty || Props.count(name))
    return false;
  Property prop(this, name, ty, doc, false);
  addFieldWithOffset(name, ty, offset);
  auto inserted = Props.emplace(name, prop);
  inserted.first->second.Offset = offset;
  return true;
}

bool NativeClass::addPseudoProperty(const char *name, const vorn::Type *ty,
                                    const char *doc) {
  if (!name || !ty || Props.count(name))
    return false;
  Props.emplace(name, Property(this, name, ty, doc, true));
  return true;
}

NativeClass::PropertyMap::iterator NativeClass::prop_find(const char *name) {
  return name ? Props.find(name) : Props.end();
}

NativeClass::PropertyMap::const_iterator
NativeClass::prop_find(const char *name) const {
  return name ? Props.find(name) : Props.end();
}

Property *NativeClass::findProperty(const char *name) {
  auto it = prop_find(name);
  return it == Props.end() ? nullptr : &it->second;
}

const Property *NativeClass::findProperty(const char *name) const {
  auto it = prop_find(name);
  return it == Props.end() ? nullptr : &it->second;
}

bool NativeClass::hasProperty(const char *name) const {
  return findProperty(name) != nullptr;
}

vorn_Propval NativeClass::getProp(void *obj, const char *name,
                                  int idx) const {
  const Property *prop = findProperty(name);
  if (!prop)
    return invalidValue();
  if (vorn_PropReader fn = prop->getterFn())
    return fn(obj, idx);
  return prop->getRaw(obj, idx);
}

vorn_Propval NativeClass::readProp(void *obj, const char *name,
                                   int idx) const {
  const Property *prop = findProperty(name);
  if (!prop)
    return invalidValue();
  if (vorn_PropReader fn = prop->readerFn())
    return fn(obj, idx);
  return prop->getRaw(obj, idx);
}

void NativeClass::setProp(void *obj, const char *name,
                          const vorn_Propval *val, int idx) const {
  const Property *prop = findProperty(name);
  if (!prop || !val)
    return;
  if (vorn_PropWriter fn = prop->setterFn())
    fn(obj, *val, idx);
  else
    prop->setRaw(obj, val, idx);
}

void NativeClass::writeProp(void *obj, const char *name,
                            const vorn_Propval *val, int idx) const {
  const Property *prop = findProperty(name);
  if (!prop || !val)
    return;
  if (vorn_PropWriter fn = prop->writerFn())
    fn(obj, *val, idx);
  else
    prop->setRaw(obj, val, idx);
}

vorn_Propval NativeClass::getRawProp(void *obj, const char *name,
                                     int idx) const {
  const Property *prop = findProperty(name);
  return prop ? prop->getRaw(obj, idx) : invalidValue();
}

void NativeClass::setRawProp(void *obj, const char *name,
                             const vorn_Propval *val, int idx) const {
  if (const Property *prop = findProperty(name))
    prop->setRaw(obj, val, idx);
}

} // namespace vorn
