//===- ITypeRegistry.h - Every type of a simulation by Uuid -----*- C++ -*-===//

#ifndef SMPECSS_SMP_PUBLICATION_ITYPEREGISTRY_H
#define SMPECSS_SMP_PUBLICATION_ITYPEREGISTRY_H

#include "Smp/Export.h"
#include "Smp/Publication/IType.h"

namespace Smp {
namespace Publication {

// Abstract table of types that is searched by primitive kind or by Uuid and grown through the Add
// methods. Each Add method takes the Uuid of the new type from the caller. Arrays and classes name
// the type they build on by its Uuid, not by pointer.
class SMP_EXPORT ITypeRegistry {
public:
  virtual ~ITypeRegistry() = default;
  virtual IType *GetType(PrimitiveTypeKind type) const = 0;
  // The text constructor of Uuid is explicit, so a string must be wrapped as Uuid(text); malformed
  // text then searches for the zero Uuid.
  virtual IType *GetType(Uuid typeUuid) const = 0;
  // Bounds are Float64 whatever kind is passed, and each end has its own inclusive flag.
  virtual IType *
  AddFloatType(String8 name, String8 description, Uuid typeUuid,
               Float64 minimum, Float64 maximum, Bool minInclusive,
               Bool maxInclusive, String8 unit,
               PrimitiveTypeKind type = PrimitiveTypeKind::PTK_Float64) = 0;
  // Bounds are Int64 even for unsigned kinds, so a UInt64 limit above 9223372036854775807 cannot
  // be expressed.
  virtual IType *
  AddIntegerType(String8 name, String8 description, Uuid typeUuid,
                 Int64 minimum, Int64 maximum, String8 unit,
                 PrimitiveTypeKind type = PrimitiveTypeKind::PTK_Int32) = 0;
  virtual IEnumerationType *AddEnumerationType(String8 name,
                                               String8 description,
                                               Uuid typeUuid,
                                               Int16 memorySize) = 0;
  virtual IArrayType *AddArrayType(String8 name, String8 description,
                                   Uuid typeUuid, Uuid itemTypeUuid,
                                   Int64 itemSize, Int64 arrayCount,
                                   Bool simpleArray = false) = 0;
  virtual IType *AddStringType(String8 name, String8 description, Uuid typeUuid,
                               Int64 length) = 0;
  virtual IStructureType *AddStructureType(String8 name, String8 description,
                                           Uuid typeUuid) = 0;
  virtual IClassType *AddClassType(String8 name, String8 description,
                                   Uuid typeUuid, Uuid baseClassUuid) = 0;
};

} // namespace Publication
} // namespace Smp

#endif
