//===- Task.cpp - A schedule's program of transfers and triggers ----------===//

#include "Smp2Runtime/Task.h"

#include "Smp2Runtime/Simulator.h"

#include "Smp/Management/IEntryPointPublisher.h"
#include "vorn/Support/OutStream.h"

#include <cstring>

namespace vorn {
namespace smp2 {
namespace task {

// Builds a task from a schedule node and runs it through a single entry point, whose callback
// captures this task. setFromTaskNode resolves links, models and entry points once, while loading,
// and stores plain pointers; _EntryPointImpl later only follows them in list order. The simulator
// is held twice: sim, for the lookups, is null when the object is not the runtime's own Simulator,
// while simulator is the interface that Connect may replace.
Task::Task(const std::string &name, Smp::ISimulator *simulator)
    : name(name), sim(dynamic_cast<Simulator *>(simulator)),
      simulator(simulator) {
  entryPoint =
      new Smp::Mdk::EntryPoint(name.c_str(), "Entry point for the task ", this,
                               [this] { _EntryPointImpl(); });
  AddEntryPoint(entryPoint);
}

// Pointers handed out by getEntryPoint end with the task.
Task::~Task() { delete entryPoint; }

// Activities built before a bad one stay in the list: of a transfer, a broken trigger and another
// transfer, only the first is kept. A second call adds to the list instead of replacing it.
void Task::setFromTaskNode(const pugi::xml_node &taskNode) {
  if (!taskNode)
    return;
  for (pugi::xml_node activity : taskNode.children("Activity")) {
    std::string activityName = activity.attribute("Name").value();
    std::string type = activity.attribute("xsi:type").value();
    // The type is searched for a part, not compared, so a namespace prefix before the word does
    // not matter.
    if (type.find("Transfer") != std::string::npos) {
      pugi::xml_node linkNode = activity.child("FieldLink");
      if (!linkNode) {
        vorn::errs() << "For transfer activity " << activityName
                     << " FieldLink is not set! \n";
        return;
      }
      const char *href = linkNode.attribute("xlink:href").value();
      helper::FieldLink *link = sim ? sim->getFieldLink(href) : nullptr;
      if (!link) {
        // A transfer needs its link: the reading of the task stops here.
        vorn::errs() << "Could not find field link: " << href << "\n";
        return;
      }
      activities.push_back(
          std::make_unique<TransferActivity>(activityName, link));
    } else if (type.find("Trigger") != std::string::npos) {
      pugi::xml_node provider = activity.child("Provider");
      pugi::xml_node entry = activity.child("EntryPoint");
      if (!provider || !entry) {
        vorn::outs() << "For trigger activity " << activityName
                     << " not all the fields are set! \n";
        return;
      }
      const char *href = provider.attribute("xlink:href").value();
      const char *title = entry.attribute("xlink:title").value();
      // A null sim gives a null model, so the return below also protects the unchecked use of sim
      // further down.
      auto *model = dynamic_cast<Smp::IModel *>(
          sim ? sim->getComponentByXMLId(href) : nullptr);
      if (!model) {
        vorn::outs() << "Model referred to by: " << href
                     << " doesn't exist as a model\n";
        return;
      }
      // A model must have left the Created state before the schedule is read, or its trigger is
      // refused.
      if (model->GetState() == Smp::MSK_Created) {
        vorn::outs() << "Model " << model->GetName()
                     << " is in the wrong state\n";
        return;
      }
      auto *publisher =
          dynamic_cast<Smp::Management::IEntryPointPublisher *>(model);
      // Two conditions hold together: the simulator has a publisher for the model, and the model
      // itself offers the interface through which the entry point is looked up.
      if (!sim->getModelPublisher(model) || !publisher) {
        vorn::outs() << "Model " << model->GetName()
                     << " is not an entry-point publisher\n";
        return;
      }
      const Smp::IEntryPoint *ep =
          publisher->GetEntryPoint(const_cast<char *>(title));
      if (!ep) {
        vorn::outs() << "Error: epPublisher does not have an EP: " << title
                     << "\n";
        return;
      }
      // The activity refers to the model and the entry point without owning them; both must
      // outlive the task's last run.
      activities.push_back(
          std::make_unique<TriggerActivity>(activityName, model, ep));
    } else {
      vorn::outs() << "Activity " << activityName
                   << " is not Transfer or Trigger! \n";
      return;
    }
  }
}

bool Task::performTransfer(TransferActivity *activity,
                           helper::FieldLink *link) {
  // A null activity or link gives a message and false; _EntryPointImpl ignores the result and goes
  // on with the next activity.
  if (!activity || !link) {
    vorn::outs() << "error: Transfer is not configure properly \n";
    return false;
  }
  link->transfer();
  return true;
}

void Task::_EntryPointImpl() {
  if (!simulator) {
    vorn::outs() << "error: Task is not configure properly \n";
    return;
  }
  for (const std::unique_ptr<Activity> &activity : activities) {
    // Links and models live as long as the simulator that owns this
    // task: a link replaced under its key is retired, not deleted.
    if (activity->kind == 1) {
      // TransferActivity passes kind 1 and TriggerActivity kind 0 to the base, so the kind picks
      // the matching static_cast. A further kind would need its own branch here and in print,
      // since anything but 1 is treated as a trigger.
      auto *transfer = static_cast<TransferActivity *>(activity.get());
      performTransfer(transfer, transfer->fieldLink);
    } else {
      static_cast<TriggerActivity *>(activity.get())->ep->Execute();
    }
  }
}

void Task::print() const {
  vorn::outs() << "Task " << name << ":\n";
  for (const std::unique_ptr<Activity> &activity : activities) {
    if (activity->kind == 1) {
      helper::FieldLink *link =
          static_cast<TransferActivity *>(activity.get())->fieldLink;
      vorn::outs() << "  Transfer " << activity->name << " from "
                   << link->outModel->GetName() << "." << link->outField
                   << " to " << link->inModel->GetName() << "." << link->inField
                   << "\n";
    } else {
      const Smp::IEntryPoint *ep =
          static_cast<TriggerActivity *>(activity.get())->ep;
      // An entry point may have no owner; the part before "::" is then left empty.
      Smp::IComponent *owner = ep->GetOwner();
      vorn::outs() << "  Trigger " << (owner ? owner->GetName() : "")
                   << "::" << ep->GetName() << "\n";
    }
  }
}

} // namespace task
} // namespace smp2
} // namespace vorn
