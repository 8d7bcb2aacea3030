//===- Scheduler.h - Entry points run by core events ------------*- C++ -*-===//
//
// Every Add operation publishes a new core event and posts it on the time
// source: immediate events on its stack queue, timed ones the given
// nanoseconds ahead, cyclic with the cycle time whenever a repeat count is
// given (the count itself is not kept). The event's owner is the time
// source, a core object; the entry point lives beside the event in a
// record of the scheduler's, which the handler reaches from the event
// itself, so a firing costs no look-up. The handler runs the entry point
// and logs what it throws.
//
// Records stay allocated while published. A removed record is retired, not
// freed, since it may be the one whose handler is running; retired records
// go with the scheduler. Destroying the scheduler depublishes every event
// it still has, so none fires into freed model code.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_SCHEDULER_H
#define VORN_SMPRUNTIME_SCHEDULER_H

#include "ServiceComponent.h"
#include "Smp/Export.h"

#include "Smp/Services/IScheduler.h"

#include "vorn/Event.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace smp {

class SMP_EXPORT Scheduler
    : public ServiceComponent<Smp::Services::IScheduler> {
public:
  explicit Scheduler(vorn_TimeSource *timeSource);
  ~Scheduler() override;

  Smp::Services::EventId
  AddImmediateEvent(const Smp::IEntryPoint *entryPoint) override;
  Smp::Services::EventId
  AddSimulationTimeEvent(const Smp::IEntryPoint *entryPoint,
                         Smp::Duration simulationTime, Smp::Duration cycleTime,
                         Smp::Int64 repeat) override;
  Smp::Services::EventId AddMissionTimeEvent(const Smp::IEntryPoint *entryPoint,
                                             Smp::Duration missionTime,
                                             Smp::Duration cycleTime,
                                             Smp::Int64 repeat) override;
  Smp::Services::EventId AddEpochTimeEvent(const Smp::IEntryPoint *entryPoint,
                                           Smp::DateTime epochTime,
                                           Smp::Duration cycleTime,
                                           Smp::Int64 repeat) override;
  Smp::Services::EventId AddZuluTimeEvent(const Smp::IEntryPoint *entryPoint,
                                          Smp::DateTime zuluTime,
                                          Smp::Duration cycleTime,
                                          Smp::Int64 repeat) override;
  void SetEventSimulationTime(Smp::Services::EventId event,
                              Smp::Duration simulationTime) override;
  void SetEventMissionTime(Smp::Services::EventId event,
                           Smp::Duration missionTime) override;
  void SetEventEpochTime(Smp::Services::EventId event,
                         Smp::DateTime epochTime) override;
  void SetEventZuluTime(Smp::Services::EventId event,
                        Smp::DateTime zuluTime) override;
  void SetEventCycleTime(Smp::Services::EventId event,
                         Smp::Duration cycleTime) override;
  void SetEventRepeat(Smp::Services::EventId event, Smp::Int64 repeat) override;
  void RemoveEvent(Smp::Services::EventId event) override;
  Smp::Services::EventId GetCurrentEventId() const override;
  Smp::Duration GetNextScheduledEventTime() const override;

  /// The handler of every event of the scheduler.
  static void eventDispatch(vorn_Event *event);

  vorn_TimeSource *timeSource;
  Smp::Int32 state = 0;

private:
  /// A published event and the entry point it runs; the core record comes
  /// first, so the handler finds the rest from the event it receives.
  struct ScheduledEvent {
    vorn_Event event;
    const Smp::IEntryPoint *entryPoint;
  };

  Smp::Services::EventId addTimed(const Smp::IEntryPoint *entryPoint,
                                  Smp::Duration delay, Smp::Duration cycleTime,
                                  Smp::Int64 repeat, const char *nullText);
  Smp::Services::EventId publish(const Smp::IEntryPoint *entryPoint);
  int64_t cycles(Smp::Duration nanos) const;

  std::unordered_map<Smp::Services::EventId, std::unique_ptr<ScheduledEvent>>
      published;
  std::vector<std::unique_ptr<ScheduledEvent>> retired;
};

} // namespace smp
} // namespace vorn

#endif
