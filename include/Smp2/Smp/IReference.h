//===- IReference.h - Named list of referenced components -------*- C++ -*-===//

#ifndef SMP2_SMP_IREFERENCE_H
#define SMP2_SMP_IREFERENCE_H

#include "Smp/IComponent.h"

namespace Smp {

class SMP2_API IReference : public virtual IObject {
public:
  virtual const ComponentCollection *GetComponents() const = 0;
  /// The component of that name, or null.
  virtual IComponent *GetComponent(String8 name) const = 0;
};

typedef std::vector<IReference *> ReferenceCollection;

} // namespace Smp

#endif
