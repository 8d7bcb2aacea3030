//===- PropertiesAccessor.cpp - Property elements bound for fast access ---===//
//
// Samplers, the debugger and other runtimes touch one element often; they
// bind it once and then call the bound functions, which index the record
// directly: no lookup, no allocation. The element is checked against the
// property's length (and a reference array's current size) when it is
// bound, so a bound accessor never reaches outside the model's record;
// reference arrays, which may shrink, are checked again on every access.
//
// For a pseudo-property the bound functions call the model's functions; a
// function the model did not give reads as the invalid value and stores
// nothing, as the get and set paths do.
//
//===----------------------------------------------------------------------===//

#include "ObjsysGuard.h"
#include "PropertiesInternal.h"

#include "vorn/Logging.h"
#include "vorn/Properties.h"
#include "vorn/Support/NewObjectSystem.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace vorn;

namespace {

unsigned char *elementAt(const vorn_PropAccessor *acc, size_t size) {
  return static_cast<unsigned char *>(acc->Data) +
         static_cast<size_t>(acc->Index) * size;
}

// Storage of normal properties.

template <class T, vorn_Type Tag>
vorn_Propval getElement(const vorn_PropAccessor *acc) {
  vorn_Propval pv = invalidValue();
  pv.Typ = Tag;
  std::memcpy(&pv.u64, elementAt(acc, sizeof(T)), sizeof(T));
  return pv;
}

template <class T> vorn_Propval getTagged(const vorn_PropAccessor *acc) {
  vorn_Propval pv = invalidValue();
  pv.Typ = acc->Typ;
  std::memcpy(&pv.u64, elementAt(acc, sizeof(T)), sizeof(T));
  return pv;
}

vorn_Propval getRefArrayElement(const vorn_PropAccessor *acc) {
  const vorn_IfaceRefArray *arr =
      static_cast<const vorn_IfaceRefArray *>(acc->Data);
  if (static_cast<uint32_t>(acc->Index) >= arr->Size || !arr->Ifaces)
    return invalidValue();
  vorn_Propval pv = invalidValue();
  pv.Typ = voTY_IfaceRef;
  pv.IfaceRef = arr->Ifaces[acc->Index];
  return pv;
}

vorn_Propval getNone(const vorn_PropAccessor *) { return invalidValue(); }

/// The bits of an integer value as vorn_asInteger and vorn_asUnsigned give
/// them (both agree on integers), without the call; anything else goes
/// through \p convert, which also stops on values that are no numbers.
template <class R, R (*convert)(vorn_Propval)>
inline R integerBitsAs(const vorn_Propval &v) {
  switch (v.Typ) {
  case voTY_Intptr:
  case voTY_Uintptr:
  case voTY_U64:
  case voTY_I64:
    return static_cast<R>(v.u64);
  case voTY_U8:
    return static_cast<R>(v.u8);
  case voTY_U16:
    return static_cast<R>(v.u16);
  case voTY_U32:
    return static_cast<R>(v.u32);
  case voTY_I8:
    return static_cast<R>(static_cast<int64_t>(v.i8));
  case voTY_I16:
    return static_cast<R>(static_cast<int64_t>(v.i16));
  case voTY_I32:
    return static_cast<R>(static_cast<int64_t>(v.i32));
  default:
    return convert(v);
  }
}

template <class T> void setSigned(const vorn_PropAccessor *acc, vorn_Propval v) {
  T x = static_cast<T>(integerBitsAs<int64_t, vorn_asInteger>(v));
  std::memcpy(elementAt(acc, sizeof(T)), &x, sizeof(T));
}

template <class T>
void setUnsigned(const vorn_PropAccessor *acc, vorn_Propval v) {
  T x = static_cast<T>(integerBitsAs<uint64_t, vorn_asUnsigned>(v));
  std::memcpy(elementAt(acc, sizeof(T)), &x, sizeof(T));
}

template <class T> void setReal(const vorn_PropAccessor *acc, vorn_Propval v) {
  T x = static_cast<T>(vorn_asDouble(v));
  std::memcpy(elementAt(acc, sizeof(T)), &x, sizeof(T));
}

void setPointer(const vorn_PropAccessor *acc, vorn_Propval v) {
  std::memcpy(elementAt(acc, sizeof(void *)), &v.Obj, sizeof(void *));
}

void setIfaceRef(const vorn_PropAccessor *acc, vorn_Propval v) {
  std::memcpy(elementAt(acc, sizeof(vorn_IfaceRef)), &v.IfaceRef,
              sizeof(vorn_IfaceRef));
}

void setRefArrayElement(const vorn_PropAccessor *acc, vorn_Propval v) {
  vorn_IfaceRefArray *arr = static_cast<vorn_IfaceRefArray *>(acc->Data);
  if (static_cast<uint32_t>(acc->Index) < arr->Size && arr->Ifaces)
    arr->Ifaces[acc->Index] = v.IfaceRef;
}

void setString(const vorn_PropAccessor *acc, vorn_Propval v) {
  objsys::guardedVoid("SetFn", [&] {
    objsys::storeOwnedString(elementAt(acc, sizeof(char *)), v);
  });
}

void refuseName(const vorn_PropAccessor *acc, vorn_Propval) {
  objsys::refuseNameChange(acc->Obj);
}

void setNone(const vorn_PropAccessor *, vorn_Propval) {}

// The model's functions.

vorn_Propval callReader(const vorn_PropAccessor *acc) {
  return acc->Reader(acc->Obj, acc->Index);
}
vorn_Propval callGetter(const vorn_PropAccessor *acc) {
  return acc->Getter(acc->Obj, acc->Index);
}
void callWriter(const vorn_PropAccessor *acc, vorn_Propval v) {
  acc->Writer(acc->Obj, v, acc->Index);
}
void callSetter(const vorn_PropAccessor *acc, vorn_Propval v) {
  acc->Setter(acc->Obj, v, acc->Index);
}

using GetFnType = vorn_Propval (*)(const vorn_PropAccessor *);
using SetFnType = void (*)(const vorn_PropAccessor *, vorn_Propval);

void bindStorage(vorn_PropAccessor &acc, const Property &prop) {
  GetFnType get = getNone;
  SetFnType set = setNone;
  switch (acc.Typ) {
  case voTY_Intptr:
  case voTY_Uintptr:
    get = getElement<int64_t, voTY_Intptr>;
    set = acc.Typ == voTY_Intptr ? setSigned<int64_t> : setUnsigned<uint64_t>;
    break;
  case voTY_Float:
    get = getTagged<float>;
    set = setReal<float>;
    break;
  case voTY_Double:
    get = getTagged<double>;
    set = setReal<double>;
    break;
  case voTY_U8:
    get = getTagged<uint8_t>;
    set = setUnsigned<uint8_t>;
    break;
  case voTY_U16:
    get = getTagged<uint16_t>;
    set = setUnsigned<uint16_t>;
    break;
  case voTY_U32:
    get = getTagged<uint32_t>;
    set = setUnsigned<uint32_t>;
    break;
  case voTY_U64:
    get = getTagged<uint64_t>;
    set = setUnsigned<uint64_t>;
    break;
  case voTY_I8:
    get = getTagged<int8_t>;
    set = setSigned<int8_t>;
    break;
  case voTY_I16:
    get = getTagged<int16_t>;
    set = setSigned<int16_t>;
    break;
  case voTY_I32:
    get = getTagged<int32_t>;
    set = setSigned<int32_t>;
    break;
  case voTY_I64:
    get = getTagged<int64_t>;
    set = setSigned<int64_t>;
    break;
  case voTY_Obj:
    get = getTagged<void *>;
    set = setPointer;
    break;
  case voTY_String:
    get = getTagged<char *>;
    set = objsys::isHeaderName(prop) ? refuseName : setString;
    break;
  case voTY_IfaceRef:
    get = getTagged<vorn_IfaceRef>;
    set = setIfaceRef;
    break;
  case voTY_IfaceRefArray:
    get = getRefArrayElement;
    set = setRefArrayElement;
    break;
  default:
    break;
  }
  acc.GetFn = get;
  acc.SetFn = set;
  acc.ReadFn = acc.Reader ? callReader : get;
  acc.WriteFn = acc.Writer ? callWriter : set;
}

void bindModel(vorn_PropAccessor &acc) {
  acc.ReadFn = acc.Reader ? callReader : getNone;
  acc.WriteFn = acc.Writer ? callWriter : setNone;
  acc.GetFn = acc.Getter ? callGetter : getNone;
  acc.SetFn = acc.Setter ? callSetter : setNone;
}

/// Whether element \p index lies inside the property's storage: inside the
/// array, or inside the references a reference array holds now.
bool elementExists(const vorn_Object *obj, const Property &prop, int index) {
  if (index < 0)
    return false;
  if (prop.getKind() != voTY_IfaceRefArray)
    return static_cast<uint64_t>(index) < prop.getLength();
  // Arrays of reference arrays have no element access.
  if (prop.isArray())
    return false;
  const vorn_IfaceRefArray *arr = reinterpret_cast<const vorn_IfaceRefArray *>(
      reinterpret_cast<const unsigned char *>(obj) + prop.Offset);
  return static_cast<uint32_t>(index) < arr->Size && arr->Ifaces;
}

} // namespace

extern "C" VORN_API vorn_PropAccessor
vorn_getPropAccessor(vorn_Object *Obj, const char *Name, int Idx) {
  vorn_PropAccessor zero;
  std::memset(&zero, 0, sizeof(zero));
  if (!Obj || !Name || !Obj->Class || !Obj->Class->Impl)
    return zero;
  return objsys::guarded(__func__, zero, [&] {
    std::string name = parseName(Name);
    int index;
    try {
      index = parseIndex(Name, Idx);
    } catch (const std::logic_error &) {
      vorn_logError(Obj, "invalid element index in '%s'", Name);
      return zero;
    }
    const Property *prop = NativeClass::of(Obj)->findProperty(name.c_str());
    if (!prop)
      return zero;

    vorn_PropAccessor acc = zero;
    acc.Typ = prop->getKind();
    acc.Obj = Obj;
    acc.Index = index;
    acc.Writer = prop->writerFn();
    acc.Reader = prop->readerFn();
    acc.Setter = prop->setterFn();
    acc.Getter = prop->getterFn();
    if (prop->IsPseudo) {
      bindModel(acc);
      return acc;
    }
    if (!elementExists(Obj, *prop, index)) {
      vorn_logError(Obj, "element %d of property '%s' does not exist", index,
                    name.c_str());
      return zero;
    }
    acc.Data = reinterpret_cast<unsigned char *>(Obj) + prop->Offset;
    bindStorage(acc, *prop);
    return acc;
  });
}
