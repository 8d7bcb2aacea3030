//===- IEventSource.h - Sender of notifications -----------------*- C++ -*-===//

#ifndef SMP2_SMP_IEVENTSOURCE_H
#define SMP2_SMP_IEVENTSOURCE_H

#include "Smp/IEventSink.h"

namespace Smp {

// Takes and drops sinks by plain pointer; both calls return void, so a refusal can reach the
// caller only as an exception.
class SMP2_API IEventSource : public virtual IObject {
public:
  virtual void Subscribe(IEventSink *eventSink) = 0;
  virtual void Unsubscribe(IEventSink *eventSink) = 0;
};

typedef std::vector<IEventSource *> EventSourceCollection;

} // namespace Smp

#endif
