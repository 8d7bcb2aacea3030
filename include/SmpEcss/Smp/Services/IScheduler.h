//===- IScheduler.h - Entry points run at given times -----------*- C++ -*-===//

#ifndef SMPECSS_SMP_SERVICES_ISCHEDULER_H
#define SMPECSS_SMP_SERVICES_ISCHEDULER_H

#include "Smp/Export.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IService.h"

namespace Smp {
namespace Services {

// Books entry points to run at once or at a time given on one of four time scales. The EventId
// returned by an Add method is the handle by which the setters and RemoveEvent later find that
// event, so a caller that wants to change or cancel it must keep the id.
class SMP_EXPORT IScheduler : public virtual IService {
public:
  virtual EventId AddImmediateEvent(const IEntryPoint *entryPoint) = 0;
  // In SMP, repeat counts the runs after the first: start 100, cycleTime 10 and repeat 3 give runs
  // at 100, 110, 120 and 130. Passing repeat means passing cycleTime too, as defaults fill from
  // the right.
  virtual EventId AddSimulationTimeEvent(const IEntryPoint *entryPoint,
                                         Duration simulationTime,
                                         Duration cycleTime = 0,
                                         Int64 repeat = 0) = 0;
  virtual EventId AddMissionTimeEvent(const IEntryPoint *entryPoint,
                                      Duration missionTime,
                                      Duration cycleTime = 0,
                                      Int64 repeat = 0) = 0;
  // Epoch and Zulu times are absolute DateTime values, while simulation and mission times are
  // Durations; cycleTime is a Duration in all four.
  virtual EventId AddEpochTimeEvent(const IEntryPoint *entryPoint,
                                    DateTime epochTime, Duration cycleTime = 0,
                                    Int64 repeat = 0) = 0;
  virtual EventId AddZuluTimeEvent(const IEntryPoint *entryPoint,
                                   DateTime zuluTime, Duration cycleTime = 0,
                                   Int64 repeat = 0) = 0;
  virtual void SetEventSimulationTime(EventId event,
                                      Duration simulationTime) = 0;
  virtual void SetEventMissionTime(EventId event, Duration missionTime) = 0;
  virtual void SetEventEpochTime(EventId event, DateTime epochTime) = 0;
  virtual void SetEventZuluTime(EventId event, DateTime zuluTime) = 0;
  virtual void SetEventCycleTime(EventId event, Duration cycleTime) = 0;
  virtual void SetEventRepeat(EventId event, Int64 repeat) = 0;
  virtual void RemoveEvent(EventId event) = 0;
  virtual EventId GetCurrentEventId() const = 0;
  virtual Duration GetNextScheduledEventTime() const = 0;
};

} // namespace Services
} // namespace Smp

#endif
