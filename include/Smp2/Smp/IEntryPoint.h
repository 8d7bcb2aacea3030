//===- IEntryPoint.h - Operation without arguments ---------------*- C++ -*-===//

#ifndef SMP2_SMP_IENTRYPOINT_H
#define SMP2_SMP_IENTRYPOINT_H

#include "Smp/IComponent.h"

namespace Smp {

// An operation run through a const Execute, so an implementation that changes its own members
// there needs them mutable.
class SMP2_API IEntryPoint : public virtual IObject {
public:
  virtual IComponent *GetOwner() const = 0;
  virtual void Execute() const = 0;
};

typedef std::vector<IEntryPoint *> EntryPointCollection;

} // namespace Smp

#endif
