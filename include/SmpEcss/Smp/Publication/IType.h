//===- IType.h - Types of published data and their kinds --------*- C++ -*-===//

#ifndef SMPECSS_SMP_PUBLICATION_ITYPE_H
#define SMPECSS_SMP_PUBLICATION_ITYPE_H

#include "Smp/Export.h"
#include "Smp/IObject.h"
#include "Smp/Uuid.h"

namespace Smp {

// Describes the types of published data: a type has a primitive kind and a Uuid and can publish
// the data at an address to a receiver. Enumerations gain their literals and structures their
// fields by later calls, and a class type adds no methods to a structure type.
class IPublication;

namespace Publication {

class SMP_EXPORT IType : public virtual IObject {
public:
  virtual PrimitiveTypeKind GetPrimitiveTypeKind() const = 0;
  virtual const Uuid &GetUuid() const = 0;
  virtual void Publish(IPublication *receiver, String8 name,
                       String8 description, void *address,
                       ViewKind view = ViewKind::VK_All, Bool state = true,
                       Bool input = false, Bool output = false) = 0;
};

class SMP_EXPORT IEnumerationType : public virtual IType {
public:
  virtual void AddLiteral(String8 name, String8 description, Int32 value) = 0;
};

class SMP_EXPORT IStructureType : public virtual IType {
public:
  // The offset is relative, so one description serves many instances: offset 8 in an object at
  // address 1000 means 1008.
  virtual void AddField(String8 name, String8 description, Uuid uuid,
                        Int64 offset, ViewKind view = ViewKind::VK_All,
                        Bool state = true, Bool input = false,
                        Bool output = false) = 0;
};

class SMP_EXPORT IClassType : public virtual IStructureType {};

class SMP_EXPORT IArrayType : public virtual IType {
public:
  virtual UInt64 GetSize() const = 0;
  // The result is const and Publish is not, so the item type can be queried but not published
  // through it.
  virtual const IType *GetItemType() const = 0;
};

} // namespace Publication
} // namespace Smp

#endif
