//===- EventManager.cpp - SMP2 global events as core notifications --------===//

#include "Smp2Runtime/Services/EventManager.h"

#include "vorn/Notifications.h"

#include <algorithm>

namespace vorn {
namespace smp2 {

EventManager::EventManager(Smp::IComposite *parent, std::string_view name,
                           std::string_view description)
    : ServiceIdentity(parent, name, description) {}

// The core holds bare entry point pointers, so each recorded subscription is withdrawn here; a
// later notification would otherwise still call them.
EventManager::~EventManager() {
  for (auto &subscription : subscriptions)
    vorn_unsubscribeNotificationArg(
        subscription.first.c_str(), nullptr, handleNotification,
        const_cast<Smp::IEntryPoint *>(subscription.second));
}

Smp::Services::EventId EventManager::GetEventId(Smp::String8 eventName) {
  const char *name = eventName ? eventName : "";
  int64_t id = vorn_publishNotification(name, nullptr);
  // Remembers the name because the core subscribes by name while callers hold ids. An id not
  // obtained through this method is unknown to Subscribe and Unsubscribe, which then do nothing.
  namesById.emplace(id, name);
  return id;
}

void EventManager::Subscribe(Smp::Services::EventId event,
                             const Smp::IEntryPoint *entryPoint) {
  auto it = namesById.find(event);
  if (it == namesById.end() || !entryPoint)
    return;
  // The entry point travels as the callback argument. Zero means success, and only then is the
  // pair recorded for the destructor to undo.
  if (vorn_subscribeNotification(it->second.c_str(), nullptr,
                                 const_cast<Smp::IEntryPoint *>(entryPoint),
                                 handleNotification) == 0)
    subscriptions.emplace_back(it->second, entryPoint);
}

void EventManager::Unsubscribe(Smp::Services::EventId event,
                               const Smp::IEntryPoint *entryPoint) {
  auto it = namesById.find(event);
  if (it == namesById.end())
    return;
  vorn_unsubscribeNotificationArg(it->second.c_str(), nullptr,
                                  handleNotification,
                                  const_cast<Smp::IEntryPoint *>(entryPoint));
  // Drops every record equal to this pair, so the destructor does not withdraw it again.
  subscriptions.erase(
      std::remove(subscriptions.begin(), subscriptions.end(),
                  std::make_pair(it->second, entryPoint)),
      subscriptions.end());
}

// The id goes straight to the core without a lookup in namesById.
void EventManager::Emit(Smp::Services::EventId event) {
  vorn_notify(event, nullptr);
}

void handleNotification(void *argument, vorn_Object *, void *) {
  // The void pointer must have been made from an IEntryPoint pointer, as Subscribe does, for this
  // cast to be valid. It also restores the const removed there.
  static_cast<const Smp::IEntryPoint *>(argument)->Execute();
}

} // namespace smp2
} // namespace vorn
