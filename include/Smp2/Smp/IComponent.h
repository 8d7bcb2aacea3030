//===- IComponent.h - Component of a composite -------------------*- C++ -*-===//

#ifndef SMP2_SMP_ICOMPONENT_H
#define SMP2_SMP_ICOMPONENT_H

#include "Smp/IObject.h"

namespace Smp {

class IComposite;

class SMP2_API IComponent : public virtual IObject {
public:
  virtual IComposite *GetParent() const = 0;
};

typedef std::vector<IComponent *> ComponentCollection;

} // namespace Smp

#endif
