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

template <class NativeType> class SMP_EXPORT SmpType {
public:
  explicit SmpType(std::unique_ptr<NativeType> type)
      : nativeType(std::move(type)) {}
  std::unique_ptr<NativeType> nativeType;
};

class SMP_EXPORT SmpIntegerType : public Smp::Publication::IType,
                                  public SmpType<vorn::IntegerType> {
public:
  /// A built-in type: no unit and no limits.
  SmpIntegerType(const char *name, const char *description, Smp::Uuid uuid,
                 Smp::PrimitiveTypeKind kind);
  SmpIntegerType(const char *name, const char *description, Smp::Uuid uuid,
                 Smp::Int64 minimum, Smp::Int64 maximum, const char *unit,
                 Smp::PrimitiveTypeKind kind);
  ~SmpIntegerType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;

  Smp::Uuid uuid;
  Smp::PrimitiveTypeKind primitiveKind;
  bool hasLimits;
  std::string unit;
  Smp::Int64 minimum = 0;
  Smp::Int64 maximum = 0;
};

class SMP_EXPORT SmpFloatType : public Smp::Publication::IType,
                                public SmpType<vorn::RealType> {
public:
  SmpFloatType(const char *name, const char *description, Smp::Uuid uuid,
               Smp::PrimitiveTypeKind kind);
  SmpFloatType(const char *name, Smp::Uuid uuid, Smp::Float64 minimum,
               Smp::Float64 maximum, bool maxInclusive, const char *unit,
               Smp::PrimitiveTypeKind kind);
  ~SmpFloatType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;

  Smp::Uuid uuid;
  Smp::PrimitiveTypeKind primitiveKind;
  bool hasLimits;
  std::string unit;
  Smp::Float64 minimum = 0;
  Smp::Float64 maximum = 0;
  bool maxInclusive = false;
};

class SMP_EXPORT SmpEnumType : public Smp::Publication::IEnumerationType,
                               public SmpType<vorn::EnumType> {
public:
  /// An enumeration of \p memorySize bytes without literals.
  SmpEnumType(const char *name, Smp::Uuid uuid, unsigned memorySize);
  ~SmpEnumType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  void AddLiteral(Smp::String8 name, Smp::String8 description,
                  Smp::Int32 value) override;

  Smp::Uuid uuid;
};

/// Structure and class types lay their fields out in a core record; a
/// field's type Uuid is looked up in the registry that made the type.
class SMP_EXPORT SmpStructType : public Smp::Publication::IStructureType,
                                 public SmpType<vorn::StructType> {
public:
  SmpStructType(const char *name, const char *description, Smp::Uuid uuid,
                const TypeRegistry *registry);
  ~SmpStructType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  void AddField(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
                Smp::Int64 offset, Smp::ViewKind view, Smp::Bool state,
                Smp::Bool input, Smp::Bool output) override;

  Smp::Uuid uuid;
  const TypeRegistry *registry;
};

class SMP_EXPORT SmpClassType : public Smp::Publication::IClassType,
                                public SmpType<vorn::StructType> {
public:
  SmpClassType(const char *name, const char *description, Smp::Uuid uuid,
               const TypeRegistry *registry);
  ~SmpClassType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  void AddField(Smp::String8 name, Smp::String8 description, Smp::Uuid uuid,
                Smp::Int64 offset, Smp::ViewKind view, Smp::Bool state,
                Smp::Bool input, Smp::Bool output) override;

  Smp::Uuid uuid;
  const TypeRegistry *registry;
};

class SMP_EXPORT SmpArrayType : public Smp::Publication::IArrayType,
                                public SmpType<vorn::ArrayType> {
public:
  SmpArrayType(const char *name, Smp::Uuid uuid,
               const Smp::Publication::IType *itemType,
               const vorn::Type *itemNativeType, uint64_t count);
  ~SmpArrayType() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override;
  const Smp::Uuid &GetUuid() const override;
  void Publish(Smp::IPublication *receiver, Smp::String8 name,
               Smp::String8 description, void *address, Smp::ViewKind view,
               Smp::Bool state, Smp::Bool input, Smp::Bool output) override;
  Smp::UInt64 GetSize() const override;
  const Smp::Publication::IType *GetItemType() const override;

  Smp::Uuid uuid;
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
