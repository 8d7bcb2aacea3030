//===- Simulator.h - The SMP2 simulation environment ------------*- C++ -*-===//
//
// What models loaded into the simulator see: the top-level models, the five
// services, the Publish, Configure and Connect walks over the model tree,
// the initialisation entry points, the simulator state and the factories.
// Beside the standard operations it keeps the registries the runtime's
// loaders and commands use: the publication receiver of every model, the
// field links and the components by assembly id.
//
// It owns its services, its type registry, every model added through it,
// the publication receivers and the field links; factories and init entry
// points are not its own.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SIMULATOR_H
#define VORN_SMP2RUNTIME_SIMULATOR_H

#include "Smp2Runtime/Container.h"
#include "Smp2Runtime/FieldLink.h"
#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/TypeRegistry.h"
#include "Smp2Runtime/Uuid.h"

#include "Smp/IDynamicSimulator.h"
#include "vorn/Object.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace pugi {
class xml_node;
}

namespace vorn {
namespace smp2 {

namespace task {
class Task;
}

class Logger;
class TimeKeeper;
class Scheduler;
class EventManager;
class Resolver;

class SMP2_API Simulator : public virtual Smp::IDynamicSimulator {
public:
  Simulator(vorn_TimeSource *timeSource, vorn_Object *hostObject);
  ~Simulator() override;
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  Smp::String8 GetName() const override;
  Smp::String8 GetDescription() const override;
  Smp::IComposite *GetParent() const override { return nullptr; }
  const Smp::ContainerCollection *GetContainers() const override;
  Smp::IContainer *GetContainer(Smp::String8 name) const override;
  const Smp::ModelCollection *GetModels() const override;
  Smp::IModel *GetModel(Smp::String8 name) const override;
  /// Throws Smp::DuplicateName for a name taken by a top-level model.
  void AddModel(Smp::IModel *model) override;
  const Smp::ServiceCollection *GetServices() const override;
  Smp::IService *GetService(Smp::String8 name) const override;
  void AddService(Smp::IService *service) override;
  Smp::Services::ILogger *GetLogger() const override;
  Smp::Services::IScheduler *GetScheduler() const override;
  Smp::Services::ITimeKeeper *GetTimeKeeper() const override;
  Smp::Services::IEventManager *GetEventManager() const override;
  Smp::SimulatorStateKind GetState() const override { return simState; }
  void Publish() override;
  void Configure() override;
  void Connect() override;
  void Initialise() override;
  void Hold() override;
  void Run() override;
  void Store(Smp::String8 filename) override;
  void Restore(Smp::String8 filename) override;
  void Exit() override;
  void Abort() override;
  void AddInitEntryPoint(Smp::IEntryPoint *entryPoint) override;
  void RegisterFactory(Smp::IFactory *factory) override;
  Smp::IComponent *CreateInstance(Smp::Uuid implementation) override;
  Smp::IFactory *GetFactory(Smp::Uuid implementation) const override;
  Smp::FactoryCollection GetFactories(Smp::Uuid specification) const override;

  Resolver *GetResolver() const { return resolver; }
  Scheduler *getScheduler() const { return scheduler; }
  TimeKeeper *getTimeKeeper() const { return timeKeeper; }
  /// Adds \p model to container \p containerName of its parent, or to the
  /// top level when it has no parent or the parent is the simulator.
  void AddModelIntoContainer(Smp::IModel *model, const char *containerName);
  /// The top-level model of that name, else the first of that name found
  /// depth first in composite models.
  Smp::IModel *GetFirstModel(const char *name) const;

  /// Takes ownership of \p object (a model that an assembly placed into a
  /// container); it is deleted with the simulator, children first.
  void adopt(Smp::IObject *object) { own(object); }

  PublishedModel *getModelPublisher(Smp::IModel *model) const;
  void setPublisher(Smp::IModel *model);
  /// Registers a link under \p key; a link whose sides do not resolve to
  /// slices of one size is refused with a message and false. A link that a
  /// new one replaces stays alive, unused, while the simulator lives.
  bool addFieldLink(std::string text, std::string key, Smp::IModel *inModel,
                    std::string inField, Smp::IModel *outModel,
                    std::string outField);
  /// Creates the task \p name from \p node; null, after a message, for a
  /// name already taken.
  task::Task *addTask(const std::string &name, const pugi::xml_node &node);
  task::Task *getTask(const std::string &name) const;
  /// The entry point of task \p name, or null.
  const Smp::IEntryPoint *getTaskEntryPoint(const std::string &name) const;
  /// A bare key, or a reference whose text up to the first '#' is dropped.
  helper::FieldLink *getFieldLink(const char *reference) const;
  Smp::IComponent *getComponentByXMLId(const char *reference) const;
  void setComponentsByXmlId(std::map<std::string, Smp::IComponent *> ids) {
    componentsByXmlId = std::move(ids);
  }

  TypeRegistry *getTypeRegistry() const { return typeRegistry.get(); }
  const std::unordered_map<Smp::Uuid, Smp::IFactory *, UuidHash> &
  getFactoriesByImplementation() const {
    return factoriesByImplementation;
  }
  vorn_Object *getHostObject() const { return hostObject; }

private:
  /// Logs a life-cycle call made outside its states; true when refused.
  bool refuseOutside(const char *operation,
                     std::initializer_list<Smp::SimulatorStateKind> allowed);
  void makePublisher(Smp::IModel *model);
  void own(Smp::IObject *object);
  void log(const char *message, int kind);

  Smp::SimulatorStateKind simState = Smp::SSK_Building;
  std::string name = "Simulator";
  std::string description = "SMP2 Simulator";
  Smp::ContainerCollection containers;
  std::map<std::string, Smp::IContainer *> containerMap;
  Container<Smp::IModel> models{"Models", ""};
  Container<Smp::IService> services{"Services", ""};
  std::unordered_set<Smp::IObject *> ownedObjects;
  // The same objects in order of adding, so that they are deleted last
  // added first, children before their parents.
  std::vector<Smp::IObject *> ownershipOrder;
  Logger *logger = nullptr;
  TimeKeeper *timeKeeper = nullptr;
  Scheduler *scheduler = nullptr;
  EventManager *eventManager = nullptr;
  Resolver *resolver = nullptr;
  std::unique_ptr<TypeRegistry> typeRegistry;
  std::vector<Smp::IEntryPoint *> initEntryPoints;
  Smp::FactoryCollection factories;
  std::unordered_map<Smp::Uuid, Smp::IFactory *, UuidHash>
      factoriesByImplementation;
  std::unordered_map<Smp::Uuid, Smp::FactoryCollection, UuidHash>
      factoriesBySpecification;
  std::unordered_map<Smp::IModel *, std::unique_ptr<PublishedModel>>
      publishers;
  std::unordered_map<std::string, std::unique_ptr<helper::FieldLink>>
      fieldLinks;
  std::vector<std::unique_ptr<helper::FieldLink>> retiredLinks;
  std::map<std::string, std::unique_ptr<task::Task>> tasks;
  vorn_Object *hostObject;
  std::map<std::string, Smp::IComponent *> componentsByXmlId;
};

/// The steps that take a model from created to connected, in order.
enum class ModelPhase { Publish, Configure, Connect };

/// The tree walks over a composite's containers, depth first, a model
/// before its children.
void publish(Simulator *simulator, Smp::IComposite *composite);
void configure(Simulator *simulator, Smp::IComposite *composite);
void connect(Simulator *simulator, Smp::IComposite *composite);

/// Depth-first search of a composite for a model of that name.
Smp::IModel *findModel(Smp::IComposite *composite, const char *name);

} // namespace smp2
} // namespace vorn

#endif
