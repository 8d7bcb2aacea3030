//===- SchedulerTest.cpp - Entry points on core events --------------------===//

#include "Scheduler.h"
#include "SmpTestSupport.h"

#include "Support/EventTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vorn::smp;
using vorn::smptest::CountingEntryPoint;

// A millisecond in nanoseconds, the unit of the scheduler's times and, at 1 GHz, also of the
// clock's steps.
constexpr int64_t Ms = 1000000;

class SmpSchedulerTest : public testing::Test {
protected:
  /// Runs the time source to \p nanos in steps of 0.1 ms (1 GHz: a step is
  /// a nanosecond).
  void runTo(int64_t nanos) {
    // The last step is shortened to end exactly at nanos. Nothing is dispatched when the clock is
    // already there.
    while (clock.TS.Steps < nanos) {
      int64_t next = std::min(nanos, clock.TS.Steps + Ms / 10);
      // The clock has to move before the dispatch, because the recording entry points read the
      // time from it.
      clock.TS.Steps = next;
      vorn_eventTrigger(clock.get(), next);
    }
  }
  /// Fires when run: the time and count of each run.
  CountingEntryPoint recording(const char *name) {
    return CountingEntryPoint(name,
                              [this] { times.push_back(clock.TS.Steps); });
  }

  // The clock belongs to the fixture and so outlives the schedulers, which are local to the tests.
  vorn::eventtest::TimeSource clock;
  std::vector<int64_t> times;
};

TEST_F(SmpSchedulerTest, ATimedEventRunsItsEntryPointOnceAtItsTime) {
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep = recording("once");
  // A repeat count of 0 means a single run, even though a cycle time of half a millisecond is
  // given.
  int64_t id = scheduler.AddSimulationTimeEvent(&ep, Ms, Ms / 2, 0);
  EXPECT_GT(id, 0);
  runTo(5 * Ms);
  EXPECT_EQ((std::vector<int64_t>{Ms}), times);
  // The core event is named after the entry point and owned by the clock.
  vorn_Event *event = vorn_eventPtrNS(id);
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(&clock.TS.Super, event->Obj);
}

// The repeat count does not limit the runs: with 3 the event has run five times by 3 ms, at 1,
// 1.5, 2, 2.5 and 3 ms, and only RemoveEvent ends it.
TEST_F(SmpSchedulerTest, ARepeatCountMakesItCyclicUntilRemoved) {
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep = recording("cyclic");
  int64_t id = scheduler.AddMissionTimeEvent(&ep, Ms, Ms / 2, 3);
  runTo(3 * Ms);
  EXPECT_EQ((std::vector<int64_t>{Ms, 3 * Ms / 2, 2 * Ms, 5 * Ms / 2, 3 * Ms}),
            times);
  scheduler.RemoveEvent(id);
  EXPECT_EQ(nullptr, vorn_eventPtrNS(id));
  runTo(5 * Ms);
  EXPECT_EQ(5u, times.size());
}

// Removal from inside the running entry point must also stop the next cycle; otherwise there would
// be six runs by 6 ms.
TEST_F(SmpSchedulerTest, AnEntryPointMayRemoveItsOwnEvent) {
  Scheduler scheduler(clock.get());
  // The callback refers to this variable, which gets the real id only after the entry point is
  // built. That works because nothing runs before runTo.
  int64_t id = -1;
  CountingEntryPoint ep("self", [&] {
    if (ep.runs == 2)
      scheduler.RemoveEvent(id);
  });
  id = scheduler.AddEpochTimeEvent(&ep, Ms, Ms, -1);
  runTo(6 * Ms);
  EXPECT_EQ(2, ep.runs);
}

TEST_F(SmpSchedulerTest, ImmediateEventsRunAtTheNextDispatch) {
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep = recording("now");
  clock.TS.Steps = 100;
  EXPECT_GT(scheduler.AddImmediateEvent(&ep), 0);
  // A dispatch at the unchanged time is enough to run an immediate event; the clock need not
  // advance.
  vorn_eventTrigger(clock.get(), 100);
  EXPECT_EQ((std::vector<int64_t>{100}), times);
  // Outside a running entry point there is no current event, which is reported as -1.
  EXPECT_EQ(-1, scheduler.GetCurrentEventId());
}

TEST_F(SmpSchedulerTest, RepostingAndPeriods) {
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep = recording("moved");
  int64_t id = scheduler.AddSimulationTimeEvent(&ep, 4 * Ms, 0, 0);
  // The event moves forward from 4 ms to 1 ms. The cycle time then turns a single event into a
  // cyclic one, giving runs at 1, 3 and 5 ms.
  scheduler.SetEventSimulationTime(id, Ms);
  scheduler.SetEventCycleTime(id, 2 * Ms);
  runTo(5 * Ms + 1);
  EXPECT_EQ((std::vector<int64_t>{Ms, 3 * Ms, 5 * Ms}), times);
  // Clearing the cycle time does not cancel the run that is already pending: one more follows,
  // four in all, and then none.
  scheduler.SetEventCycleTime(id, 0);
  runTo(12 * Ms);
  EXPECT_EQ(4u, times.size());
}

TEST_F(SmpSchedulerTest, ExceptionsOfModelCodeAreLoggedAtTheHandler) {
  vorn::eventtest::LogCapture log;
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep("thrower", [] { throw std::runtime_error("broken"); });
  scheduler.AddSimulationTimeEvent(&ep, Ms, Ms, 1);
  // The exception must not leave the dispatch or end the cycle, so the second run at 2 ms takes
  // place and is logged as well.
  runTo(2 * Ms);
  EXPECT_EQ(2, ep.runs);
  EXPECT_EQ(2u, log.count(voLL_Error, "entry point thrower: broken"));
}

TEST_F(SmpSchedulerTest, DestroyingTheSchedulerWithdrawsItsEvents) {
  // The entry points live outside the inner scope so that their counts can be read after the
  // scheduler is gone.
  CountingEntryPoint timed("timed"), cyclic("cyclic"), immediate("immediate");
  int64_t ids[3];
  {
    Scheduler scheduler(clock.get());
    ids[0] = scheduler.AddSimulationTimeEvent(&timed, Ms, 0, 0);
    ids[1] = scheduler.AddSimulationTimeEvent(&cyclic, Ms / 2, Ms, -1);
    runTo(Ms / 2);
    // No dispatch follows before the scope ends, so this event is still pending when the scheduler
    // is destroyed. The cyclic one has by then run once, at 0.5 ms.
    ids[2] = scheduler.AddImmediateEvent(&immediate);
  }
  for (int64_t id : ids)
    EXPECT_EQ(nullptr, vorn_eventPtrNS(id));
  runTo(4 * Ms);
  EXPECT_EQ(0, timed.runs);
  EXPECT_EQ(1, cyclic.runs);
  EXPECT_EQ(0, immediate.runs);
}

// A refused call reports on stderr and returns -1 instead of throwing. For wall clock times the
// null check comes first, so a null entry point gets its own message there, and a valid one is
// refused too.
TEST_F(SmpSchedulerTest, NullEntryPointsAndWallClockTimesAreRefused) {
  Scheduler scheduler(clock.get());
  CountingEntryPoint ep("zulu");
  struct Case {
    std::function<int64_t()> call;
    const char *diagnostic;
  } cases[] = {
      {[&] { return scheduler.AddSimulationTimeEvent(nullptr, Ms, 0, 0); },
       "entryPoint != nullptr && \"Passing nullptr entryPoint for simulation "
       "time event\""},
      {[&] { return scheduler.AddMissionTimeEvent(nullptr, Ms, 0, 0); },
       "entryPoint != nullptr && \"Passing nullptr entryPoint for mission "
       "time event\""},
      {[&] { return scheduler.AddEpochTimeEvent(nullptr, Ms, 0, 0); },
       "entryPoint != nullptr && \"Passing nullptr entryPoint for epoch time "
       "event\""},
      {[&] { return scheduler.AddZuluTimeEvent(nullptr, Ms, 0, 0); },
       "entryPoint != nullptr && \"Passing nullptr entryPoint for zulu time "
       "event\""},
      {[&] { return scheduler.AddZuluTimeEvent(&ep, Ms, 0, 0); },
       "0 && \"wall clock time events not supported\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.diagnostic);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, c.call());
    EXPECT_EQ(std::string("smp: refused: ") + c.diagnostic + "\n",
              testing::internal::GetCapturedStderr());
  }
  // Time runs past the requested 1 ms to show that the refused call left no event behind.
  runTo(2 * Ms);
  EXPECT_EQ(0, ep.runs);
}

} // namespace
