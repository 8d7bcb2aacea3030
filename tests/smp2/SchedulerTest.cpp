//===- SchedulerTest.cpp - SMP2 time and immediate events, time keeper ----===//

#include "Smp2TestSupport.h"

#include "vorn/Event.h"
#include "vorn/Support/RunCommands.h"

#include <memory>
#include <stdexcept>

namespace {

using smp2test::SimulatorTest;
using Trace = std::vector<std::string>;

// Adding an event only queues it; nothing runs until advance() moves the clock. An entry point
// made by entry() puts name@time into the trace before its body runs, so a body can count its own
// run in trace.size(), and a body that throws still leaves its mark.
class Smp2SchedulerTest : public SimulatorTest {};

// One row of the table below. setUp receives the fixture as an argument because the rows are plain
// lambdas, not members; runFor is how far the clock then advances, and expected must match the
// trace exactly, order included.
struct Scenario {
  const char *name;
  std::function<void(Smp2SchedulerTest &)> setUp;
  uint64_t runFor;
  Trace expected;
};

TEST_F(Smp2SchedulerTest, EventsRunAtTheirTimes) {
  // Each scenario runs on a fresh scheduler.
  const std::vector<Scenario> scenarios = {
      {"repeat 0 runs once",
       [](Smp2SchedulerTest &t) {
         t.scheduler()->AddSimulationTimeEvent(t.entry("a"), 10, 5, 0);
       },
       100, {"a@10"}},
      {"repeat 2 runs three times a cycle apart",
       [](Smp2SchedulerTest &t) {
         // The repeat count excludes the first run, so n gives n + 1 runs: 2 with a cycle of 5
         // gives 10, 15 and 20.
         t.scheduler()->AddSimulationTimeEvent(t.entry("a"), 10, 5, 2);
       },
       100, {"a@10", "a@15", "a@20"}},
      {"repeat -1 runs until removed",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         Smp::Services::EventId id = s->AddSimulationTimeEvent(
             t.entry("a", [&t] {
               // The fourth run is already in the trace here, so the size is 4 at time 40 and the
               // run due at 50 never comes. The id is the literal 0 because the variable id is not
               // captured; the check on id below keeps the two in step.
               if (t.trace.size() == 4)
                 t.scheduler()->RemoveEvent(0);
             }),
             10, 10, -1);
         EXPECT_EQ(0, id);
         // Still runs at 1000, which shows that removing the endless event does not stop the rest
         // of the queue.
         s->AddSimulationTimeEvent(t.entry("end"), 1000, 0, 0);
       },
       2000, {"a@10", "a@20", "a@30", "a@40", "end@1000"}},
      {"an earlier event re-arms the core event",
       [](Smp2SchedulerTest &t) {
         // Added in reverse order of time: the scheduler must move its wake-up forward from 100 to
         // 50 when the second event arrives, or "early" would run late.
         t.scheduler()->AddSimulationTimeEvent(t.entry("late"), 100, 0, 0);
         t.scheduler()->AddSimulationTimeEvent(t.entry("early"), 50, 0, 0);
       },
       200, {"early@50", "late@100"}},
      {"a later event leaves the armed one",
       [](Smp2SchedulerTest &t) {
         t.scheduler()->AddSimulationTimeEvent(t.entry("early"), 50, 0, 0);
         t.scheduler()->AddSimulationTimeEvent(t.entry("late"), 100, 0, 0);
       },
       200, {"early@50", "late@100"}},
      {"the removed head never runs",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         Smp::Services::EventId a =
             s->AddSimulationTimeEvent(t.entry("a"), 10, 0, 0);
         s->AddSimulationTimeEvent(t.entry("b"), 20, 0, 0);
         s->RemoveEvent(a);
         // Removing the head drops its data at once, so the lookup gives null. An event behind the
         // head behaves differently, as the next scenario shows.
         EXPECT_EQ(nullptr, s->getEventDataByEvId(a));
       },
       100, {"b@20"}},
      {"a removed event behind the head never runs",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         s->AddSimulationTimeEvent(t.entry("a"), 10, 0, 0);
         Smp::Services::EventId b =
             s->AddSimulationTimeEvent(t.entry("b"), 20, 0, 0);
         s->AddSimulationTimeEvent(t.entry("c"), 30, 0, 0);
         s->RemoveEvent(b);
         // Behind the head the event is only marked: its data can still be looked up, with the
         // removed flag set, and it is skipped when its time comes.
         EXPECT_TRUE(s->getEventDataByEvId(b)->removed);
       },
       100, {"a@10", "c@30"}},
      {"count 0 from within stops a repeating event",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         s->AddSimulationTimeEvent(
             t.entry("a", [&t] { t.scheduler()->SetEventCount(0, 0); }), 10,
             10, -1);
         // The second event matters: with "a" alone in the queue, a count set from within has no
         // effect, as a later scenario checks.
         s->AddSimulationTimeEvent(t.entry("b"), 100, 0, 0);
       },
       200, {"a@10", "b@100"}},
      {"a cycle time set from within is the distance to the next run",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         // The new cycle time already counts for the run that follows the current one: 10 + 30 =
         // 40, then 70. Repeat 2 still means three runs.
         s->AddSimulationTimeEvent(
             t.entry("a", [&t] { t.scheduler()->SetEventCycleTime(0, 30); }),
             10, 10, 2);
         s->AddSimulationTimeEvent(t.entry("b"), 1000, 0, 0);
       },
       2000, {"a@10", "a@40", "a@70", "b@1000"}},
      {"alone in the queue, its own count and cycle stay",
       [](Smp2SchedulerTest &t) {
         // With no other event queued, both changes made from within are lost: the event keeps its
         // endless repeat and its cycle of 10, so it runs at 10, 20 and 30 before the clock stops
         // at 35.
         t.scheduler()->AddSimulationTimeEvent(t.entry("a", [&t] {
           t.scheduler()->SetEventCount(0, 0);
           t.scheduler()->SetEventCycleTime(0, 100);
         }),
                                               10, 10, -1);
       },
       35, {"a@10", "a@20", "a@30"}},
      {"an immediate event added by an immediate event runs after the rest",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         Smp::IEntryPoint *y = t.entry("y");
         // "z" is queued before the clock moves, while "y" joins only when "x" runs, so "y" goes
         // behind "z" although all three run at time 0.
         s->AddImmediateEvent(
             t.entry("x", [&t, y] { t.scheduler()->AddImmediateEvent(y); }));
         s->AddImmediateEvent(t.entry("z"));
       },
       1, {"x@0", "z@0", "y@0"}},
      {"an event added from within before its own next run goes first",
       [](Smp2SchedulerTest &t) {
         auto *s = t.scheduler();
         Smp::IEntryPoint *b = t.entry("b");
         s->AddSimulationTimeEvent(t.entry("a",
                                           [&t, b] {
                                             // True only in the first run, when the trace holds
                                             // just a@10. By the second run it holds three
                                             // entries, so "b" is not added again. "b" at 20 must
                                             // overtake the next run of "a" at 10 + 100 = 110.
                                             if (t.trace.size() == 1)
                                               t.scheduler()
                                                   ->AddSimulationTimeEvent(
                                                       b, 20, 0, 0);
                                           }),
                                   10, 100, 1);
       },
       300, {"a@10", "b@20", "a@110"}},
      {"an event in the past is due at once",
       [](Smp2SchedulerTest &t) {
         // Moves the clock past the event's time of 10 before adding it; the event is neither
         // dropped nor refused but runs at the current time, 50.
         t.advance(50);
         t.scheduler()->AddSimulationTimeEvent(t.entry("late"), 10, 0, 0);
       },
       1, {"late@50"}},
  };
  for (const Scenario &scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // The test framework has already called SetUp once, so tearing down first keeps the calls
    // paired, and the framework's own TearDown matches the last SetUp. Each scenario thus starts
    // at time 0 with ids from 0, which the literal ids above rely on.
    TearDown();
    SetUp();
    scenario.setUp(*this);
    advance(scenario.runFor);
    EXPECT_EQ(scenario.expected, trace);
    for (const auto &entry : log.entries())
      EXPECT_TRUE(entry.Level != voLL_Warning && entry.Level != voLL_Error)
          << entry.Message;
  }
}

TEST_F(Smp2SchedulerTest, IdsCountTimeEventsOnly) {
  auto *s = scheduler();
  EXPECT_EQ(0, s->AddSimulationTimeEvent(entry("a"), 10, 0, 0));
  // Immediate events take no id, so the next time event gets 1. A null entry point gives -1 and
  // uses up no id either, and mission time events share the same numbering, hence 2 below.
  s->AddImmediateEvent(entry("i"));
  EXPECT_EQ(1, s->AddSimulationTimeEvent(entry("b"), 20, 0, 0));
  s->AddImmediateEvent(nullptr);
  EXPECT_EQ(-1, s->AddSimulationTimeEvent(nullptr, 20, 0, 0));
  EXPECT_EQ(2, s->AddMissionTimeEvent(entry("c"), 30, 0, 0));
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "entryPoint != nullptr: Passing nullptr entryPoint "
                          "for simulation time event"));
}

TEST_F(Smp2SchedulerTest, RefusedOperationsChangeNothing) {
  auto *s = scheduler();
  s->AddSimulationTimeEvent(entry("a"), 10, 0, 0);
  // Each call must both throw NotSupported and log its text. The setters aim at id 0, the event
  // "a", so a partial change would show up as a run at a time other than 10.
  const std::vector<std::pair<std::function<void()>, const char *>> refused = {
      {[&] { s->AddZuluTimeEvent(entry("z"), 5, 0, 0); },
       "wall clock time events not supported"},
      {[&] { s->SetEventZuluTime(0, 5); },
       "wall clock time events not supported"},
      {[&] { s->SetEventSimulationTime(0, 5); }, "not yet implemented"},
      {[&] { s->SetEventMissionTime(0, 5); }, "not yet implemented"},
      {[&] { s->SetEventEpochTime(0, 5); }, "not yet implemented"},
      {[&] { simulator->GetTimeKeeper()->GetZuluTime(); },
       "GetZuluTime not supported, do not query wall clock time in your "
       "models"},
  };
  for (const auto &call : refused) {
    SCOPED_TRACE(call.second);
    // Several rows share the same text, so without this the count of 1 would fail from the second
    // such row on.
    log.clear();
    EXPECT_THROW(call.first(), vorn::smp2::NotSupported);
    EXPECT_EQ(1u, log.count(voLL_Error, call.second));
  }
  // The refused wall clock event must not have been stored.
  EXPECT_EQ(1u, s->getEventData().size());
  advance(100);
  EXPECT_EQ(Trace{"a@10"}, trace);
}

TEST_F(Smp2SchedulerTest, MissionAndEpochEventsMapOntoSimulationTime) {
  auto *keeper = simulator->getTimeKeeper();
  advance(100);
  // The value is the epoch at simulation time 0, not the current one: at 100 the epoch reads 1000
  // + 100 = 1100. SetMissionTime, by contrast, sets the current mission time.
  keeper->SetEpochTime(1000);
  keeper->SetMissionTime(5);
  EXPECT_EQ(100, keeper->GetSimulationTime());
  EXPECT_EQ(1100, keeper->GetEpochTime());
  EXPECT_EQ(5, keeper->GetMissionTime());
  EXPECT_EQ(100, keeper->GetSimFromEpochTime(1100));
  EXPECT_EQ(100, keeper->GetSimFromMissionTime(5));
  // Epoch 1150 is simulation time 1150 - 1000 = 150, and mission time 25 is 100 + (25 - 5) = 120,
  // so the event added second runs first.
  scheduler()->AddEpochTimeEvent(entry("epoch"), 1150, 0, 0);
  scheduler()->AddMissionTimeEvent(entry("mission"), 25, 0, 0);
  advance(10);
  EXPECT_EQ(15, keeper->GetMissionTime());
  advance(100);
  EXPECT_EQ((Trace{"mission@120", "epoch@150"}), trace);
  keeper->SetMissionStart(500);
  keeper->SetEpochTime(0);
  // The clock stands at 100 + 10 + 100 = 210 and the epoch offset is zero, so mission time is
  // -290; before the mission start it is negative.
  EXPECT_EQ(210 - 500, keeper->GetMissionTime());
}

TEST_F(Smp2SchedulerTest, AFailingEntryPointIsLoggedAndTheRunGoesOn) {
  // Repeat 1 means two runs. The exception at 10 must not cancel the one at 20, so "boom" is
  // logged twice.
  scheduler()->AddSimulationTimeEvent(
      entry("a", [] { throw std::runtime_error("boom"); }), 10, 10, 1);
  scheduler()->AddImmediateEvent(
      entry("i", [] { throw std::runtime_error("now"); }));
  advance(100);
  EXPECT_EQ((Trace{"i@0", "a@10", "a@20"}), trace);
  EXPECT_EQ(2u, log.count(voLL_Error, "SMP2 entry point failed: boom"));
  EXPECT_EQ(1u, log.count(voLL_Error, "SMP2 entry point failed: now"));
}

// Events that never leave their instant hold a run at one time for ever;
// once Ctrl-C has asked the run to stop, each due event waits a step, so
// the run reaches its end. Each model adds such an event through the
// interface, which no schedule document can do.
TEST_F(Smp2SchedulerTest, AStopRequestLetsARunPastEventsThatStayAtOneInstant) {
  struct Case {
    const char *name;
    std::function<void(Smp2SchedulerTest &)> setUp;
  } cases[] = {
      {"a time event with no cycle time that repeats for ever",
       [](Smp2SchedulerTest &t) {
         t.scheduler()->AddSimulationTimeEvent(t.entry("a"), 10, 0, -1);
       }},
      {"an immediate event that adds itself again",
       [](Smp2SchedulerTest &t) {
         // The body needs the pointer to its own entry point, which exists only after entry()
         // returns. The shared holder is captured while still null and filled in afterwards,
         // before anything runs.
         auto self = std::make_shared<Smp::IEntryPoint *>(nullptr);
         *self = t.entry("i", [&t, self] {
           t.scheduler()->AddImmediateEvent(*self);
         });
         t.scheduler()->AddImmediateEvent(*self);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.setUp(*this);
    // Has to be set before advance(), which would otherwise never return for these events.
    vorn::g_WasStopped.store(1);
    advance(100);
    // The flag is global, so it is cleared to keep later runs from starting as stopped.
    vorn::g_WasStopped.store(0);
    // At most one run a step, each at a time no later than the run's end.
    EXPECT_LE(trace.size(), 102u);
    // The events are put off, not dropped: some of them must still have run.
    EXPECT_FALSE(trace.empty());
  }
}

TEST_F(Smp2SchedulerTest, ADestroyedSchedulerLeavesNoPostedEvent) {
  scheduler()->AddSimulationTimeEvent(entry("a"), 10, 0, 0);
  scheduler()->AddImmediateEvent(entry("i"));
  // Destroys the scheduler while one event of each kind is pending. The clock lives on, so
  // anything still posted on it would call into a dead scheduler during advance().
  simulator.reset();
  advance(100);
  EXPECT_TRUE(trace.empty());
}

} // namespace
