//===- Simulator.cpp - The SMP2 simulation environment --------------------===//

#include "Smp2Runtime/Simulator.h"

#include "Smp2Runtime/Services/EventManager.h"
#include "Smp2Runtime/Services/Logger.h"
#include "Smp2Runtime/Services/Resolver.h"
#include "Smp2Runtime/Services/Scheduler.h"
#include "Smp2Runtime/Services/TimeKeeper.h"
#include "Smp2Runtime/Task.h"

#include "Smp/Management/IManagedContainer.h"
#include "vorn/Logging.h"
#include "vorn/Support/OutStream.h"

#include <cstring>

namespace vorn {
namespace smp2 {

using Smp::Services::ILogger;

// Builds the environment that the rest of the class works on: the five services, the two
// containers and the type registry, then registers the services as components and as owned
// objects. The service constructors receive this while typeRegistry is still null and both
// containers are still empty, so they cannot rely on either. The scheduler and the time keeper are
// given the same time source, which is passed on and not kept here.
Simulator::Simulator(vorn_TimeSource *timeSource, vorn_Object *hostObject)
    : hostObject(hostObject) {
  ownedObjects.max_load_factor(1.0);
  factoriesByImplementation.max_load_factor(1.0);
  factoriesBySpecification.max_load_factor(1.0);
  publishers.max_load_factor(1.0);
  fieldLinks.max_load_factor(1.0);

  logger = new Logger(this, "Logger", "Logger service");
  timeKeeper = new TimeKeeper(this, timeSource, "TimeKeeper",
                              "Time keeper service");
  scheduler = new Scheduler(this, timeSource, "Scheduler",
                            "Scheduler service");
  eventManager =
      new EventManager(this, "EventManager", "Event manager service");
  resolver = new Resolver(this, "Resolver", "Resolver manager service");
  typeRegistry = std::make_unique<TypeRegistry>();

  // Models comes before Services in this collection, and findModel and walkComposite follow that
  // order. Both tables hold plain pointers to members, so nothing in them is to be deleted.
  containers.push_back(&models);
  containers.push_back(&services);
  containerMap["Models"] = &models;
  containerMap["Services"] = &services;

  // The order of this list is also the order of ownership: the destructor goes backwards, so of
  // these five the resolver is deleted first and the logger last.
  for (Smp::IService *service :
       {static_cast<Smp::IService *>(logger),
        static_cast<Smp::IService *>(timeKeeper),
        static_cast<Smp::IService *>(scheduler),
        static_cast<Smp::IService *>(eventManager),
        static_cast<Smp::IService *>(resolver)}) {
    services.AddComponent(service);
    own(service);
  }
  scheduler->SetTimeKeeper(timeKeeper);
}

// Drops what refers to other things before the things referred to: tasks and links first, then the
// publication receivers, which makePublisher gave the raw registry pointer, then the registry, and
// the owned models and services last. Factories and init entry points are only forgotten, not
// deleted.
Simulator::~Simulator() {
  tasks.clear();
  componentsByXmlId.clear();
  retiredLinks.clear();
  fieldLinks.clear();
  publishers.clear();
  factoriesByImplementation.clear();
  factoriesBySpecification.clear();
  factories.clear();
  initEntryPoints.clear();
  typeRegistry.reset();
  // The five built-in services were owned first, so they still exist while the models and services
  // added later are deleted.
  for (auto it = ownershipOrder.rbegin(); it != ownershipOrder.rend(); ++it)
    delete *it;
  ownedObjects.clear();
  ownershipOrder.clear();
}

// The const_cast only serves the interface's char pointer type; the text stays the simulator's,
// and callers must neither write to it nor free it.
Smp::String8 Simulator::GetName() const {
  return const_cast<char *>(name.c_str());
}

Smp::String8 Simulator::GetDescription() const {
  return const_cast<char *>(description.c_str());
}

const Smp::ContainerCollection *Simulator::GetContainers() const {
  return &containers;
}

Smp::IContainer *Simulator::GetContainer(Smp::String8 containerName) const {
  if (!containerName)
    return nullptr;
  auto it = containerMap.find(containerName);
  return it == containerMap.end() ? nullptr : it->second;
}

const Smp::ModelCollection *Simulator::GetModels() const {
  return models.getTypedComponents();
}

// An unknown name gives null through the cast too, as dynamic_cast of a null pointer is null. Only
// the top level is searched; GetFirstModel goes deeper.
Smp::IModel *Simulator::GetModel(Smp::String8 modelName) const {
  return dynamic_cast<Smp::IModel *>(models.GetComponent(modelName));
}

// The set guards the list: a second call for the same object adds nothing, so the destructor
// deletes it once. A parent has to be handed over before its children for the backwards deletion
// to reach the children first.
void Simulator::own(Smp::IObject *object) {
  if (ownedObjects.insert(object).second)
    ownershipOrder.push_back(object);
}

// The assignment destroys a receiver the model already had, together with what was published into
// it.
void Simulator::makePublisher(Smp::IModel *model) {
  publishers[model] = std::make_unique<PublishedModel>(typeRegistry.get());
}

// The name is tested before anything changes, so after DuplicateName the model is still the
// caller's to delete; instantiateComponentCmd relies on this.
void Simulator::AddModel(Smp::IModel *model) {
  if (model && models.GetComponent(model->GetName()))
    throw Smp::DuplicateName(model->GetName());
  models.AddComponent(model);
  own(model);
  makePublisher(model);
}

const Smp::ServiceCollection *Simulator::GetServices() const {
  return services.getTypedComponents();
}

Smp::IService *Simulator::GetService(Smp::String8 serviceName) const {
  return dynamic_cast<Smp::IService *>(services.GetComponent(serviceName));
}

// Names are compared among services only, so a service may share its name with a model. No
// publication receiver is made.
void Simulator::AddService(Smp::IService *service) {
  if (service && services.GetComponent(service->GetName()))
    throw Smp::DuplicateName(service->GetName());
  services.AddComponent(service);
  own(service);
}

Smp::Services::ILogger *Simulator::GetLogger() const { return logger; }
Smp::Services::IScheduler *Simulator::GetScheduler() const {
  return scheduler;
}
Smp::Services::ITimeKeeper *Simulator::GetTimeKeeper() const {
  return timeKeeper;
}
Smp::Services::IEventManager *Simulator::GetEventManager() const {
  return eventManager;
}

void Simulator::log(const char *message, int kind) {
  logger->Log(this, const_cast<char *>(message), kind);
}

// A refused call changes no state and throws nothing. Run during Building, for example, logs "Run
// called in the wrong state" and gets true back, so callers go on only when the result is false.
bool Simulator::refuseOutside(
    const char *operation,
    std::initializer_list<Smp::SimulatorStateKind> allowed) {
  for (Smp::SimulatorStateKind state : allowed)
    if (simState == state)
      return false;
  std::string message =
      std::string(operation) + " called in the wrong state";
  log(message.c_str(), ILogger::LMK_Error);
  return true;
}

// --- Tree walks -------------------------------------------------------------

static void runPhase(Simulator *simulator, Smp::IModel *model,
                     ModelPhase phase) {
  // Indexed by the value of ModelPhase, so the texts must keep the order of that enum.
  static const char *const texts[] = {"Publishing model: ",
                                      "Configuring model: ",
                                      "Connecting model: "};
  vorn::outs() << texts[int(phase)] << model->GetName() << "\n";
  switch (phase) {
  case ModelPhase::Publish:
    // The receiver is looked up here, not made: AddModel, AddModelIntoContainer or setPublisher
    // has to have run for this model before, otherwise Publish is called with null.
    model->Publish(simulator->getModelPublisher(model));
    break;
  case ModelPhase::Configure:
    model->Configure(simulator->GetLogger());
    break;
  case ModelPhase::Connect:
    model->Connect(simulator);
    break;
  }
}

static void walkComposite(Simulator *simulator, Smp::IComposite *composite,
                          ModelPhase phase);

// The two casts are independent. A model that is also a composite gets its own call first and its
// children follow; a composite that is no model is still walked for the models below it.
static void walkComponent(Simulator *simulator, Smp::IComponent *component,
                          ModelPhase phase) {
  if (auto *model = dynamic_cast<Smp::IModel *>(component))
    runPhase(simulator, model, phase);
  if (auto *composite = dynamic_cast<Smp::IComposite *>(component))
    walkComposite(simulator, composite, phase);
}

static void walkComposite(Simulator *simulator, Smp::IComposite *composite,
                          ModelPhase phase) {
  const Smp::ContainerCollection *containers = composite->GetContainers();
  if (!containers)
    return;
  for (Smp::IContainer *container : *containers) {
    if (dynamic_cast<Smp::IModel *>(container))
      continue;
    // A container can be a composite with containers of its own; those are walked before the
    // components it holds directly.
    if (auto *inner = dynamic_cast<Smp::IComposite *>(container))
      walkComposite(simulator, inner, phase);
    const Smp::ComponentCollection *components = container->GetComponents();
    if (!components)
      continue;
    // The phase calls run model code, which may add components. The loop holds no iterator across
    // the call, and the count taken beforehand leaves components appended meanwhile for another
    // walk.
    for (size_t i = 0, n = components->size(); i < n; ++i)
      walkComponent(simulator, (*components)[i], phase);
  }
}

// Starts from the Models container alone, while publish, configure and connect, when given the
// simulator, go through both its containers. GetContainer needs no null test because the
// constructor enters "Models" in the map.
static void walkContainedModels(Simulator *simulator, ModelPhase phase) {
  const Smp::ComponentCollection &top =
      *simulator->GetContainer(const_cast<char *>("Models"))->GetComponents();
  for (size_t i = 0, n = top.size(); i < n; ++i)
    walkComponent(simulator, top[i], phase);
}

// Tests no simulator state and moves none, unlike Simulator::Publish. The composite itself gets no
// call, only the models below it.
void publish(Simulator *simulator, Smp::IComposite *composite) {
  walkComposite(simulator, composite, ModelPhase::Publish);
}

void configure(Simulator *simulator, Smp::IComposite *composite) {
  walkComposite(simulator, composite, ModelPhase::Configure);
}

void connect(Simulator *simulator, Smp::IComposite *composite) {
  walkComposite(simulator, composite, ModelPhase::Connect);
}

void Simulator::Publish() {
  if (refuseOutside("Publish", {Smp::SSK_Building}))
    return;
  walkContainedModels(this, ModelPhase::Publish);
}

void Simulator::Configure() {
  if (refuseOutside("Configure", {Smp::SSK_Building}))
    return;
  walkContainedModels(this, ModelPhase::Configure);
}

void Simulator::Connect() {
  if (refuseOutside("Connect", {Smp::SSK_Building}))
    return;
  // Connecting lasts only for the walk, and AddInitEntryPoint accepts it, so models can add entry
  // points while being connected. The Standby that follows closes Publish, Configure and Connect
  // for good, as nothing leads back to Building.
  simState = Smp::SSK_Connecting;
  walkContainedModels(this, ModelPhase::Connect);
  simState = Smp::SSK_Standby;
}

void Simulator::Initialise() {
  // The runtime's own publish, configure and connect commands walk the tree
  // without moving the state, so Building counts as ready too.
  if (refuseOutside("Initialise", {Smp::SSK_Building, Smp::SSK_Standby}))
    return;
  simState = Smp::SSK_Initialising;
  // The state is now Initialising, in which AddInitEntryPoint refuses, so the list does not grow
  // under the loop. It is not emptied either: another Initialise from Standby executes the same
  // entry points again, in order of adding.
  for (size_t i = 0; i < initEntryPoints.size(); ++i)
    initEntryPoints[i]->Execute();
  simState = Smp::SSK_Standby;
}

void Simulator::Hold() {
  if (!refuseOutside("Hold", {Smp::SSK_Executing}))
    simState = Smp::SSK_Standby;
}

void Simulator::Run() {
  if (!refuseOutside("Run", {Smp::SSK_Standby}))
    simState = Smp::SSK_Executing;
}

void Simulator::Store(Smp::String8) {
  refuseOutside("Store", {Smp::SSK_Standby});
}

void Simulator::Restore(Smp::String8) {
  refuseOutside("Restore", {Smp::SSK_Standby});
}

void Simulator::Exit() {
  if (!refuseOutside("Exit", {Smp::SSK_Standby}))
    simState = Smp::SSK_Exiting;
}

void Simulator::Abort() {
  if (!refuseOutside("Abort", {Smp::SSK_Executing}))
    simState = Smp::SSK_Aborting;
}

void Simulator::AddInitEntryPoint(Smp::IEntryPoint *entryPoint) {
  if (simState != Smp::SSK_Building && simState != Smp::SSK_Connecting &&
      simState != Smp::SSK_Standby) {
    log("AddInitEntryPoint called in the wrong state", ILogger::LMK_Error);
    return;
  }
  if (entryPoint)
    initEntryPoints.push_back(entryPoint);
}

// --- Models in containers ---------------------------------------------------

void Simulator::AddModelIntoContainer(Smp::IModel *model,
                                      const char *containerName) {
  Smp::IComposite *parent = model ? model->GetParent() : nullptr;
  if (!parent || std::strcmp(parent->GetName(), "Simulator") == 0) {
    AddModel(model);
    return;
  }
  Smp::IContainer *container =
      parent->GetContainer(const_cast<char *>(containerName ? containerName
                                                            : ""));
  if (!container) {
    vorn::outs()
        << "error: parent model does not have the requested container! \n";
    return;
  }
  auto *managed = dynamic_cast<Smp::Management::IManagedContainer *>(container);
  if (!managed) {
    vorn::outs() << "error: can not add model to the requested container! \n";
    return;
  }
  // Ownership passes only from here on. After either refusal above, the model is left to the
  // caller.
  managed->AddComponent(model);
  own(model);
  makePublisher(model);
}

vorn_Object *hostObjectOf(Smp::IComposite *parent) {
  auto *simulator = dynamic_cast<Simulator *>(parent);
  return simulator ? simulator->getHostObject() : nullptr;
}

// Each component is compared before its children are searched, and a subtree is finished before
// the next sibling. If A has a child B and is followed by a sibling B, the child is returned.
Smp::IModel *findModel(Smp::IComposite *composite, const char *name) {
  const Smp::ContainerCollection *containers = composite->GetContainers();
  if (!containers)
    return nullptr;
  for (Smp::IContainer *container : *containers) {
    const Smp::ComponentCollection *components = container->GetComponents();
    if (!components)
      continue;
    for (Smp::IComponent *component : *components) {
      auto *model = dynamic_cast<Smp::IModel *>(component);
      if (model && std::strcmp(component->GetName(), name) == 0)
        return model;
      if (auto *inner = dynamic_cast<Smp::IComposite *>(component))
        if (Smp::IModel *found = findModel(inner, name))
          return found;
    }
  }
  return nullptr;
}

// All top-level names are tried first. With a top-level A that has a child B, followed by a
// top-level B, this returns the top-level B, where findModel on the simulator returns the child.
Smp::IModel *Simulator::GetFirstModel(const char *modelName) const {
  if (!modelName)
    return nullptr;
  if (Smp::IModel *model = GetModel(const_cast<char *>(modelName)))
    return model;
  for (Smp::IModel *model : *GetModels())
    if (auto *composite = dynamic_cast<Smp::IComposite *>(model))
      if (Smp::IModel *found = findModel(composite, modelName))
        return found;
  return nullptr;
}

// --- Factories --------------------------------------------------------------

void Simulator::RegisterFactory(Smp::IFactory *factory) {
  if (!factory)
    return;
  Smp::Uuid implementation = factory->GetImplementation();
  // An implementation id must be new, whereas one specification may have several factories. The
  // test comes before the three collections are changed, so they still agree after DuplicateUuid.
  auto it = factoriesByImplementation.find(implementation);
  if (it != factoriesByImplementation.end())
    throw Smp::IDynamicSimulator::DuplicateUuid(factory->GetName(),
                                                it->second->GetName());
  log("register factory", ILogger::LMK_Debug);
  factoriesBySpecification[factory->GetSpecification()].push_back(factory);
  factoriesByImplementation[implementation] = factory;
  factories.push_back(factory);
}

// The new instance is not recorded here; the caller has to hand it on, as instantiateComponentCmd
// does with AddModel.
Smp::IComponent *Simulator::CreateInstance(Smp::Uuid implementation) {
  auto it = factoriesByImplementation.find(implementation);
  if (it == factoriesByImplementation.end()) {
    log("Missing factory", ILogger::LMK_Error);
    return nullptr;
  }
  return it->second->CreateInstance();
}

Smp::IFactory *Simulator::GetFactory(Smp::Uuid implementation) const {
  auto it = factoriesByImplementation.find(implementation);
  return it == factoriesByImplementation.end() ? nullptr : it->second;
}

Smp::FactoryCollection Simulator::GetFactories(Smp::Uuid specification) const {
  auto it = factoriesBySpecification.find(specification);
  return it == factoriesBySpecification.end() ? Smp::FactoryCollection()
                                              : it->second;
}

// --- Registries -------------------------------------------------------------

PublishedModel *Simulator::getModelPublisher(Smp::IModel *model) const {
  auto it = publishers.find(model);
  return it == publishers.end() ? nullptr : it->second.get();
}

// Serves models that came in without AddModel, for instance through adopt, which makes no
// receiver. A receiver already present is kept, so what was published into it is not lost.
void Simulator::setPublisher(Smp::IModel *model) {
  if (!model) {
    vorn_logConfigError(hostObject, "Model publisher set for null-model");
    return;
  }
  if (publishers.count(model)) {
    vorn_logConfigError(hostObject, "Model publisher already registered for %s",
                        model->GetName());
    return;
  }
  makePublisher(model);
  vorn_logTrace(hostObject, "Publisher registered for: %p %s",
                static_cast<void *>(model), model->GetName());
}

bool Simulator::addFieldLink(std::string, std::string key,
                             Smp::IModel *inModel, std::string inField,
                             Smp::IModel *outModel, std::string outField) {
  // Built and tested before the table is touched, so a refused link leaves an earlier one under
  // the same key in use.
  auto link = std::make_unique<helper::FieldLink>(
      this, key, inModel, std::move(inField), outModel, std::move(outField));
  if (!link->isResolved()) {
    vorn::outs() << "Field link " << key << " refused: " << link->refusal
                 << "\n";
    return false;
  }
  // A new key gets an empty slot. A link already there is moved aside, not destroyed, so pointers
  // that getFieldLink gave out earlier stay valid.
  std::unique_ptr<helper::FieldLink> &slot = fieldLinks[key];
  if (slot)
    retiredLinks.push_back(std::move(slot));
  slot = std::move(link);
  return true;
}

task::Task *Simulator::addTask(const std::string &taskName,
                               const pugi::xml_node &node) {
  if (!node)
    return nullptr;
  if (tasks.count(taskName)) {
    vorn::outs() << "error: Task " << taskName << " already exists! \n";
    return nullptr;
  }
  // Filled before it goes into tasks, so getTask cannot return it half set up, and an exception
  // while it is filled leaves no entry. The raw pointer is taken before the move, which leaves
  // created null.
  auto created = std::make_unique<task::Task>(taskName, this);
  created->setFromTaskNode(node);
  task::Task *result = created.get();
  tasks[taskName] = std::move(created);
  return result;
}

task::Task *Simulator::getTask(const std::string &taskName) const {
  auto it = tasks.find(taskName);
  return it == tasks.end() ? nullptr : it->second.get();
}

const Smp::IEntryPoint *
Simulator::getTaskEntryPoint(const std::string &taskName) const {
  task::Task *found = getTask(taskName);
  return found ? found->getEntryPoint() : nullptr;
}

// "file.xml#id7", "#id7" and "id7" all give "id7"; "a#b#c" gives "b#c", and null gives an empty
// string.
static std::string bareReference(const char *reference) {
  std::string text = reference ? reference : "";
  size_t hash = text.find('#');
  return hash == std::string::npos ? text : text.substr(hash + 1);
}

helper::FieldLink *Simulator::getFieldLink(const char *reference) const {
  auto it = fieldLinks.find(bareReference(reference));
  return it == fieldLinks.end() ? nullptr : it->second.get();
}

// The map holds plain pointers and is replaced whole by setComponentsByXmlId, so ids from an
// earlier call are no longer found.
Smp::IComponent *Simulator::getComponentByXMLId(const char *reference) const {
  auto it = componentsByXmlId.find(bareReference(reference));
  return it == componentsByXmlId.end() ? nullptr : it->second;
}

} // namespace smp2
} // namespace vorn
