//===- ModelIntegration.h - Wiring two components ---------------*- C++ -*-===//
//
// Put a component into a composite's container, add it to an aggregate's
// reference, subscribe an event sink to an event source. Each step checks
// the interfaces it needs in order and logs the first one missing as an
// error through the logger given (none: silent); nothing is thrown.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_UTILITIES_MODELINTEGRATION_H
#define VORN_SMP2RUNTIME_UTILITIES_MODELINTEGRATION_H

#include "Smp/IComponent.h"
#include "Smp/Services/ILogger.h"

namespace Smp {
namespace Utilities {

class SMP2_API ModelIntegration {
public:
  static void AddToContainer(IComponent *child, IComponent *parent,
                             String8 containerName, IObject *sender,
                             Services::ILogger *logger);
  static void AddToReference(IComponent *provider, IComponent *consumer,
                             String8 referenceName, IObject *sender,
                             Services::ILogger *logger);
  static void AddToEventSource(IComponent *provider, String8 eventSourceName,
                               IComponent *consumer, String8 eventSinkName,
                               IObject *sender, Services::ILogger *logger);
  static void LogError(IObject *sender, Services::ILogger *logger,
                       String8 format, String8 first, String8 second);
};

} // namespace Utilities
} // namespace Smp

#endif
