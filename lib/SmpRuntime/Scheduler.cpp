//===- Scheduler.cpp - Entry points run by core events --------------------===//

#include "Scheduler.h"

#include "Diagnostic.h"

#include "Smp/Exception.h"

#include "vorn/Logging.h"
#include "vorn/Time.h"

#include <exception>

namespace vorn {
namespace smp {

namespace {
const char *const ZuluRefusal = "0 && \"wall clock time events not supported\"";
} // namespace

Scheduler::Scheduler(vorn_TimeSource *timeSource)
    : ServiceComponent("Scheduler", "VORN scheduler service", Smp::Uuid()),
      timeSource(timeSource) {}

Scheduler::~Scheduler() {
  for (auto &entry : published)
    vorn_eventDepublish(entry.first);
}

void Scheduler::eventDispatch(vorn_Event *event) {
  auto *scheduled = reinterpret_cast<ScheduledEvent *>(event);
  const Smp::IEntryPoint *entryPoint = scheduled->entryPoint;
  try {
    entryPoint->Execute();
  } catch (const Smp::Exception &e) {
    vorn_logError(event->Obj, "entry point %s: %s: %s", entryPoint->GetName(),
                  e.GetName(), e.GetMessage());
  } catch (const std::exception &e) {
    vorn_logError(event->Obj, "entry point %s: %s", entryPoint->GetName(),
                  e.what());
  } catch (...) {
    vorn_logError(event->Obj, "entry point %s: unknown exception",
                  entryPoint->GetName());
  }
}

int64_t Scheduler::cycles(Smp::Duration nanos) const {
  if (nanos <= 0)
    return 0;
  return int64_t(
      vorn_nanosToCycles(uint64_t(nanos), uint64_t(timeSource->Frequency)));
}

Smp::Services::EventId Scheduler::publish(const Smp::IEntryPoint *entryPoint) {
  auto scheduled = std::make_unique<ScheduledEvent>();
  scheduled->entryPoint = entryPoint;
  const char *name = entryPoint->GetName();
  int64_t id = vorn_eventPublishStruct(name ? name : "", &scheduled->event,
                                       &timeSource->Super, eventDispatch);
  if (id > 0)
    published.emplace(id, std::move(scheduled));
  return id;
}

Smp::Services::EventId
Scheduler::AddImmediateEvent(const Smp::IEntryPoint *entryPoint) {
  if (!entryPoint) {
    diagnose("entryPoint != nullptr && \"Passing nullptr entryPoint for "
             "immediate event\"");
    return -1;
  }
  int64_t id = publish(entryPoint);
  if (id > 0)
    vorn_eventPostStack(timeSource, id, voSE_Cpu);
  return id;
}

Smp::Services::EventId Scheduler::addTimed(const Smp::IEntryPoint *entryPoint,
                                           Smp::Duration delay,
                                           Smp::Duration cycleTime,
                                           Smp::Int64 repeat,
                                           const char *nullText) {
  if (!entryPoint) {
    diagnose(nullText);
    return -1;
  }
  int64_t id = publish(entryPoint);
  if (id <= 0)
    return id;
  vorn_eventPostNanos(timeSource, id, delay, voSE_Cpu);
  if (repeat != 0)
    vorn_eventSetPeriodCycles(id, cycles(cycleTime));
  return id;
}

Smp::Services::EventId
Scheduler::AddSimulationTimeEvent(const Smp::IEntryPoint *entryPoint,
                                  Smp::Duration simulationTime,
                                  Smp::Duration cycleTime, Smp::Int64 repeat) {
  return addTimed(entryPoint, simulationTime, cycleTime, repeat,
                  "entryPoint != nullptr && \"Passing nullptr entryPoint for "
                  "simulation time event\"");
}

Smp::Services::EventId
Scheduler::AddMissionTimeEvent(const Smp::IEntryPoint *entryPoint,
                               Smp::Duration missionTime,
                               Smp::Duration cycleTime, Smp::Int64 repeat) {
  return addTimed(entryPoint, missionTime, cycleTime, repeat,
                  "entryPoint != nullptr && \"Passing nullptr entryPoint for "
                  "mission time event\"");
}

Smp::Services::EventId
Scheduler::AddEpochTimeEvent(const Smp::IEntryPoint *entryPoint,
                             Smp::DateTime epochTime, Smp::Duration cycleTime,
                             Smp::Int64 repeat) {
  return addTimed(entryPoint, epochTime, cycleTime, repeat,
                  "entryPoint != nullptr && \"Passing nullptr entryPoint for "
                  "epoch time event\"");
}

Smp::Services::EventId
Scheduler::AddZuluTimeEvent(const Smp::IEntryPoint *entryPoint, Smp::DateTime,
                            Smp::Duration, Smp::Int64) {
  if (!entryPoint) {
    diagnose("entryPoint != nullptr && \"Passing nullptr entryPoint for zulu "
             "time event\"");
    return -1;
  }
  diagnose(ZuluRefusal);
  return -1;
}

void Scheduler::SetEventSimulationTime(Smp::Services::EventId event,
                                       Smp::Duration simulationTime) {
  vorn_eventPostNanos(timeSource, event, simulationTime, voSE_Cpu);
}

void Scheduler::SetEventMissionTime(Smp::Services::EventId event,
                                    Smp::Duration missionTime) {
  vorn_eventPostNanos(timeSource, event, missionTime, voSE_Cpu);
}

void Scheduler::SetEventEpochTime(Smp::Services::EventId event,
                                  Smp::DateTime epochTime) {
  vorn_eventPostNanos(timeSource, event, epochTime, voSE_Cpu);
}

void Scheduler::SetEventZuluTime(Smp::Services::EventId, Smp::DateTime) {
  diagnose(ZuluRefusal);
}

void Scheduler::SetEventCycleTime(Smp::Services::EventId event,
                                  Smp::Duration cycleTime) {
  // The core stops the process for an id it never handed out.
  if (!published.count(event)) {
    vorn_logError(&timeSource->Super, "cycle time of unknown event %lld",
                  static_cast<long long>(event));
    return;
  }
  vorn_eventSetPeriodCycles(event, cycles(cycleTime));
}

void Scheduler::SetEventRepeat(Smp::Services::EventId, Smp::Int64) {}

void Scheduler::RemoveEvent(Smp::Services::EventId event) {
  vorn_eventDepublish(event);
  auto it = published.find(event);
  if (it == published.end())
    return;
  retired.push_back(std::move(it->second));
  published.erase(it);
}

Smp::Services::EventId Scheduler::GetCurrentEventId() const { return -1; }

Smp::Duration Scheduler::GetNextScheduledEventTime() const { return -1; }

} // namespace smp
} // namespace vorn
