//===- SampleModels.cpp - The sample SMP2 models: a board and a probe -----===//

#include "SampleModels.h"

#include "SampleTypes.h"

#include "Smp2Runtime/Container.h"
#include "Smp2Runtime/Request.h"

#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/ITimeKeeper.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstring>

namespace sample {

// Implements the sample's models: a probe that exchanges words with the guest, a monitor whose
// fields can be inspected, and a board that offers containers. Publish, Configure and Connect each
// move a model's state on without checking the state before. Connect also gives the probe its
// simulator, core objects and event id, so it must come before any entry point that reaches kick.
// From then on the work runs through sample and kick, either from period or from a schedule that
// calls them directly, and both share the published counters.
static const Smp::Duration Millisecond = 1000000;
static const uint8_t ProbeIrq = 12;
static const Smp::Int32 InterruptsToRaise = 5;

// The probe owns the three entry points and hands out raw pointers to them. Their callbacks
// capture this, so none may run after the probe is gone.
Probe::Probe() : SampleModel("probe", "Guest mailbox probe") {
  periodEntryPoint = std::make_unique<Smp::Mdk::EntryPoint>(
      "period", "One millisecond period of the probe", this,
      [this] { period(); });
  AddEntryPoint(periodEntryPoint.get());
  sampleEntryPoint = std::make_unique<Smp::Mdk::EntryPoint>(
      "sample", "Answers the guest's mailbox", this, [this] { sample(); });
  AddEntryPoint(sampleEntryPoint.get());
  kickEntryPoint = std::make_unique<Smp::Mdk::EntryPoint>(
      "kick", "Interrupts the guest", this, [this] { kick(); });
  AddEntryPoint(kickEntryPoint.get());
}

Probe::~Probe() { vorn::outs() << "sample: probe deleted\n"; }

// Hands out the addresses of the members themselves, so whoever holds them sees current values.
// The receiver is used without a null check and must be given.
void Probe::Publish(Smp::IPublication *receiver) {
  publication = receiver;
  char *none = const_cast<char *>("");
  receiver->PublishField(const_cast<char *>("mailbox"), none, &mailbox);
  receiver->PublishField(const_cast<char *>("reply"), none, &reply);
  receiver->PublishField(const_cast<char *>("periods"), none, &periods);
  receiver->PublishField(const_cast<char *>("interrupts"), none, &interrupts);
  // The explicit type marks this Int32 as the ProbeMode enumeration; the plain overload has only
  // the integer type to go by.
  receiver->PublishField(const_cast<char *>("mode"), none, &mode,
                         ProbeModeUuid);
  Smp::Publication::IPublishOperation *setMailbox = receiver->PublishOperation(
      const_cast<char *>("setMailbox"), none, Smp::Publication::Uuid_Void);
  setMailbox->PublishParameter(const_cast<char *>("address"), none,
                               Smp::Publication::Uuid_UInt32);
  receiver->PublishOperation(const_cast<char *>("getCount"), none,
                             Smp::Publication::Uuid_Int32);
  Smp::Publication::IPublishOperation *scale = receiver->PublishOperation(
      const_cast<char *>("scale"), none, Smp::Publication::Uuid_Float64);
  scale->PublishParameter(const_cast<char *>("factor"), none,
                          Smp::Publication::Uuid_Float64);
  scale->PublishParameter(const_cast<char *>("offset"), none,
                          Smp::Publication::Uuid_Int32);
  receiver->PublishField(const_cast<char *>("factorKind"), none, &factorKind);
  receiver->PublishField(const_cast<char *>("offsetKind"), none, &offsetKind);
  receiver->PublishField(const_cast<char *>("value"), none, &value);
  receiver->PublishField(const_cast<char *>("selfSchedule"), none,
                         &selfSchedule);
  receiver->PublishField(const_cast<char *>("count"), none, &count);
  receiver->PublishField(const_cast<char *>("mailboxAddress"), none,
                         &mailboxAddress);
  state = Smp::MSK_Publishing;
}

void Probe::Configure(Smp::Services::ILogger *) { state = Smp::MSK_Configured; }

void Probe::Connect(Smp::ISimulator *sim) {
  simulator = sim;
  // Both lookups may find nothing: without memory the mailbox work is skipped, and without a
  // controller kick still counts but raises no line.
  memory = vorn_objectForName("mem");
  if (vorn_Object *irqMp = vorn_objectForName("irqMp")) {
    irq.Obj = irqMp;
    irq.Iface = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(irqMp, "IrqIface", 0));
  }
  doneEvent = sim->GetEventManager()->GetEventId(const_cast<char *>("ProbeDone"));
  Smp::Duration now = sim->GetTimeKeeper()->GetSimulationTime();
  // The field is read only here, so it must be set before Connect; a later change neither starts
  // nor stops the periodic event. The first run comes one millisecond from now, and -1 repeats it
  // without limit.
  if (selfSchedule)
    sim->GetScheduler()->AddSimulationTimeEvent(
        periodEntryPoint.get(), now + Millisecond, Millisecond, -1);
  state = Smp::MSK_Connected;
}

void Probe::period() {
  sample();
  // sample has already counted this period, so the first kick comes in period 5, not 0. With a
  // kick every fifth period from a fresh start, the fifth interrupt falls in period 25.
  if (periods % 5 == 0)
    kick();
}

void Probe::sample() {
  ++periods;
  // An address of 0 means that no mailbox is set. The period still counts, and value takes the
  // last mailbox word known.
  if (memory && mailboxAddress) {
    vorn_memoryReadPhys32(memory, mailboxAddress, &mailbox);
    // Unsigned arithmetic: a mailbox of 0xFFFFFFFF gives the reply 0.
    reply = mailbox + 1;
    vorn_memoryWritePhys32(memory, mailboxAddress + 4, reply);
  }
  value = mailbox;
}

void Probe::kick() {
  // Once the limit is reached, further kicks change nothing, so the done word and the event are
  // not repeated.
  if (interrupts >= InterruptsToRaise)
    return;
  if (irq.Iface)
    irq.Iface->raiseInterrupt(irq.Obj, ProbeIrq);
  ++interrupts;
  count = interrupts;
  char line[64];
  std::snprintf(line, sizeof line, "interrupt %d raised", int(interrupts));
  simulator->GetLogger()->Log(this, line,
                              Smp::Services::ILogger::LMK_Information);
  if (interrupts == InterruptsToRaise) {
    // The done word is written before the event goes out, so handlers of ProbeDone find it already
    // set.
    if (memory && mailboxAddress)
      vorn_memoryWritePhys32(memory, mailboxAddress + 8, 1);
    simulator->GetEventManager()->Emit(doneEvent);
  }
}

// Builds a request whose parameters Invoke can read; the caller gives it back through
// DeleteRequest. A null or unknown name yields null.
Smp::IRequest *Probe::CreateRequest(Smp::String8 operationName) {
  if (!operationName)
    return nullptr;
  if (std::strcmp(operationName, "setMailbox") == 0) {
    auto *request = new Smp::Request(operationName);
    request->AddParameter("address", Smp::ST_UInt32);
    return request;
  }
  if (std::strcmp(operationName, "getCount") == 0)
    return new Smp::Request(operationName, Smp::ST_Int32);
  if (std::strcmp(operationName, "scale") == 0) {
    auto *request = new Smp::Request(operationName, Smp::ST_Float64);
    // The order matters: Invoke reads factor at index 0 and offset at index 1.
    request->AddParameter("factor", Smp::ST_Float64);
    request->AddParameter("offset", Smp::ST_Int32);
    return request;
  }
  return nullptr;
}

// Widens the handled kinds to Int64. A Float64 loses its fraction towards zero, so 2.9 gives 2 and
// -2.9 gives -2; a kind not listed gives 0.
static Smp::Int64 integerOf(const Smp::AnySimple &value) {
  switch (value.type) {
  case Smp::ST_Float64:
    return Smp::Int64(value.value.float64Value);
  case Smp::ST_Int64:
    return value.value.int64Value;
  case Smp::ST_UInt32:
    return value.value.uInt32Value;
  case Smp::ST_Int32:
    return value.value.int32Value;
  default:
    return 0;
  }
}

// Runs the operation at once and leaves any result in the request. An unknown name is ignored and
// sets no return value.
void Probe::Invoke(Smp::IRequest *request) {
  if (!request || !request->GetOperationName())
    return;
  const char *name = request->GetOperationName();
  if (std::strcmp(name, "setMailbox") == 0) {
    Smp::Int32 index = request->GetParameterIndex(const_cast<char *>("address"));
    // A request without the parameter leaves the address as it was. The value is cut to 32 bits,
    // so an Int32 of -1 becomes 0xFFFFFFFF.
    if (index >= 0)
      mailboxAddress = Smp::UInt32(integerOf(request->GetParameterValue(index)));
  } else if (std::strcmp(name, "getCount") == 0) {
    Smp::AnySimple count(Smp::ST_Int32);
    count.value.int32Value = interrupts;
    request->SetReturnValue(count);
  } else if (std::strcmp(name, "scale") == 0) {
    Smp::AnySimple factor = request->GetParameterValue(0);
    Smp::AnySimple offset = request->GetParameterValue(1);
    // Records the kinds before any conversion, so they show what the caller really passed.
    factorKind = factor.type;
    offsetKind = offset.type;
    Smp::AnySimple result(Smp::ST_Float64);
    // Only a Float64 factor keeps its fraction; the offset always goes through integerOf. Factor
    // 2.5 and offset 3 give 5.5, while an Int32 factor 2 and a Float64 offset 3.9 give 5.0.
    result.value.float64Value =
        (factor.type == Smp::ST_Float64 ? factor.value.float64Value
                                        : double(integerOf(factor))) +
        double(integerOf(offset));
    request->SetReturnValue(result);
  }
}

void Probe::DeleteRequest(Smp::IRequest *request) { delete request; }

Smp::IComponent *SingleReference::GetComponent(Smp::String8 name) const {
  for (Smp::IComponent *component : components)
    if (name && std::strcmp(component->GetName(), name) == 0)
      return component;
  return nullptr;
}

// Keeps the first component; null or a second one is dropped silently until the first is removed.
void SingleReference::AddComponent(Smp::IComponent *component) {
  if (component && components.empty())
    components.push_back(component);
}

void SingleReference::RemoveComponent(Smp::IComponent *component) {
  for (auto it = components.begin(); it != components.end(); ++it)
    if (*it == component) {
      // Erasing invalidates the iterator, so the loop must end here. The component itself is not
      // deleted.
      components.erase(it);
      return;
    }
}

// The collection points at the member probe, which lives as long as the monitor.
Monitor::Monitor() : SampleModel("monitor", "Watches the probe") {
  references.push_back(&probe);
}

Monitor::~Monitor() { vorn::outs() << "sample: monitor deleted\n"; }

Smp::IReference *Monitor::GetReference(Smp::String8 name) const {
  return name && std::strcmp(name, "Probe") == 0
             ? const_cast<SingleReference *>(&probe)
             : nullptr;
}

void Monitor::Publish(Smp::IPublication *receiver) {
  if (receiver) {
    char *none = const_cast<char *>("");
    receiver->PublishField(const_cast<char *>("input"), none, &input);
    receiver->PublishField(const_cast<char *>("history"), none, history,
                           MonitorHistoryUuid);
    // The struct must keep the layout registered for ProbeCounters: periods at offset 0,
    // interrupts at offset 4.
    receiver->PublishField(const_cast<char *>("counters"), none, &counters,
                           ProbeCountersUuid);
  }
  state = Smp::MSK_Publishing;
}

void Monitor::Configure(Smp::Services::ILogger *) {
  state = Smp::MSK_Configured;
}

void Monitor::Connect(Smp::ISimulator *) { state = Smp::MSK_Connected; }

// Both containers are always created, but only those in the collection can be found. Without
// SAMPLE_FACTORIES_ONLY, GetContainer("Devices") returns null.
Board::Board() : SampleModel("board", "Board holding the probe") {
  models = std::make_unique<vorn::smp2::Container<Smp::IModel>>(
      "Models", "Models of the board");
  containers.push_back(models.get());
  devices = std::make_unique<vorn::smp2::Container<Smp::IModel>>(
      "Devices", "Devices of the board");
#ifdef SAMPLE_FACTORIES_ONLY
  containers.push_back(devices.get());
#endif
}

// The line appears before the containers go, since members are destroyed after the destructor's
// body.
Board::~Board() { vorn::outs() << "sample: board deleted\n"; }

const Smp::ContainerCollection *Board::GetContainers() const {
  return &containers;
}

Smp::IContainer *Board::GetContainer(Smp::String8 name) const {
  for (Smp::IContainer *container : containers)
    if (name && std::strcmp(name, container->GetName()) == 0)
      return container;
  return nullptr;
}

void Board::Publish(Smp::IPublication *receiver) {
  if (receiver)
    receiver->PublishField(const_cast<char *>("slots"),
                           const_cast<char *>(""), &slots);
  state = Smp::MSK_Publishing;
}

void Board::Configure(Smp::Services::ILogger *) { state = Smp::MSK_Configured; }

void Board::Connect(Smp::ISimulator *) { state = Smp::MSK_Connected; }

} // namespace sample
