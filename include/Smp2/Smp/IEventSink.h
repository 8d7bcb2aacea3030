//===- IEventSink.h - Receiver of notifications -----------------*- C++ -*-===//

#ifndef SMP2_SMP_IEVENTSINK_H
#define SMP2_SMP_IEVENTSINK_H

#include "Smp/IComponent.h"

namespace Smp {

// Receives notifications through Notify; the sender is the only thing passed, so any further data
// has to be fetched separately.
class SMP2_API IEventSink : public virtual IObject {
public:
  virtual IComponent *GetOwner() const = 0;
  virtual void Notify(IObject *sender) = 0;
};

typedef std::vector<IEventSink *> EventSinkCollection;

} // namespace Smp

#endif
