//===- SampleModel.cpp - A sample ECSS SMP model beside a LEON3 guest -----===//
//
// Initialise registers two types, publishes the model's fields and puts a
// 1 ms cyclic event on the scheduler. Each period the entry point reads the
// guest's mailbox word, writes mailbox + 1 into the reply word and, every
// third period, raises IRQMP line 13; after the third interrupt it sets the
// guest's done word and removes its event. The words lie at 0x40100000
// (mailbox, reply, done) in "mem", the interrupt goes through "irqMp"'s
// IrqIface; without those objects the model only counts periods.
//
// Finalise deletes the model its simulator got last and logs once.
//
//===----------------------------------------------------------------------===//

#include "PublishedObject.h"

#include "Smp/IEntryPoint.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IScheduler.h"
#include "Smp/Uuids.h"

#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

#include <map>
#include <memory>
#include <string>

namespace {

constexpr uint64_t Mailbox = 0x40100000u;
constexpr uint64_t Reply = Mailbox + 4;
constexpr uint64_t Done = Mailbox + 8;
constexpr uint8_t IrqLine = 13;
constexpr unsigned PeriodsPerInterrupt = 3;
constexpr unsigned Interrupts = 3;
constexpr Smp::Duration Period = 1000000;

const Smp::Uuid ModeUuid("5a3c61e0-7d2b-4c11-9e0f-000000000001");
const Smp::Uuid CountUuid("5a3c61e0-7d2b-4c11-9e0f-000000000002");

enum Mode : int32_t { Idle = 0, Running = 1, Finished = 2 };

class SampleModel;

class Tick : public Smp::IEntryPoint {
public:
  explicit Tick(SampleModel &model) : model(model) {}
  Smp::String8 GetName() const override { return "tick"; }
  Smp::String8 GetDescription() const override { return "One period"; }
  Smp::IObject *GetParent() const override;
  void Execute() const override;

private:
  SampleModel &model;
};

class SampleModel : public Smp::IObject {
public:
  SampleModel(Smp::ISimulator *simulator,
              Smp::Publication::ITypeRegistry *registry)
      : simulator(simulator), fields(registry, "SampleModel"), tick(*this) {
    Smp::IPublication &publication = fields;
    publication.PublishField("periods", "Periods run", &periods);
    publication.PublishField("interrupts", "Interrupts raised", &interrupts);
    publication.PublishField("lastMailbox", "Mailbox word last read",
                             &lastMailbox);
    publication.PublishField("mode", "Where the model is", &mode, ModeUuid);
    memory = vorn_objectForName("mem");
    irqMp = vorn_objectForName("irqMp");
    if (irqMp)
      irq = static_cast<vorn_IrqCtrlIface *>(
          vorn_getInterface(irqMp, "IrqIface", 0));
    mode = Running;
    event = simulator->GetScheduler()->AddSimulationTimeEvent(&tick, Period,
                                                              Period, -1);
  }

  Smp::String8 GetName() const override { return "SampleModel"; }
  Smp::String8 GetDescription() const override { return "Sample model"; }
  Smp::IObject *GetParent() const override { return nullptr; }

  void period() {
    ++periods;
    if (memory) {
      vorn_memoryReadPhys32(memory, Mailbox, &lastMailbox);
      vorn_memoryWritePhys32(memory, Reply, lastMailbox + 1);
    }
    if (periods % PeriodsPerInterrupt != 0 || interrupts >= Interrupts)
      return;
    if (irq)
      irq->raiseInterrupt(irqMp, IrqLine);
    ++interrupts;
    simulator->GetLogger()->Log(
        this, ("interrupt " + std::to_string(interrupts)).c_str(),
        Smp::Services::ILogger::LMK_Information);
    if (interrupts < Interrupts)
      return;
    if (memory)
      vorn_memoryWritePhys32(memory, Done, 1);
    mode = Finished;
    simulator->GetScheduler()->RemoveEvent(event);
  }

  void finalise() {
    simulator->GetLogger()->Log(
        this,
        ("finalised after " + std::to_string(periods) + " periods").c_str(),
        Smp::Services::ILogger::LMK_Warning);
  }

  Smp::ISimulator *simulator;
  vorn::smp::PublishedObject fields;
  Tick tick;
  vorn_Object *memory = nullptr;
  vorn_Object *irqMp = nullptr;
  vorn_IrqCtrlIface *irq = nullptr;
  Smp::Services::EventId event = -1;
  uint32_t periods = 0;
  uint32_t interrupts = 0;
  uint32_t lastMailbox = 0;
  int32_t mode = Idle;
};

Smp::IObject *Tick::GetParent() const { return &model; }
void Tick::Execute() const { model.period(); }

// Each simulator's models, last initialised last. Never destroyed: the
// object system disposes of the simulators at exit, after this library's
// static objects are gone.
using ModelMap = std::multimap<Smp::ISimulator *, std::unique_ptr<SampleModel>>;
ModelMap &models = *new ModelMap;

} // namespace

extern "C" __attribute__((visibility("default"))) bool
Initialise(Smp::ISimulator *simulator,
           Smp::Publication::ITypeRegistry *registry) {
  if (auto *modes = registry->AddEnumerationType(
          "SampleMode", "Where the sample model is", ModeUuid, 4)) {
    modes->AddLiteral("Idle", "Not started", Idle);
    modes->AddLiteral("Running", "Counting periods", Running);
    modes->AddLiteral("Finished", "Done word written", Finished);
  }
  registry->AddIntegerType("SampleCount", "Periods of the sample model",
                           CountUuid, 0, 1000000, "periods",
                           Smp::PrimitiveTypeKind::PTK_UInt32);
  models.emplace(simulator, std::make_unique<SampleModel>(simulator, registry));
  simulator->GetLogger()->Log(simulator, "sample model initialised",
                              Smp::Services::ILogger::LMK_Information);
  return true;
}

extern "C" __attribute__((visibility("default"))) bool
Finalise(Smp::ISimulator *simulator) {
  auto range = models.equal_range(simulator);
  if (range.first == range.second)
    return false;
  auto last = std::prev(range.second);
  last->second->finalise();
  models.erase(last);
  return true;
}
