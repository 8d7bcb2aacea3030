//===- Scheduler.cpp - SMP2 events on the core event queue ----------------===//
//
// Once Ctrl-C has asked the running command to stop, events already due
// wait one step each and immediate events are run no further in one
// dispatch, so that the run reaches its next chunk boundary and stops
// however the models schedule: a model may add events that never leave
// the current instant.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Services/Scheduler.h"

#include "vorn/Logging.h"
#include "vorn/Support/RunCommands.h"
#include "vorn/Time.h"

#include <cstdio>
#include <exception>

namespace vorn {
namespace smp2 {

// A null entry point is a misuse of the caller; the call does not go on.
static bool refuseNullEntryPoint(const Smp::IEntryPoint *entryPoint,
                                 const char *sentence) {
  if (entryPoint)
    return false;
  vorn_logError(nullptr, "entryPoint != nullptr: %s", sentence);
  return true;
}

// Logs before throwing, so the diagnostic appears even if the caller swallows the exception. Being
// noreturn, it lets a function with a result end in this call.
[[noreturn]] static void refuse(const char *message) {
  vorn_logError(nullptr, "%s", message);
  throw NotSupported(message);
}

Scheduler::Scheduler(Smp::IComposite *parent, vorn_TimeSource *timeSource,
                     std::string_view name, std::string_view description)
    : ServiceIdentity(parent, name, description), timeSource(timeSource) {
  immediateEvent =
      publish("immediate_event", immediateRecord, immediateEventDispatch);
  timeEvent = publish("time_event", timeRecord, eventDispatch);
}

// The back pointer is set before the record is published, because the handlers have no other way
// from the core event to the scheduler.
int64_t Scheduler::publish(const char *name, SchedulerEvent &event,
                           vorn_EventFunc handler) {
  event.scheduler = this;
  return vorn_eventPublishStruct(name, &event.record, hostObjectOf(GetParent()),
                                 handler);
}

Scheduler::~Scheduler() {
  // Depublishing takes an event off the heap and the stack queue alike;
  // disposing of the host object may have done so already.
  for (int64_t id : {immediateEvent, timeEvent})
    if (vorn_eventPtrNS(id) == &immediateRecord.record ||
        vorn_eventPtrNS(id) == &timeRecord.record)
      vorn_eventDepublish(id);
}

void Scheduler::reportEntryPointFailure(const char *what) const {
  vorn_logError(hostObjectOf(GetParent()), "SMP2 entry point failed: %s", what);
}

// Queues the entry point and makes sure that the core event is pending. An entry point may call
// this while it runs: it is still at the front of the queue then, so the size is at least 2,
// nothing is posted, and the loop in ExecuteImmediateEvents picks up the new entry.
void Scheduler::AddImmediateEvent(const Smp::IEntryPoint *entryPoint) {
  if (refuseNullEntryPoint(entryPoint,
                           "Passing nullptr entryPoint for immediate event"))
    return;
  immediateQueue.push_back(entryPoint);
  // Posted on the stack queue, the event is not on a heap: the queue being
  // non-empty before this call tells that it is waiting already.
  if (immediateQueue.size() == 1 && !vorn_eventIsScheduled(immediateEvent))
    vorn_eventPostStack(timeSource, immediateEvent, voSE_Cpu);
}

// Only queues; unlike AddImmediateEvent it posts no core event, so the entry waits for a dispatch
// started elsewhere.
void Scheduler::CreateImmediateEvent(const Smp::IEntryPoint *entryPoint) {
  if (refuseNullEntryPoint(entryPoint,
                           "Passing nullptr entryPoint for immediate event"))
    return;
  immediateQueue.push_back(entryPoint);
}

// Enters the event in both the table and the time queue under one id, but does not arm the core
// event; ScheduleBestEventAfterNewAdded has to follow. Ids count up from 0, which keeps them apart
// from the -1 that the Add methods return for a null entry point.
Smp::Services::EventId
Scheduler::CreateTimeEvent(const Smp::IEntryPoint *entryPoint,
                           Smp::Duration simTime, Smp::Duration cycleTime,
                           Smp::Int64 repeat) {
  vorn_logInfo(nullptr, "Create time event %ld %ld %ld", long(simTime),
               long(cycleTime), long(repeat));
  auto data = std::make_shared<SmpEventData>(
      SmpEventData{entryPoint, cycleTime, repeat, false});
  Smp::Services::EventId id = nextEventId++;
  eventData.emplace(id, std::move(data));
  timeQueue.push({id, simTime});
  return id;
}

static bool stopRequested() {
  return g_WasStopped.load(std::memory_order_relaxed) != 0;
}

// Makes the core event match the head of the queue, whatever it was armed for before. With an
// empty queue it is left unarmed.
void Scheduler::armHead() {
  // An entry point may have armed the core event already while it ran.
  if (vorn_eventIsScheduled(timeEvent))
    vorn_eventDeschedule(timeEvent);
  // Called for its side effect too: it drops removed events, so the top read below belongs to a
  // live one.
  if (!getBestTimeEvent())
    return;
  // With a stop requested at time 500, a head due at 500 is posted one step ahead, while a head
  // due at 600 is still posted at its own time.
  int64_t at = timeQueue.top().time;
  if (stopRequested() && at <= int64_t(vorn_getNanos(timeSource)))
    vorn_eventPostSteps(timeSource, timeEvent, 1, voSE_Cpu);
  else
    vorn_eventPostNanosAbsolute(timeSource, timeEvent, at, voSE_Cpu);
}

// Re-arms only if the new event became the head. With the core event armed for 100, a new event at
// 200 changes nothing, while one at 50 takes over the posting. Events of equal time have no
// defined order, since the heap compares times alone.
void Scheduler::ScheduleBestEventAfterNewAdded(Smp::Services::EventId id) {
  if (vorn_eventIsScheduled(timeEvent)) {
    if (timeQueue.top().id != id)
      return;
    vorn_eventDeschedule(timeEvent);
  }
  armHead();
}

Smp::Services::EventId
Scheduler::AddSimulationTimeEvent(const Smp::IEntryPoint *entryPoint,
                                  Smp::Duration simulationTime,
                                  Smp::Duration cycleTime, Smp::Int64 repeat) {
  if (refuseNullEntryPoint(
          entryPoint, "Passing nullptr entryPoint for simulation time event"))
    return -1;
  Smp::Services::EventId id =
      CreateTimeEvent(entryPoint, simulationTime, cycleTime, repeat);
  ScheduleBestEventAfterNewAdded(id);
  return id;
}

// The mission time is converted once, here. Moving the mission start or the epoch later does not
// move an event already queued.
Smp::Services::EventId
Scheduler::AddMissionTimeEvent(const Smp::IEntryPoint *entryPoint,
                               Smp::Duration missionTime,
                               Smp::Duration cycleTime, Smp::Int64 repeat) {
  if (refuseNullEntryPoint(entryPoint,
                           "Passing nullptr entryPoint for mission time event"))
    return -1;
  if (!timeKeeper)
    refuse("timeKeeper is not set for the scheduler");
  return AddSimulationTimeEvent(entryPoint,
                                timeKeeper->GetSimFromMissionTime(missionTime),
                                cycleTime, repeat);
}

// As with mission time, the conversion uses the offset in force now, and the event then keeps that
// simulation time.
Smp::Services::EventId
Scheduler::AddEpochTimeEvent(const Smp::IEntryPoint *entryPoint,
                             Smp::DateTime epochTime, Smp::Duration cycleTime,
                             Smp::Int64 repeat) {
  if (refuseNullEntryPoint(entryPoint,
                           "Passing nullptr entryPoint for epoch time event"))
    return -1;
  if (!timeKeeper)
    refuse("timeKeeper is not set for the scheduler");
  return AddSimulationTimeEvent(entryPoint,
                                timeKeeper->GetSimFromEpochTime(epochTime),
                                cycleTime, repeat);
}

// A null entry point returns -1 without an exception; any other call throws.
Smp::Services::EventId
Scheduler::AddZuluTimeEvent(const Smp::IEntryPoint *entryPoint, Smp::DateTime,
                            Smp::Duration, Smp::Int64) {
  if (refuseNullEntryPoint(entryPoint,
                           "Passing nullptr entryPoint for zulu time event"))
    return -1;
  refuse("wall clock time events not supported");
}

void Scheduler::SetEventSimulationTime(Smp::Services::EventId, Smp::Duration) {
  refuse("not yet implemented");
}

void Scheduler::SetEventMissionTime(Smp::Services::EventId, Smp::Duration) {
  refuse("not yet implemented");
}

void Scheduler::SetEventEpochTime(Smp::Services::EventId, Smp::DateTime) {
  refuse("not yet implemented");
}

void Scheduler::SetEventZuluTime(Smp::Services::EventId, Smp::DateTime) {
  refuse("wall clock time events not supported");
}

// The entry already queued keeps its time; the new cycle counts from the next re-queue. An event
// waiting for 100 whose cycle changes from 10 to 50 runs at 100 and then at 150.
void Scheduler::SetEventCycleTime(Smp::Services::EventId id,
                                  Smp::Duration cycleTime) {
  if (timeQueue.empty())
    return;
  auto it = eventData.find(id);
  if (it != eventData.end())
    it->second->cycleTime = cycleTime;
}

// The count excludes the run already queued: 2 means three more runs, 0 makes the queued run the
// last, and -1 repeats for ever.
void Scheduler::SetEventCount(Smp::Services::EventId id, Smp::Int64 count) {
  if (timeQueue.empty())
    return;
  auto it = eventData.find(id);
  if (it != eventData.end())
    it->second->repeat = count;
}

void Scheduler::RemoveEvent(Smp::Services::EventId id) {
  if (timeQueue.empty())
    return;
  // Only the head can be taken out of the heap directly, and the core event is armed for it, so it
  // must be armed again for the successor. An event further down is just marked, and
  // getBestTimeEvent or ExecuteTimeEvent discards it at the head.
  if (timeQueue.top().id == id) {
    timeQueue.pop();
    eventData.erase(id);
    vorn_eventDeschedule(timeEvent);
    armHead();
    return;
  }
  auto it = eventData.find(id);
  if (it != eventData.end())
    it->second->removed = true;
}

// Changes the queue as it looks: dead heads are popped, along with their table rows, until a live
// one is found, which stays queued.
std::shared_ptr<SmpEventData> Scheduler::getBestTimeEvent() {
  while (!timeQueue.empty()) {
    Smp::Services::EventId id = timeQueue.top().id;
    auto it = eventData.find(id);
    if (it != eventData.end() && !it->second->removed)
      return it->second;
    timeQueue.pop();
    if (it != eventData.end())
      eventData.erase(it);
  }
  return nullptr;
}

// Needs a non-empty queue, which eventDispatch checks. The head is popped before it runs, so
// events added by the entry point are ordered among the remaining ones.
void Scheduler::ExecuteTimeEvent() {
  SmpEventIdAndTime head = timeQueue.top();
  timeQueue.pop();
  auto it = eventData.find(head.id);
  if (it != eventData.end()) {
    if (it->second->removed) {
      eventData.erase(it);
    } else {
      // The shared pointer keeps the record alive through the run, whatever the entry point does
      // to the table.
      std::shared_ptr<SmpEventData> data = it->second;
      // A failure is logged and goes no further, so a repeating event is queued again even after
      // its entry point threw.
      try {
        data->entryPoint->Execute();
      } catch (const std::exception &e) {
        reportEntryPointFailure(e.what());
      } catch (...) {
        reportEntryPointFailure("unknown exception");
      }
      // The repeat count and cycle time in force after the run decide.
      int64_t next = 0;
      // The next time is counted from the scheduled time, so cycles do not drift: time 100, cycle
      // 10 and repeat 2 give runs at 100, 110 and 120. The addition is checked because signed
      // overflow is undefined.
      bool again = data->repeat != 0;
      if (again && __builtin_add_overflow(head.time, data->cycleTime, &next)) {
        vorn_logWarning(nullptr,
                        "SMP2 event %lld ends: its next time is out of the "
                        "range of simulated time",
                        (long long)head.id);
        again = false;
      }
      if (again) {
        if (data->repeat != -1)
          --data->repeat;
        timeQueue.push({head.id, next});
      }
    }
  }
  if (!timeQueue.empty())
    armHead();
}

void Scheduler::ExecuteImmediateEvents() {
  for (bool first = true; !immediateQueue.empty(); first = false) {
    // The first entry runs even after a stop request, so each dispatch with a non-empty queue
    // makes progress.
    if (!first && stopRequested()) {
      // The rest run a step later, or in the next run.
      if (!vorn_eventIsScheduled(immediateEvent))
        vorn_eventPostSteps(timeSource, immediateEvent, 1, voSE_Cpu);
      return;
    }
    const Smp::IEntryPoint *entryPoint = immediateQueue.front();
    try {
      entryPoint->Execute();
    } catch (const std::exception &e) {
      reportEntryPointFailure(e.what());
    } catch (...) {
      reportEntryPointFailure("unknown exception");
    }
    // Popped only after the run, because AddImmediateEvent takes a non-empty queue as the sign
    // that no new posting is needed.
    immediateQueue.pop_front();
  }
}

std::shared_ptr<SmpEventData>
Scheduler::getEventDataByEvId(Smp::Services::EventId id) const {
  auto it = eventData.find(id);
  return it == eventData.end() ? nullptr : it->second;
}

// The cast relies on record being the first member of SchedulerEvent; another member placed before
// it would break both handlers.
static Scheduler *schedulerOf(vorn_Event *event) {
  return reinterpret_cast<SchedulerEvent *>(event)->scheduler;
}

void eventDispatch(vorn_Event *event) {
  Scheduler *scheduler = schedulerOf(event);
  if (!scheduler->TimeEventsQueueEmpty())
    scheduler->ExecuteTimeEvent();
}

void immediateEventDispatch(vorn_Event *event) {
  schedulerOf(event)->ExecuteImmediateEvents();
}

namespace {
// The heap's storage, for printing in storage order.
template <class Queue> struct QueueStorage : Queue {
  // The container of a priority_queue is the protected member c; a derived class may name it and
  // so reach it in a plain queue.
  static const typename Queue::container_type &of(const Queue &queue) {
    return queue.*(&QueueStorage::c);
  }
};
} // namespace

void Scheduler::printEvents() const {
  std::printf("Currently scheduled: \n");
  for (const SmpEventIdAndTime &entry :
       QueueStorage<decltype(timeQueue)>::of(timeQueue))
    std::printf("\tEvent: %lld time: %lld\n", (long long)entry.id,
                (long long)entry.time);
  std::printf("Event List: \n");
  // Flushed so that the buffered queue listing comes out before the table, which goes to standard
  // error.
  std::fflush(stdout);
  for (const auto &entry : eventData)
    std::fprintf(stderr,
                 "\tEvent: %lld entry-point: %s descheduled: %d cycle-time: "
                 "%lld\n",
                 (long long)entry.first,
                 entry.second->entryPoint ? entry.second->entryPoint->GetName()
                                          : "",
                 entry.second->removed ? 1 : 0,
                 (long long)entry.second->cycleTime);
}

} // namespace smp2
} // namespace vorn
