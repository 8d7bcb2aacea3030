//===- Scheduler.h - SMP2 events on the core event queue --------*- C++ -*-===//
//
// The scheduler keeps its own heap of SMP2 time events and arms exactly one
// core event, "time_event", at the time of the earliest; when it fires the
// earliest SMP2 event runs, is re-queued by its repeat count and the core
// event is armed again. Immediate events are entry points queued in order
// and run by a second core event, "immediate_event", posted on the time
// source's stack queue so that they run right after the current
// instruction. Removed events stay queued, marked, until they reach the
// head. An exception thrown by an entry point stops at the handler and is
// logged as an error on the simulator's host object.
//
// The scheduler is not a core object, so its two core events are records
// of its own, owned in the core's eyes by the simulator's host object
// (whose name snapshots and messages read); each record leads to the
// scheduler. The destructor depublishes both, so no posting outlives it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SERVICES_SCHEDULER_H
#define VORN_SMP2RUNTIME_SERVICES_SCHEDULER_H

#include "Smp2Runtime/Services/Service.h"
#include "Smp2Runtime/Services/TimeKeeper.h"

#include "Smp/Services/IScheduler.h"
#include "vorn/Event.h"

#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <vector>

namespace vorn {
namespace smp2 {

struct SmpEventData {
  const Smp::IEntryPoint *entryPoint;
  Smp::Duration cycleTime;
  /// The repetitions still to come; -1 for ever.
  Smp::Int64 repeat;
  bool removed;
};

struct SmpEventIdAndTime {
  Smp::Services::EventId id;
  /// Absolute simulation time in nanoseconds.
  Smp::Int64 time;
};

/// The smaller time on top of the heap.
struct CmpSmpEvents {
  bool operator()(const SmpEventIdAndTime &a,
                  const SmpEventIdAndTime &b) const {
    return a.time > b.time;
  }
};

class Scheduler;

/// A core event record of the scheduler.
struct SchedulerEvent {
  vorn_Event record;
  Scheduler *scheduler;
};

class SMP2_API Scheduler : public virtual Smp::Services::IScheduler,
                           public ServiceIdentity {
public:
  Scheduler(Smp::IComposite *parent, vorn_TimeSource *timeSource,
            std::string_view name, std::string_view description);
  ~Scheduler() override;

  void SetTimeKeeper(TimeKeeper *keeper) { timeKeeper = keeper; }

  void AddImmediateEvent(const Smp::IEntryPoint *entryPoint) override;
  Smp::Services::EventId AddSimulationTimeEvent(const Smp::IEntryPoint *ep,
                                                Smp::Duration simulationTime,
                                                Smp::Duration cycleTime,
                                                Smp::Int64 repeat) override;
  Smp::Services::EventId AddMissionTimeEvent(const Smp::IEntryPoint *ep,
                                             Smp::Duration missionTime,
                                             Smp::Duration cycleTime,
                                             Smp::Int64 repeat) override;
  Smp::Services::EventId AddEpochTimeEvent(const Smp::IEntryPoint *ep,
                                           Smp::DateTime epochTime,
                                           Smp::Duration cycleTime,
                                           Smp::Int64 repeat) override;
  /// The refused operations throw NotSupported after their diagnostic.
  Smp::Services::EventId AddZuluTimeEvent(const Smp::IEntryPoint *ep,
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
  void SetEventCount(Smp::Services::EventId event, Smp::Int64 count) override;
  void RemoveEvent(Smp::Services::EventId event) override;

  Smp::Services::EventId CreateTimeEvent(const Smp::IEntryPoint *entryPoint,
                                         Smp::Duration simTime,
                                         Smp::Duration cycleTime,
                                         Smp::Int64 repeat);
  void CreateImmediateEvent(const Smp::IEntryPoint *entryPoint);
  void ScheduleBestEventAfterNewAdded(Smp::Services::EventId id);
  /// Drops removed and unknown events off the head; the head's record, or
  /// null for an empty queue.
  std::shared_ptr<SmpEventData> getBestTimeEvent();
  void ExecuteTimeEvent();
  void ExecuteImmediateEvents();
  bool TimeEventsQueueEmpty() const { return timeQueue.empty(); }
  bool ImmediateEventsQueueEmpty() const { return immediateQueue.empty(); }
  std::shared_ptr<SmpEventData>
  getEventDataByEvId(Smp::Services::EventId id) const;
  const std::map<Smp::Services::EventId, std::shared_ptr<SmpEventData>> &
  getEventData() const {
    return eventData;
  }

  /// The time queue in storage (heap) order on standard output, then the
  /// event table on standard error.
  void printEvents() const;

  /// Logs what an entry point threw, as an error of the host object.
  void reportEntryPointFailure(const char *what) const;

private:
  void armHead();
  int64_t publish(const char *name, SchedulerEvent &event,
                  vorn_EventFunc handler);

  vorn_TimeSource *timeSource;
  TimeKeeper *timeKeeper = nullptr;
  std::deque<const Smp::IEntryPoint *> immediateQueue;
  SchedulerEvent immediateRecord{};
  SchedulerEvent timeRecord{};
  int64_t immediateEvent;
  Smp::Services::EventId nextEventId = 0;
  std::map<Smp::Services::EventId, std::shared_ptr<SmpEventData>> eventData;
  std::priority_queue<SmpEventIdAndTime, std::vector<SmpEventIdAndTime>,
                      CmpSmpEvents>
      timeQueue;
  int64_t timeEvent;
};

/// The handlers of the two core events; the record leads to the scheduler.
void eventDispatch(vorn_Event *event);
void immediateEventDispatch(vorn_Event *event);

} // namespace smp2
} // namespace vorn

#endif
