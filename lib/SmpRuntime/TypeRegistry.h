//===- TypeRegistry.h - Every type of a simulation by Uuid ------*- C++ -*-===//
//
// The registry starts with the 24 built-in types and only grows: an Add
// operation whose Uuid is taken drops its new type and answers with the
// registered one (or null when that one lacks the interface asked for).
// Types are kept in ascending Uuid order, the order of the type listing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_TYPEREGISTRY_H
#define VORN_SMPRUNTIME_TYPEREGISTRY_H

#include "Smp/Export.h"
#include "Smp/Publication/ITypeRegistry.h"

#include <map>
#include <memory>

namespace vorn {
namespace smp {

class SMP_EXPORT TypeRegistry : public Smp::Publication::ITypeRegistry {
public:
  TypeRegistry();
  ~TypeRegistry() override;

  Smp::Publication::IType *GetType(Smp::PrimitiveTypeKind type) const override;
  Smp::Publication::IType *GetType(Smp::Uuid typeUuid) const override;
  Smp::Publication::IType *
  AddFloatType(Smp::String8 name, Smp::String8 description, Smp::Uuid typeUuid,
               Smp::Float64 minimum, Smp::Float64 maximum,
               Smp::Bool minInclusive, Smp::Bool maxInclusive,
               Smp::String8 unit, Smp::PrimitiveTypeKind type) override;
  Smp::Publication::IType *
  AddIntegerType(Smp::String8 name, Smp::String8 description,
                 Smp::Uuid typeUuid, Smp::Int64 minimum, Smp::Int64 maximum,
                 Smp::String8 unit, Smp::PrimitiveTypeKind type) override;
  Smp::Publication::IEnumerationType *
  AddEnumerationType(Smp::String8 name, Smp::String8 description,
                     Smp::Uuid typeUuid, Smp::Int16 memorySize) override;
  Smp::Publication::IArrayType *
  AddArrayType(Smp::String8 name, Smp::String8 description, Smp::Uuid typeUuid,
               Smp::Uuid itemTypeUuid, Smp::Int64 itemSize,
               Smp::Int64 arrayCount, Smp::Bool simpleArray) override;
  Smp::Publication::IType *AddStringType(Smp::String8 name,
                                         Smp::String8 description,
                                         Smp::Uuid typeUuid,
                                         Smp::Int64 length) override;
  Smp::Publication::IStructureType *
  AddStructureType(Smp::String8 name, Smp::String8 description,
                   Smp::Uuid typeUuid) override;
  Smp::Publication::IClassType *AddClassType(Smp::String8 name,
                                             Smp::String8 description,
                                             Smp::Uuid typeUuid,
                                             Smp::Uuid baseClassUuid) override;

  using TypeMap = std::map<Smp::Uuid, std::unique_ptr<Smp::Publication::IType>>;
  const TypeMap &getTypes() const { return typesByUuid; }

private:
  /// Enters \p type unless its Uuid is taken; the registered type.
  Smp::Publication::IType *enter(std::unique_ptr<Smp::Publication::IType> type);

  TypeMap typesByUuid;
};

} // namespace smp
} // namespace vorn

#endif
