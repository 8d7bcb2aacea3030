//===- IEventProvider.h - Component with event sources ----------*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IEVENTPROVIDER_H
#define SMP2_SMP_MANAGEMENT_IEVENTPROVIDER_H

#include "Smp/IEventSource.h"

namespace Smp {
namespace Management {

class SMP2_API IEventProvider : public virtual IComponent {
public:
  virtual const EventSourceCollection *GetEventSources() const = 0;
  /// The event source of that name, or null.
  virtual IEventSource *GetEventSource(String8 name) const = 0;
};

} // namespace Management
} // namespace Smp

#endif
