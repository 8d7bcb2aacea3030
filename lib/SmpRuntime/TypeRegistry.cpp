//===- TypeRegistry.cpp - Built-in types and the Add operations -----------===//

#include "TypeRegistry.h"

#include "Diagnostic.h"
#include "Types.h"

#include "Smp/Uuids.h"

namespace vorn {
namespace smp {

namespace {

using K = Smp::PrimitiveTypeKind;
using Smp::Publication::IType;

// Kind by kind, the Uuid that GetType(kind) looks up.
const Smp::Uuid *primitiveUuid(K kind) {
  // The position in the table is the kind's number, so the order must follow the enumeration: kind
  // 5, Int16, finds the sixth entry. Inserting or swapping an entry would make GetType(kind)
  // answer with a different type.
  static const Smp::Uuid *const uuids[16] = {
      &Smp::Uuids::Uuid_Void,     &Smp::Uuids::Uuid_Char8,
      &Smp::Uuids::Uuid_Bool,     &Smp::Uuids::Uuid_Int8,
      &Smp::Uuids::Uuid_UInt8,    &Smp::Uuids::Uuid_Int16,
      &Smp::Uuids::Uuid_UInt16,   &Smp::Uuids::Uuid_Int32,
      &Smp::Uuids::Uuid_UInt32,   &Smp::Uuids::Uuid_Int64,
      &Smp::Uuids::Uuid_UInt64,   &Smp::Uuids::Uuid_Float32,
      &Smp::Uuids::Uuid_Float64,  &Smp::Uuids::Uuid_Duration,
      &Smp::Uuids::Uuid_DateTime, &Smp::Uuids::Uuid_String8};
  // The range is tested on the signed number before indexing, so a kind cast from -1 or 16 gives
  // null instead of reading outside the table.
  auto k = static_cast<int32_t>(kind);
  return k >= 0 && k < 16 ? uuids[k] : nullptr;
}

// One row of the built-in table. The form selects the class that is made; an Enum row uses only
// its name and Uuid, so its kind is PTK_None.
struct BuiltIn {
  const char *name;
  const char *description;
  const Smp::Uuid *uuid;
  enum { Integer, Float, Enum } form;
  K kind;
};

struct Literal {
  const char *name;
  int32_t value;
  const char *description;
};

// Pairs an enumeration with its literals. An initializer_list does not own its elements, so these
// rows are usable only while the constructor's local table exists and must not be copied out of
// it.
struct LiteralList {
  const Smp::Uuid *enumeration;
  std::initializer_list<Literal> literals;
};

} // namespace

// Works in two passes: the first registers all built-in types, the second finds the enumerations
// again by Uuid and fills in their literals. The passes cannot be swapped, because the lookup
// would find nothing.
TypeRegistry::TypeRegistry() {
  using namespace Smp::Uuids;
  const BuiltIn builtIns[] = {
      {"Char8", "8 bit character", &Uuid_Char8, BuiltIn::Integer, K::PTK_Char8},
      {"Bool", "Boolean type", &Uuid_Bool, BuiltIn::Integer, K::PTK_Bool},
      {"Int8", "8 bit signed integer", &Uuid_Int8, BuiltIn::Integer,
       K::PTK_Int8},
      {"UInt8", "8 bit unsigned integer", &Uuid_UInt8, BuiltIn::Integer,
       K::PTK_UInt8},
      {"Int16", "16 bit signed integer", &Uuid_Int16, BuiltIn::Integer,
       K::PTK_Int16},
      {"UInt16", "16 bit  unsigned integer", &Uuid_UInt16, BuiltIn::Integer,
       K::PTK_UInt16},
      {"Int32", "32 bit signed integer", &Uuid_Int32, BuiltIn::Integer,
       K::PTK_Int32},
      {"UInt32", "32 bit unsigned integer", &Uuid_UInt32, BuiltIn::Integer,
       K::PTK_UInt32},
      {"Int64", "64 bit signed integer", &Uuid_Int64, BuiltIn::Integer,
       K::PTK_Int64},
      {"UInt64", "64 bit unsigned integer", &Uuid_UInt64, BuiltIn::Integer,
       K::PTK_UInt64},
      {"Float32", "", &Uuid_Float32, BuiltIn::Float, K::PTK_Float32},
      {"Float64", "", &Uuid_Float64, BuiltIn::Float, K::PTK_Float64},
      {"Duration", "Duration type", &Uuid_Duration, BuiltIn::Integer,
       K::PTK_Duration},
      {"DateTime", "Date time type", &Uuid_DateTime, BuiltIn::Integer,
       K::PTK_DateTime},
      {"String8", "String type", &Uuid_String8, BuiltIn::Integer,
       K::PTK_String8},
      {"PrimitiveTypeKind", "", &Uuid_PrimitiveTypeKind, BuiltIn::Enum,
       K::PTK_None},
      {"EventId", "Event Id", &Uuid_EventId, BuiltIn::Integer, K::PTK_Int64},
      {"LogMessageKind", "Log message kind", &Uuid_LogMessageKind,
       BuiltIn::Integer, K::PTK_Int32},
      {"TimeKind", "", &Uuid_TimeKind, BuiltIn::Enum, K::PTK_None},
      {"ViewKind", "", &Uuid_ViewKind, BuiltIn::Enum, K::PTK_None},
      {"ParameterDirectionKind", "", &Uuid_ParameterDirectionKind,
       BuiltIn::Enum, K::PTK_None},
      {"ComponentStateKind", "", &Uuid_ComponentStateKind, BuiltIn::Enum,
       K::PTK_None},
      {"AccessKind", "", &Uuid_AccessKind, BuiltIn::Enum, K::PTK_None},
      {"SimulatorStateKind", "", &Uuid_SimulatorStateKind, BuiltIn::Enum,
       K::PTK_None},
  };
  // Registration goes through enter, so if two rows shared a Uuid the earlier one would stay. Row
  // order has no other effect, as the map sorts by Uuid.
  for (const BuiltIn &b : builtIns) {
    switch (b.form) {
    case BuiltIn::Integer:
      enter(std::make_unique<SmpIntegerType>(b.name, b.description, *b.uuid,
                                             b.kind));
      break;
    case BuiltIn::Float:
      enter(std::make_unique<SmpFloatType>(b.name, b.description, *b.uuid,
                                           b.kind));
      break;
    case BuiltIn::Enum:
      // Built-in enumerations take 4 bytes, which SmpEnumType turns into a width of 32 bits.
      enter(std::make_unique<SmpEnumType>(b.name, *b.uuid, 4));
      break;
    }
  }

  // Each Uuid listed here must belong to a row of form Enum above. LogMessageKind, for example, is
  // registered as an integer type and could not take literals.
  const LiteralList literalLists[] = {
      {&Uuid_PrimitiveTypeKind,
       {{"None", 0, ""},
        {"Char8", 1, ""},
        {"Bool", 2, ""},
        {"Int8", 3, ""},
        {"UInt8", 4, ""},
        {"Int16", 5, ""},
        {"UInt16", 6, ""},
        {"Int32", 7, ""},
        {"UInt32", 8, ""},
        {"Int64", 9, ""},
        {"UInt64", 10, ""},
        {"Float32", 11, ""},
        {"Float64", 12, ""},
        {"Duration", 13, ""},
        {"DateTime", 14, ""},
        {"String8", 15, ""}}},
      {&Uuid_TimeKind,
       {{"SimulationTime", 0, ""},
        {"MissionTime", 1, ""},
        {"EpochTime", 2, ""},
        {"ZuluTime", 3, ""}}},
      {&Uuid_ViewKind,
       {{"None", 0, ""}, {"Debug", 1, ""}, {"Expert", 2, ""}, {"All", 3, ""}}},
      {&Uuid_ComponentStateKind,
       {{"Created", 0, "Component is created"},
        {"Publishing", 1, "Component is publishing"},
        {"Configured", 2, "Component is configured"},
        {"Connected", 3, "Component is connected"},
        {"Disconnected", 4, "Component is disconnected"}}},
      {&Uuid_AccessKind,
       {{"ReadWrite", 0, ""}, {"ReadOnly", 1, ""}, {"WriteOnly", 2, ""}}},
      {&Uuid_SimulatorStateKind,
       {{"Building", 0, "Simulator is in building state"},
        {"Connecting", 1, "Simulator is in connecting state"},
        {"Initialising", 2, "Simulator is initialising"},
        {"Standby", 3, "Simulator is in standby mode"},
        {"Executing", 4, "Simulator is running"},
        {"Storing", 5, "Simulator is writing state to disk"},
        {"Restoring", 6, "Simualtor is reading state from disk"},
        {"Reconnecting", 7, "Simulator is reconnecting models"},
        {"Exiting", 8, "Simulator is exiting"},
        {"Aborting", 9, "Simulator is aborting"}}},
  };
  for (const LiteralList &list : literalLists) {
    // The cast result is used unchecked, relying on the rule that every listed Uuid names an
    // enumeration. A new list without a matching Enum row would dereference null in the loop
    // below.
    auto *enumeration = dynamic_cast<Smp::Publication::IEnumerationType *>(
        GetType(*list.enumeration));
    for (const Literal &l : list.literals)
      enumeration->AddLiteral(l.name, l.description, l.value);
  }
}

TypeRegistry::~TypeRegistry() = default;

// Places a null entry under the Uuid first and moves the type in only if the entry is new. On a
// duplicate the new object is destroyed on return and the earlier one is answered. Nothing erases
// entries and map nodes do not move, so the returned pointer stays valid as long as the registry.
IType *TypeRegistry::enter(std::unique_ptr<IType> type) {
  auto inserted = typesByUuid.emplace(type->GetUuid(), nullptr);
  if (inserted.second)
    inserted.first->second = std::move(type);
  return inserted.first->second.get();
}

// Goes from kind to Uuid and then through the same map as every other type. PTK_None leads to
// Uuid_Void, which the constructor does not register, so the answer is null unless a type is added
// under that Uuid.
IType *TypeRegistry::GetType(Smp::PrimitiveTypeKind type) const {
  const Smp::Uuid *uuid = primitiveUuid(type);
  return uuid ? GetType(*uuid) : nullptr;
}

// An unknown Uuid gives null without a diagnostic; callers decide whether that is an error.
IType *TypeRegistry::GetType(Smp::Uuid typeUuid) const {
  auto it = typesByUuid.find(typeUuid);
  return it == typesByUuid.end() ? nullptr : it->second.get();
}

// The new type is built before enter checks the Uuid, so on a duplicate its limits and unit are
// lost. Adding under Uuid_Float64, for instance, returns the built-in type, which has no limits.
// The description and the flag for the lower bound are not kept.
IType *TypeRegistry::AddFloatType(Smp::String8 name, Smp::String8,
                                  Smp::Uuid typeUuid, Smp::Float64 minimum,
                                  Smp::Float64 maximum, Smp::Bool,
                                  Smp::Bool maxInclusive, Smp::String8 unit,
                                  Smp::PrimitiveTypeKind type) {
  return enter(std::make_unique<SmpFloatType>(
      name ? name : "", typeUuid, minimum, maximum, maxInclusive, unit, type));
}

// The kind alone fixes the storage: PTK_Int16 gives 16 bits in 2 bytes, whatever the limits are.
// The limits are stored as given, without comparing them with each other or with that width.
IType *TypeRegistry::AddIntegerType(Smp::String8 name, Smp::String8 description,
                                    Smp::Uuid typeUuid, Smp::Int64 minimum,
                                    Smp::Int64 maximum, Smp::String8 unit,
                                    Smp::PrimitiveTypeKind type) {
  return enter(std::make_unique<SmpIntegerType>(
      name ? name : "", description, typeUuid, minimum, maximum, unit, type));
}

Smp::Publication::IEnumerationType *
TypeRegistry::AddEnumerationType(Smp::String8 name, Smp::String8,
                                 Smp::Uuid typeUuid, Smp::Int16 memorySize) {
  // A negative size becomes 0 before the conversion to unsigned; otherwise -1 would turn into a
  // huge byte count.
  unsigned size = memorySize > 0 ? unsigned(memorySize) : 0;
  // If the Uuid already belongs to a type of another class, such as an integer, enter returns that
  // type and the cast makes the answer null.
  return dynamic_cast<Smp::Publication::IEnumerationType *>(
      enter(std::make_unique<SmpEnumType>(name ? name : "", typeUuid, size)));
}

Smp::Publication::IArrayType *
TypeRegistry::AddArrayType(Smp::String8 name, Smp::String8, Smp::Uuid typeUuid,
                           Smp::Uuid itemTypeUuid, Smp::Int64,
                           Smp::Int64 arrayCount, Smp::Bool) {
  // A taken Uuid is settled before the item type and count are looked at, so repeating a
  // registration succeeds or fails by the registered type alone and raises no diagnostic about the
  // item.
  if (IType *registered = GetType(typeUuid))
    return dynamic_cast<Smp::Publication::IArrayType *>(registered);
  // The item type must be registered before the array. An unknown one is null here, and
  // getNativeBaseType then reports it and returns null.
  IType *item = GetType(itemTypeUuid);
  const vorn::Type *itemNative = getNativeBaseType(item);
  // The count has to be tested while still signed, since -1 converted to uint64_t would be the
  // largest possible count. A negative count is refused silently; 0 is accepted.
  if (!itemNative || arrayCount < 0)
    return nullptr;
  // The array keeps bare pointers to the item and its core type. Both belong to this registry,
  // which never removes a type.
  return dynamic_cast<Smp::Publication::IArrayType *>(
      enter(std::make_unique<SmpArrayType>(name, typeUuid, item, itemNative,
                                           uint64_t(arrayCount))));
}

IType *TypeRegistry::AddStringType(Smp::String8, Smp::String8, Smp::Uuid,
                                   Smp::Int64) {
  return nullptr;
}

Smp::Publication::IStructureType *
TypeRegistry::AddStructureType(Smp::String8 name, Smp::String8 description,
                               Smp::Uuid typeUuid) {
  // The record starts without fields. It receives this registry so that a later AddField can
  // resolve field types by Uuid.
  return dynamic_cast<Smp::Publication::IStructureType *>(
      enter(std::make_unique<SmpStructType>(name ? name : "", description,
                                            typeUuid, this)));
}

Smp::Publication::IClassType *
TypeRegistry::AddClassType(Smp::String8 name, Smp::String8 description,
                           Smp::Uuid typeUuid, Smp::Uuid) {
  // The base class Uuid is not used, so the class's record holds only the fields added to it
  // directly.
  return dynamic_cast<Smp::Publication::IClassType *>(
      enter(std::make_unique<SmpClassType>(name ? name : "", description,
                                           typeUuid, this)));
}

} // namespace smp
} // namespace vorn
