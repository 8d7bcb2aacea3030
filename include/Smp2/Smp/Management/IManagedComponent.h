//===- IManagedComponent.h - Component whose identity is set -----*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IMANAGEDCOMPONENT_H
#define SMP2_SMP_MANAGEMENT_IMANAGEDCOMPONENT_H

#include "Smp/IComposite.h"

namespace Smp {
namespace Management {

class SMP2_API IManagedComponent : public virtual IComponent {
public:
  virtual void SetName(String8 name) = 0;
  virtual void SetDescription(String8 description) = 0;
  virtual void SetParent(IComposite *parent) = 0;
};

} // namespace Management
} // namespace Smp

#endif
