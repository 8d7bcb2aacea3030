//===- IType.h - Types of the type registry ------------------------*- C++ -*-===//

#ifndef SMP2_SMP_PUBLICATION_ITYPE_H
#define SMP2_SMP_PUBLICATION_ITYPE_H

#include "Smp/IObject.h"

namespace Smp {

class IPublication;

namespace Publication {

class SMP2_API IType : public virtual IObject {
public:
  virtual SimpleTypeKind GetSimpleType() const = 0;
  virtual Uuid GetUuid() const = 0;
  /// Publishes a field of this type at \p address on \p receiver.
  virtual void Publish(IPublication *receiver, String8 name,
                       String8 description, void *address,
                       ViewKind view = VK_All, Bool state = true,
                       Bool input = false, Bool output = false) = 0;
};

class SMP2_API IEnumerationType : public virtual IType {
public:
  virtual void AddLiteral(String8 name, String8 description, Int32 value) = 0;
};

class SMP2_API IStructureType : public virtual IType {
public:
  virtual void AddField(String8 name, String8 description, Uuid uuid,
                        Int64 offset, ViewKind view = VK_All,
                        Bool state = true, Bool input = false,
                        Bool output = false) = 0;
};

class SMP2_API IClassType : public virtual IStructureType {};

} // namespace Publication
} // namespace Smp

#endif
