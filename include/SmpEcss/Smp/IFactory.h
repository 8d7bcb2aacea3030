//===- IFactory.h - Creates components of one type --------------*- C++ -*-===//

#ifndef SMPECSS_SMP_IFACTORY_H
#define SMPECSS_SMP_IFACTORY_H

#include "Smp/Export.h"
#include "Smp/IComponent.h"

namespace Smp {

// Creates components of the one type that its Uuid identifies, and takes them back for deletion,
// so that both ends of an instance's life go through the same interface.
class IComposite;

class SMP_EXPORT IFactory : public virtual IObject {
public:
  virtual const Uuid &GetUuid() const = 0;
  virtual String8 GetTypeName() const = 0;
  virtual IComponent *CreateInstance(String8 name, String8 description,
                                     IComposite *parent) = 0;
  virtual void DeleteInstance(IComponent *instance) = 0;
};

typedef ICollection<IFactory> FactoryCollection;

} // namespace Smp

#endif
