//===- Types.h - The registry's type classes and their core types -*- C++
//-*-===//
//
// Each registered type implements one of the model layer's type interfaces
// and owns the core type that describes the same data to the rest of the
// simulator. Names and descriptions are the core type's (an array type
// keeps a name of its own, the core array being named after its element).
// bitByteAlign gives width, size, alignment and signedness by kind.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_TYPES_H
#define VORN_SMPRUNTIME_TYPES_H

#include "Smp/Export.h"
#include "Smp/Publication/IType.h"

#include "vorn/Support/TypeSystem.h"

#include <memory>
#include <string>

namespace vorn {
namespace smp {

class TypeRegistry;

/// Width in bits, size and alignment in bytes and signedness of kinds 0 to
/// 15; the functions give 0 (false) for any other kind.
SMP_EXPORT unsigned getBits(Smp::PrimitiveTypeKind kind);
SMP_EXPORT unsigned getBytes(Smp::PrimitiveTypeKind kind);
SMP_EXPORT unsigned getAlignment(Smp::PrimitiveTypeKind kind);
SMP_EXPORT bool getSignedness(Smp::PrimitiveTypeKind kind);

/// What every registered type shares: the model-layer interface it
/// implements, the core type it owns and its Uuid. Name and description are
/// the core type's; a type has no parent, no primitive kind and publishes
/// nothing of its own.
template <class Interface, class NativeType>
class SMP_EXPORT SmpType : public Interface {
public:
  SmpType(std::unique_ptr<NativeType> type, Smp::Uuid uuid)
      : nativeType(std::move(type)), uuid(uuid) {}

  Smp::String8 GetName() const override {
    return nativeType->getName().c_str();
  }
  Smp::String8 GetDescription() const override {
    return nativeType->getDoc().c_str();
  }
  Smp::IObject *GetParent() const override { return nullptr; }
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override {
    return Smp::PrimitiveTypeKind::PTK_None;
  }
  const Smp::Uuid &GetUuid() const override { return uuid; }
  void Publish(Smp::IPublication *, Smp::String8, Smp::String8, void *,
               Smp::ViewKind, Smp::Bool, Smp::Bool, Smp::Bool) override {}

  std::unique_ptr<NativeType> nativeType;
  Smp::Uuid uuid;
};

class SMP_EXPORT SmpIntegerType
    : public SmpType<Smp::Publication::IType, vorn::IntegerType> {
public:
  /// A built-in type: no unit and no limits.
  SmpIntegerType(const char *name, const char *description, Smp::Uuid uuid,
                 Smp::PrimitiveTypeKind kind);
  SmpIntegerType(const char *name, const char *description, Smp::Uuid uuid,
                 Smp::Int64 minimum, Smp::Int64 maximum, const char *unit,
                 Smp::PrimitiveTypeKind kind);
  ~SmpIntegerType() override;

  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;

  Smp::PrimitiveTypeKind primitiveKind;
  bool hasLimits;
  std::string unit;
  Smp::Int64 minimum = 0;
  Smp::Int64 maximum = 0;
};

class SMP_EXPORT SmpFloatType
    : public SmpType<Smp::Publication::IType, vorn::RealType> {
public:
  SmpFloatType(const char *name, const char *description, Smp::Uuid uuid,
               Smp::PrimitiveTypeKind kind);
  SmpFloatType(const char *name, Smp::Uuid uuid, Smp::Float64 minimum,
               Smp::Float64 maximum, bool maxInclusive, const char *unit,
               Smp::PrimitiveTypeKind kind);
  ~SmpFloatType() override;

  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;

  Smp::PrimitiveTypeKind primitiveKind;
  bool hasLimits;
  std::string unit;
  Smp::Float64 minimum = 0;
  Smp::Float64 maximum = 0;
  bool maxInclusive = false;
};

class SMP_EXPORT SmpEnumType
    : public SmpType<Smp::Publication::IEnumerationType, vorn::EnumType> {
public:
  /// An enumeration of \p memorySize bytes without literals.
  SmpEnumType(const char *name, Smp::Uuid uuid, unsigned memorySize);
  ~SmpEnumType() override;

  void AddLiteral(Smp::String8 name, Smp::String8 description,
                  Smp::Int32 value) override;
};

/// Structure and class types lay their fields out in a core record; a
/// field's type Uuid is looked up in the registry that made the type.
template <class Interface>
class SMP_EXPORT SmpRecordType : public SmpType<Interface, vorn::StructType> {
public:
  SmpRecordType(const char *name, const char *description, Smp::Uuid uuid,
                const TypeRegistry *registry);
  ~SmpRecordType() override;

  void AddField(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
                Smp::Int64 offset, Smp::ViewKind view, Smp::Bool state,
                Smp::Bool input, Smp::Bool output) override;

  const TypeRegistry *registry;
};

extern template class SmpRecordType<Smp::Publication::IStructureType>;
extern template class SmpRecordType<Smp::Publication::IClassType>;
using SmpStructType = SmpRecordType<Smp::Publication::IStructureType>;
using SmpClassType = SmpRecordType<Smp::Publication::IClassType>;

class SMP_EXPORT SmpArrayType
    : public SmpType<Smp::Publication::IArrayType, vorn::ArrayType> {
public:
  SmpArrayType(const char *name, Smp::Uuid uuid,
               const Smp::Publication::IType *itemType,
               const vorn::Type *itemNativeType, uint64_t count);
  ~SmpArrayType() override;

  /// The array's own name, not its core type's.
  Smp::String8 GetName() const override;
  Smp::UInt64 GetSize() const override;
  const Smp::Publication::IType *GetItemType() const override;

  const Smp::Publication::IType *itemType;
  std::string name;
};

/// The core type of an enumeration, integer, float, structure, class or
/// array type; null, after the diagnostic, for a null or foreign type.
SMP_EXPORT const vorn::Type *
getNativeBaseType(const Smp::Publication::IType *type);

} // namespace smp
} // namespace vorn

#endif
