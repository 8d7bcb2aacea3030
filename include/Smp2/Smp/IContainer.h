//===- IContainer.h - Named list of components -------------------*- C++ -*-===//

#ifndef SMP2_SMP_ICONTAINER_H
#define SMP2_SMP_ICONTAINER_H

#include "Smp/IComponent.h"

namespace Smp {

class SMP2_API IContainer : public virtual IObject {
public:
  virtual const ComponentCollection *GetComponents() const = 0;
  /// The component of that name, or null.
  virtual IComponent *GetComponent(String8 name) const = 0;
};

typedef std::vector<IContainer *> ContainerCollection;

} // namespace Smp

#endif
