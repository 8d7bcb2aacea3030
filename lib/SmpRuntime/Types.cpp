//===- Types.cpp - The registry's type classes ----------------------------===//

#include "Types.h"

#include "Diagnostic.h"
#include "TypeRegistry.h"

namespace vorn {
namespace smp {

namespace {

// The width is in bits, while size and alignment are in bytes.
struct BitByteAlign {
  unsigned bits, bytes, alignment;
  bool isSigned;
};

// By kind, None to String8.
const BitByteAlign bitByteAlign[16] = {
    {0, 0, 0, false},  {8, 1, 1, true},  {8, 1, 1, false},  {8, 1, 1, true},
    {8, 1, 1, false},  {16, 2, 2, true}, {16, 2, 2, false}, {32, 4, 4, true},
    {32, 4, 4, false}, {64, 8, 8, true}, {64, 8, 8, false}, {32, 4, 4, true},
    {64, 8, 8, true},  {64, 8, 8, true}, {64, 8, 8, true},  {64, 8, 8, false},
};

// Every access to the table goes through this range check. Kind 5, Int16, gives {16, 2, 2, true};
// kind 16 or a negative one gives null, which the four functions below turn into 0 or false.
const BitByteAlign *row(Smp::PrimitiveTypeKind kind) {
  auto k = static_cast<int32_t>(kind);
  return k >= 0 && k < 16 ? &bitByteAlign[k] : nullptr;
}

// A null description becomes empty, but the name is passed on unchecked. The registry's Add
// operations replace a null name before they get here.
std::unique_ptr<vorn::IntegerType> makeInteger(const char *name,
                                               const char *description,
                                               Smp::PrimitiveTypeKind kind) {
  return std::make_unique<vorn::IntegerType>(
      name, description ? description : "", getBits(kind), getBytes(kind),
      getAlignment(kind), getSignedness(kind));
}

// Only the width, size and alignment come from the kind: Float32 gives 32 bits, 4 bytes and
// alignment 4. The description is always empty.
std::unique_ptr<vorn::RealType> makeReal(const char *name,
                                         Smp::PrimitiveTypeKind kind) {
  return std::make_unique<vorn::RealType>(name, "", getBits(kind),
                                          getBytes(kind), getAlignment(kind));
}

/// Adds a field of the core record \p record unless its type is unknown or
/// its name is taken.
void addRecordField(vorn::StructType &record, const TypeRegistry *registry,
                    const char *name, Smp::Uuid uuid, Smp::Int64 offset) {
  // The lookup happens at the moment of the call, so a field's type must be registered before the
  // field is added. Without a registry, or with an unknown Uuid, getNativeBaseType reports the
  // null type.
  const vorn::Type *type =
      getNativeBaseType(registry ? registry->GetType(uuid) : nullptr);
  // A null name or negative offset is skipped without a message of its own. The sign must be
  // tested before the cast below, where -8 would become an enormous offset.
  if (!type || !name || offset < 0)
    return;
  // The first field of a name stays as it was; the later one is reported and dropped, even if type
  // and offset are the same.
  if (record.getField(name)) {
    diagnose("field name already in the structure");
    return;
  }
  // The offset is the caller's; no packing or alignment is worked out here.
  record.addFieldWithOffset(name, type, uint64_t(offset));
}

} // namespace

unsigned getBits(Smp::PrimitiveTypeKind kind) {
  const BitByteAlign *r = row(kind);
  return r ? r->bits : 0;
}
unsigned getBytes(Smp::PrimitiveTypeKind kind) {
  const BitByteAlign *r = row(kind);
  return r ? r->bytes : 0;
}
unsigned getAlignment(Smp::PrimitiveTypeKind kind) {
  const BitByteAlign *r = row(kind);
  return r ? r->alignment : 0;
}
// The null test comes first, so an unknown kind counts as unsigned.
bool getSignedness(Smp::PrimitiveTypeKind kind) {
  const BitByteAlign *r = row(kind);
  return r && r->isSigned;
}

// --- Integer ---------------------------------------------------------------

SmpIntegerType::SmpIntegerType(const char *name, const char *description,
                               Smp::Uuid uuid, Smp::PrimitiveTypeKind kind)
    : SmpType(makeInteger(name, description, kind), uuid), primitiveKind(kind),
      hasLimits(false) {}

// hasLimits is what tells a type limited to 0..0 from a built-in one, whose minimum and maximum
// are also 0. The limits are only recorded here; no value is checked against them.
SmpIntegerType::SmpIntegerType(const char *name, const char *description,
                               Smp::Uuid uuid, Smp::Int64 minimum,
                               Smp::Int64 maximum, const char *unit,
                               Smp::PrimitiveTypeKind kind)
    : SmpType(makeInteger(name, description, kind), uuid), primitiveKind(kind),
      hasLimits(true), unit(unit ? unit : ""), minimum(minimum),
      maximum(maximum) {}

SmpIntegerType::~SmpIntegerType() = default;
// Replaces the base answer PTK_None with the stored kind. That kind need not match the type's
// name: the built-in EventId answers PTK_Int64.
Smp::PrimitiveTypeKind SmpIntegerType::GetPrimitiveTypeKind() const {
  return primitiveKind;
}

// --- Float -----------------------------------------------------------------

SmpFloatType::SmpFloatType(const char *name, const char *, Smp::Uuid uuid,
                           Smp::PrimitiveTypeKind kind)
    : SmpType(makeReal(name, kind), uuid), primitiveKind(kind),
      hasLimits(false) {}

// Takes no description, so GetDescription answers with the empty one set by makeReal. As with
// integers, hasLimits marks the bounds as meaningful.
SmpFloatType::SmpFloatType(const char *name, Smp::Uuid uuid,
                           Smp::Float64 minimum, Smp::Float64 maximum,
                           bool maxInclusive, const char *unit,
                           Smp::PrimitiveTypeKind kind)
    : SmpType(makeReal(name, kind), uuid), primitiveKind(kind),
      hasLimits(true), unit(unit ? unit : ""), minimum(minimum),
      maximum(maximum), maxInclusive(maxInclusive) {}

SmpFloatType::~SmpFloatType() = default;
Smp::PrimitiveTypeKind SmpFloatType::GetPrimitiveTypeKind() const {
  return primitiveKind;
}

// --- Enumeration -----------------------------------------------------------

SmpEnumType::SmpEnumType(const char *name, Smp::Uuid uuid, unsigned memorySize)
    : SmpType(std::make_unique<vorn::EnumType>(
                  name, "", 8u * memorySize, memorySize, memorySize,
                  vorn::IntegerType::ffiTypeFor(32, true)),
              uuid) {}

SmpEnumType::~SmpEnumType() = default;
// The literal goes straight into the core enumeration, widened to 64 bits. Its description is not
// kept, and a null name adds nothing.
void SmpEnumType::AddLiteral(Smp::String8 name, Smp::String8,
                             Smp::Int32 value) {
  if (name)
    nativeType->addEnumerator(name, int64_t(value));
}

// --- Structure and class ---------------------------------------------------

template <class Interface>
SmpRecordType<Interface>::SmpRecordType(const char *name,
                                        const char *description,
                                        Smp::Uuid uuid,
                                        const TypeRegistry *registry)
    : SmpType<Interface, vorn::StructType>(
          std::make_unique<vorn::StructType>(name,
                                             description ? description : ""),
          uuid),
      registry(registry) {}

template <class Interface> SmpRecordType<Interface>::~SmpRecordType() = default;

template <class Interface>
void SmpRecordType<Interface>::AddField(Smp::String8 name, Smp::String8,
                                        Smp::Uuid fieldType, Smp::Int64 offset,
                                        Smp::ViewKind, Smp::Bool, Smp::Bool,
                                        Smp::Bool) {
  // The base class depends on the template parameter, so nativeType is found only through this->.
  // The remaining parameters of AddField have no influence on the layout.
  addRecordField(*this->nativeType, registry, name, fieldType, offset);
}

// The template's members are defined in this file, and the header declares these two
// instantiations extern. Using the template with another interface needs a matching pair of lines,
// or linking fails.
template class SmpRecordType<Smp::Publication::IStructureType>;
template class SmpRecordType<Smp::Publication::IClassType>;

// --- Array -----------------------------------------------------------------

SmpArrayType::SmpArrayType(const char *name, Smp::Uuid uuid,
                           const Smp::Publication::IType *itemType,
                           const vorn::Type *itemNativeType, uint64_t count)
    : SmpType(std::make_unique<vorn::ArrayType>(itemNativeType, count), uuid),
      itemType(itemType), name(name ? name : "") {}

SmpArrayType::~SmpArrayType() = default;
Smp::String8 SmpArrayType::GetName() const { return name.c_str(); }
// This is the number of elements, not of bytes: an array of ten Int32 answers 10.
Smp::UInt64 SmpArrayType::GetSize() const { return nativeType->m_Count; }
// The item type is not owned by the array; it must live at least as long.
const Smp::Publication::IType *SmpArrayType::GetItemType() const {
  return itemType;
}

// Tries each class in turn because nativeType has a different static type in each. The classes do
// not derive from one another, so the order does not affect the result. A new type class needs a
// branch of its own, or its types cannot serve as fields or array items. The returned core type
// still belongs to the type passed in.
const vorn::Type *getNativeBaseType(const Smp::Publication::IType *type) {
  if (auto *t = dynamic_cast<const SmpEnumType *>(type))
    return t->nativeType.get();
  if (auto *t = dynamic_cast<const SmpIntegerType *>(type))
    return t->nativeType.get();
  if (auto *t = dynamic_cast<const SmpFloatType *>(type))
    return t->nativeType.get();
  if (auto *t = dynamic_cast<const SmpStructType *>(type))
    return t->nativeType.get();
  if (auto *t = dynamic_cast<const SmpClassType *>(type))
    return t->nativeType.get();
  if (auto *t = dynamic_cast<const SmpArrayType *>(type))
    return t->nativeType.get();
  // A null argument also ends here, since dynamic_cast of a null pointer gives null in every
  // branch.
  diagnose("0 && \"invalid type\"");
  return nullptr;
}

} // namespace smp
} // namespace vorn
