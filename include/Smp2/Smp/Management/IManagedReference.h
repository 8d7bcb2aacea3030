//===- IManagedReference.h - Reference that takes components ----*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IMANAGEDREFERENCE_H
#define SMP2_SMP_MANAGEMENT_IMANAGEDREFERENCE_H

#include "Smp/IReference.h"

namespace Smp {
namespace Management {

class SMP2_API IManagedReference : public virtual IReference {
public:
  virtual void AddComponent(IComponent *component) = 0;
  virtual void RemoveComponent(IComponent *component) = 0;
  virtual Int64 Count() const = 0;
  virtual Int64 Lower() const = 0;
  /// -1 for no bound.
  virtual Int64 Upper() const = 0;
};

} // namespace Management
} // namespace Smp

#endif
