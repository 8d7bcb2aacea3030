//===- Simulator.h - One ECSS SMP simulation on a core time source -*- C++
//-*-===//
//
// The simulator owns its logger, scheduler, resolver and type registry and
// the model libraries loaded into it. It offers the state machine, the
// initialisation entry points, the service list and library loading;
// models, factories, the time keeper, the event manager and the link
// registry are not provided (null or no effect). An operation called in the
// wrong state is refused with a diagnostic naming the state it needs and
// does nothing.
//
// Destruction finalises the libraries, last loaded first, while the
// services still stand, then destroys the resolver, the scheduler (which
// withdraws its core events), the type registry and the logger.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_SIMULATOR_H
#define VORN_SMPRUNTIME_SIMULATOR_H

#include "Collection.h"
#include "Logger.h"
#include "PluginManager.h"
#include "Resolver.h"
#include "Scheduler.h"
#include "Smp/Export.h"
#include "TypeRegistry.h"

#include "Smp/IEntryPoint.h"
#include "Smp/ISimulator.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace smp {

class SMP_EXPORT Simulator : public Smp::ISimulator {
public:
  explicit Simulator(vorn_TimeSource *timeSource);
  ~Simulator() override;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IObject *GetParent() const override;
  const Smp::ContainerCollection *GetContainers() const override;
  Smp::IContainer *GetContainer(Smp::String8 name) const override;
  void Initialise() override;
  void Publish() override;
  void Configure() override;
  void Connect() override;
  void Run() override;
  void Hold(Smp::Bool immediate) override;
  void Store(Smp::String8 filename) override;
  void Restore(Smp::String8 filename) override;
  void Reconnect(Smp::IComposite *root) override;
  void Exit() override;
  void Abort() override;
  Smp::SimulatorStateKind GetState() const override;
  void AddInitEntryPoint(Smp::IEntryPoint *entryPoint) override;
  void AddModel(Smp::IModel *model) override;
  void AddService(Smp::IService *service) override;
  Smp::IService *GetService(Smp::String8 name) const override;
  Smp::Services::ILogger *GetLogger() const override;
  Smp::Services::ITimeKeeper *GetTimeKeeper() const override;
  Smp::Services::IScheduler *GetScheduler() const override;
  Smp::Services::IEventManager *GetEventManager() const override;
  Smp::Services::IResolver *GetResolver() const override;
  Smp::Services::ILinkRegistry *GetLinkRegistry() const override;
  void RegisterFactory(Smp::IFactory *componentFactory) override;
  Smp::IComponent *CreateInstance(const Smp::Uuid &uuid, Smp::String8 name,
                                  Smp::String8 description,
                                  Smp::IComposite *parent) override;
  Smp::IFactory *GetFactory(const Smp::Uuid &uuid) const override;
  const Smp::FactoryCollection *GetFactories() const override;
  Smp::Publication::ITypeRegistry *GetTypeRegistry() const override;
  void LoadLibrary(Smp::String8 libraryPath) override;

  /// The loaded libraries, in order of loading.
  const PluginManager &getPluginManager() const { return pluginManager; }

private:
  /// True when the state is \p required; else the diagnostic \p text.
  bool requireState(Smp::SimulatorStateKind required, const char *text) const;

  Smp::SimulatorStateKind simState;
  std::string name;
  Collection<Smp::IContainer> containers;
  Collection<Smp::IFactory> factories;
  Collection<Smp::IService> services;
  Collection<Smp::IModel> models;
  std::vector<Smp::IEntryPoint *> initEntryPoints;
  std::unique_ptr<Logger> logger;
  std::unique_ptr<TypeRegistry> typeRegistry;
  std::unique_ptr<Scheduler> scheduler;
  std::unique_ptr<Resolver> resolver;
  PluginManager pluginManager;
};

} // namespace smp
} // namespace vorn

#endif
