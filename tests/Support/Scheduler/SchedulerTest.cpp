//===- SchedulerTest.cpp - Runs, quanta, stops and the class commands -----===//
//
// The scheduler is driven the way a set-up script drives it, through the
// class commands of a "Scheduler" object and the plain run-control
// functions; its groups run real host threads. What a test observes it
// reads after the run has ended, or through the engine's own lock.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "SchedulerTestSupport.h"
#include "../TempDir.h"

#include "vorn/Notifications.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/OutStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <thread>

using namespace vorn;
using namespace vorn::schedtest;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// Adds nothing to the fixture and gives the tests their own suite name. GoogleTest builds a new
// fixture object for each test, so tick counts such as 50000 below start from a new scheduler at
// 0.
class SchedulerTest : public SchedulerFixture {};

//===----------------------------------------------------------------------===//
// Runs and quanta
//===----------------------------------------------------------------------===//

TEST_F(SchedulerTest, TwoClocksRunAtTheirOwnRatesOnBothBarriers) {
  // At the scheduler's 1 GHz, one step of the fast clock is one tick and one step of the 50 MHz
  // clock is 20 ticks.
  vorn_Clock *fast = clock(1e9);
  vorn_Clock *slow = clock(50e6);
  threads(2);
  bind(0, fast);
  bind(1, slow);

  // The same two groups run under every barrier in turn, so switching the barrier between runs
  // must keep both bindings and both clocks' positions.
  const char *barriers[] = {"enable-spin-barrier", "enable-std-barrier",
                            "experimental-enable-spin-barrier"};
  // Grows by 50000 per run because nothing resets the clocks. After the second run the fast clock
  // stands at 100000 and the slow one at 100000 / 20 = 5000.
  int64_t expected = 0;
  for (const char *barrier : barriers) {
    SCOPED_TRACE(barrier);
    ASSERT_EQ(0, invoke(barrier));
    ASSERT_EQ(0, invoke("run", {intArg("ticks", 50000)}));
    expected += 50000;
    EXPECT_EQ(expected, fast->Super.Steps);
    EXPECT_EQ(expected / 20, slow->Super.Steps);
    EXPECT_EQ(expected, schedTS()->StartSteps);
    EXPECT_EQ(0, vorn_getExecutionState());
  }
}

// File-level counters, as the subscriptions below pass a null context to the callbacks. The test
// zeroes them just before each run.
int Starts = 0, Stops = 0;
void countStart(void *, vorn_Object *, void *) { ++Starts; }
void countStop(void *, vorn_Object *, void *) { ++Stops; }

// Checks where quanta end. The targets handed to a fake processor are recorded and compared with
// the table, while a plain clock on a second thread has to reach the same end.
TEST_F(SchedulerTest, QuantumCutTable) {
  // Ends holds the expected quantum ends relative to the case's start, since the scheduler's time
  // carries over from one case to the next.
  struct Case {
    const char *Name;
    int64_t Quanta;
    int64_t Ticks;
    int64_t EventAt; // -1 for none
    std::vector<uint64_t> Ends;
  };
  // A quantum is counted from where the last one ended and not from a fixed grid. After the cut at
  // 5000 the ends are 25000 and 45000, and the run's end then shortens the last quantum to 50000.
  const Case cases[] = {
      {"zero ticks", 20000, 0, -1, {}},
      {"one quantum", 20000, 20000, -1, {20000}},
      {"run end cuts the last", 20000, 50000, -1, {20000, 40000, 50000}},
      {"event cuts the first", 20000, 50000, 5000, {5000, 25000, 45000, 50000}},
      {"short quanta", 7000, 20000, -1, {7000, 14000, 20000}},
  };
  vorn_Object *dev = vorn_createObject("Plain", "dev0", nullptr);
  ASSERT_NE(nullptr, dev);
  // The handler does nothing: the event matters just for being due on the scheduler's queue, which
  // cuts the quantum.
  int64_t id = vorn_eventPublish("dev0.tick", dev, [](vorn_Event *) {});
  ASSERT_EQ(0, vorn_subscribeNotification("vorn.start", SchedObj, nullptr,
                                          countStart));
  ASSERT_EQ(
      0, vorn_subscribeNotification("vorn.stop", SchedObj, nullptr, countStop));

  // The cases start at 0, 0, 20000, 70000 and 120000, as each run leaves the scheduler where the
  // next case begins.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A new processor per case, so Targets holds the ends of this case alone. Setting the thread
    // count again drops the groups of the case before.
    FakeCpu *cpu0 = cpu();
    vorn_Clock *other = clock();
    threads(2);
    bind(0, cpu0);
    bind(1, other);
    // Every case starts at the scheduler's present quantum start.
    int64_t start = schedTS()->StartSteps;
    // The two new members are moved up to the scheduler's time by hand. Otherwise the final check
    // of the other clock, made against start + Ticks, would not begin from a common point.
    cpu0->Head.Super.Steps = start;
    other->Super.Steps = start;
    ASSERT_EQ(0, invoke("set-quanta", {intArg("quanta", c.Quanta)}));
    // The post is relative to the present time. In the fourth case, which starts at 70000, 5000
    // falls due at 75000.
    if (c.EventAt >= 0)
      vorn_eventPostSteps(schedTS(), id, c.EventAt, voSE_Machine);
    // Zeroed after the set-up, so that the counts belong to this one run.
    Starts = Stops = 0;

    ASSERT_EQ(0, invoke("run", {intArg("ticks", c.Ticks)}));

    std::vector<uint64_t> ends;
    // Targets are absolute. The fourth case records 75000, 95000, 115000 and 120000, which become
    // 5000, 25000, 45000 and 50000 once 70000 is taken off.
    for (uint64_t target : cpu0->Targets)
      ends.push_back(target - static_cast<uint64_t>(start));
    EXPECT_EQ(c.Ends, ends);
    EXPECT_EQ(start + c.Ticks, schedTS()->StartSteps);
    EXPECT_EQ(start + c.Ticks, other->Super.Steps);
    // One start and one stop for a whole run, however many quanta it has. The run of zero ticks
    // notifies as well.
    EXPECT_EQ(1, Starts);
    EXPECT_EQ(1, Stops);
    // A run of no ticks leaves an empty quantum, whose start and target coincide.
    if (c.Ticks == 0) {
      EXPECT_EQ(schedTS()->StartSteps, schedTS()->TargetSteps);
    }
    // Holds in both kinds of case: a posted event has fired by the end of the run, and the others
    // never posted it.
    EXPECT_EQ(0, vorn_eventIsScheduled(id));
  }
  // Notification tables outlive the object system's objects.
  vorn_unsubscribeNotification("vorn.start", SchedObj, countStart);
  vorn_unsubscribeNotification("vorn.stop", SchedObj, countStop);
}

// What the event handler sees at the moment it fires. It is kept in a global because recordFiring
// is a plain function and makes no use of its event argument. The value -1 marks a field that was
// not recorded.
struct Firing {
  int Count = 0;
  int64_t QuantumEnd = -1, SchedSteps = -1, Fast = -1, Slow = -1;
  vorn_TimeSource *Holder = nullptr;
  vorn_Clock *FastClock = nullptr, *SlowClock = nullptr;
  ParallelScheduler *Sched = nullptr;
} Fired;

// Copies the times during the run, as afterwards the clocks have moved on to the run's end. The
// pointers in Fired must be set before the event can fire.
void recordFiring(vorn_Event *) {
  Fired.Count++;
  Fired.QuantumEnd = Fired.Sched->Super.TargetSteps;
  Fired.SchedSteps = Fired.Sched->Super.Steps;
  Fired.Fast = Fired.FastClock->Super.Steps;
  Fired.Slow = Fired.SlowClock->Super.Steps;
}

// An event posted through a slow clock at machine level must cut the quantum of the whole
// scheduler, so that both clocks stand at the event's time when it fires.
TEST_F(SchedulerTest, MachineLevelEventFromAClockFiresAtItsQuantumEnd) {
  vorn_Clock *fast = clock(1e9);
  vorn_Clock *slow = clock(50e6);
  threads(2);
  bind(0, fast);
  bind(1, slow);
  // Binding links the clock to the scheduler as its parent, which is the path the machine-level
  // post takes upwards.
  EXPECT_EQ(schedTS(), slow->Super.ParentTimeSource);
  EXPECT_EQ(schedTS(), slow->Super.Super.TimeSource);
  // Clears what an earlier use of the global may have left before the new pointers go in.
  Fired = Firing();
  Fired.FastClock = fast;
  Fired.SlowClock = slow;
  Fired.Sched = Sched;
  vorn_Object *dev = vorn_createObject("Plain", "dev0", nullptr);
  int64_t id = vorn_eventPublish("dev0.irq", dev, recordFiring);

  // 250 cycles of the 50 MHz clock are 5000 ticks of the scheduler, whose
  // queue the event climbs to.
  vorn_eventPostCycles(&slow->Super, id, 250, voSE_Machine);
  // The event lies on the scheduler's queue, though it was posted on the clock. Its raw time is
  // therefore in scheduler ticks: 250 * (1e9 / 50e6) = 5000.
  ASSERT_EQ(schedTS(), vorn_eventPtrNS(id)->TimeSource);
  ASSERT_EQ(5000, vorn_eventGetRawTime(id));

  ASSERT_EQ(0, invoke("run", {intArg("ticks", 50000)}));
  EXPECT_EQ(1, Fired.Count);
  // The quantum would have ended at 20000 and was cut to 5000. There the fast clock has made 5000
  // steps and the slow one 5000 / 20 = 250.
  EXPECT_EQ(5000, Fired.QuantumEnd);
  EXPECT_EQ(5000, Fired.Fast);
  EXPECT_EQ(250, Fired.Slow);
  // The cut shortens one quantum and not the run: both clocks still reach 50000 ticks, which are
  // 2500 steps of the slow one.
  EXPECT_EQ(50000, fast->Super.Steps);
  EXPECT_EQ(2500, slow->Super.Steps);
}

TEST_F(SchedulerTest, RunLengthOptions) {
  struct Case {
    const char *Name;
    std::vector<vorn_CmdArg> Args;
    int64_t Ticks;
  };
  // At 1 GHz a nanosecond is one tick. With both secs and ticks given secs wins: 1e-5 s is 10000
  // ticks and the 3 is ignored. With no length given the run is empty.
  const std::vector<Case> cases = {
      {"secs", {realArg("secs", 1.0)}, 1000000000},
      {"nanos", {intArg("nanos", 500)}, 500},
      {"ticks", {intArg("ticks", 20000)}, 20000},
      {"secs before ticks", {intArg("ticks", 3), realArg("secs", 1e-5)}, 10000},
      {"none", {}, 0},
  };
  // One clock serves all the cases, so each length is measured as a difference. The case of one
  // second takes 50000 quanta of 20000 ticks.
  vorn_Clock *c = clock();
  threads(1);
  bind(0, c);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.Name);
    int64_t before = schedTS()->StartSteps;
    ASSERT_EQ(0, invoke("run", k.Args)) << error();
    EXPECT_EQ(k.Ticks, schedTS()->StartSteps - before);
    EXPECT_EQ(schedTS()->StartSteps, c->Super.Steps);
  }
}

TEST_F(SchedulerTest, RunPerfPrintsOneReportLine) {
  vorn_Clock *fast = clock(1e9);
  vorn_Clock *slow = clock(50e6);
  threads(2);
  bind(0, fast);
  bind(1, slow);

  ::testing::internal::CaptureStdout();
  // Standard output is captured from before the run, as the report is printed in the course of the
  // command.
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 100000), intArg("perf", 1)}));
  // The stream may still hold the text in its own buffer. Without the flush the capture could come
  // back empty or cut short.
  outs().flush();
  std::string report = ::testing::internal::GetCapturedStdout();
  // regex_match has to match the whole captured text, so this also checks that nothing else was
  // printed. The numbers depend on the host, and the character class also admits the letters of
  // INF and nan.
  EXPECT_TRUE(std::regex_match(
      report, std::regex("Total execution time: [-0-9.INFna]+s \\(wct\\), "
                         "[-0-9.INFna]+ MIPS, speedup = [-0-9.INFna]+, "
                         "slowdown = [-0-9.INFna]+\n")))
      << report;
  // Steps are counted in each member's own clock: 100000 ticks are 100000 steps at 1 GHz and
  // 100000 / 20 = 5000 at 50 MHz.
  EXPECT_EQ((std::vector<int64_t>{100000, 5000}), engine().executedSteps);

  ::testing::internal::CaptureStdout();
  // Emptied by hand, so that finding it empty after the run with perf 0 shows that this run
  // recorded nothing.
  engine().executedSteps.clear();
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 100000), intArg("perf", 0)}));
  outs().flush();
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
  EXPECT_TRUE(engine().executedSteps.empty());
}

TEST_F(SchedulerTest, RunForTimeAndForSteps) {
  vorn_Clock *c = clock();
  threads(1);
  bind(0, c);
  vorn_runForSteps(30000);
  EXPECT_EQ(30000, c->Super.Steps);
  // 2.5e-5 s at 1 GHz is 25000 ticks, which bring the clock from 30000 to 55000.
  vorn_runForTime(2.5e-5);
  EXPECT_EQ(55000, c->Super.Steps);
  EXPECT_EQ(55000, schedTS()->StartSteps);
}

TEST_F(SchedulerTest, MeasureTimeAccumulatesHostTime) {
  vorn_Clock *c = clock();
  threads(1);
  bind(0, c);
  // Written through the property and not the field, as the write must also reach the barrier's own
  // measure flag, checked two lines on.
  vorn_writeValue(SchedObj, "measureTime", vorn_unsignedPropval(voTY_U8, 1), 0);
  EXPECT_EQ(1, Sched->measureTime);
  EXPECT_EQ(1, engine().spinBarrier.measure);
  vorn_runForSteps(100000);
  EXPECT_GT(vorn_schedulerGetAccumulatedTime(), 0u);
  EXPECT_GT(vorn_schedulerGetWaitTime(0), 0u);
  // Host times vary from run to run, so the checks are on sign and order: the sync time never
  // exceeds the wait time of the same thread.
  EXPECT_GE(vorn_schedulerGetWaitTime(0), vorn_schedulerGetSyncTime(0));
  // There is one thread, with index 0. The indices 1 and -1 lie outside the range and read as
  // zero.
  EXPECT_EQ(0u, vorn_schedulerGetWaitTime(1));
  EXPECT_EQ(0u, vorn_schedulerGetSyncTime(-1));

  vorn_writeValue(SchedObj, "measureTime", vorn_unsignedPropval(voTY_U8, 0), 0);
  // Turning the measurement off keeps the total gathered so far. The next run must leave it as it
  // is.
  uint64_t total = vorn_schedulerGetAccumulatedTime();
  vorn_runForSteps(100000);
  EXPECT_EQ(total, vorn_schedulerGetAccumulatedTime());
}

//===----------------------------------------------------------------------===//
// Results of the time sources
//===----------------------------------------------------------------------===//

TEST_F(SchedulerTest, SyncResultRepeatsTheQuantumWithTheSynchronisingForms) {
  FakeCpu *a = cpu();
  FakeCpu *b = cpu();
  threads(2);
  bind(0, a);
  bind(1, b);
  // A will stop at 3000, short of the quantum end at 20000, and report the sync result. B has no
  // stop and arrives.
  a->StopAt = 3000;
  a->StopReason = voCSR_Sync;

  ASSERT_EQ(0, invoke("run", {intArg("ticks", 20000)}));
  // The sync result leads to one purge of A and then to a second call for the same quantum in the
  // synchronising form. Both calls carry the target 20000.
  EXPECT_EQ(1, a->Purges.load());
  EXPECT_EQ(1, a->Advances);
  EXPECT_EQ(1, a->SyncAdvances);
  EXPECT_EQ((std::vector<uint64_t>{20000, 20000}), a->Targets);
  // B had arrived: it is not called again in the repeated quantum.
  EXPECT_EQ(1, b->Advances);
  EXPECT_EQ(0, b->SyncAdvances);
  EXPECT_EQ(20000, a->now());
  EXPECT_EQ(20000, b->now());
  EXPECT_EQ(20000, schedTS()->StartSteps);

  // The next quantum goes back to the plain forms.
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 20000)}));
  // A has now had two plain calls, one per run, and still the single synchronising one: the
  // special form lasts for the repeated quantum alone.
  EXPECT_EQ(2, a->Advances);
  EXPECT_EQ(1, a->SyncAdvances);
  EXPECT_EQ(0, b->Purges.load());
}

TEST_F(SchedulerTest, HaltedMemberIsAdvancedAgainNextQuantum) {
  FakeCpu *a = cpu();
  threads(1);
  bind(0, a);
  // Unlike the sync result, a halt at 5000 does not repeat the quantum. The next call already has
  // the target 40000, so there are two targets and no purge.
  a->StopAt = 5000;
  a->StopReason = voCSR_Halt;
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 40000)}));
  EXPECT_EQ((std::vector<uint64_t>{20000, 40000}), a->Targets);
  EXPECT_EQ(40000, a->now());
  EXPECT_EQ(0, a->Purges.load());
}

TEST_F(SchedulerTest, MoreThreadsThanCoresStillMeet) {
  std::vector<vorn_Clock *> clocks;
  // 32 is the largest thread count the scheduler takes. On a host with fewer cores some threads
  // must wait for a core while others are at the barrier, and the run still has to finish.
  threads(32);
  for (int i = 0; i < 32; ++i) {
    // Odd groups get a 1 GHz clock and even ones a 25 MHz clock, whose step is 40 ticks. After the
    // first run they stand at 100000 and 2500, after the second at 200000 and 5000.
    clocks.push_back(clock(i % 2 ? 1e9 : 25e6));
    bind(i, clocks.back());
  }
  for (const char *barrier : {"enable-spin-barrier", "enable-std-barrier"}) {
    SCOPED_TRACE(barrier);
    ASSERT_EQ(0, invoke(barrier));
    int64_t start = schedTS()->StartSteps;
    ASSERT_EQ(0, invoke("run", {intArg("ticks", 100000)}));
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ((start + 100000) / (i % 2 ? 1 : 40), clocks[i]->Super.Steps);
  }
}

//===----------------------------------------------------------------------===//
// Stopping
//===----------------------------------------------------------------------===//

TEST_F(SchedulerTest, StopFromAnotherThreadEndsTheRunAtAQuantumEnd) {
  vorn_Clock *a = clock();
  vorn_Clock *b = clock(10e6);
  threads(2);
  bind(0, a);
  bind(1, b);

  // Written on the stopper thread and read after the join, which orders the two accesses.
  int stateAfterStop = -1;
  std::thread stopper([&] {
    // The stop must come while the run is on. Made while idle it would merely clear a pending
    // request, and vorn_run below would have nothing to end it.
    EXPECT_TRUE(waitUntil([] { return vorn_getExecutionState() == 1; }));
    vorn_stop();
    // Read straight after vorn_stop returns: a state of 0 shows that the call came back once the
    // run was over.
    stateAfterStop = vorn_getExecutionState();
  });
  // This run has no length and goes on until the stopper ends it.
  vorn_run();
  stopper.join();
  EXPECT_EQ(0, stateAfterStop);
  int64_t at = schedTS()->StartSteps;
  EXPECT_GT(at, 0);
  // How far the run got depends on the host, but a stop takes effect at a quantum end, so the time
  // is a multiple of 20000. The 10 MHz clock has then made one step per 100 ticks.
  EXPECT_EQ(0, at % 20000);
  EXPECT_EQ(at, a->Super.Steps);
  EXPECT_EQ(at / 100, b->Super.Steps);

  // The request is gone: the next run is whole.
  vorn_runForSteps(60000);
  EXPECT_EQ(at + 60000, schedTS()->StartSteps);
}

TEST_F(SchedulerTest, AsyncStopFromAnotherThreadAndWhileIdle) {
  vorn_Clock *a = clock();
  threads(1);
  bind(0, a);

  std::thread stopper([&] {
    // Waits for the run to be on, so that the request belongs to this run and is not one left from
    // before it.
    EXPECT_TRUE(waitUntil([] { return vorn_getExecutionState() == 1; }));
    vorn_asyncStop();
  });
  vorn_run();
  stopper.join();
  int64_t at = schedTS()->StartSteps;
  EXPECT_EQ(0, at % 20000);
  EXPECT_EQ(at, a->Super.Steps);

  // Made while idle, the request ends the next run after one quantum.
  vorn_asyncStop();
  // Of the 100000 ticks asked for, one quantum of 20000 is run. That uses the request up, and the
  // next run adds its full 100000 to reach 120000.
  vorn_runForSteps(100000);
  EXPECT_EQ(at + 20000, schedTS()->StartSteps);
  vorn_runForSteps(100000);
  EXPECT_EQ(at + 120000, schedTS()->StartSteps);

  // vorn_stop while idle clears a pending request.
  vorn_asyncStop();
  // With the request cleared the run is whole: 120000 + 100000 = 220000 ticks after the first
  // stop.
  vorn_stop();
  vorn_runForSteps(100000);
  EXPECT_EQ(at + 220000, schedTS()->StartSteps);
}

//===----------------------------------------------------------------------===//
// Serial regions
//===----------------------------------------------------------------------===//

int64_t GoNotification = 0;
// Raises the notification from an event on the scheduler's queue, so it comes at a known simulated
// time, here 5000 ticks.
void raiseGo(vorn_Event *) { vorn_notify(GoNotification, nullptr); }

TEST_F(SchedulerTest, NotificationStartsASerialRegion) {
  FakeCpu *a = cpu();
  FakeCpu *b = cpu();
  threads(2);
  bind(0, a);
  bind(1, b);
  vorn_Object *dev = vorn_createObject("Plain", "dev0", nullptr);
  GoNotification = vorn_publishNotification("dev0.go", dev);
  // A notification that nobody has published cannot be subscribed to, and the call reports it with
  // -1.
  EXPECT_EQ(-1, vorn_serializeOnNotification(dev, "dev0.nothing", 1e-5));
  ASSERT_EQ(0, vorn_serializeOnNotification(dev, "dev0.go", 1e-5));
  EXPECT_EQ(1e-5, Sched->serializationTime);
  int64_t go = vorn_eventPublish("dev0.goEvent", dev, raiseGo);
  // The event cuts the first quantum at 5000, and its handler raises the notification that starts
  // the serial region.
  vorn_eventPostSteps(schedTS(), go, 5000, voSE_Machine);

  // Must exist before the run, as the lines that mark the region's start and end are logged during
  // it.
  eventtest::LogCapture log;
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 50000)}));
  EXPECT_EQ(1u, log.count(voLL_Debug, "Start serial region"));
  EXPECT_EQ(1u, log.count(voLL_Debug, "Ending serial region"));
  // The region ends with its event 10000 ticks after the quantum start.
  const std::vector<uint64_t> ends{5000, 10000, 30000, 50000};
  // The region's 1e-5 s are 10000 ticks, counted from 0, where the cut quantum began, and so end
  // at 10000 and not at 15000. Full quanta of 20000 follow.
  EXPECT_EQ(ends, a->Targets);
  EXPECT_EQ(ends, b->Targets);
  EXPECT_EQ(0, engine().serialMode.load());
  // The event that ends the region has fired and is not left in the queue for a later run.
  EXPECT_EQ(0, vorn_eventIsScheduled(Sched->endSerialEvent));
  // One host thread is recorded per advance. The sizes are asserted first because the checks below
  // index the vectors.
  ASSERT_EQ(4u, a->Threads.size());
  ASSERT_EQ(4u, b->Threads.size());
  EXPECT_NE(a->Threads[0], b->Threads[0]);
  EXPECT_EQ(a->Threads[1], b->Threads[1]); // one thread runs the region
  EXPECT_NE(a->Threads[2], b->Threads[2]);
}

//===----------------------------------------------------------------------===//
// Commands and their errors
//===----------------------------------------------------------------------===//

TEST_F(SchedulerTest, SettersStoreTheirValues) {
  ASSERT_EQ(0, invoke("set-quanta", {intArg("quanta", 1000)}));
  EXPECT_EQ(1000, Sched->quanta);
  ASSERT_EQ(0, invoke("set-frequency", {intArg("frequency", 2000000000)}));
  EXPECT_EQ(2000000000, schedTS()->Frequency);
  ASSERT_EQ(0, invoke("set-threads", {intArg("threads", 1)}));
  EXPECT_EQ(1u, engine().groups.size());
  ASSERT_EQ(0, invoke("set-threads", {intArg("threads", 32)}));
  EXPECT_EQ(32u, engine().groups.size());
  ASSERT_EQ(0, invoke("set-affinity",
                      {intArg("thread-id", 3), intArg("host-core", 0)}));
  EXPECT_EQ(0, vorn_schedulerGetAffinity(3));
  // Thread ids run from 0 to 31. The command with 32 returns 0 but stores nothing, and the direct
  // call does the same.
  ASSERT_EQ(0, invoke("experimental-set-affinity",
                      {intArg("thread-id", 32), intArg("host-core", 1)}));
  EXPECT_EQ(-1, vorn_schedulerGetAffinity(32));
  vorn_schedulerSetAffinity(32, 3);
  EXPECT_EQ(-1, vorn_schedulerGetAffinity(32));
  // The value -1 stands for no affinity, which is also what an id out of range reads as.
  vorn_schedulerSetAffinity(4, -1);
  EXPECT_EQ(-1, vorn_schedulerGetAffinity(4));
  // Affinity applies to threads made afterwards.
  ASSERT_EQ(0, invoke("set-threads", {intArg("threads", 4)}));
  vorn_Clock *c = clock();
  // Group 3 is the one given host core 0 above, so this run includes a thread with an affinity
  // set.
  bind(3, c);
  vorn_runForSteps(20000);
  EXPECT_EQ(10000, c->Super.Steps); // ticks of 0.5 ns
}

TEST_F(SchedulerTest, BadArgumentsAreRefusedWithoutChange) {
  // An object that is no time source, for the commands that must tell the two kinds apart.
  vorn_Object *plain = vorn_createObject("Plain", "plain0", nullptr);
  vorn_Clock *c = clock();
  threads(2);
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    const char *Message;
  };
  // The bounds are tried from both sides, such as 0 and 33 threads for the range 1 to 32. Group 2
  // is the first that does not exist when there are two. The step on the clock relies on its not
  // being bound yet.
  const std::vector<Case> cases = {
      {"set-threads",
       {intArg("threads", 0)},
       "Thread count must be in range of [1, 32]"},
      {"set-threads",
       {intArg("threads", 33)},
       "Thread count must be in range of [1, 32]"},
      {"set-threads",
       {intArg("threads", -1)},
       "Thread count must be in range of [1, 32]"},
      {"bind-to-group",
       {intArg("group", 0), objectArg("cpu", plain)},
       "Provided cpu is not a time source"},
      {"bind-to-group",
       {intArg("group", 2), objectArg("cpu", &c->Super.Super)},
       "Group 2 does not exist"},
      {"bind-to-group",
       {intArg("group", -1), objectArg("cpu", &c->Super.Super)},
       "Group -1 does not exist"},
      {"set-quanta", {intArg("quanta", 0)}, "0 ticks refused"},
      {"set-quanta", {intArg("quanta", -5)}, "-5 ticks refused"},
      {"set-frequency", {intArg("frequency", 0)}, "0 Hz refused"},
      {"step",
       {objectArg("cpu", plain), intArg("steps", 1)},
       "Object plain0 is not a time source"},
      {"step",
       {objectArg("cpu", &c->Super.Super), intArg("steps", 1)},
       "is not bound to a group of sched0"},
      {"run", {intArg("ticks", -1)}, "must not be negative"},
      {"run", {intArg("nanos", -1)}, "must not be negative"},
      {"run", {realArg("secs", -1.0)}, "must not be negative"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.Command);
    EXPECT_EQ(-1, invoke(k.Command, k.Args));
    EXPECT_THAT(error(), HasSubstr(k.Message));
  }
  // After all the refusals the scheduler still has its two groups, its starting quanta and
  // frequency, no members and no elapsed time.
  EXPECT_EQ(2u, engine().groups.size());
  EXPECT_EQ(20000, Sched->quanta);
  EXPECT_EQ(1000000000, schedTS()->Frequency);
  EXPECT_EQ(0, vorn_getScheduledProcessorCount());
  EXPECT_EQ(0, schedTS()->StartSteps);
  EXPECT_EQ(nullptr, c->Super.ParentTimeSource);

  // Bound now, the clock is refused by a second group, and the count stays at 1.
  bind(0, c);
  EXPECT_EQ(-1, invoke("bind-to-group", {intArg("group", 1),
                                         objectArg("cpu", &c->Super.Super)}));
  EXPECT_THAT(error(), HasSubstr("already bound"));
  EXPECT_EQ(1, vorn_getScheduledProcessorCount());
}

TEST_F(SchedulerTest, AGroupHoldsAtMost32TimeSources) {
  threads(1);
  // Fills the one group to its limit, so that the next bind is the 33rd.
  for (int i = 0; i < 32; ++i)
    bind(0, clock());
  vorn_Clock *extra = clock();
  EXPECT_EQ(
      -1, invoke("bind-to-group",
                 {intArg("group", 0), objectArg("cpu", &extra->Super.Super)}));
  EXPECT_THAT(error(), HasSubstr("Group 0 is full"));
  EXPECT_THAT(error(), HasSubstr(extra->Super.Super.Name));
  EXPECT_EQ(32, vorn_getScheduledProcessorCount());
  vorn_runForSteps(40000);
  // Index 31 is the last member of the full group. All 32 share one thread, and the last must have
  // been advanced to the end as well.
  EXPECT_EQ(40000,
            reinterpret_cast<vorn_TimeSource *>(vorn_getScheduledProcessor(31))
                ->Steps);
}

TEST_F(SchedulerTest, WorkItemsAreListedAndGoWithTheirGroups) {
  vorn_Clock *a = clock();
  FakeCpu *b = cpu();
  threads(2);
  bind(1, a);
  bind(0, b);
  EXPECT_EQ(2, vorn_getScheduledProcessorCount());
  // The list follows the order of binding and not the group numbers: A was bound first and is item
  // 0, though it sits in group 1.
  EXPECT_EQ(&a->Super.Super, vorn_getScheduledProcessor(0));
  EXPECT_EQ(b->obj(), vorn_getScheduledProcessor(1));
  EXPECT_EQ(nullptr, vorn_getScheduledProcessor(2));
  ASSERT_NE(nullptr, engine().findProcessor(b->ts()));
  EXPECT_EQ(0, engine().findProcessor(b->ts())->group);
  // The plain clock is listed as a work item, yet the processor lookup does not find it.
  EXPECT_EQ(nullptr, engine().findProcessor(&a->Super));

  // Setting the thread count makes new groups and drops all the bindings. The objects live on, so
  // B can be bound again, this time to group 2.
  threads(3);
  EXPECT_EQ(0, vorn_getScheduledProcessorCount());
  EXPECT_EQ(nullptr, engine().findProcessor(b->ts()));
  bind(2, b);
  EXPECT_EQ(1, vorn_getScheduledProcessorCount());
  EXPECT_EQ(2, engine().findProcessor(b->ts())->group);
}

TEST_F(SchedulerTest, NewestSchedulerIsGlobalUntilDisposed) {
  EXPECT_EQ(Sched, globalScheduler);
  vorn_Object *second = vorn_createObject("Scheduler", "sched1", nullptr);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(reinterpret_cast<ParallelScheduler *>(second), globalScheduler);
  vorn_disposeObject(second);
  // Disposing the newest scheduler leaves no global one; the first does not take its place
  // although it still exists.
  EXPECT_EQ(nullptr, globalScheduler);
  // Without a global scheduler the plain functions return neutral values or -1. The last call has
  // no result, so it just has to return.
  EXPECT_EQ(0, vorn_getScheduledProcessorCount());
  EXPECT_EQ(-1, vorn_schedulerGetAffinity(0));
  EXPECT_EQ(0u, vorn_schedulerGetAccumulatedTime());
  EXPECT_EQ(-1, vorn_step(nullptr, 1));
  vorn_asyncStop();
}

TEST_F(SchedulerTest, SnapshotKeepsThePendingEvents) {
  vorn_Object *dev = vorn_createObject("Plain", "dev0", nullptr);
  int64_t id = vorn_eventPublish("dev0.alarm", dev, [](vorn_Event *) {});
  vorn_eventPostSteps(schedTS(), id, 7000, voSE_Machine);
  test::TempDir dir;
  std::string file = dir / "snap.json";
  ASSERT_EQ(0, vorn_serialiseJSON(file.c_str()));

  // Takes the event off the queue so that the restore has something to bring back. Otherwise the
  // checks below would pass without it.
  vorn_eventDeschedule(id);
  ASSERT_EQ(0, vorn_eventIsScheduled(id));
  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(file.c_str()));
  EXPECT_EQ(1, vorn_eventIsScheduled(id));
  EXPECT_EQ(7000, vorn_eventGetRawTime(id));
  // The scheduler's own standing event must survive the restore in place as well.
  EXPECT_EQ(1, vorn_eventIsScheduled(Sched->nullEvent));
}

/// The groups of the scheduler "sched0" by their members' names.
std::vector<std::vector<std::string>> groupsOfSched0() {
  // Looked up by name at each call, so that the result does not rest on a pointer taken before a
  // full restore.
  auto *sched =
      reinterpret_cast<ParallelScheduler *>(vorn_objectForName("sched0"));
  std::vector<std::vector<std::string>> groups;
  for (const std::unique_ptr<Group> &g : sched->scheduler->groups) {
    groups.emplace_back();
    // Members are listed in their order within the group, so comparing two results also compares
    // the order.
    for (const vorn_ClockIfaceRef &member : g->members)
      groups.back().push_back(member.Obj->Name);
  }
  return groups;
}

// The groups are made by commands and are no property: a scheduler
// restored in full once had none and ran nothing. Restored in full or in
// place it has the saved groups, whose members run.
TEST_F(SchedulerTest, SnapshotKeepsTheGroupsAndTheirMembers) {
  vorn_Clock *a = clock(), *b = clock(), *c = clock();
  threads(2);
  bind(0, a);
  bind(1, b);
  bind(1, c);
  const auto saved = groupsOfSched0();
  ASSERT_EQ(2u, saved.size());
  test::TempDir dir;
  std::string file = dir / "snap.json";
  ASSERT_EQ(0, vorn_serialiseJSON(file.c_str()));

  // Changes the groups to a single one holding C, so that the restore has to replace them and not
  // merely keep them.
  threads(1);
  bind(0, c);
  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(file.c_str()));
  EXPECT_EQ(saved, groupsOfSched0());
  // The full restore is followed by a run, which shows that the restored members are really driven
  // and not just listed.
  ASSERT_EQ(0, vorn_deserialiseJSON(file.c_str()));
  EXPECT_EQ(saved, groupsOfSched0());
  vorn_runForSteps(40000);
  // Clocks are found by name, as the pointers A, B and C were taken before the full restore. The
  // snapshot was made at time 0, hence 40000 steps.
  for (const char *name : {"clock0", "clock1", "clock2"})
    EXPECT_EQ(40000, reinterpret_cast<vorn_TimeSource *>(
                         vorn_objectForName(name))
                         ->Steps)
        << name;
}

TEST_F(SchedulerTest, GroupsTheSchedulerCannotHoldAreRefused) {
  vorn_Clock *a = clock();
  threads(1);
  bind(0, a);
  test::TempDir dir;
  std::string file = dir / "snap.json";
  ASSERT_EQ(0, vorn_serialiseJSON(file.c_str()));
  nlohmann::json doc = nlohmann::json::parse(test::readWhole(file));
  // A reference into doc: editing it changes the text that is dumped below, while the good copy on
  // the next line keeps the unedited value.
  nlohmann::json &extra = doc["objects"]["sched0"]["extra"];
  const nlohmann::json good = extra;
  struct Case {
    const char *What;
    std::function<void(nlohmann::json &)> Edit;
  };
  // The saved state is one group with one member. 33 groups pass the limit of 32, a size of 2 asks
  // for more members than the one listed, and dev0 exists but is of the wrong kind.
  const Case cases[] = {
      {"too many groups",
       [](nlohmann::json &x) {
         x["groupSizes"]["data"] = std::vector<int>(33, 0);
       }},
      {"sizes beyond the members",
       [](nlohmann::json &x) { x["groupSizes"]["data"] = {2}; }},
      {"a member that is no time source",
       [](nlohmann::json &x) { x["groupMembers"]["data"] = {"dev0"}; }},
  };
  // Made after the save and before the restores, so that the name in the third case finds an
  // object and the refusal rests on its kind.
  vorn_createObject("Plain", "dev0", nullptr);
  // Two groups now, against one in the file, so a refused restore that changed the groups would
  // show in the final count.
  threads(2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Undoes the edit of the case before, so that every file has one fault alone.
    extra = good;
    c.Edit(extra);
    std::string damaged = dir.write("damaged.json", doc.dump(2));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, vorn_inlineDeserialiseJSON(damaged.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("restoring the scheduler's groups failed"));
    // The scheduler keeps the groups it had before the attempt.
    EXPECT_EQ(2u, groupsOfSched0().size());
  }
}

// A model on one group thread that posts for a time source which another
// thread advances leaves the post to the quantum end, where it is made
// counted from there; a deschedule on the posting thread cancels it.
TEST_F(SchedulerTest, PostsForATimeSourceOfAnotherThreadWaitForTheQuantumEnd) {
  threads(2);
  FakeCpu *a = cpu(), *b = cpu();
  bind(0, a);
  bind(1, b);
  auto none = [](vorn_Event *) {};
  int64_t later = vorn_eventPublish("later", b->obj(), none);
  int64_t now = vorn_eventPublish("now", b->obj(), none);
  int64_t cancelled = vorn_eventPublish("cancelled", b->obj(), none);
  // Atomics, as the values are set on A's group thread and read here. Each starts at -1, which no
  // check expects, so a callback that did not run is noticed.
  std::atomic<int> elsewhere{-1}, own{-1}, madeAtOnce{-1}, waiting{-1};
  a->OnAdvance = [&](FakeCpu *self) {
    // Posts in the first quantum alone, so that the second leaves the results as they are.
    if (self->Advances != 1)
      return;
    elsewhere = runsOnOtherThread(b->ts());
    own = runsOnOtherThread(a->ts());
    vorn_eventPostCycles(b->ts(), later, 100, voSE_Cpu);
    vorn_eventPostStack(b->ts(), now, voSE_Cpu);
    vorn_eventPostCycles(b->ts(), cancelled, 50, voSE_Cpu);
    // Cancels a post that is still waiting for the quantum end and has not reached B's queue.
    vorn_eventDeschedule(cancelled);
    // B's queue is still empty here, although two posts for it are pending.
    madeAtOnce = b->ts()->Queue->Heap.size();
    waiting = vorn_eventIsScheduled(later);
  };
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 40000)}));
  EXPECT_EQ(1, elsewhere.load());
  EXPECT_EQ(0, own.load());
  EXPECT_EQ(0, madeAtOnce.load());
  // ... but counts as scheduled meanwhile.
  EXPECT_EQ(1, waiting.load());
  EXPECT_EQ(1, vorn_eventIsScheduled(later));
  EXPECT_EQ(b->ts(), vorn_eventPtrNS(later)->TimeSource);
  // The 100 cycles count from the quantum end at 20000, where the post is made, and not from the
  // time of the call: 20000 + 100.
  EXPECT_EQ(20100, vorn_eventGetRawTime(later));
  // The stack post waits on b's queue: b is due now.
  EXPECT_EQ(b->now(), vorn_eventGetFirstTime(b->ts()));
  EXPECT_EQ(0, vorn_eventIsScheduled(cancelled));
  // Outside a run no thread is another's.
  EXPECT_FALSE(runsOnOtherThread(b->ts()));
}

// A device clocked by one processor that logs on another processor's thread
// (a bus access of that one): the line bears the first processor's time as
// its thread published it at a quantum boundary, not the Steps that thread
// is writing meanwhile (a data race, which ThreadSanitizer reports).
std::mutex ForeignLinesLock;
// Guarded by ForeignLinesLock, as the log function that fills it is called on the group threads.
// It is file-level because that function is a lambda without captures.
std::vector<std::string> ForeignLines;

TEST_F(SchedulerTest, ALineAboutAnotherThreadsTimeSourceBearsAQuantumBoundary) {
  threads(2);
  FakeCpu *a = cpu(), *b = cpu();
  bind(0, a);
  bind(1, b);
  vorn_logSetFunc([](const char *line) {
    std::lock_guard<std::mutex> guard(ForeignLinesLock);
    ForeignLines.emplace_back(line);
  });
  // Runs on B's thread and logs about A in the second quantum, while A's own thread may be
  // advancing A.
  b->OnAdvance = [a](FakeCpu *self) {
    if (self->Advances == 2)
      vorn_logWarning(a->obj(), "touched from b");
  };
  // A line of a's own, on its own thread, a quantum later: the logging
  // lock would order the two threads' accesses of the second.
  a->OnAdvance = [](FakeCpu *self) {
    if (self->Advances == 3)
      vorn_logWarning(self->obj(), "own line");
  };
  // Three quanta of 20000, as A logs its own line in its third advance.
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 60000)}));
  // Puts the normal log output back before the lines are read, so that later lines do not go into
  // the vector.
  vorn_logSetDefaultFile(stdout);
  std::lock_guard<std::mutex> guard(ForeignLinesLock);
  // The second quantum runs from 20000 to 40000 ns; a stands at one of the
  // two, as b found it, and at the third's start when it logs itself.
  EXPECT_THAT(ForeignLines,
              UnorderedElementsAre(
                  AnyOf("0.000020: warning: " + std::string(a->obj()->Name) +
                            " : touched from b\n",
                        "0.000040: warning: " + std::string(a->obj()->Name) +
                            " : touched from b\n"),
                  "0.000040: warning: " + std::string(a->obj()->Name) +
                      " : own line\n"));
  // Emptied so that a repeat of the test in the same process starts with no lines.
  ForeignLines.clear();
}

// Four processors on four threads, each posting at every quantum for the
// next one's time source, while machine-level events cut quanta at odd
// points: each processor begins every quantum at the scheduler's quantum
// start, every post is made at the quantum end it waits for, so each
// processor finds it counted from the start of the quantum it begins, and
// all four are given the same quantum ends, run after run. Posts of
// alternate quanta use two events, so that the receiver's deschedule of
// what has landed cancels no post of the quantum it runs in.
TEST_F(SchedulerTest, PostsAcrossFourThreadsLandAtEveryQuantumEnd) {
  threads(4);
  FakeCpu *cpus[4];
  // The first index is the posting processor and the second the parity of the quantum. The events
  // belong to the next processor round the ring.
  int64_t posted[4][2];
  auto none = [](vorn_Event *) {};
  for (int k = 0; k < 4; ++k) {
    cpus[k] = cpu();
    bind(k, cpus[k]);
  }
  // A second loop, because the event of processor k needs processor k + 1, and for the last one
  // that is processor 0 again.
  for (int k = 0; k < 4; ++k)
    for (int parity = 0; parity < 2; ++parity)
      posted[k][parity] = vorn_eventPublish(
          ("from" + std::to_string(k) + "." + std::to_string(parity)).c_str(),
          cpus[(k + 1) % 4]->obj(), none);
  vorn_Object *dev = vorn_createObject("Plain", "dev0", nullptr);
  int64_t cuts[] = {vorn_eventPublish("dev0.cutA", dev, none),
                    vorn_eventPublish("dev0.cutB", dev, none)};

  // Counted by all four group threads at once and read here after the run.
  std::atomic<int> missing{0}, misplaced{0}, outOfStep{0};
  for (int k = 0; k < 4; ++k)
    cpus[k]->OnAdvance = [&, k](FakeCpu *self) {
      // The loop variable k is captured by value, as the callback runs long after the loop has
      // moved on. The scheduler's start must equal the processor's own time at every advance.
      if (self->now() != schedTS()->StartSteps)
        ++outOfStep;
      // The processor before this one in the ring: for 0 it is (0 + 3) % 4 = 3.
      const int from = (k + 3) % 4;
      const int quantum = self->Advances;
      // The first quantum of a run has no quantum before it, so nothing can have landed yet.
      if (quantum > 1) {
        // Picks the event posted in the previous quantum. In quantum 3 that is the one of parity
        // 0, posted in quantum 2, and it must lie 100 + from cycles after the start of quantum 3.
        int64_t landed = posted[from][(quantum - 1) % 2];
        if (!vorn_eventIsScheduled(landed))
          ++missing;
        else if (vorn_eventGetRawTime(landed) != self->now() + 100 + from)
          ++misplaced;
        // Frees the event for its next use, two quanta on. The sender may be posting at this very
        // moment, but with the event of the other parity.
        vorn_eventDeschedule(landed);
      }
      vorn_eventPostCycles(cpus[(k + 1) % 4]->ts(), posted[k][quantum % 2],
                           100 + k, voSE_Cpu);
    };

  // The cuts at 7000 and 33000 each begin a new count of 20000: 7000 to 27000, then 33000 to
  // 53000, 73000 and 93000. The run's end cuts the last one at 100000.
  const std::vector<uint64_t> ends{7000,  27000, 33000, 53000,
                                   73000, 93000, 100000};
  // The second run starts at 100000, which shows that posts and cuts count from the present and
  // not from zero.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const int64_t start = schedTS()->StartSteps;
    vorn_eventPostSteps(schedTS(), cuts[0], 7000, voSE_Machine);
    vorn_eventPostSteps(schedTS(), cuts[1], 33000, voSE_Machine);
    for (FakeCpu *c : cpus) {
      c->Targets.clear();
      // The callback takes its quantum number from Advances. Reset, the second run again skips the
      // check in its first quantum and starts with parity 1.
      c->Advances = 0;
    }
    ASSERT_EQ(0, invoke("run", {intArg("ticks", 100000)}));
    for (int k = 0; k < 4; ++k) {
      std::vector<uint64_t> got;
      for (uint64_t target : cpus[k]->Targets)
        got.push_back(target - static_cast<uint64_t>(start));
      EXPECT_EQ(ends, got) << "processor " << k;
    }
    EXPECT_EQ(0, missing.load());
    EXPECT_EQ(0, misplaced.load());
    EXPECT_EQ(0, outOfStep.load());
    // The posts of the last quantum have no later quantum to take them off. They are removed here,
    // before the next run uses the same events.
    for (const int64_t(&ids)[2] : posted)
      for (int64_t id : ids)
        vorn_eventDeschedule(id);
  }
}

// A run converts the scheduler's ticks with the frequency it has when the
// run starts.
TEST_F(SchedulerTest, AFrequencySetBetweenRunsConvertsTheNextRun) {
  threads(2);
  FakeCpu *a = cpu(), *b = cpu();
  bind(0, a);
  bind(1, b);
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 20000)}));
  ASSERT_EQ(0, invoke("set-frequency", {intArg("frequency", 500000000)}));
  ASSERT_EQ(0, invoke("run", {intArg("ticks", 20000)}));
  // At 500 MHz a tick is two cycles of the 1 GHz processors. The second run ends at tick 40000,
  // and that whole count is converted, giving 80000 and not 20000 + 40000.
  const std::vector<uint64_t> targets{20000, 80000};
  EXPECT_EQ(targets, a->Targets);
  EXPECT_EQ(targets, b->Targets);
}

// A member's quantum end is the scheduler's converted to the member's own
// frequency, rounded up, at whole and other ratios, and follows the
// member's frequency when it changes between runs.
TEST_F(SchedulerTest, MemberTargetsFollowTheMembersFrequency) {
  threads(1);
  FakeCpu *c = cpu();
  bind(0, c);
  struct Case {
    int64_t hz;
    uint64_t target; ///< at the run's end, 10000 ticks after the last
  };
  const Case cases[] = {{250000000, 2501},   // 10001 / 4, rounded up
                        {300000000, 6001},   // 20001 * 0.3, rounded up
                        {1000000000, 30001}, // the scheduler's own
                        {2000000000, 80002}};
  std::vector<uint64_t> expected;
  // The odd first length puts the run ends at 10001, 20001, 30001 and 40001, so that the ratios
  // 1/4 and 0.3 leave a remainder to round up: 2500.25 becomes 2501.
  uint64_t ticks = 10001;
  for (const Case &k : cases) {
    // Changed between runs, as the next run must take up the new value. Every run is shorter than
    // a quantum and so adds exactly one target.
    c->Head.Super.Frequency = k.hz;
    ASSERT_EQ(0, invoke("run", {intArg("ticks", int64_t(ticks))}));
    expected.push_back(k.target);
    ticks = 10000;
  }
  EXPECT_EQ(expected, c->Targets);
}

TEST_F(SchedulerTest, NewObjectHasTheDocumentedStart) {
  EXPECT_EQ(1000000000, schedTS()->Frequency);
  EXPECT_EQ(voSE_Machine, schedTS()->Level);
  EXPECT_EQ(20000, Sched->quanta);
  EXPECT_EQ(0, schedTS()->StartSteps);
  // A new scheduler already has its first quantum laid out, from 0 to one quanta length ahead.
  EXPECT_EQ(20000, schedTS()->TargetSteps);
  EXPECT_EQ(1, vorn_eventIsScheduled(Sched->nullEvent));
  // The standing event is first due at ten of its own periods of 1000000000 ticks.
  EXPECT_EQ(10000000000, vorn_eventGetRawTime(Sched->nullEvent));
  EXPECT_EQ(1000000000, vorn_eventPtrNS(Sched->nullEvent)->Period);
  EXPECT_EQ(0, vorn_eventIsScheduled(Sched->endSerialEvent));
  EXPECT_EQ(1, engine().useSpinBarrier);
  EXPECT_EQ(1, engine().fastForms);
  // Covers all the valid thread ids, 0 to 31: none has an affinity at the start.
  for (unsigned t = 0; t < 32; ++t)
    EXPECT_EQ(-1, vorn_schedulerGetAffinity(t));
  EXPECT_EQ(20000, vorn_asInteger(vorn_readValue(SchedObj, "quanta", 0)));
  EXPECT_EQ(voTY_U8, vorn_getPropType(SchedObj, "measureTime"));
  EXPECT_EQ(1, vorn_objectHasIface(SchedObj, "ObjectIface"));
  // With no groups a run only notifies.
  vorn_runForSteps(40000);
  // No member means nothing to advance, so the time stays at 0 although 40000 ticks were asked
  // for.
  EXPECT_EQ(0, schedTS()->StartSteps);
}

} // namespace
