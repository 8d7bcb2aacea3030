//===- TypeRegistry.cpp - SMP2 types and their run-time types -------------===//

#include "Smp2Runtime/TypeRegistry.h"

#include "Smp/IPublication.h"
#include "Smp/Publication/Uuids.h"
#include "vorn/Support/OutStream.h"

#include <iostream>
#include <stdexcept>

namespace vorn {
namespace smp2 {

using Smp::Publication::IType;

// Keeps SMP2 types under their uuids, each wrapping a run-time type that describes its layout in
// memory. The registry enters the built-in types when constructed; its Add methods check that the
// uuid is free, resolve the item or base type and enter a new wrapper, which the registry then
// owns. Types therefore have to be registered before others refer to them. getNativeBaseType leads
// from a wrapper back to its run-time type, from which arrays, structures and classes build their
// own layout. The table below gives integer and real wrappers their sizes, indexed by simple kind.
const BitByteAlign bitByteAlign[16] = {
    {0, 0, 0, 0},  {8, 1, 1, 1},  {8, 1, 1, 0},  {8, 1, 1, 1},
    {8, 1, 1, 0},  {16, 2, 2, 1}, {16, 2, 2, 0}, {32, 4, 4, 1},
    {32, 4, 4, 0}, {64, 8, 8, 1}, {64, 8, 8, 0}, {32, 4, 4, 1},
    {64, 8, 8, 1}, {64, 8, 8, 1}, {64, 8, 8, 1}, {64, 8, 8, 0},
};

// The interface wants a non-const pointer, hence the cast. The result points into the string, so
// it is valid only while that string lives unchanged; never pass a temporary.
static Smp::String8 text(const std::string &s) {
  return const_cast<char *>(s.c_str());
}

// Constructing a std::string from a null pointer is undefined, so names and descriptions from
// callers pass through here first.
static const char *orEmpty(const char *s) { return s ? s : ""; }

// Used when a wrapper's simple kind has no matching PublishField call. It only writes a message;
// the caller of Publish gets no error.
static void refusePublication() { vorn::errs() << "invalid publication\n"; }

static void notYetPublished() {
  std::cerr << "not yet implemented: " << "Publish" << std::endl;
}

// --- Void -----------------------------------------------------------------

VoidType::VoidType(TypeRegistry *registry, const char *name,
                   const char *description, Smp::Uuid uuid)
    : SmpType(registry), name(orEmpty(name)),
      description(orEmpty(description)), uuid(uuid) {
  // The run-time type is named "void" whatever name was registered; GetName reports the registered
  // one. getNativeBaseType does not hand this type out but returns null for void.
  nativeType = std::make_unique<::vorn::VoidType>("void", "");
}

Smp::String8 VoidType::GetName() const { return text(name); }
Smp::String8 VoidType::GetDescription() const { return text(description); }

void VoidType::Publish(Smp::IPublication *, Smp::String8, Smp::String8,
                       void *, Smp::ViewKind, Smp::Bool, Smp::Bool,
                       Smp::Bool) {
  notYetPublished();
}

// --- Integer ----------------------------------------------------------------

IntegerType::IntegerType(TypeRegistry *registry, const char *name,
                         const char *description, Smp::Uuid uuid,
                         Smp::SimpleTypeKind kind)
    : SmpType(registry), simpleType(kind), uuid(uuid) {
  // The kind is an index into the 16 rows of bitByteAlign, so it has to be checked before the row
  // is read.
  if (kind < 0 || kind > 15)
    throw std::out_of_range("simple type kind outside 0 to 15");
  const BitByteAlign &row = bitByteAlign[kind];
  // Name and description are stored only in the run-time type; GetName and GetDescription read
  // them back from there.
  nativeType = std::make_unique<::vorn::IntegerType>(
      orEmpty(name), orEmpty(description), row.bits, row.bytes, row.alignment,
      row.isSigned != 0);
}

Smp::String8 IntegerType::GetName() const {
  return text(nativeType->getName());
}
Smp::String8 IntegerType::GetDescription() const {
  return text(nativeType->getDoc());
}

void IntegerType::Publish(Smp::IPublication *receiver, Smp::String8 name,
                          Smp::String8 description, void *address,
                          Smp::ViewKind view, Smp::Bool state,
                          Smp::Bool input, Smp::Bool output) {
// The cast to T selects the PublishField overload, which is how the receiver learns the field's
// type. The macro uses the parameter names of the enclosing method, so a method using it must name
// them alike; FloatType::Publish does, and the macro is undefined after it.
#define SMP2_FORWARD(T)                                                        \
  receiver->PublishField(name, description, static_cast<T *>(address), view,  \
                         state, input, output)
  switch (simpleType) {
  case Smp::ST_Int8:
    SMP2_FORWARD(Smp::Int8);
    break;
  case Smp::ST_UInt8:
    SMP2_FORWARD(Smp::UInt8);
    break;
  case Smp::ST_Int16:
    SMP2_FORWARD(Smp::Int16);
    break;
  case Smp::ST_UInt16:
    SMP2_FORWARD(Smp::UInt16);
    break;
  case Smp::ST_Int32:
    SMP2_FORWARD(Smp::Int32);
    break;
  case Smp::ST_UInt32:
    SMP2_FORWARD(Smp::UInt32);
    break;
  // These three kinds share one representation, a signed 64-bit integer, so the receiver cannot
  // tell them apart by the pointer type.
  case Smp::ST_Int64:
  case Smp::ST_Duration:
  case Smp::ST_DateTime:
    SMP2_FORWARD(Smp::Int64);
    break;
  case Smp::ST_UInt64:
    SMP2_FORWARD(Smp::UInt64);
    break;
  // Kinds without a case, such as Bool, Char8 and String8, are refused, and nothing reaches the
  // receiver.
  default:
    refusePublication();
    break;
  }
}

// --- Float ------------------------------------------------------------------

FloatType::FloatType(TypeRegistry *registry, const char *name,
                     const char *description, Smp::Uuid uuid,
                     Smp::SimpleTypeKind kind)
    : SmpType(registry), simpleType(kind), uuid(uuid) {
  // Only the table's range is checked. A kind that is not a real is accepted here and refused when
  // the type is published.
  if (kind < 0 || kind > 15)
    throw std::out_of_range("simple type kind outside 0 to 15");
  const BitByteAlign &row = bitByteAlign[kind];
  nativeType = std::make_unique<::vorn::RealType>(
      orEmpty(name), orEmpty(description), row.bits, row.bytes, row.alignment);
}

Smp::String8 FloatType::GetName() const { return text(nativeType->getName()); }
Smp::String8 FloatType::GetDescription() const {
  return text(nativeType->getDoc());
}

void FloatType::Publish(Smp::IPublication *receiver, Smp::String8 name,
                        Smp::String8 description, void *address,
                        Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                        Smp::Bool output) {
  if (simpleType == Smp::ST_Float32)
    SMP2_FORWARD(Smp::Float32);
  else if (simpleType == Smp::ST_Float64)
    SMP2_FORWARD(Smp::Float64);
  else
    refusePublication();
#undef SMP2_FORWARD
}

// --- Enumeration ------------------------------------------------------------

static Smp::SimpleTypeKind enumKind(Smp::Int16 memorySize) {
  // The size is in bytes, so 2 gives Int16. This runs in the constructor's initializer list, so a
  // wrong size throws before any run-time type is made.
  switch (memorySize) {
  case 1:
    return Smp::ST_Int8;
  case 2:
    return Smp::ST_Int16;
  case 4:
    return Smp::ST_Int32;
  case 8:
    return Smp::ST_Int64;
  // AddEnumerationType has already turned away these sizes; this case covers an EnumType
  // constructed directly. Keep both lists of sizes equal.
  default:
    throw std::runtime_error("new enum type with invalid size");
  }
}

EnumType::EnumType(TypeRegistry *registry, const char *name,
                   const char *description, Smp::Uuid uuid,
                   Smp::Int16 memorySize)
    : SmpType(registry), name(orEmpty(name)),
      description(orEmpty(description)), simpleType(enumKind(memorySize)),
      uuid(uuid), memorySize(memorySize) {
  // Bits, bytes and alignment all follow from memorySize: 2 gives 16 bits, 2 bytes and an
  // alignment of 2. The description stays in the wrapper, and the run-time type gets an empty one.
  nativeType = std::make_unique<::vorn::EnumType>(
      orEmpty(name), "", 8u * uint64_t(memorySize), uint64_t(memorySize),
      uint64_t(memorySize), ::vorn::IntegerType::ffiTypeFor(32, true));
}

Smp::String8 EnumType::GetName() const { return text(name); }
Smp::String8 EnumType::GetDescription() const { return text(description); }

void EnumType::Publish(Smp::IPublication *, Smp::String8, Smp::String8,
                       void *, Smp::ViewKind, Smp::Bool, Smp::Bool,
                       Smp::Bool) {
  notYetPublished();
}

// Literals are kept in the run-time type only. The literal's own description is dropped, and a
// null name is entered as an empty one.
void EnumType::AddLiteral(Smp::String8 literal, Smp::String8, Smp::Int32 value) {
  nativeType->addEnumerator(orEmpty(literal), value);
}

// --- Array ------------------------------------------------------------------

ArrayType::ArrayType(TypeRegistry *registry, const char *name,
                     const char *description, Smp::Uuid uuid, IType *itemType,
                     const ::vorn::Type *itemNativeType, uint64_t count)
    : SmpType(registry), name(orEmpty(name)),
      description(orEmpty(description)), uuid(uuid), itemType(itemType) {
  // The run-time item type determines the layout, while the item's wrapper is kept for the simple
  // kind that Publish reports. Neither is owned here, so both must outlive the array type.
  nativeType = std::make_unique<::vorn::ArrayType>(itemNativeType, count);
}

Smp::String8 ArrayType::GetName() const { return text(name); }
Smp::String8 ArrayType::GetDescription() const { return text(description); }

void ArrayType::Publish(Smp::IPublication *receiver, Smp::String8 fieldName,
                        Smp::String8 fieldDescription, void *address,
                        Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                        Smp::Bool output) {
  // The address goes out untyped, so the receiver knows the elements only by count and simple
  // kind. A type made by AddStringType with length 16 is published as an array of 16 items; an
  // array without an item wrapper reports ST_None.
  receiver->PublishArray(fieldName, fieldDescription,
                         Smp::Int64(nativeType->m_Count), address,
                         itemType ? itemType->GetSimpleType() : Smp::ST_None,
                         view, state, input, output);
}

// --- Structure and class ----------------------------------------------------

StructType::StructType(TypeRegistry *registry, const char *name,
                       const char *description, Smp::Uuid uuid)
    : SmpType(registry), name(orEmpty(name)),
      description(orEmpty(description)), uuid(uuid) {
  // The record starts without fields; AddField fills it in place afterwards.
  nativeType =
      std::make_unique<::vorn::StructType>(orEmpty(name), orEmpty(description));
}

Smp::String8 StructType::GetName() const { return text(name); }
Smp::String8 StructType::GetDescription() const { return text(description); }

void StructType::Publish(Smp::IPublication *, Smp::String8, Smp::String8,
                         void *, Smp::ViewKind, Smp::Bool, Smp::Bool,
                         Smp::Bool) {
  notYetPublished();
}

static void addRegisteredField(TypeRegistry *registry,
                               ::vorn::StructType &record, const char *name,
                               Smp::Uuid uuid, Smp::Int64 offset) {
  // Shared by the structure and class wrappers. The field's type must already be in the registry,
  // otherwise NotRegistered carries the uuid that was not found.
  IType *type = registry->GetType(uuid);
  if (!type)
    throw Smp::Publication::NotRegistered(uuid);
  const ::vorn::Type *native = getNativeBaseType(type);
  // A type without a run-time type, such as void, adds no field and raises no error. The offset is
  // taken as given, not computed from the fields before it.
  if (native)
    record.addFieldWithOffset(orEmpty(name), native, uint64_t(offset));
}

// Only the name, the type and the offset reach the record; the description, view kind and flags
// are not kept.
void StructType::AddField(Smp::String8 fieldName, Smp::String8,
                          Smp::Uuid fieldUuid, Smp::Int64 offset,
                          Smp::ViewKind, Smp::Bool, Smp::Bool, Smp::Bool) {
  addRegisteredField(registry, *nativeType, fieldName, fieldUuid, offset);
}

ClassType::ClassType(TypeRegistry *registry, const char *name,
                     const char *description, Smp::Uuid uuid)
    : SmpType(registry), name(orEmpty(name)),
      description(orEmpty(description)), uuid(uuid) {
  // A class uses the same run-time record as a structure. That is why AddClassType can take either
  // one as a base.
  nativeType =
      std::make_unique<::vorn::StructType>(orEmpty(name), orEmpty(description));
}

Smp::String8 ClassType::GetName() const { return text(name); }
Smp::String8 ClassType::GetDescription() const { return text(description); }

void ClassType::Publish(Smp::IPublication *, Smp::String8, Smp::String8,
                        void *, Smp::ViewKind, Smp::Bool, Smp::Bool,
                        Smp::Bool) {
  notYetPublished();
}

void ClassType::AddField(Smp::String8 fieldName, Smp::String8,
                         Smp::Uuid fieldUuid, Smp::Int64 offset, Smp::ViewKind,
                         Smp::Bool, Smp::Bool, Smp::Bool) {
  addRegisteredField(registry, *nativeType, fieldName, fieldUuid, offset);
}

// Takes a run-time type directly instead of a uuid, which lets AddClassType copy the fields of a
// base record without looking up their types again. A null type adds nothing.
void ClassType::AddField(const char *fieldName, const ::vorn::Type *type,
                         uint64_t offset) {
  if (type)
    nativeType->addFieldWithOffset(orEmpty(fieldName), type, offset);
}

// --- Registry ---------------------------------------------------------------

TypeRegistry::TypeRegistry() {
  using namespace Smp::Publication;
  // One row per built-in type except void. The kind is what the type reports and isFloat chooses
  // the wrapper class; the position in builtinTypes usually equals the kind.
  struct Builtin {
    const char *name;
    Smp::Uuid uuid;
    Smp::SimpleTypeKind kind;
    const char *description;
    bool isFloat;
  };
  // The table is built once and shared by all registries, while the type objects made from it
  // belong to each registry separately.
  static const Builtin builtins[] = {
      {"Char8", Uuid_Char8, Smp::ST_Char8, "8 bit character", false},
      {"Bool", Uuid_Bool, Smp::ST_Bool, "boolean", false},
      {"Int8", Uuid_Int8, Smp::ST_Int8, "8 bit signed integer", false},
      {"Int16", Uuid_Int16, Smp::ST_Int16, "16 bit signed integer", false},
      {"Int32", Uuid_Int32, Smp::ST_Int32, "32 bit signed integer", false},
      {"Int64", Uuid_Int64, Smp::ST_Int64, "64 bit signed integer", false},
      {"UInt8", Uuid_UInt8, Smp::ST_UInt8, "8 bit unsigned integer", false},
      {"UInt16", Uuid_UInt16, Smp::ST_UInt16, "16 bit unsigned integer",
       false},
      {"UInt32", Uuid_UInt32, Smp::ST_UInt32, "32 bit unsigned integer",
       false},
      {"UInt64", Uuid_UInt64, Smp::ST_UInt64, "64 bit unsigned integer",
       false},
      {"Float32", Uuid_Float32, Smp::ST_Float32, "32 bit floating point",
       true},
      {"Float64", Uuid_Float64, Smp::ST_Float64, "64 bit floating point",
       true},
      {"DateTime", Uuid_DateTime, Smp::ST_Int64, "Date time type", false},
      {"Duration", Uuid_Duration, Smp::ST_Int64, "Duration type", false},
      {"String8", Uuid_String8, Smp::ST_String8, "Nul-terminated string type",
       false},
  };
  // Position in builtinTypes: the kind, except DateTime and Duration, which
  // report Int64.
  builtinTypes[0] =
      enter(std::make_unique<VoidType>(this, "Void", "void type", Uuid_Void));
  for (const Builtin &b : builtins) {
    IType *type;
    if (b.isFloat)
      type = enter(std::make_unique<FloatType>(this, b.name, b.description,
                                               b.uuid, b.kind));
    else
      type = enter(std::make_unique<IntegerType>(this, b.name, b.description,
                                                 b.uuid, b.kind));
    // DateTime and Duration have the kind Int64 in the table. Without the uuid checks they would
    // overwrite the slot of Int64, and GetType(ST_Int64) would return the Duration type, which is
    // entered last.
    int position = b.kind;
    if (b.uuid == Uuid_DateTime)
      position = Smp::ST_DateTime;
    else if (b.uuid == Uuid_Duration)
      position = Smp::ST_Duration;
    builtinTypes[position] = type;
  }
}

TypeRegistry::~TypeRegistry() = default;

// Hands the type to the registry and returns a plain pointer of its concrete class, so callers get
// the right interface without a cast. The uuid must be free: emplace keeps an existing entry, the
// new type would be destroyed and the returned pointer would dangle. The Add methods call
// checkFree first for that reason.
template <class T> T *TypeRegistry::enter(std::unique_ptr<T> type) {
  // Taken before the move, because the unique_ptr is no longer usable afterwards; the uuid is read
  // through it too.
  T *raw = type.get();
  typesByUuid.emplace(raw->GetUuid(), std::move(type));
  return raw;
}

// Only the uuid has to be unique; two types may share a name. The exception carries the new name
// and the type that already holds the uuid.
void TypeRegistry::checkFree(const char *name, const Smp::Uuid &uuid) const {
  auto it = typesByUuid.find(uuid);
  if (it != typesByUuid.end())
    throw Smp::Publication::AlreadyRegistered(name, it->second.get());
}

// A kind outside the table throws, unlike the lookup by uuid, which returns null for an unknown
// one and leaves the error to its caller.
IType *TypeRegistry::GetType(Smp::SimpleTypeKind kind) const {
  if (kind < 0 || kind > 15)
    throw std::out_of_range("simple type kind outside 0 to 15");
  return builtinTypes[kind];
}

IType *TypeRegistry::GetType(Smp::Uuid uuid) const {
  auto it = typesByUuid.find(uuid);
  return it == typesByUuid.end() ? nullptr : it->second.get();
}

IType *TypeRegistry::AddFloatType(Smp::String8 name, Smp::String8 description,
                                  Smp::Uuid uuid, Smp::Float64, Smp::Float64,
                                  Smp::Bool, Smp::Bool, Smp::String8,
                                  Smp::SimpleTypeKind kind) {
  // The unnamed arguments of this method are not stored; the kind alone determines size and
  // alignment.
  checkFree(name, uuid);
  return enter(
      std::make_unique<FloatType>(this, name, description, uuid, kind));
}

IType *TypeRegistry::AddIntegerType(Smp::String8 name,
                                    Smp::String8 description, Smp::Uuid uuid,
                                    Smp::Int64, Smp::Int64,
                                    Smp::SimpleTypeKind kind) {
  // As with reals, the two unnamed Int64 arguments are not stored, so values are not checked
  // against them here.
  checkFree(name, uuid);
  return enter(
      std::make_unique<IntegerType>(this, name, description, uuid, kind));
}

Smp::Publication::IEnumerationType *
TypeRegistry::AddEnumerationType(Smp::String8 name, Smp::String8 description,
                                 Smp::Uuid uuid, Smp::Int16 memorySize) {
  // The uuid is checked before the size, so a taken uuid with a bad size reports
  // AlreadyRegistered. In both cases nothing is entered.
  checkFree(name, uuid);
  if (memorySize != 1 && memorySize != 2 && memorySize != 4 &&
      memorySize != 8)
    throw std::runtime_error(
        "invalid memorySize when adding enumeration type");
  return enter(
      std::make_unique<EnumType>(this, name, description, uuid, memorySize));
}

IType *TypeRegistry::AddArrayType(Smp::String8 name, Smp::String8 description,
                                  Smp::Uuid uuid, Smp::Uuid itemTypeUuid,
                                  Smp::Int64, Smp::Int64 arrayCount) {
  checkFree(name, uuid);
  // The item type has to be registered first. The array keeps a pointer to it, which stays valid
  // because the registry owns both and removes no entries.
  IType *item = GetType(itemTypeUuid);
  if (!item)
    throw Smp::Publication::NotRegistered(itemTypeUuid);
  // The first unnamed Int64 argument is not used; the element size comes from the item's run-time
  // type.
  return enter(std::make_unique<ArrayType>(this, name, description, uuid,
                                           item, getNativeBaseType(item),
                                           uint64_t(arrayCount)));
}

IType *TypeRegistry::AddStringType(Smp::String8 name, Smp::String8 description,
                                   Smp::Uuid uuid, Smp::Int64 length) {
  checkFree(name, uuid);
  // A string type is an array of Char8, with the length taken as the element count unchanged. The
  // constructor has filled this slot, so no null check is needed.
  IType *item = GetType(Smp::ST_Char8);
  return enter(std::make_unique<ArrayType>(this, name, description, uuid,
                                           item, getNativeBaseType(item),
                                           uint64_t(length)));
}

Smp::Publication::IStructureType *
TypeRegistry::AddStructureType(Smp::String8 name, Smp::String8 description,
                               Smp::Uuid uuid) {
  // The structure is entered empty, and the caller adds fields through the returned interface.
  checkFree(name, uuid);
  return enter(std::make_unique<StructType>(this, name, description, uuid));
}

Smp::Publication::IClassType *
TypeRegistry::AddClassType(Smp::String8 name, Smp::String8 description,
                           Smp::Uuid uuid, Smp::Uuid baseClassUuid) {
  checkFree(name, uuid);
  bool hasBase = baseClassUuid.Data1 != 0 || baseClassUuid.Data2 != 0 ||
                 baseClassUuid.Data3 != 0;
  if (!hasBase)
    return enter(std::make_unique<ClassType>(this, name, description, uuid));
  // A base that is not registered throws, whereas a registered one that is not a record makes the
  // method return null; callers have to handle both.
  IType *base = GetType(baseClassUuid);
  if (!base)
    throw Smp::Publication::NotRegistered(baseClassUuid);
  // Structures and classes pass this cast. Void gives null already from getNativeBaseType, and
  // dynamic_cast keeps it null.
  const auto *baseRecord =
      dynamic_cast<const ::vorn::StructType *>(getNativeBaseType(base));
  if (!baseRecord)
    return nullptr;
  auto type = std::make_unique<ClassType>(this, name, description, uuid);
  // The base is flattened into the new class: its fields are copied with their names, types and
  // offsets. With base fields at offsets 0 and 8, the class starts with the same two at 0 and 8,
  // so its own fields need offsets counted from the start of the whole object. Fields added to the
  // base later do not appear here.
  for (const ::vorn::Field &field : baseRecord->m_Fields)
    type->AddField(field.m_Name.c_str(), field.m_Ty, field.m_Offset);
  // Entered only once the base fields are in, so an exception while copying leaves the registry
  // unchanged.
  return enter(std::move(type));
}

// Tries each wrapper class in turn, since the interface itself does not give the run-time type.
// The result still belongs to the wrapper. A new wrapper class needs a branch here, or its fields
// are left out of records.
const ::vorn::Type *getNativeBaseType(IType *type) {
  if (!type)
    return nullptr;
  if (auto *t = dynamic_cast<EnumType *>(type))
    return t->getNativeType();
  if (auto *t = dynamic_cast<IntegerType *>(type))
    return t->getNativeType();
  if (auto *t = dynamic_cast<FloatType *>(type))
    return t->getNativeType();
  if (auto *t = dynamic_cast<StructType *>(type))
    return t->getNativeType();
  if (auto *t = dynamic_cast<ClassType *>(type))
    return t->getNativeType();
  if (auto *t = dynamic_cast<ArrayType *>(type))
    return t->getNativeType();
  // Void is a known type without a usable layout, so it returns null without the message below.
  if (dynamic_cast<VoidType *>(type))
    return nullptr;
  // Reached by an IType that is none of the wrappers above. Callers see the same null as for void;
  // only the message tells the two apart.
  vorn::outs() << "Unknown type: " << type->GetName() << " with uuid "
               << type->GetUuid() << "\n";
  return nullptr;
}

} // namespace smp2
} // namespace vorn
