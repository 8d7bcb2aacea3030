//===- IEventConsumer.h - Component with event sinks ------------*- C++ -*-===//

#ifndef SMP2_SMP_MANAGEMENT_IEVENTCONSUMER_H
#define SMP2_SMP_MANAGEMENT_IEVENTCONSUMER_H

#include "Smp/IEventSink.h"

namespace Smp {
namespace Management {

class SMP2_API IEventConsumer : public virtual IComponent {
public:
  virtual const EventSinkCollection *GetEventSinks() const = 0;
  /// The event sink of that name, or null.
  virtual IEventSink *GetEventSink(String8 name) const = 0;
};

} // namespace Management
} // namespace Smp

#endif
