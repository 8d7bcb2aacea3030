//===- ScheduleLoader.cpp - Tasks and events of a schedule document -------===//

#include "Smp2Runtime/Support/ScheduleLoader.h"

#include "Smp2Runtime/Services/Scheduler.h"
#include "Smp2Runtime/Simulator.h"
#include "Smp2Runtime/Support/Conversions.h"

#include "vorn/Support/OutStream.h"

#include <cstdlib>
#include <cstring>

namespace vorn {
namespace smp2 {

// Turns a schedule document into tasks and timed events of a simulator. The constructor first adds
// a task for each Task child of the root, then looks up every event's task by name and hands its
// entry point to the scheduler with a start time, a cycle time and a repeat count. The two static
// readers supply those numbers and take null as an empty text. With base 0, a repeat text "0x10"
// reads as 16 and "010" as 8.
int32_t ScheduleLoader::readRepeat(const char *text) {
  return int32_t(std::strtol(text ? text : "", nullptr, 0));
}

int64_t ScheduleLoader::readNanoseconds(const char *text) {
  return int64_t(helper::getSeconds(text ? text : "") * 1e9);
}

ScheduleLoader::ScheduleLoader(Simulator *simulator, const char *fileName)
    : simulator(simulator) {
  if (!document.load_file(fileName ? fileName : ""))
    throw OpenError();
  pugi::xml_node root = document.child("Schedule:Schedule");
  // Tasks come before events, so an event may name a task that stands later in the document.
  for (pugi::xml_node taskNode : root.children("Task"))
    simulator->addTask(taskNode.attribute("Name").value(), taskNode);

  Smp::Services::IScheduler *scheduler = simulator->GetScheduler();
  for (pugi::xml_node event : root.children("Event")) {
    std::string taskName = event.child("Task").attribute("xlink:title").value();
    pugi::xml_node repeatNode = event.child("Repeat");
    // Without a Repeat element the count is -1, which passes the check below even when there is no
    // cycle time.
    int32_t repeat = repeatNode ? readRepeat(repeatNode.child_value()) : -1;
    pugi::xml_node cycleNode = event.child("CycleTime");
    int64_t cycleTime =
        cycleNode ? readNanoseconds(cycleNode.child_value()) : 0;
    // Runs before the type and task checks, so it also fails the load for events that those would
    // skip. Tasks and events added up to here are not taken back.
    if (cycleTime == 0 && repeat > 0)
      throw OpenError();

    std::string type = event.attribute("xsi:type").value();
    const char *timeAttribute = nullptr;
    if (type == "Schedule:SimulationEvent")
      timeAttribute = "SimulationTime";
    else if (type == "Schedule:MissionEvent")
      timeAttribute = "MissionTime";
    else if (type == "Schedule:EpochEvent")
      timeAttribute = "EpochTime";
    else
      continue;
    const Smp::IEntryPoint *entryPoint = simulator->getTaskEntryPoint(taskName);
    if (!entryPoint) {
      vorn::outs() << "Event for unknown task " << taskName << " skipped\n";
      continue;
    }
    // A CycleTime text without a duration reads as -1 second, that is -1000000000 ns, and ends
    // here.
    if (cycleTime < 0) {
      vorn::outs() << "Event for task " << taskName
                   << " with a negative cycle time skipped\n";
      continue;
    }
    int64_t time = readNanoseconds(event.attribute(timeAttribute).value());
    if (type == "Schedule:SimulationEvent")
      scheduler->AddSimulationTimeEvent(entryPoint, time, cycleTime, repeat);
    else if (type == "Schedule:MissionEvent")
      scheduler->AddMissionTimeEvent(entryPoint, time, cycleTime, repeat);
    else
      scheduler->AddEpochTimeEvent(entryPoint, time, cycleTime, repeat);
  }
}

} // namespace smp2
} // namespace vorn
