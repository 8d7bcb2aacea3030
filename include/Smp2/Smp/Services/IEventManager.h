//===- IEventManager.h - Global events service ---------------------*- C++ -*-===//

#ifndef SMP2_SMP_SERVICES_IEVENTMANAGER_H
#define SMP2_SMP_SERVICES_IEVENTMANAGER_H

#include "Smp/IEntryPoint.h"
#include "Smp/IService.h"
#include "Smp/Services/IScheduler.h"

namespace Smp {
namespace Services {

// Ties entry points to global events: a caller first turns an event name into an EventId and then
// uses that id to subscribe, unsubscribe or emit.
class SMP2_API IEventManager : public virtual IService {
public:
  virtual EventId GetEventId(String8 eventName) = 0;
  virtual void Subscribe(EventId event, const IEntryPoint *entryPoint) = 0;
  virtual void Unsubscribe(EventId event, const IEntryPoint *entryPoint) = 0;
  virtual void Emit(EventId event) = 0;
};

} // namespace Services
} // namespace Smp

#endif
