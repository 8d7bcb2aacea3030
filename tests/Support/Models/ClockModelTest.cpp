//===- ClockModelTest.cpp - The Clock class through the object system -----===//
//
// Clocks are made with vorn_createObject and driven through their
// "ClockIface", as the scheduler and the run commands do.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/Clock.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::eventtest;

namespace {

// Drives clocks through their ClockIface and checks step counts, event delivery, property
// conversions, refused arguments and real-time pacing. Events published by the fixture call
// forward, which hands them to the handler in OnEvent, so a test installs its handler before it
// lets time advance. The fixture disposes of the clocks listed in Made; a test that disposes of
// one itself has to take it off that list.
std::function<void(vorn_Event *)> OnEvent;
void forward(vorn_Event *ev) {
  if (OnEvent)
    OnEvent(ev);
}

class ClockModelTest : public ::testing::Test {
protected:
  ClockModelTest() { vorn::clockmodel::registerClock(); }
  // The handler goes first because it captures locals of the test body, which no longer exist
  // here. The clocks are disposed of in the body, while Log and Dev, destroyed after it, are still
  // alive.
  ~ClockModelTest() override {
    OnEvent = nullptr;
    for (vorn_Object *obj : Made)
      vorn_disposeObject(obj);
  }

  /// A new clock named "clockN"; the arguments end with a null key.
  vorn_Clock *make(std::vector<vorn_CreateArg> args = {}) {
    // Appended here so that callers list only real arguments; an empty list still becomes a valid
    // array holding just the terminator.
    args.push_back({nullptr, {}});
    std::string name = "clock" + std::to_string(Made.size());
    vorn_Object *obj = vorn_createObject("Clock", name.c_str(), args.data());
    if (!obj)
      return nullptr;
    // Only a clock that was created is recorded, so a refused creation leaves nothing to dispose
    // of and its name is used again by the next call.
    Made.push_back(obj);
    // The cast relies on the object being the first member of the time source, and that the first
    // member of the clock.
    return reinterpret_cast<vorn_Clock *>(obj);
  }
  static vorn_ClockIface *iface(vorn_Clock *clock) {
    return static_cast<vorn_ClockIface *>(
        vorn_getInterface(&clock->Super.Super, "ClockIface", 0));
  }
  // Returns the id under which a test posts the event; each call publishes a further event with
  // forward as its callback.
  int64_t publish() {
    return vorn_eventPublish("dev0.tick", &Dev.Obj, forward);
  }

  LogCapture Log;
  Owner Dev;
  std::vector<vorn_Object *> Made;
};

vorn_CreateArg arg(const char *key, vorn_Propval value) { return {key, value}; }

TEST_F(ClockModelTest, NewClockAndItsClass) {
  vorn_Clock *clock = make();
  ASSERT_NE(nullptr, clock);
  vorn_TimeSource *ts = &clock->Super;
  EXPECT_EQ(1000000000, ts->Frequency);
  EXPECT_EQ(0, ts->Steps);
  EXPECT_EQ(voSE_Cpu, ts->Level);
  EXPECT_EQ(1u, ts->Super.IsTimeSource);
  EXPECT_EQ(0u, clock->SyncFreq);
  EXPECT_EQ(0, vorn_eventIsScheduled(clock->SyncEvent));

  vorn_ClockIface *ci = iface(clock);
  ASSERT_NE(nullptr, ci);
  // The object's v-table begins with a pointer to the same interface that the lookup by name
  // returns, so both ways reach the same functions.
  EXPECT_EQ(ci, *static_cast<vorn_ClockIface **>(vorn_getVTable(&ts->Super)));
  EXPECT_EQ(nullptr, ci->synchronizingAdvanceCycles);
  EXPECT_EQ(nullptr, ci->synchronizingAdvanceToCycles);
  EXPECT_EQ(nullptr, ci->synchronizingStep);
  EXPECT_EQ(nullptr, ci->synchronizingStepUntil);
  EXPECT_EQ(1, vorn_isQualifiedAs(&ts->Super, 6));
  for (const char *prop : {"parentTimeSource", "freq", "steps", "nextEvent",
                           "startSteps", "targetSteps", "ipc", "cpi",
                           "config.syncFreq", "config.enableRealTime"})
    EXPECT_EQ(1, vorn_objectHasProp(&ts->Super, prop)) << prop;
}

TEST_F(ClockModelTest, StepRunsEventsAtTheirTimeAndEndsAtTheTarget) {
  struct Case {
    int64_t Start;
  };
  // The start at 40 tells relative from absolute times: an event posted 300 steps ahead must run
  // at 340 and the step of 1000 must end at 1040.
  for (Case c : {Case{0}, Case{40}}) {
    SCOPED_TRACE(c.Start);
    vorn_Clock *clock = make();
    vorn_TimeSource *ts = &clock->Super;
    ts->Steps = c.Start;
    int64_t id = publish();
    std::vector<int64_t> seen;
    OnEvent = [&](vorn_Event *) { seen.push_back(ts->Steps); };
    vorn_eventPostSteps(ts, id, 300, voSE_Cpu);
    EXPECT_EQ(voCSR_Normal, iface(clock)->step(clock, 1000));
    EXPECT_EQ(std::vector<int64_t>{c.Start + 300}, seen);
    EXPECT_EQ(c.Start + 1000, ts->Steps);
    EXPECT_EQ(c.Start, ts->StartSteps);
    EXPECT_EQ(c.Start + 1000, ts->TargetSteps);
  }
}

TEST_F(ClockModelTest, EventDueAtTheTargetRunsInTheStep) {
  vorn_Clock *clock = make();
  vorn_TimeSource *ts = &clock->Super;
  int64_t id = publish(), stacked = publish();
  int runs = 0;
  OnEvent = [&](vorn_Event *ev) {
    // Two runs are expected: the published event, due exactly at the target of 100, and the one
    // its handler then puts on the stack. Both belong to this step and must not be left for the
    // next.
    ++runs;
    if (ev->EventId == id)
      vorn_eventPostStack(ts, stacked, voSE_Cpu); // run by the last dispatch
  };
  vorn_eventPostSteps(ts, id, 100, voSE_Cpu);
  iface(clock)->step(clock, 100);
  EXPECT_EQ(2, runs);
}

TEST_F(ClockModelTest, EventPostedInThePastDoesNotSetTimeBack) {
  vorn_Clock *clock = make();
  vorn_TimeSource *ts = &clock->Super;
  ts->Steps = 100;
  int64_t id = publish();
  std::vector<int64_t> seen;
  OnEvent = [&](vorn_Event *) { seen.push_back(ts->Steps); };
  // Cycle 40 has already passed when the clock stands at 100. The event runs at once with the time
  // still 100, and the step of 10 then ends at 110.
  vorn_eventPostCyclesAbsolute(ts, id, 40, voSE_Cpu);
  iface(clock)->step(clock, 10);
  EXPECT_EQ(std::vector<int64_t>{100}, seen);
  EXPECT_EQ(110, ts->Steps);
}

TEST_F(ClockModelTest, StepUntilStopsAtTheCycleLimit) {
  vorn_Clock *clock = make();
  vorn_TimeSource *ts = &clock->Super;
  // A value that stepping would not produce by itself, so that the checks below can tell whether
  // stepUntil wrote the field.
  ts->TargetSteps = 7777;
  int64_t id = publish();
  int runs = 0;
  OnEvent = [&](vorn_Event *) { ++runs; };
  vorn_eventPostSteps(ts, id, 600, voSE_Cpu);
  // The step ends at whichever comes first, the step count or the cycle limit: here 500 rather
  // than 1000, which leaves the event at 600 pending. The second call ends at 500 + 200 = 700,
  // below its limit of 5000, and runs it.
  iface(clock)->stepUntil(clock, 1000, 500);
  EXPECT_EQ(500, ts->Steps);
  EXPECT_EQ(0, runs);
  EXPECT_EQ(0, ts->StartSteps) << "untouched";
  EXPECT_EQ(7777, ts->TargetSteps) << "untouched";
  iface(clock)->stepUntil(clock, 200, 5000);
  EXPECT_EQ(700, ts->Steps);
  EXPECT_EQ(1, runs);
}

TEST_F(ClockModelTest, AdvanceByAndToCycles) {
  vorn_Clock *clock =
      make({arg("freq", vorn_floatingPointPropval(voTY_Double, 2e6))});
  ASSERT_NE(nullptr, clock);
  vorn_TimeSource *ts = &clock->Super;
  vorn_ClockIface *ci = iface(clock);
  EXPECT_EQ(voCSR_Normal, ci->advanceCycles(clock, 250));
  EXPECT_EQ(250, ts->Steps);
  EXPECT_EQ(0, ts->StartSteps);
  EXPECT_EQ(250, ts->TargetSteps);
  // The argument is an absolute cycle, so the clock moves 750 steps on from 250. At 2 MHz the
  // resulting 1000 steps are 500000 ns or 0.0005 s.
  EXPECT_EQ(voCSR_Normal, ci->advanceToCycles(clock, 1000));
  EXPECT_EQ(1000, ts->Steps);
  EXPECT_EQ(250, ts->StartSteps);
  EXPECT_EQ(500000u, ci->getNanos(clock));
  EXPECT_DOUBLE_EQ(0.0005, ci->getSecs(clock));
  EXPECT_EQ(2e6, ci->getFreq(clock));
}

TEST_F(ClockModelTest, TimeSettersAndGetters) {
  vorn_Clock *clock = make();
  vorn_ClockIface *ci = iface(clock);
  vorn_TimeSource *ts = &clock->Super;
  ci->setSecs(clock, 0.5);
  EXPECT_EQ(500000000, ts->Steps);
  // Setting an earlier time is allowed: the clock goes back from 500000000 steps to 1500, one step
  // per nanosecond at 1 GHz.
  ci->setNanos(clock, 1500);
  EXPECT_EQ(1500, ts->Steps);
  ci->setSteps(clock, 77);
  EXPECT_EQ(77u, ci->getSteps(clock));

  // getCycles is the step count whatever the ratios.
  vorn_writeValue(&ts->Super, "cpi",
                  vorn_floatingPointPropval(voTY_Double, 2.0), 0);
  // Writing one ratio updates the other as its reciprocal: 2 cycles per instruction give 0.5
  // instructions per cycle. An "ipc" of zero, written below, makes the reciprocal infinite yet
  // reads back as 0.0.
  EXPECT_EQ(0.5, ts->InstructionsPerCycle);
  EXPECT_EQ(77u, ci->getCycles(clock));
  ci->setCycles(clock, 9); // 4.5 steps, rounded up
  EXPECT_EQ(5, ts->Steps);
  vorn_writeValue(&ts->Super, "ipc",
                  vorn_floatingPointPropval(voTY_Double, 0.0), 0);
  EXPECT_TRUE(std::isinf(ts->CyclesPerInstruction));
  vorn_Propval ipc = vorn_readValue(&ts->Super, "ipc", 0);
  EXPECT_EQ(voTY_Double, ipc.Typ);
  EXPECT_EQ(0.0, ipc.d);
}

TEST_F(ClockModelTest, FrequenciesOfZeroAndBelowAreRefused) {
  // The frequency is kept as a whole number, so 0.5 has no usable value although it is above zero.
  // NaN is in the list because it compares false with every number, which a plain test for "zero
  // or less" would let through.
  for (double bad : {0.0, -5.0, 0.5, double(NAN)}) {
    SCOPED_TRACE(bad);
    Log.clear();
    EXPECT_EQ(nullptr,
              make({arg("freq", vorn_floatingPointPropval(voTY_Double, bad))}));
    EXPECT_EQ(1u, Log.entries().size());
  }
  EXPECT_EQ(nullptr,
            make({arg("rtSyncFreq", vorn_signedPropval(voTY_I64, -1))}));

  vorn_Clock *clock = make({arg("freq", vorn_signedPropval(voTY_I64, 1000))});
  ASSERT_NE(nullptr, clock);
  Log.clear();
  // Both ways of changing the frequency refuse a bad value with one log entry each and keep the
  // 1000 in force.
  iface(clock)->setFreq(clock, 0.0);
  vorn_writeValue(&clock->Super.Super, "freq", vorn_signedPropval(voTY_I64, -3),
                  0);
  EXPECT_EQ(1000, clock->Super.Frequency);
  EXPECT_EQ(2u, Log.entries().size());
  // The fraction is cut off, not rounded: 2500.7 is stored as 2500.
  iface(clock)->setFreq(clock, 2500.7);
  EXPECT_EQ(2500, clock->Super.Frequency);
  vorn_writeValue(&clock->Super.Super, "freq",
                  vorn_signedPropval(voTY_I64, 4000), 0);
  EXPECT_EQ(4000, clock->Super.Frequency);
}

TEST_F(ClockModelTest, EnableRealTimeStoresTheLowByte) {
  vorn_Clock *clock = make();
  // 0x1ff does not fit in a byte; its low eight bits, 0xff, are what is stored and read back.
  vorn_writeValue(&clock->Super.Super, "config.enableRealTime",
                  vorn_unsignedPropval(voTY_U32, 0x1ff), 0);
  EXPECT_EQ(0xff, clock->EnableRealTime);
  vorn_Propval read =
      vorn_readValue(&clock->Super.Super, "config.enableRealTime", 0);
  EXPECT_EQ(voTY_U8, read.Typ);
  EXPECT_EQ(0xff, read.u8);
}

TEST_F(ClockModelTest, RtSyncFreqPostsThePacingEventAtCreation) {
  vorn_Clock *clock =
      make({arg("rtSyncFreq", vorn_signedPropval(voTY_I64, 250))});
  ASSERT_NE(nullptr, clock);
  EXPECT_EQ(250u, clock->SyncFreq);
  vorn_Event *ev = vorn_eventPtrNS(clock->SyncEvent);
  EXPECT_EQ(1, vorn_eventIsScheduled(clock->SyncEvent));
  // The clock is new and stands at 0, so the first event is due at step 250 and repeats every 250
  // steps.
  EXPECT_EQ(250, ev->Steps);
  EXPECT_EQ(250, ev->Period);
  EXPECT_EQ(uint32_t(voEF_Cyclic | voEF_RealTime),
            ev->Flags & (voEF_Cyclic | voEF_RealTime));
  EXPECT_EQ(&clock->Super.Super, ev->Obj);
}

TEST_F(ClockModelTest, PacingHoldsSimulatedTimeToTheWallClock) {
  vorn_Clock *clock = make();
  vorn_Object *obj = &clock->Super.Super;
  // 1 ms of simulated time per pacing event at 1 GHz.
  vorn_writeValue(obj, "config.syncFreq",
                  vorn_unsignedPropval(voTY_U64, 1000000), 0);
  vorn_writeValue(obj, "config.enableRealTime",
                  vorn_unsignedPropval(voTY_U8, 1), 0);
  // Read after the properties are written, so that only the advance is timed. Its 5000000 steps
  // hold five periods of 1000000.
  uint64_t start = vorn_timeGetMonotonicWct();
  iface(clock)->advanceCycles(clock, 5000000);
  uint64_t elapsed = vorn_timeGetMonotonicWct() - start;
  vorn_Event *ev = vorn_eventPtrNS(clock->SyncEvent);
  EXPECT_EQ(5u, ev->TriggerCount);
  EXPECT_EQ(1000000, ev->RTPeriod);
  // The first is late; each of the other four waits about 1 ms.
  EXPECT_GE(elapsed, 3500000u);
  EXPECT_EQ(0, vorn_eventIsScheduled(clock->SyncEvent)) << "descheduled after";
  EXPECT_EQ(5000000, clock->Super.Steps);
}

TEST_F(ClockModelTest, WithoutRealTimeNoPacingEventIsPosted) {
  vorn_Clock *clock = make();
  // Written straight to the field with real time left off, so that only the advance itself could
  // post the pacing event.
  clock->SyncFreq = 1000;
  iface(clock)->advanceCycles(clock, 5000);
  EXPECT_EQ(0u, vorn_eventPtrNS(clock->SyncEvent)->TriggerCount);
}

TEST_F(ClockModelTest, DisposeErasesTheClocksEvents) {
  vorn_Clock *clock =
      make({arg("rtSyncFreq", vorn_signedPropval(voTY_I64, 10))});
  ASSERT_NE(nullptr, clock);
  // The ids are copied because the clock must not be read once it is disposed of.
  int64_t sync = clock->SyncEvent;
  int64_t own = vorn_eventPublish("clock.extra", &clock->Super.Super, forward);
  vorn_eventPostStack(&clock->Super, own, voSE_Cpu);
  vorn_disposeObject(&clock->Super.Super);
  // Keeps the fixture's destructor from disposing of the same clock a second time.
  Made.pop_back();
  EXPECT_EQ(0, vorn_eventIsScheduled(sync));
  EXPECT_EQ(nullptr, vorn_eventPtrNS(sync));
  EXPECT_EQ(nullptr, vorn_eventPtrNS(own));
}

} // namespace
