//===- Task.h - A schedule's program of transfers and triggers --*- C++ -*-===//
//
// A task is a list of activities run in order by its one entry point: a
// transfer copies along a field link, a trigger executes a model's entry
// point. It looks like a model only as far as entry points need; the
// simulator's task table owns it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_TASK_H
#define VORN_SMP2RUNTIME_TASK_H

#include "Smp2Runtime/FieldLink.h"

#include "Smp/IModel.h"
#include "Smp/ISimulator.h"
#include "Smp/Mdk/EntryPoint.h"
#include "Smp/Mdk/Management/EntryPointPublisher.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace smp2 {
class Simulator;
namespace task {

class SMP2_API Activity {
public:
  Activity(std::string name, int kind) : name(std::move(name)), kind(kind) {}
  virtual ~Activity() = default;

  std::string name;
  /// 0 for a trigger, 1 for a transfer.
  int kind;
};

class SMP2_API TransferActivity : public Activity {
public:
  TransferActivity(std::string name, helper::FieldLink *fieldLink)
      : Activity(std::move(name), 1), fieldLink(fieldLink) {}
  /// Owned by the simulator.
  helper::FieldLink *fieldLink;
};

class SMP2_API TriggerActivity : public Activity {
public:
  TriggerActivity(std::string name, Smp::IModel *model,
                  const Smp::IEntryPoint *ep)
      : Activity(std::move(name), 0), model(model), ep(ep) {}
  Smp::IModel *model;
  const Smp::IEntryPoint *ep;
};

class SMP2_API Task : public Smp::Mdk::Management::EntryPointPublisher,
                      public virtual Smp::IModel {
public:
  /// \p simulator must be the runtime's simulator.
  Task(const std::string &name, Smp::ISimulator *simulator);
  ~Task() override;

  Smp::String8 GetName() const override {
    return const_cast<char *>(name.c_str());
  }
  Smp::String8 GetDescription() const override {
    return const_cast<char *>(description.c_str());
  }
  Smp::IComposite *GetParent() const override { return nullptr; }
  Smp::ModelStateKind GetState() const override { return Smp::MSK_Created; }
  void Publish(Smp::IPublication *) override {}
  void Configure(Smp::Services::ILogger *) override {}
  void Connect(Smp::ISimulator *newSimulator) override {
    simulator = newSimulator;
  }

  /// Appends the activities of \p taskNode; an activity that cannot be
  /// built ends the reading after its message.
  void setFromTaskNode(const pugi::xml_node &taskNode);
  /// Runs every activity once, in order.
  void _EntryPointImpl();
  void print() const;
  bool performTransfer(TransferActivity *activity, helper::FieldLink *link);
  Smp::IEntryPoint *getEntryPoint() const { return entryPoint; }
  const std::vector<std::unique_ptr<Activity>> &getActivities() const {
    return activities;
  }

private:
  std::string description;
  std::vector<std::unique_ptr<Activity>> activities;
  Smp::IEntryPoint *entryPoint;
  std::string name;
  Simulator *sim;
  Smp::ISimulator *simulator;
};

} // namespace task
} // namespace smp2
} // namespace vorn

#endif
