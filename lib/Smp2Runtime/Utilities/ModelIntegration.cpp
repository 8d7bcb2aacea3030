//===- ModelIntegration.cpp - Wiring steps between two components ---------===//

#include "Smp2Runtime/Utilities/ModelIntegration.h"

#include "Smp/IAggregate.h"
#include "Smp/IComposite.h"
#include "Smp/Management/IEventConsumer.h"
#include "Smp/Management/IEventProvider.h"
#include "Smp/Management/IManagedContainer.h"
#include "Smp/Management/IManagedReference.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Smp {
namespace Utilities {

// Wires components together by name. Each Add method casts a component to the interface it needs,
// looks up the named container, reference, event source or sink, and makes its one change in the
// last statement, so a failed check leaves everything as it was. Failures go through LogError,
// which fills one or two names into a message; the methods return nothing, so the log is a
// caller's only sign of failure.
void ModelIntegration::LogError(IObject *sender, Services::ILogger *logger,
                                String8 format, String8 first, String8 second) {
  if (!logger)
    return;
  // Callers pass null for an unused second name, and printing null with %s is undefined, so it
  // becomes an empty string. A format with a single %s simply ignores the extra argument.
  const char *a = first ? first : "";
  const char *b = second ? second : "";
  // Large enough as long as the format uses each name at most once, as plain %s. For "Parent '%s'
  // is no Composite" and the name "Sat" this gives 27 + 3 + 0 + 1 = 31 bytes, while the text needs
  // 28 and its terminator.
  std::vector<char> buffer(std::strlen(format) + std::strlen(a) +
                           std::strlen(b) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, a, b);
  logger->Log(sender, buffer.data(), 3);
}

void ModelIntegration::AddToContainer(IComponent *child, IComponent *parent,
                                      String8 containerName, IObject *sender,
                                      Services::ILogger *logger) {
  // The parent must not be null: the cast would give null and the message would then ask the
  // parent for its name.
  auto *composite = dynamic_cast<IComposite *>(parent);
  if (!composite)
    return LogError(sender, logger,
                    const_cast<char *>("Parent '%s' is no Composite"),
                    parent->GetName(), nullptr);
  IContainer *container = composite->GetContainer(containerName);
  if (!container)
    return LogError(sender, logger,
                    const_cast<char *>("Container '%s' not found"),
                    containerName, nullptr);
  // The lookup yields a plain IContainer; adding needs the managed interface, which a container
  // may lack.
  auto *managed = dynamic_cast<Management::IManagedContainer *>(container);
  if (!managed)
    return LogError(sender, logger,
                    const_cast<char *>("Container '%s' is not managed"),
                    containerName, nullptr);
  // The child is passed on unchecked, so accepting or refusing it is up to the container.
  managed->AddComponent(child);
}

void ModelIntegration::AddToReference(IComponent *provider,
                                      IComponent *consumer,
                                      String8 referenceName, IObject *sender,
                                      Services::ILogger *logger) {
  // As with the parent above, a null consumer is not allowed, because the failure message reads
  // its name.
  auto *aggregate = dynamic_cast<IAggregate *>(consumer);
  if (!aggregate)
    return LogError(sender, logger,
                    const_cast<char *>("Consumer '%s' is no Aggregate"),
                    consumer->GetName(), nullptr);
  IReference *reference = aggregate->GetReference(referenceName);
  // This message has two names, so both arguments of LogError are used.
  if (!reference)
    return LogError(sender, logger,
                    const_cast<char *>("Consumer '%s' has no Reference '%s'"),
                    consumer->GetName(), referenceName);
  auto *managed = dynamic_cast<Management::IManagedReference *>(reference);
  if (!managed)
    return LogError(sender, logger,
                    const_cast<char *>("Reference '%s' is not managed"),
                    referenceName, nullptr);
  managed->AddComponent(provider);
}

void ModelIntegration::AddToEventSource(IComponent *provider,
                                        String8 eventSourceName,
                                        IComponent *consumer,
                                        String8 eventSinkName, IObject *sender,
                                        Services::ILogger *logger) {
  // The provider's side is checked completely before the consumer's. If both are wrong, only the
  // provider's problem is logged.
  auto *eventProvider = dynamic_cast<Management::IEventProvider *>(provider);
  if (!eventProvider)
    return LogError(sender, logger,
                    const_cast<char *>("Provider '%s' is not an EventProvider"),
                    provider->GetName(), nullptr);
  IEventSource *source = eventProvider->GetEventSource(eventSourceName);
  if (!source)
    return LogError(
        sender, logger,
        const_cast<char *>("Provider '%s' has no event source '%s'"),
        provider->GetName(), eventSourceName);
  auto *eventConsumer = dynamic_cast<Management::IEventConsumer *>(consumer);
  if (!eventConsumer)
    return LogError(sender, logger,
                    const_cast<char *>("Consumer '%s' is no EventConsumer"),
                    consumer->GetName(), nullptr);
  IEventSink *sink = eventConsumer->GetEventSink(eventSinkName);
  if (!sink)
    return LogError(sender, logger,
                    const_cast<char *>("Consumer '%s' has no event sink '%s'"),
                    consumer->GetName(), eventSinkName);
  // Reached only when both ends were found, so a missing sink leaves no subscription behind.
  source->Subscribe(sink);
}

} // namespace Utilities
} // namespace Smp
