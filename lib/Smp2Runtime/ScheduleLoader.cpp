//===- ScheduleLoader.cpp - Tasks and events of a schedule document -------===//

#include "Smp2Runtime/ScheduleLoader.h"

#include "Smp2Runtime/Services/Scheduler.h"
#include "Smp2Runtime/Simulator.h"
#include "Smp2Runtime/Support/Conversions.h"
#include "Smp2Runtime/Support/XmlDocument.h"

#include "vorn/Support/OutStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace smp2 {

// Base 0 lets the prefix choose the radix: "10" is 10, "0x10" is 16 and "010" is 8. Null or text
// without a number gives 0, meaning no repetition.
int32_t ScheduleLoader::readRepeat(const char *text) {
  return int32_t(std::strtol(text ? text : "", nullptr, 0));
}

int64_t ScheduleLoader::readNanoseconds(const char *text) {
  int64_t nanos = 0;
  // The range flag is dropped on purpose of the signature: callers get the saturated count and
  // cannot tell it from an exact one.
  inNanoseconds(helper::getSeconds(text ? text : ""), nanos);
  return nanos;
}

bool ScheduleLoader::inNanoseconds(double seconds, int64_t &nanos) {
  double scaled = seconds * 1e9;
  // 2^63 is exact as a double; a signed 64-bit count stays below it.
  constexpr double Limit = 9223372036854775808.0;
  // Written as a negated test so that NaN, which fails every comparison, is refused too and ends
  // as INT64_MIN. The check must precede the cast, which is undefined for values that do not fit;
  // 1.5 seconds passes and gives 1500000000.
  if (!(scaled < Limit && scaled > -Limit)) {
    nanos = scaled > 0 ? INT64_MAX : INT64_MIN;
    return false;
  }
  nanos = int64_t(scaled);
  return true;
}

namespace {

/// How a refused event is named: its Name, else the task it runs.
std::string eventName(const pugi::xml_node &event,
                      const std::string &taskName) {
  std::string name = event.attribute("Name").value();
  if (!name.empty())
    return "Event '" + name + "' of task '" + taskName + "'";
  return "Event of task '" + taskName + "'";
}

} // namespace

// Tasks are all added before the first event is read, as events look up their entry points by task
// name. An exception stops the loading at that event; earlier tasks and events are not taken back.
ScheduleLoader::ScheduleLoader(Simulator *simulator, const char *fileName)
    : simulator(simulator) {
  helper::loadXmlDocument(document, fileName);
  pugi::xml_node root = document.child("Schedule:Schedule");
  for (pugi::xml_node taskNode : root.children("Task"))
    simulator->addTask(taskNode.attribute("Name").value(), taskNode);

  Smp::Services::IScheduler *scheduler = simulator->GetScheduler();
  for (pugi::xml_node event : root.children("Event")) {
    std::string taskName = event.child("Task").attribute("xlink:title").value();
    pugi::xml_node repeatNode = event.child("Repeat");
    // A missing Repeat counts as -1, which the checks below treat as repeating, so such an event
    // needs a positive CycleTime.
    int32_t repeat = repeatNode ? readRepeat(repeatNode.child_value()) : -1;
    pugi::xml_node cycleNode = event.child("CycleTime");
    int64_t cycleTime = 0;
    // A missing CycleTime is in range and leaves 0. An out-of-range one is only remembered here
    // and refused once type and task are known.
    bool cycleInRange =
        !cycleNode ||
        inNanoseconds(helper::getSeconds(cycleNode.child_value()), cycleTime);
    auto standingStill = [&] {
      return EventError(eventName(event, taskName) +
                        " repeats without a positive cycle time");
    };
    // Comes before the type and task checks, so it also refuses events that would otherwise be
    // skipped. A cycle below one nanosecond truncates to 0 and is caught as well.
    if (cycleTime == 0 && repeat > 0)
      throw standingStill();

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
    // Tested before the sign, because a saturated negative cycle would otherwise be reported as
    // standing still.
    if (!cycleInRange)
      throw EventError(eventName(event, taskName) + ": CycleTime " +
                       cycleNode.child_value() + " is out of range");
    // Runs that never move on in time would hold the simulation at one
    // instant for ever.
    if (cycleTime <= 0 && repeat != 0)
      throw standingStill();
    // Only an event with a Repeat of 0 gets this far with a negative cycle; the others were
    // refused above.
    if (cycleTime < 0) {
      vorn::outs() << "Event for task " << taskName
                   << " with a negative cycle time skipped\n";
      continue;
    }
    const char *timeText = event.attribute(timeAttribute).value();
    int64_t time = 0;
    if (!inNanoseconds(helper::getSeconds(timeText), time))
      throw EventError(eventName(event, taskName) + ": " + timeAttribute +
                       " " + timeText + " is out of range");
    // Start and cycle are both passed in nanoseconds; the event type only selects the time scale
    // on which the start is read.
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
