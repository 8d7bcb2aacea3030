//===- SampleModels.h - The sample SMP2 models: a board and a probe -*- C++ -*-===//
//
// The board is a composite model whose container "Models" holds the probe
// (the factories-only library's board also has the container "Devices").
// Once connected, the probe runs every millisecond of simulation time: it
// reads the guest's mailbox word, writes mailbox + 1 into the reply word,
// raises IRQMP line 12 every fifth period and, after the fifth interrupt,
// sets the guest's done word and emits the global event "ProbeDone".
// With its field selfSchedule false it schedules nothing itself: a
// schedule runs its entry points "sample" (one millisecond's mailbox work,
// the mailbox also copied into the field value) and "kick" (one
// interrupt); the field mailboxAddress sets where the guest's words are.
// The monitor is a model with the field input and a reference
// "Probe" that takes the probe; its fields history (three UInt32) and
// counters (a ProbeCounters) are there to be inspected.
// Words: mailbox at the address given by setMailbox, reply at +4, done at
// +8. The core objects "mem" and "irqMp" are found by name at Connect.
// The operation scale(factor, offset) gives factor + offset and keeps the
// kinds its arguments arrived in, for the tests of dynamic calls.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SMP2_SAMPLE_SAMPLEMODELS_H
#define VORN_TESTS_SMP2_SAMPLE_SAMPLEMODELS_H

#include "Smp/IAggregate.h"
#include "Smp/IDynamicInvocation.h"
#include "Smp/Management/IManagedReference.h"
#include "Smp/IDynamicSimulator.h"
#include "Smp/IPublication.h"
#include "Smp/Publication/IPublishOperation.h"
#include "Smp/Management/IManagedModel.h"
#include "Smp/Mdk/EntryPoint.h"
#include "Smp/Mdk/Management/EntryPointPublisher.h"
#include "Smp/Mdk/Object.h"
#include "Smp/Publication/Uuids.h"
#include "Smp/Services/IScheduler.h"

#include "vorn/IrqIface.h"
#include "vorn/Object.h"

#include <memory>

namespace sample {

/// What every sample model shares: identity, parent and state.
class SampleModel : public Smp::Mdk::Object,
                    public virtual Smp::Management::IManagedModel {
public:
  SampleModel(const char *name, const char *description)
      : Smp::Mdk::Object(name, description) {}
  Smp::IComposite *GetParent() const override { return parent; }
  void SetName(Smp::String8 name) override { setName(name); }
  void SetDescription(Smp::String8 text) override { setDescription(text); }
  void SetParent(Smp::IComposite *newParent) override { parent = newParent; }
  Smp::ModelStateKind GetState() const override { return state; }

protected:
  Smp::IComposite *parent = nullptr;
  Smp::ModelStateKind state = Smp::MSK_Created;
};

class Board;

class Probe : public SampleModel,
              public virtual Smp::IDynamicInvocation,
              public Smp::Mdk::Management::EntryPointPublisher {
public:
  Probe();
  ~Probe() override;
  void Publish(Smp::IPublication *receiver) override;
  void Configure(Smp::Services::ILogger *logger) override;
  void Connect(Smp::ISimulator *simulator) override;
  Smp::IRequest *CreateRequest(Smp::String8 operationName) override;
  void Invoke(Smp::IRequest *request) override;
  void DeleteRequest(Smp::IRequest *request) override;

private:
  void period();
  void sample();
  void kick();

  Smp::IPublication *publication = nullptr;
  Smp::ISimulator *simulator = nullptr;
  std::unique_ptr<Smp::Mdk::EntryPoint> periodEntryPoint;
  std::unique_ptr<Smp::Mdk::EntryPoint> sampleEntryPoint;
  std::unique_ptr<Smp::Mdk::EntryPoint> kickEntryPoint;
  Smp::UInt32 value = 0;
  Smp::Bool selfSchedule = true;
  Smp::Int32 count = 0;
  vorn_Object *memory = nullptr;
  vorn_IrqCtrlIfaceRef irq{};
  Smp::Services::EventId doneEvent = -1;
  Smp::UInt32 mailboxAddress = 0;
  Smp::UInt32 mailbox = 0;
  Smp::UInt32 reply = 0;
  Smp::Int32 periods = 0;
  Smp::Int32 interrupts = 0;
  Smp::Int32 mode = 0;
  // The kinds in which scale's arguments last arrived.
  Smp::Int32 factorKind = 0;
  Smp::Int32 offsetKind = 0;
};

/// A managed reference of one model at most.
class SingleReference : public Smp::Mdk::Object,
                        public virtual Smp::Management::IManagedReference {
public:
  SingleReference(const char *name, const char *description)
      : Smp::Mdk::Object(name, description) {}
  const Smp::ComponentCollection *GetComponents() const override {
    return &components;
  }
  Smp::IComponent *GetComponent(Smp::String8 name) const override;
  void AddComponent(Smp::IComponent *component) override;
  void RemoveComponent(Smp::IComponent *component) override;
  Smp::Int64 Count() const override { return Smp::Int64(components.size()); }
  Smp::Int64 Lower() const override { return 0; }
  Smp::Int64 Upper() const override { return 1; }

private:
  Smp::ComponentCollection components;
};

class Monitor : public SampleModel, public virtual Smp::IAggregate {
public:
  Monitor();
  ~Monitor() override;
  const Smp::ReferenceCollection *GetReferences() const override {
    return &references;
  }
  Smp::IReference *GetReference(Smp::String8 name) const override;
  void Publish(Smp::IPublication *receiver) override;
  void Configure(Smp::Services::ILogger *logger) override;
  void Connect(Smp::ISimulator *simulator) override;

private:
  SingleReference probe{"Probe", "The probe watched"};
  Smp::ReferenceCollection references;
  Smp::UInt32 input = 0;
  // Published for inspection only: an array and a structure.
  Smp::UInt32 history[3] = {1, 2, 3};
  struct {
    Smp::Int32 periods;
    Smp::Int32 interrupts;
  } counters = {4, 5};
};

class Board : public SampleModel, public virtual Smp::IComposite {
public:
  Board();
  ~Board() override;
  const Smp::ContainerCollection *GetContainers() const override;
  Smp::IContainer *GetContainer(Smp::String8 name) const override;
  void Publish(Smp::IPublication *receiver) override;
  void Configure(Smp::Services::ILogger *logger) override;
  void Connect(Smp::ISimulator *simulator) override;

private:
  std::unique_ptr<Smp::IContainer> models;
  // Offered by the factories-only library, where assemblies fill it.
  std::unique_ptr<Smp::IContainer> devices;
  Smp::ContainerCollection containers;
  Smp::Int32 slots = 1;
};

} // namespace sample

#endif
