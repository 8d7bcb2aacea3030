//===- IAggregate.h - Component with references -----------------*- C++ -*-===//

#ifndef SMP2_SMP_IAGGREGATE_H
#define SMP2_SMP_IAGGREGATE_H

#include "Smp/IReference.h"

namespace Smp {

class SMP2_API IAggregate : public virtual IComponent {
public:
  virtual const ReferenceCollection *GetReferences() const = 0;
  /// The reference of that name, or null.
  virtual IReference *GetReference(String8 name) const = 0;
};

} // namespace Smp

#endif
