//===- SerialRegions.cpp - Running all groups on one thread for a while ---===//
//
// Some models need their processors interleaved finely for a stretch of
// simulated time (a shared-memory handshake, a start-up sequence). While a
// serial region is active the thread that completes the barrier runs every
// group's members itself, quantum after quantum, and the other threads stay
// at the barrier until the region ends; they are then released into the
// quantum that the last quantum-end step has cut.
//
// A region starts with a notification the "serialize" command subscribes
// to, and ends with the scheduler's "endSerial" event that many simulated
// seconds later. The subscriptions carry the scheduler's address, so the
// scheduler drops them when it is disposed.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"

namespace vorn {

void Scheduler::runSerially() {
  vorn_TimeSource &ts = owner->Super;
  while (ts.StartSteps < runEnd && stopping == 0 &&
         serialMode.load(std::memory_order_relaxed)) {
    for (size_t pass = 0; pass < groups.size(); ++pass) {
      const vorn_TimeSource *only = resumeOnly.load();
      for (std::unique_ptr<Group> &g : groups) {
        const int n = static_cast<int>(g->members.size());
        for (int i = 0; i < n; ++i) {
          const uint64_t bit = uint64_t(1) << i;
          // Debugger steps are left to the group's own pass.
          if ((g->done | g->breakpointHit |
               g->stepping.load(std::memory_order_relaxed)) &
              bit)
            continue;
          // As in the group's pass, a processor the debugger resumes alone
          // leaves the others where they are.
          if (only && g->members[static_cast<size_t>(i)].Obj != &only->Super)
            continue;
          g->run(i, g->targetOf(i, ts.TargetSteps));
        }
      }
    }
    synchronize();
  }
}

void Scheduler::beginSerial() { serialMode.store(1); }

void Scheduler::endSerial() {
  vorn_logDebugFunc(owner, "Ending serial region");
  serialMode.store(0);
}

int Scheduler::subscribeSerialization(const char *name, vorn_Object *source) {
  if (!name)
    return -1;
  int result =
      vorn_subscribeNotification(name, source, owner, serializationNotificaton);
  if (result == 0)
    SerialSubscriptions.emplace_back(name, source);
  return result;
}

void Scheduler::unsubscribeSerialization() {
  for (const auto &entry : SerialSubscriptions)
    vorn_unsubscribeNotificationArg(entry.first.c_str(), entry.second,
                                    serializationNotificaton, owner);
  SerialSubscriptions.clear();
}

void serializationNotificaton(void *schedulerObject, vorn_Object *, void *) {
  auto *sched = static_cast<ParallelScheduler *>(schedulerObject);
  vorn_logDebugFunc(sched, "Start serial region");
  sched->scheduler->serialMode.store(1);
  vorn_eventPostSecs(&sched->Super, sched->endSerialEvent,
                     sched->serializationTime, voSE_Machine);
}

} // namespace vorn
