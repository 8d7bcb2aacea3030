//===- IComponent.h - A member of the model tree ----------------*- C++ -*-===//

#ifndef SMPECSS_SMP_ICOMPONENT_H
#define SMPECSS_SMP_ICOMPONENT_H

#include "Smp/Export.h"
#include "Smp/ICollection.h"
#include "Smp/IField.h"
#include "Smp/Uuid.h"

namespace Smp {

// Adds to a named object the steps that tie a component to a simulation: publishing to a receiver,
// configuring with a logger and link registry, connecting to a simulator and disconnecting.
class IPublication;
// Declared only, because ISimulator.h reaches this header through IComposite.h, and including it
// here would make a cycle.
class ISimulator;
namespace Services {
class ILogger;
class ILinkRegistry;
} // namespace Services

class SMP_EXPORT IComponent : public virtual IObject {
public:
  virtual ComponentStateKind GetState() const = 0;
  virtual void Publish(IPublication *receiver) = 0;
  virtual void Configure(Services::ILogger *logger,
                         Services::ILinkRegistry *linkRegistry) = 0;
  virtual void Connect(ISimulator *simulator) = 0;
  virtual void Disconnect() = 0;
  virtual IField *GetField(String8 fullName) const = 0;
  virtual const FieldCollection *GetFields() const = 0;
  virtual const Uuid &GetUuid() const = 0;
};

typedef ICollection<IComponent> ComponentCollection;

} // namespace Smp

#endif
