//===- IManagedContainer.h - Container that takes components -----*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IMANAGEDCONTAINER_H
#define SMP2_SMP_MANAGEMENT_IMANAGEDCONTAINER_H

#include "Smp/IContainer.h"

namespace Smp {
namespace Management {

class SMP2_API IManagedContainer : public virtual IContainer {
public:
  virtual void AddComponent(IComponent *component) = 0;
  virtual Int64 Count() const = 0;
  virtual Int64 Lower() const = 0;
  /// -1 for no bound.
  virtual Int64 Upper() const = 0;
};

} // namespace Management
} // namespace Smp

#endif
