//===- Simulator.cpp - One ECSS SMP simulation on a core time source ------===//

#include "Simulator.h"

#include "Diagnostic.h"

#include <cstring>

namespace vorn {
namespace smp {

using State = Smp::SimulatorStateKind;

namespace {
// The texts spell out the condition that failed; requireState hands the chosen one to diagnose, so
// each must name the same state as the enumerator passed beside it.
const char *const NeedsBuilding =
    "simState == Smp::SimulatorStateKind::SSK_Building";
const char *const NeedsStandby =
    "simState == Smp::SimulatorStateKind::SSK_Standby";
const char *const NeedsExecuting =
    "simState == Smp::SimulatorStateKind::SSK_Executing";
} // namespace

// The resolver takes the raw logger pointer, so the logger must exist before it is made. The
// resolver also receives this simulator while the constructor is still running.
Simulator::Simulator(vorn_TimeSource *timeSource)
    : simState(State::SSK_Building), name("Simulator") {
  typeRegistry = std::make_unique<TypeRegistry>();
  logger = std::make_unique<Logger>();
  scheduler = std::make_unique<Scheduler>(timeSource);
  resolver = std::make_unique<Resolver>(this, logger.get());
}

// Teardown order is the reverse of the member declarations in the header, not of the assignments
// in the constructor. Moving a member there changes which service is still alive while the
// libraries are finalised.
Simulator::~Simulator() = default;

bool Simulator::requireState(State required, const char *text) const {
  if (simState == required)
    return true;
  diagnose(text);
  return false;
}

Smp::String8 Simulator::GetName() const { return name.c_str(); }
Smp::String8 Simulator::GetDescription() const { return ""; }
Smp::IObject *Simulator::GetParent() const { return nullptr; }

const Smp::ContainerCollection *Simulator::GetContainers() const {
  return &containers;
}

Smp::IContainer *Simulator::GetContainer(Smp::String8 containerName) const {
  return containers.at(containerName);
}

// The list is not cleared, so a second call from Standby executes every entry point again. While
// they run the state is Initialising, so a nested Initialise or Run is refused.
void Simulator::Initialise() {
  if (!requireState(State::SSK_Standby, NeedsStandby))
    return;
  simState = State::SSK_Initialising;
  // By index: an entry point added now is refused, but stay safe anyway.
  for (size_t i = 0; i < initEntryPoints.size(); ++i)
    initEntryPoints[i]->Execute();
  simState = State::SSK_Standby;
}

void Simulator::Publish() { requireState(State::SSK_Building, NeedsBuilding); }

void Simulator::Configure() {
  requireState(State::SSK_Building, NeedsBuilding);
}

// This is the one way out of Building. No method sets that state again, so after the first success
// Publish, Configure and Connect are all refused.
void Simulator::Connect() {
  if (!requireState(State::SSK_Building, NeedsBuilding))
    return;
  simState = State::SSK_Connecting;
  simState = State::SSK_Standby;
}

// Only the state changes here: Standby becomes Executing, and Hold reverses it.
void Simulator::Run() {
  if (requireState(State::SSK_Standby, NeedsStandby))
    simState = State::SSK_Executing;
}

void Simulator::Hold(Smp::Bool) {
  if (requireState(State::SSK_Executing, NeedsExecuting))
    simState = State::SSK_Standby;
}

void Simulator::Store(Smp::String8) {
  requireState(State::SSK_Standby, NeedsStandby);
}

void Simulator::Restore(Smp::String8) {
  requireState(State::SSK_Standby, NeedsStandby);
}

void Simulator::Reconnect(Smp::IComposite *) {
  requireState(State::SSK_Standby, NeedsStandby);
}

// An executing simulation has to be held first. Exiting is final, since no operation here accepts
// it as a starting state.
void Simulator::Exit() {
  if (requireState(State::SSK_Standby, NeedsStandby))
    simState = State::SSK_Exiting;
}

void Simulator::Abort() {
  if (requireState(State::SSK_Executing, NeedsExecuting))
    simState = State::SSK_Aborting;
}

Smp::SimulatorStateKind Simulator::GetState() const { return simState; }

// In any other state the entry point is dropped without a diagnostic, unlike in the operations
// that use requireState. The list keeps bare pointers, so an entry point must outlive the last
// Initialise, and one added twice executes twice.
void Simulator::AddInitEntryPoint(Smp::IEntryPoint *entryPoint) {
  if (simState == State::SSK_Building || simState == State::SSK_Connecting ||
      simState == State::SSK_Standby)
    initEntryPoints.push_back(entryPoint);
}

void Simulator::AddModel(Smp::IModel *) {}

// Services are accepted in every state.
void Simulator::AddService(Smp::IService *service) {
  services.push_back(service);
}

Smp::IService *Simulator::GetService(Smp::String8 serviceName) const {
  return services.at(serviceName);
}

Smp::Services::ILogger *Simulator::GetLogger() const { return logger.get(); }
Smp::Services::ITimeKeeper *Simulator::GetTimeKeeper() const { return nullptr; }
Smp::Services::IScheduler *Simulator::GetScheduler() const {
  return scheduler.get();
}
Smp::Services::IEventManager *Simulator::GetEventManager() const {
  return nullptr;
}
Smp::Services::IResolver *Simulator::GetResolver() const {
  return resolver.get();
}
Smp::Services::ILinkRegistry *Simulator::GetLinkRegistry() const {
  return nullptr;
}

void Simulator::RegisterFactory(Smp::IFactory *) {}

Smp::IComponent *Simulator::CreateInstance(const Smp::Uuid &, Smp::String8,
                                           Smp::String8, Smp::IComposite *) {
  return nullptr;
}

Smp::IFactory *Simulator::GetFactory(const Smp::Uuid &) const {
  return nullptr;
}

// The answer is never null, but RegisterFactory ignores its argument, so the collection stays
// empty.
const Smp::FactoryCollection *Simulator::GetFactories() const {
  return &factories;
}

Smp::Publication::ITypeRegistry *Simulator::GetTypeRegistry() const {
  return typeRegistry.get();
}

// No state is required, and a null path is passed on as an empty string. The loader also gets this
// simulator and its type registry.
void Simulator::LoadLibrary(Smp::String8 libraryPath) {
  pluginManager.loadPlugin(libraryPath ? libraryPath : "", this,
                           typeRegistry.get());
}

} // namespace smp
} // namespace vorn
