//===- EventManager.h - SMP2 global events as core notifications -*- C++ -*-===//
//
// An event name is a notification name without a source object; emitting
// delivers the notification and a subscribed entry point runs from the
// notification's handler, whichever object raises a notification of that
// name.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SERVICES_EVENTMANAGER_H
#define VORN_SMP2RUNTIME_SERVICES_EVENTMANAGER_H

#include "Smp2Runtime/Services/Service.h"

#include "Smp/Services/IEventManager.h"
#include "vorn/Object.h"

#include <unordered_map>

namespace vorn {
namespace smp2 {

class SMP2_API EventManager : public virtual Smp::Services::IEventManager,
                              public ServiceIdentity {
public:
  EventManager(Smp::IComposite *parent, std::string_view name,
               std::string_view description);
  ~EventManager() override;
  Smp::Services::EventId GetEventId(Smp::String8 eventName) override;
  void Subscribe(Smp::Services::EventId event,
                 const Smp::IEntryPoint *entryPoint) override;
  void Unsubscribe(Smp::Services::EventId event,
                   const Smp::IEntryPoint *entryPoint) override;
  void Emit(Smp::Services::EventId event) override;

private:
  // The names that GetEventId published, by id.
  std::unordered_map<Smp::Services::EventId, std::string> namesById;
  // What Subscribe added, so that none outlives the service.
  std::vector<std::pair<std::string, const Smp::IEntryPoint *>> subscriptions;
};

/// The notification handler of every subscription: runs the entry point.
void handleNotification(void *argument, vorn_Object *source, void *info);

} // namespace smp2
} // namespace vorn

#endif
