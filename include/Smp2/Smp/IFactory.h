//===- IFactory.h - Maker of components of one implementation ----*- C++ -*-===//

#ifndef SMP2_SMP_IFACTORY_H
#define SMP2_SMP_IFACTORY_H

#include "Smp/IComponent.h"

namespace Smp {

class SMP2_API IFactory : public virtual IObject {
public:
  /// The type that the factory creates.
  virtual Uuid GetSpecification() const = 0;
  virtual Uuid GetImplementation() const = 0;
  virtual IComponent *CreateInstance() = 0;
  virtual void DeleteInstance(IComponent *instance) = 0;
};

typedef std::vector<IFactory *> FactoryCollection;

} // namespace Smp

#endif
