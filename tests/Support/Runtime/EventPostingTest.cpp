//===- EventPostingTest.cpp - Posting forms, levels and event queries -----===//
//
// A processor-like time source, optionally below a scheduler-like parent of
// machine level, both made by hand.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/Event.h"
#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vorn;
using namespace vorn::eventtest;

namespace {

constexpr int64_t MaxSteps = INT64_MAX;

int Runs = 0;
void count(vorn_Event *) { ++Runs; }

class EventPostingTest : public ::testing::Test {
protected:
  EventPostingTest() { Runs = 0; }

  int64_t publish(const char *name = "dev0.event") {
    return vorn_eventPublish(name, &Dev.Obj, count);
  }

  LogCapture Log;
  TimeSource Cpu{50000000, voSE_Cpu, "cpu0"};
  TimeSource Sched{1000000000, voSE_Machine, "sched"};
  vorn_TimeSource *CPU = Cpu.get();
  vorn_TimeSource *SCHED = Sched.get();
  Owner Dev;
};

/// Puts the processor below the scheduler: the scheduler at its quantum
/// start \p start, the processor \p into steps into its quantum.
void bind(vorn_TimeSource *cpu, vorn_TimeSource *sched, int64_t start,
          int64_t cpuStart, int64_t into) {
  cpu->ParentTimeSource = sched;
  sched->Steps = sched->StartSteps = start;
  cpu->StartSteps = cpuStart;
  cpu->Steps = cpuStart + into;
}

TEST_F(EventPostingTest, RelativeFormsGiveStepAndCycleTimes) {
  struct Case {
    const char *Name;
    uint64_t Freq;
    int64_t Steps;
    std::function<int64_t(vorn_TimeSource *, int64_t)> Post;
    int64_t DueSteps, DueCycles;
  };
  const Case cases[] = {
      {"cycles at 50 MHz", 50000000, 1000,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostCycles(ts, id, 100, voSE_Cpu);
       },
       1100, 1100},
      {"steps", 1000, 7,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostSteps(ts, id, 5, voSE_Cpu);
       },
       12, 12},
      {"nanos at 1 GHz", 1000000000, 0,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostNanos(ts, id, 1500, voSE_Cpu);
       },
       1500, 1500},
      {"nanos at 3 MHz, truncated", 3000000, 0,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostNanos(ts, id, 1500, voSE_Cpu);
       },
       4, 4},
      {"one second at 1 GHz", 1000000000, 0,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostSecs(ts, id, 1.0, voSE_Cpu);
       },
       1000000000, 1000000000},
      {"absolute nanos", 3000000, 0,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostNanosAbsolute(ts, id, 2000, voSE_Cpu);
       },
       6, 6},
      {"absolute cycles", 1000, 3,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventPostCyclesAbsolute(ts, id, 40, voSE_Cpu);
       },
       40, 40},
      {"reschedule", 1000, 3,
       [](vorn_TimeSource *ts, int64_t id) {
         return vorn_eventRescheduleCycles(ts, id, 9, voSE_Cpu);
       },
       12, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TimeSource src(c.Freq);
    src.get()->Steps = c.Steps;
    int64_t id = publish();
    EXPECT_EQ(c.DueSteps, c.Post(src.get(), id));
    EXPECT_EQ(c.DueSteps, src.get()->NextEvent);
    vorn_Event *ev = vorn_eventPtrNS(id);
    EXPECT_EQ(c.DueSteps, ev->Steps);
    EXPECT_EQ(c.DueCycles, ev->Cycles);
    EXPECT_EQ(src.get(), ev->TimeSource);
  }
  EXPECT_TRUE(Log.empty());
}

TEST_F(EventPostingTest, RatiosOtherThanOneConvertWithTheirRounding) {
  CPU->CyclesPerInstruction = 1.5;
  CPU->InstructionsPerCycle = 1.0 / 1.5;
  CPU->Steps = 10; // 15 cycles
  int64_t id = publish();
  vorn_eventPostCycles(CPU, id, 10, voSE_Cpu); // 6.67 steps, truncated
  EXPECT_EQ(16, vorn_eventGetRawTime(id));
  EXPECT_EQ(25, vorn_eventPtrNS(id)->Cycles);
  vorn_eventRescheduleCycles(CPU, id, 10, voSE_Cpu); // rounded up
  EXPECT_EQ(17, vorn_eventGetRawTime(id));
}

TEST_F(EventPostingTest, MachineLevelClimbsToTheSchedulerAndAddsTheQuantum) {
  bind(CPU, SCHED, 5000, 2000, 500);
  int64_t id = publish();
  // 100 cycles at 50 MHz are 2000 ticks at 1 GHz; the 500 steps already
  // run in the quantum are 10000 more.
  EXPECT_EQ(5000 + 12000, vorn_eventPostCycles(CPU, id, 100, voSE_Machine));
  vorn_Event *ev = vorn_eventPtrNS(id);
  EXPECT_EQ(SCHED, ev->TimeSource);
  EXPECT_EQ(17000, ev->Steps);
  EXPECT_EQ(17000, ev->Cycles);
  EXPECT_EQ(17000, SCHED->NextEvent);
  EXPECT_EQ(MaxSteps, CPU->NextEvent) << "the poster's queue is untouched";

  // The processor's own level keeps it on the processor.
  vorn_eventPostCycles(CPU, id, 100, voSE_Cpu);
  EXPECT_EQ(CPU, ev->TimeSource);
  EXPECT_EQ(2600, ev->Steps);
  EXPECT_EQ(1u,
            Log.count(voLL_Warning, "Absolute reposting of scheduled event " +
                                        std::to_string(id) +
                                        " steps: 2600 cycles: 2600"));
}

TEST_F(EventPostingTest, MachineLevelCountsFromThePostersPresent) {
  // 100 cycles of the poster from its present, on a 1 GHz scheduler whose
  // quantum starts at 5000; the poster's quantum began at its step 2000.
  struct Case {
    const char *Name;
    uint64_t PosterFreq;
    int64_t SchedSteps; ///< the scheduler's present
    int64_t Into;       ///< the poster's steps into its quantum
    int64_t Due;
  };
  const Case cases[] = {
      // 500 steps at 50 MHz are 10000 ticks, 100 cycles 2000.
      {"scheduler at its quantum start", 50000000, 5000, 500, 17000},
      {"scheduler dispatching at its quantum end", 50000000, 15000, 500,
       17000},
      {"poster stopped before the scheduler's present", 50000000, 15000, 200,
       17000},
      {"scheduler behind its quantum start", 50000000, 3000, 500, 17000},
      {"poster's start beyond its steps", 50000000, 5000, -300, 7000},
      // At 30 MHz 100 cycles are 3333 ticks and 500 steps 16666, each
      // truncated on its own.
      {"poster at 30 MHz", 30000000, 5000, 500, 24999},
      {"poster at 30 MHz, 4 ticks behind the scheduler", 30000000, 21670, 500,
       25003},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TimeSource poster{c.PosterFreq, voSE_Cpu, "cpu1"};
    vorn_TimeSource *P = poster.get();
    bind(P, SCHED, 5000, 2000, c.Into);
    SCHED->Steps = c.SchedSteps;
    int64_t id = publish();
    EXPECT_EQ(c.Due, vorn_eventPostCycles(P, id, 100, voSE_Machine));
    vorn_Event *ev = vorn_eventPtrNS(id);
    EXPECT_EQ(SCHED, ev->TimeSource);
    EXPECT_EQ(c.Due, ev->Steps);
    EXPECT_EQ(c.Due, ev->Cycles);
    vorn_eventDeschedule(id);
  }
  EXPECT_TRUE(Log.empty());
}

TEST_F(EventPostingTest, TopTimeSourceTakesEveryLevel) {
  int64_t id = publish();
  vorn_eventPostSteps(CPU, id, 3, voSE_Machine);
  EXPECT_EQ(CPU, vorn_eventPtrNS(id)->TimeSource);
  vorn_eventPostStack(CPU, publish(), voSE_Machine);
  EXPECT_EQ(1u, CPU->Queue->StackQueue.size());
}

TEST_F(EventPostingTest, QueuedFormsFollowTheLevelToo) {
  bind(CPU, SCHED, 0, 0, 0);
  SCHED->Steps = 77;
  EXPECT_EQ(77, vorn_eventPostStack(CPU, publish(), voSE_Machine));
  EXPECT_EQ(77, vorn_eventPostImmediate(CPU, publish(), voSE_Machine));
  EXPECT_EQ(1u, SCHED->Queue->StackQueue.size());
  EXPECT_EQ(1u, SCHED->Queue->ImmediateQueue.size());
  EXPECT_TRUE(CPU->Queue->StackQueue.empty());
  static int asyncRuns;
  asyncRuns = 0;
  vorn_eventPostAsync(
      CPU, [](void *) { ++asyncRuns; }, nullptr, voSE_Machine);
  vorn_eventTrigger(CPU, CPU->Steps);
  EXPECT_EQ(0, asyncRuns);
  vorn_eventTrigger(SCHED, SCHED->Steps);
  EXPECT_EQ(1, asyncRuns);
  EXPECT_EQ(2, Runs);
}

TEST_F(EventPostingTest, RepostingWarnsButReschedulingDoesNot) {
  int64_t id = publish();
  vorn_eventPostCycles(CPU, id, 10, voSE_Cpu);
  EXPECT_TRUE(Log.empty());
  vorn_eventPostCycles(CPU, id, 20, voSE_Cpu);
  EXPECT_EQ(1u, Log.count(voLL_Warning, "Absolute reposting of scheduled "
                                        "event " +
                                            std::to_string(id) +
                                            " steps: 20 cycles: 20"));
  EXPECT_EQ(&Dev.Obj, Log.entries().at(0).Obj);
  Log.clear();
  vorn_eventRescheduleCycles(CPU, id, 30, voSE_Cpu);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(30, vorn_eventGetRawTime(id));
  EXPECT_EQ(1u, CPU->Queue->Heap.size());
}

TEST_F(EventPostingTest, AbsolutePostingInThePastWarnsAndRunsAtOnce) {
  CPU->Steps = 100;
  int64_t id = publish();
  EXPECT_EQ(40, vorn_eventPostCyclesAbsolute(CPU, id, 40, voSE_Cpu));
  EXPECT_EQ(1u,
            Log.count(voLL_Warning, "Absolute posting of event " +
                                        std::to_string(id) + " in the past"));
  vorn_eventTrigger(CPU, 100);
  EXPECT_EQ(1, Runs);
}

TEST_F(EventPostingTest, NegativeDelaysAreTakenAsNow) {
  CPU->Steps = 100;
  struct Case {
    const char *Name;
    std::function<void(int64_t)> Post;
  };
  const Case cases[] = {
      {"steps",
       [this](int64_t id) { vorn_eventPostSteps(CPU, id, -5, voSE_Cpu); }},
      {"cycles",
       [this](int64_t id) { vorn_eventPostCycles(CPU, id, -5, voSE_Cpu); }},
      {"reschedule",
       [this](int64_t id) {
         vorn_eventRescheduleCycles(CPU, id, -5, voSE_Cpu);
       }},
      {"nanos",
       [this](int64_t id) { vorn_eventPostNanos(CPU, id, -5, voSE_Cpu); }},
      {"secs",
       [this](int64_t id) { vorn_eventPostSecs(CPU, id, -1.0, voSE_Cpu); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    int64_t id = publish();
    c.Post(id);
    EXPECT_EQ(100, vorn_eventGetRawTime(id));
    ASSERT_EQ(1u, Log.entries().size());
    EXPECT_EQ(voLL_Warning, Log.entries()[0].Level);
  }
}

TEST_F(EventPostingTest, InvalidIdsAreLoggedAndNothingIsPosted) {
  int64_t gone = publish();
  vorn_eventDepublish(gone);
  struct Case {
    const char *Name;
    std::function<int64_t(int64_t)> Post;
    const char *Message;
  };
  const Case cases[] = {
      {"steps",
       [this](int64_t id) { return vorn_eventPostSteps(CPU, id, 5, voSE_Cpu); },
       "posting absolute invalid event"},
      {"cycles",
       [this](int64_t id) {
         return vorn_eventPostCyclesAbsolute(CPU, id, 5, voSE_Cpu);
       },
       "posting absolute invalid event"},
      {"stack",
       [this](int64_t id) { return vorn_eventPostStack(CPU, id, voSE_Cpu); },
       "stack posting invalid event"},
      {"immediate",
       [this](int64_t id) {
         return vorn_eventPostImmediate(CPU, id, voSE_Cpu);
       },
       "immediate posting invalid event"},
  };
  CPU->TargetSteps = 900;
  for (const Case &c : cases)
    for (int64_t id : {int64_t(0), gone, int64_t(1) << 50}) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(id));
      Log.clear();
      CPU->NextEvent = 12345;
      EXPECT_EQ(900, c.Post(id)) << "next event recomputed";
      EXPECT_EQ(900, CPU->NextEvent);
      EXPECT_EQ(1u, Log.count(voLL_Error, c.Message));
    }
  EXPECT_TRUE(CPU->Queue->Heap.empty());
  EXPECT_TRUE(CPU->Queue->StackQueue.empty());
  EXPECT_TRUE(CPU->Queue->ImmediateQueue.empty());
}

TEST_F(EventPostingTest, QueuedPostingOfAPostedEventTakesItOffTheHeap) {
  struct Case {
    const char *Name;
    bool Stack;
    const char *Message;
  };
  for (Case c :
       {Case{"stack", true, "event already scheduled when stack posting"},
        Case{"immediate", false,
             "event already scheduled when immediate posting"}}) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    int64_t id = publish();
    vorn_eventPostSteps(CPU, id, 50, voSE_Cpu);
    if (c.Stack)
      vorn_eventPostStack(CPU, id, voSE_Cpu);
    else
      vorn_eventPostImmediate(CPU, id, voSE_Cpu);
    EXPECT_EQ(1u, Log.count(voLL_Warning, c.Message));
    EXPECT_EQ(0, vorn_eventIsScheduled(id));
    EXPECT_EQ(CPU->Steps, CPU->NextEvent);
  }
  vorn_eventTrigger(CPU, CPU->Steps);
  EXPECT_EQ(2, Runs);
}

TEST_F(EventPostingTest, SameEventQueuedTwiceRunsTwice) {
  int64_t id = publish();
  vorn_eventPostStack(CPU, id, voSE_Cpu);
  vorn_eventPostStack(CPU, id, voSE_Cpu);
  vorn_eventTrigger(CPU, 0);
  EXPECT_EQ(2, Runs);
}

TEST_F(EventPostingTest, DescheduleLeavesStackEntriesAndNextEvent) {
  int64_t id = publish();
  vorn_eventPostSteps(CPU, id, 50, voSE_Cpu);
  vorn_eventDeschedule(id);
  EXPECT_EQ(0, vorn_eventIsScheduled(id));
  EXPECT_EQ(50, CPU->NextEvent) << "not recomputed";
  vorn_eventDeschedule(id); // not posted: nothing happens
  vorn_eventPostStack(CPU, id, voSE_Cpu);
  vorn_eventDeschedule(id);
  vorn_eventTrigger(CPU, 0);
  EXPECT_EQ(1, Runs);
  EXPECT_TRUE(Log.empty());
}

TEST_F(EventPostingTest, PeriodSetting) {
  int64_t id = publish();
  vorn_eventSetPeriodCycles(id, 25);
  EXPECT_EQ(uint32_t(voEF_RegistryAllocated | voEF_Cyclic),
            vorn_eventPtrNS(id)->Flags);
  EXPECT_EQ(25, vorn_eventPtrNS(id)->Period);
  EXPECT_EQ(0, vorn_eventIsScheduled(id)) << "not posted by it";
  vorn_eventSetPeriodCycles(id, -5);
  EXPECT_EQ(uint32_t(voEF_RegistryAllocated), vorn_eventPtrNS(id)->Flags);
  EXPECT_EQ(0, vorn_eventPtrNS(id)->Period);
}

TEST_F(EventPostingTest, QueriesOfAPostedEvent) {
  CPU->Steps = 1000;
  int64_t id = publish();
  vorn_eventPostCycles(CPU, id, 250, voSE_Cpu); // 5 us at 50 MHz
  EXPECT_EQ(1, vorn_eventIsScheduled(id));
  EXPECT_EQ(1250, vorn_eventGetRawTime(id));
  EXPECT_EQ(250, vorn_eventGetSteps(CPU, id));
  EXPECT_EQ(250, vorn_eventGetCycles(CPU, id));
  EXPECT_EQ(5000, vorn_eventGetNanos(CPU, id));
  EXPECT_NEAR(5e-6, vorn_eventGetSecs(CPU, id), 1e-15);
  EXPECT_EQ(50000000, vorn_eventQueueGetFreq(CPU));
}

TEST_F(EventPostingTest, CycleQueryAcrossLevelsCountsFromTheQuantumStart) {
  bind(CPU, SCHED, 5000, 2000, 500);
  int64_t id = publish();
  vorn_eventPostCycles(CPU, id, 100, voSE_Machine); // at 17000
  // 12000 ticks from the quantum start are 600 processor cycles, 500 of
  // which the processor has run.
  EXPECT_EQ(100, vorn_eventGetCycles(CPU, id));
}

TEST_F(EventPostingTest, QueriesOfAnUnpostedEvent) {
  int64_t id = publish();
  EXPECT_EQ(0, vorn_eventIsScheduled(id));
  EXPECT_EQ(-1, vorn_eventGetSteps(CPU, id));
  EXPECT_EQ(-1, vorn_eventGetCycles(CPU, id));
  EXPECT_EQ(-1, vorn_eventGetNanos(CPU, id));
  EXPECT_TRUE(std::isnan(vorn_eventGetSecs(CPU, id)));
  EXPECT_EQ(-1, vorn_eventGetRawTime(id)) << "its Steps after publishing";
  EXPECT_TRUE(Log.empty());
}

TEST_F(EventPostingTest, InvalidIdsInQueries) {
  EXPECT_EQ(0, vorn_eventIsScheduled(0));
  EXPECT_EQ(0, vorn_eventIsScheduled(int64_t(1) << 60));
  EXPECT_EQ(0, vorn_eventIsScheduled(-7));
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(-1, vorn_eventGetRawTime(0));
  EXPECT_EQ(1u, Log.count(voLL_Error, "get time on invalid event"));

  // A depublished event's slot: the field operations refuse without
  // touching freed memory.
  int64_t gone = publish();
  vorn_eventDepublish(gone);
  Log.clear();
  vorn_eventSetPeriodCycles(gone, 5);
  EXPECT_EQ(-1, vorn_eventSetRealTime(gone));
  EXPECT_EQ(-1, vorn_eventGetSteps(CPU, gone));
  EXPECT_EQ(2u, Log.entries().size());
}

} // namespace
