//===- ISimulator.h - The simulation models load into -----------*- C++ -*-===//

#ifndef SMPECSS_SMP_ISIMULATOR_H
#define SMPECSS_SMP_ISIMULATOR_H

#include "Smp/Export.h"
#include "Smp/IComposite.h"
#include "Smp/IFactory.h"
#include "Smp/IModel.h"
#include "Smp/IService.h"

namespace Smp {

// Stands at the top of a simulation: it drives the run from initialising to exit or abort, holds
// models and services, and creates components by type. Factories are registered first, then looked
// up by Uuid, and CreateInstance takes such a Uuid with the name and parent of the new component.
class IEntryPoint;
namespace Services {
class ILogger;
class ITimeKeeper;
class IScheduler;
class IEventManager;
class IResolver;
class ILinkRegistry;
} // namespace Services
namespace Publication {
class ITypeRegistry;
} // namespace Publication

class SMP_EXPORT ISimulator : public virtual IComposite {
public:
  virtual void Initialise() = 0;
  virtual void Publish() = 0;
  virtual void Configure() = 0;
  virtual void Connect() = 0;
  virtual void Run() = 0;
  virtual void Hold(Bool immediate) = 0;
  virtual void Store(String8 filename) = 0;
  virtual void Restore(String8 filename) = 0;
  virtual void Reconnect(IComposite *root) = 0;
  virtual void Exit() = 0;
  virtual void Abort() = 0;
  virtual SimulatorStateKind GetState() const = 0;
  virtual void AddInitEntryPoint(IEntryPoint *entryPoint) = 0;
  virtual void AddModel(IModel *model) = 0;
  virtual void AddService(IService *service) = 0;
  // Returns the general interface. Where a service interface inherits IService virtually, reaching
  // it from this pointer takes a dynamic_cast, since static_cast cannot go down from a virtual
  // base.
  virtual IService *GetService(String8 name) const = 0;
  // The service classes are only declared above, so a caller must include a service's own header
  // before using the pointer.
  virtual Services::ILogger *GetLogger() const = 0;
  virtual Services::ITimeKeeper *GetTimeKeeper() const = 0;
  virtual Services::IScheduler *GetScheduler() const = 0;
  virtual Services::IEventManager *GetEventManager() const = 0;
  virtual Services::IResolver *GetResolver() const = 0;
  virtual Services::ILinkRegistry *GetLinkRegistry() const = 0;
  virtual void RegisterFactory(IFactory *componentFactory) = 0;
  virtual IComponent *CreateInstance(const Uuid &uuid, String8 name,
                                     String8 description,
                                     IComposite *parent) = 0;
  virtual IFactory *GetFactory(const Uuid &uuid) const = 0;
  virtual const FactoryCollection *GetFactories() const = 0;
  virtual Publication::ITypeRegistry *GetTypeRegistry() const = 0;
  virtual void LoadLibrary(String8 libraryPath) = 0;
};

} // namespace Smp

#endif
