//===- ISimulator.h - Simulation environment as models see it ----*- C++ -*-===//

#ifndef SMP2_SMP_ISIMULATOR_H
#define SMP2_SMP_ISIMULATOR_H

#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IModel.h"
#include "Smp/IService.h"

namespace Smp {

namespace Services {
// Gives models one access point to their environment: the other models, the services, and the
// logger, scheduler, time keeper and event manager through getters of their own. The same
// interface drives the simulation through its states, which GetState reports.
class ILogger;
class IScheduler;
class ITimeKeeper;
class IEventManager;
} // namespace Services

// The fixed int32_t base gives the enumeration the same size in every library that includes it.
enum SimulatorStateKind : int32_t {
  SSK_Building = 0,
  SSK_Connecting = 1,
  SSK_Initialising = 2,
  SSK_Standby = 3,
  SSK_Executing = 4,
  SSK_Storing = 5,
  SSK_Restoring = 6,
  SSK_Exiting = 7,
  SSK_Aborting = 8
};

// Both bases inherit IObject virtually, so a simulator contains one IObject and a call to GetName
// is not ambiguous.
class SMP2_API ISimulator : public virtual IComponent,
                             public virtual IComposite {
public:
  // The collection is const but the models in it are not: a caller can change a model, while
  // additions go through AddModel.
  virtual const ModelCollection *GetModels() const = 0;
  virtual IModel *GetModel(String8 name) const = 0;
  virtual void AddModel(IModel *model) = 0;
  virtual const ServiceCollection *GetServices() const = 0;
  virtual IService *GetService(String8 name) const = 0;
  virtual void AddService(IService *service) = 0;
  virtual Services::ILogger *GetLogger() const = 0;
  virtual Services::IScheduler *GetScheduler() const = 0;
  virtual Services::ITimeKeeper *GetTimeKeeper() const = 0;
  virtual Services::IEventManager *GetEventManager() const = 0;
  virtual SimulatorStateKind GetState() const = 0;
  virtual void Publish() = 0;
  virtual void Configure() = 0;
  virtual void Connect() = 0;
  virtual void Initialise() = 0;
  virtual void Hold() = 0;
  virtual void Run() = 0;
  virtual void Store(String8 filename) = 0;
  virtual void Restore(String8 filename) = 0;
  virtual void Exit() = 0;
  virtual void Abort() = 0;
  virtual void AddInitEntryPoint(IEntryPoint *entryPoint) = 0;
};

} // namespace Smp

#endif
