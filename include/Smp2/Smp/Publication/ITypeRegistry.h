//===- ITypeRegistry.h - Registry of the types of models -----------*- C++ -*-===//

#ifndef SMP2_SMP_PUBLICATION_ITYPEREGISTRY_H
#define SMP2_SMP_PUBLICATION_ITYPEREGISTRY_H

#include "Smp/Exception.h"
#include "Smp/Publication/IType.h"

namespace Smp {
namespace Publication {

/// A Uuid given to a new type that a type holds already.
class SMP2_API AlreadyRegistered : public Exception {
public:
  AlreadyRegistered(const char *newTypeName, IType *existingType);
  IType *getType() const { return existing; }

private:
  // A std::string, so the name stays valid while the exception travels up the stack, even after
  // the caller's buffer is gone.
  std::string newName;
  // A plain pointer, so destroying the exception does not delete the type; what getType() returns
  // is good only while that type lives.
  IType *existing;
};

/// A Uuid that no type holds.
class SMP2_API NotRegistered : public Exception {
public:
  explicit NotRegistered(const Uuid &uuid);
  // Returned by value, so the result may be kept after the exception is gone.
  Uuid getUuid() const { return uuid; }

private:
  Uuid uuid;
};

// Types refer to one another by Uuid rather than by pointer: an array names its item type and a
// class its base class that way.
class SMP2_API ITypeRegistry {
public:
  virtual ~ITypeRegistry() {}
  // The argument's type picks the overload. A plain integer converts to neither SimpleTypeKind nor
  // Uuid, so a kind held as a number needs a cast.
  virtual IType *GetType(SimpleTypeKind type) const = 0;
  /// The type of that Uuid, or null.
  virtual IType *GetType(Uuid typeUuid) const = 0;
  // The two flags treat the bounds separately: minimum 0, maximum 1, minInclusive true and
  // maxInclusive false describe 0 <= x < 1.
  virtual IType *AddFloatType(String8 name, String8 description,
                              Uuid typeUuid, Float64 minimum, Float64 maximum,
                              Bool minInclusive, Bool maxInclusive,
                              String8 unit, SimpleTypeKind type) = 0;
  // Both bounds are signed, so no limit above 9223372036854775807 can be given, even for an
  // unsigned 64-bit kind.
  virtual IType *AddIntegerType(String8 name, String8 description,
                                Uuid typeUuid, Int64 minimum, Int64 maximum,
                                SimpleTypeKind type) = 0;
  // Returns the narrower interface instead of IType, so the caller can go on to describe the
  // enumeration without a cast.
  virtual IEnumerationType *AddEnumerationType(String8 name,
                                               String8 description,
                                               Uuid typeUuid,
                                               Int16 memorySize) = 0;
  virtual IType *AddArrayType(String8 name, String8 description,
                              Uuid typeUuid, Uuid itemTypeUuid,
                              Int64 itemSize, Int64 arrayCount) = 0;
  virtual IType *AddStringType(String8 name, String8 description,
                               Uuid typeUuid, Int64 length) = 0;
  virtual IStructureType *AddStructureType(String8 name, String8 description,
                                           Uuid typeUuid) = 0;
  virtual IClassType *AddClassType(String8 name, String8 description,
                                   Uuid typeUuid, Uuid baseClassUuid) = 0;
};

} // namespace Publication
} // namespace Smp

#endif
