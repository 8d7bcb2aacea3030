//===- EventQueueTest.cpp - Heap, dispatch phases and the event registry --===//
//
// The time sources are headers made by hand (EventTestSupport.h). Handlers
// report to the fixture through a global recorder, since a handler receives
// only its event.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/Event.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/EventQueue.h"
#include "vorn/Support/EventRegistry.h"
#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace vorn;
using namespace vorn::eventtest;

namespace event_queue_test {
namespace {

// What the queue reports when nothing is waiting: it is the initial NextEvent and TargetSteps, and
// HeadSteps of an empty heap.
constexpr int64_t MaxSteps = INT64_MAX;

/// What handlers did, in order.
struct HandlerRun {
  int64_t Id;
  // For a stack event this is no due time, so the randomised test overwrites it with 0 before
  // comparing.
  int64_t DueSteps; ///< the event's Steps when it ran
  int64_t NowSteps; ///< its time source's Steps then
};

// One per fixture, reached through TheRecorder. Tests add to Actions under an event's id to make
// its handler post, throw or depublish.
struct Recorder {
  vorn_TimeSource *TS = nullptr;
  std::vector<HandlerRun> Runs;
  /// Extra work of a handler, by event id.
  std::map<int64_t, std::function<void(vorn_Event *)>> Actions;
};

// Set by the fixture's constructor and cleared by its destructor. record() dereferences it
// unchecked, so events published with record may be dispatched only while a fixture is alive.
Recorder *TheRecorder = nullptr;

// The run is stored before the action is looked up and called, so a handler whose action throws
// still appears in Runs. The event is not touched after the action, which may have depublished it.
void record(vorn_Event *ev) {
  Recorder &r = *TheRecorder;
  r.Runs.push_back({ev->EventId, ev->Steps, r.TS ? r.TS->Steps : 0});
  auto action = r.Actions.find(ev->EventId);
  if (action != r.Actions.end())
    action->second(ev);
}

std::vector<int64_t> idsOf(const std::vector<HandlerRun> &runs) {
  std::vector<int64_t> ids;
  for (const HandlerRun &run : runs)
    ids.push_back(run.Id);
  return ids;
}

// Src is declared before TS because TS is initialised from it. TheRecorder is cleared in the
// destructor body, before any member is destroyed.
class EventQueueTest : public ::testing::Test {
protected:
  EventQueueTest() {
    TheRecorder = &Rec;
    Rec.TS = Src.get();
  }
  ~EventQueueTest() override { TheRecorder = nullptr; }

  // By default all events share one name and one object. The registry accepts such duplicates, and
  // the tests tell events apart by id alone.
  int64_t publish(const char *name = "dev0.event") {
    return vorn_eventPublish(name, &Dev.Obj, record);
  }
  /// Advances the clock to \p now and dispatches there.
  int64_t advanceTo(int64_t now) {
    // The clock moves before the dispatch, so delays that handlers post count from the new time. A
    // handler run by advanceTo(125) that posts 50 steps ahead lands at 175.
    TS->Steps = now;
    return vorn_eventTrigger(TS, now);
  }

  LogCapture Log;
  TimeSource Src;
  vorn_TimeSource *TS = Src.get();
  Owner Dev;
  Recorder Rec;
};

//===----------------------------------------------------------------------===//
// Time sources
//===----------------------------------------------------------------------===//

TEST(TimeSourceTest, InitialisesTheHeaderAndKeepsTheObjectPart) {
  vorn_TimeSource ts;
  // The pattern makes a field that initialisation leaves out show up as garbage, and lets the
  // comparison of Super prove that the object part was not written.
  memset(&ts, 0xab, sizeof ts);
  vorn_Object before = ts.Super;
  vorn_initTimeSource(&ts, 50000000, voSE_Machine);
  EXPECT_EQ(0, memcmp(&before, &ts.Super, sizeof before));
  EXPECT_EQ(nullptr, ts.ParentTimeSource);
  ASSERT_NE(nullptr, ts.Queue);
  EXPECT_EQ(&ts, ts.Queue->TimeSource);
  EXPECT_EQ(nullptr, ts.Queue->MemorySpace);
  EXPECT_EQ(50000000, ts.Frequency);
  EXPECT_EQ(0, ts.Steps);
  EXPECT_EQ(voSE_Machine, ts.Level);
  EXPECT_EQ(MaxSteps, ts.NextEvent);
  EXPECT_EQ(0, ts.StartSteps);
  EXPECT_EQ(MaxSteps, ts.TargetSteps);
  EXPECT_EQ(1.0, ts.InstructionsPerCycle);
  EXPECT_EQ(1.0, ts.CyclesPerInstruction);
  vorn_deinitTimeSource(&ts);
  EXPECT_EQ(nullptr, ts.Queue);
}

// The reported time is the current time while a stack event waits, otherwise the smaller of the
// target and the heap's head. With target 500, a post at 200 gives 200, and moving the same event
// to 900 gives 500.
TEST_F(EventQueueTest, NextEventTimeFollowsTheQueues) {
  TS->TargetSteps = 500;
  EXPECT_EQ(500, vorn_eventTrigger(TS, 0)) << "empty: the target";
  int64_t a = publish();
  EXPECT_EQ(200, vorn_eventPostSteps(TS, a, 200, voSE_Cpu));
  EXPECT_EQ(200, TS->NextEvent);
  vorn_eventPostSteps(TS, a, 900, voSE_Cpu);
  EXPECT_EQ(500, TS->NextEvent) << "the target comes first";
  // The clock moves without a dispatch, so the 42 reported next can only be the current time and
  // not a due time.
  TS->Steps = 42;
  int64_t s = publish();
  EXPECT_EQ(42, vorn_eventPostStack(TS, s, voSE_Cpu));
  EXPECT_EQ(42, vorn_eventGetFirstTime(TS)) << "a waiting stack event";
  EXPECT_EQ(500, vorn_eventTrigger(TS, 42));
  EXPECT_EQ(std::vector<int64_t>{s}, idsOf(Rec.Runs));
}

//===----------------------------------------------------------------------===//
// The heap
//===----------------------------------------------------------------------===//

/// Checks the slot indices and the owner of every heap entry, and the head
/// time that the dispatcher reads without the lock.
void expectHeapConsistent(vorn_TimeSource *ts) {
  const std::vector<vorn_Event *> &heap = ts->Queue->Heap;
  // Every caller may have just changed the heap, so this checks the whole structure: parent before
  // child, the cached head time, and the link from each event back to its slot and time source.
  EXPECT_EQ(1, vorn_verifyHeapOrder(ts));
  EXPECT_EQ(heap.empty() ? MaxSteps : heap.front()->Steps,
            ts->Queue->HeadSteps.load());
  for (size_t i = 0; i < heap.size(); ++i) {
    EXPECT_EQ(int32_t(i), heap[i]->QueueIdx) << "slot " << i;
    EXPECT_EQ(ts, heap[i]->TimeSource) << "slot " << i;
  }
}

TEST_F(EventQueueTest, EqualTimesRunInHeapOrder) {
  // An equal time does not sift past its parent, which fixes the order for two events. With more
  // events, ties can come out otherwise, so the randomised test does not rely on their order.
  int64_t a = publish(), b = publish();
  vorn_eventPostSteps(TS, a, 10, voSE_Cpu);
  vorn_eventPostSteps(TS, b, 10, voSE_Cpu);
  advanceTo(10);
  EXPECT_EQ((std::vector<int64_t>{a, b}), idsOf(Rec.Runs)) << "B stays below A";
}

TEST_F(EventQueueTest, RemovalSiftsTheMovedEventBothWays) {
  // Steps 10, 50, 20, 60, 70, 30, 40 in heap layout; removing slot 3 moves
  // the last (40) up past 50; removing slot 1 then sifts down.
  std::vector<int64_t> ids;
  for (int64_t steps : {10, 50, 20, 60, 70, 30, 40}) {
    ids.push_back(publish());
    vorn_eventPostSteps(TS, ids.back(), steps, voSE_Cpu);
  }
  expectHeapConsistent(TS);
  // This takes out the event at 60. The 40 from the last slot fills the hole below 50 and has to
  // rise, leaving 10, 40, 20, 50, 70, 30.
  vorn_eventDeschedule(ids[3]);
  expectHeapConsistent(TS);
  // Now the head at 10 goes. The 30 from the last slot takes its place and sinks below 20, leaving
  // 20, 40, 30, 50, 70.
  vorn_eventDeschedule(ids[0]);
  expectHeapConsistent(TS);
  EXPECT_EQ(0, vorn_eventIsScheduled(ids[3]));
  // QueueIdx is not reset on removal, so a slot number that looks valid does not mean that the
  // event is posted. Ask vorn_eventIsScheduled instead.
  EXPECT_EQ(3, vorn_eventPtrNS(ids[3])->QueueIdx) << "keeps its old slot";
  advanceTo(100);
  std::vector<int64_t> due;
  for (const HandlerRun &run : Rec.Runs)
    due.push_back(run.DueSteps);
  EXPECT_EQ((std::vector<int64_t>{20, 30, 40, 50, 70}), due);
}

/// Post, repost, deschedule and dispatch at random against a reference of
/// what is posted when. Plain events run once; cyclic ones come back one
/// period later; self-reposting ones post themselves again from the handler;
/// stack events only run.
TEST_F(EventQueueTest, RandomisedAgainstAReference) {
  enum Kind { Plain, Cyclic, SelfRepost };
  constexpr int N = 24;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TS->Steps = 0;
    // The clock can run past this target during the 1500 steps. rule() then still expects the
    // target, even though it lies behind the current time.
    TS->TargetSteps = 5000 + seed;
    std::vector<int64_t> ids(N);
    std::map<int64_t, Kind> kinds;
    std::map<int64_t, int64_t> param; // period or repost delay
    for (int i = 0; i < N; ++i) {
      ids[i] = publish();
      Kind kind = Kind(i % 3);
      kinds[ids[i]] = kind;
      // At least 1, because a self-reposting event with delay 0 would be due again at once and the
      // dispatch, like the reference loop below, would never end.
      param[ids[i]] = 1 + rng() % 40;
      if (kind == Cyclic)
        vorn_eventSetPeriodCycles(ids[i], param[ids[i]]);
      if (kind == SelfRepost) {
        // The action outlives this loop pass, so it captures a copy of the id. It refers to param,
        // which lives until the end of the seed's pass, where Actions is cleared.
        int64_t id = ids[i];
        Rec.Actions[id] = [this, id, &param](vorn_Event *) {
          vorn_eventPostSteps(TS, id, param[id], voSE_Cpu);
        };
      }
    }
    int64_t stackId = publish();
    // The reference for the heap. A map fits because an event is on the heap at most once: posting
    // it again moves it.
    std::map<int64_t, int64_t> posted; // id -> due steps
    // A count and not a flag, since the same event may be put on the stack several times and runs
    // once for each post.
    size_t stackPending = 0;

    // The next event time that the queue should report, computed from the reference alone.
    auto rule = [&]() {
      if (stackPending)
        return TS->Steps;
      int64_t next = TS->TargetSteps;
      for (auto &p : posted)
        next = std::min(next, p.second);
      return next;
    };
    // Compares the whole heap with the reference after each operation, and checks that the time
    // returned by the operation agrees with the one given by a separate query.
    auto check = [&](int64_t reported) {
      expectHeapConsistent(TS);
      ASSERT_EQ(posted.size(), TS->Queue->Heap.size());
      for (auto &p : posted) {
        ASSERT_EQ(1, vorn_eventIsScheduled(p.first));
        ASSERT_EQ(p.second, vorn_eventGetRawTime(p.first));
      }
      ASSERT_EQ(rule(), reported);
      ASSERT_EQ(rule(), vorn_eventGetFirstTime(TS));
    };

    for (int step = 0; step < 1500; ++step) {
      int64_t id = ids[rng() % N];
      switch (rng() % 6) {
      case 0:
      case 1: { // post or repost
        int64_t delay = rng() % 100;
        // The reference is updated before the call because check() compares the two as soon as the
        // call returns. A delay of 0 is allowed: the event stays on the heap until the next
        // dispatch.
        posted[id] = TS->Steps + delay;
        check(vorn_eventPostSteps(TS, id, delay, voSE_Cpu));
        break;
      }
      case 2: { // silent repost
        int64_t delay = rng() % 100;
        // The delay is given in cycles but can be entered as steps, since this test leaves the
        // ratio between the two at 1.
        posted[id] = TS->Steps + delay;
        check(vorn_eventRescheduleCycles(TS, id, delay, voSE_Cpu));
        break;
      }
      case 3:
        // The id may not be posted at all; descheduling must then change nothing, just as erase()
        // does here.
        posted.erase(id);
        vorn_eventDeschedule(id);
        // Descheduling reports no time, so the expected value is passed in and the real comparison
        // is the query inside check().
        check(rule());
        break;
      case 4:
        ++stackPending;
        check(vorn_eventPostStack(TS, stackId, voSE_Cpu));
        break;
      default: { // dispatch
        // The clock may stay where it is, which also tests a dispatch that finds only stack events
        // or events posted with delay 0.
        int64_t now = TS->Steps + rng() % 60;
        std::vector<HandlerRun> expected;
        for (size_t k = 0; k < stackPending; ++k)
          expected.push_back({stackId, 0, now});
        stackPending = 0;
        // Work through the due events in time order.
        for (;;) {
          // A fresh search for the earliest due event in each round, because running one can make
          // it due again within the same dispatch. A period of 10 with a due time of 100 gives
          // runs at 100, 110 and 120 when now is 125.
          auto first = posted.end();
          for (auto it = posted.begin(); it != posted.end(); ++it)
            if (it->second <= now &&
                (first == posted.end() || it->second < first->second))
              first = it;
          if (first == posted.end())
            break;
          int64_t ev = first->first, due = first->second;
          expected.push_back({ev, due, now});
          // A cyclic event counts on from its due time, a reposting one from the current time. Due
          // at 90 and run at 100 with a parameter of 15, the first comes back at 105 and the
          // second at 115.
          if (kinds[ev] == Cyclic)
            first->second = due + param[ev];
          else if (kinds[ev] == SelfRepost)
            first->second = now + param[ev];
          else
            posted.erase(first);
        }
        // Runs must hold this dispatch only, or the sizes compared below would include earlier
        // ones.
        Rec.Runs.clear();
        int64_t next = advanceTo(now);
        // Equal times may run in any order: compare per due time.
        auto key = [](const HandlerRun &r) {
          return std::make_pair(r.DueSteps, r.Id);
        };
        std::vector<HandlerRun> got = Rec.Runs;
        for (size_t k = 1; k < got.size(); ++k) {
          // Stack events run first and have no due time, so the order is compared only once the
          // previous run came from the heap.
          if (got[k - 1].Id != stackId) {
            ASSERT_LE(got[k - 1].DueSteps, got[k].DueSteps) << "time order";
          }
        }
        auto byKey = [&](const HandlerRun &x, const HandlerRun &y) {
          return key(x) < key(y);
        };
        // Sorting is done on copies with the stack events' times set to 0, the value that the
        // expected list uses for them.
        std::vector<HandlerRun> sortedGot = got, sortedExpected = expected;
        for (HandlerRun &r : sortedGot)
          if (r.Id == stackId)
            r.DueSteps = 0;
        std::sort(sortedGot.begin(), sortedGot.end(), byKey);
        std::sort(sortedExpected.begin(), sortedExpected.end(), byKey);
        ASSERT_EQ(sortedExpected.size(), sortedGot.size());
        for (size_t k = 0; k < sortedGot.size(); ++k) {
          ASSERT_EQ(sortedExpected[k].Id, sortedGot[k].Id);
          ASSERT_EQ(sortedExpected[k].DueSteps, sortedGot[k].DueSteps);
        }
        check(next);
        break;
      }
      }
    }
    // Depublishing also takes an event off the heap, which the check for an empty heap below
    // confirms. Without it, the next seed would start with leftovers that its reference does not
    // know.
    for (int64_t id : ids)
      vorn_eventDepublish(id);
    vorn_eventDepublish(stackId);
    // The actions refer to param, which goes out of scope with this pass.
    Rec.Actions.clear();
    EXPECT_TRUE(TS->Queue->Heap.empty());
  }
}

TEST_F(EventQueueTest, LeavesAndTheHeadComeAndGoWithTheHeadTimeKept) {
  // Posts that stay leaves, posts that become the head, and removals of
  // the last leaf, of the head and of inner slots, in one sequence.
  struct Op {
    int Event;     ///< index into ids
    int64_t Steps; ///< post that many steps ahead; -1: deschedule
  } ops[] = {
      {0, 500}, {1, 900}, {2, 700}, {1, -1}, {3, 100}, {3, -1}, {4, 50},
      {5, 950}, {5, -1}, {4, -1}, {0, -1}, {2, -1}, {6, 300}, {6, -1},
      {0, 10},  {1, 20},  {2, 30},  {3, 40}, {0, -1}, {3, 5},  {2, -1},
  };
  std::vector<int64_t> ids;
  for (int i = 0; i < 7; ++i)
    ids.push_back(publish());
  // The clock stays at 0, so each number is also the due time. The heap becomes empty twice, after
  // event 2 and then event 6 are descheduled, which tests that the head time returns to its
  // maximum and recovers from it.
  for (const Op &op : ops) {
    SCOPED_TRACE(testing::Message() << op.Event << " " << op.Steps);
    if (op.Steps < 0)
      vorn_eventDeschedule(ids[op.Event]);
    else
      vorn_eventPostSteps(TS, ids[op.Event], op.Steps, voSE_Cpu);
    expectHeapConsistent(TS);
  }
  // Event 1 at 20 and event 3, moved from 40 to 5, are the two left.
  EXPECT_EQ(5, vorn_eventGetFirstTime(TS));
}

TEST_F(EventQueueTest, TriggerInLineAnswersAsTheDispatcher) {
  enum Setup { Empty, HeadLater, HeadBeyondTarget, HeadDue, StackWaiting,
               CallbackWaiting };
  struct Case {
    Setup What;
    int64_t Next;
    size_t Runs; ///< handlers and callbacks run
  } cases[] = {
      {Empty, 500, 0},       {HeadLater, 200, 0}, {HeadBeyondTarget, 500, 0},
      {HeadDue, 500, 1},     {StackWaiting, 500, 1},
      {CallbackWaiting, 500, 1},
  };
  // One event serves all the cases; each puts the queue in one state with the clock at 100 and the
  // target at 500. HeadLater is due at 200, HeadBeyondTarget at 900, so there the target is the
  // answer.
  int64_t id = publish();
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.What));
    Rec.Runs.clear();
    TS->Steps = 100;
    TS->TargetSteps = 500;
    size_t callbacks = 0;
    if (c.What == HeadLater)
      vorn_eventPostSteps(TS, id, 100, voSE_Cpu);
    if (c.What == HeadBeyondTarget)
      vorn_eventPostSteps(TS, id, 800, voSE_Cpu);
    if (c.What == HeadDue)
      vorn_eventPostSteps(TS, id, 0, voSE_Cpu);
    if (c.What == StackWaiting)
      vorn_eventPostStack(TS, id, voSE_Cpu);
    if (c.What == CallbackWaiting)
      vorn_postCallbackInQueue(
          TS, [](void *n) { ++*static_cast<size_t *>(n); }, &callbacks);
    EXPECT_EQ(c.Next, vorn::event::trigger(TS, 100));
    // Each case fills at most one of the two counters, so their sum shows whether the waiting item
    // ran exactly once.
    EXPECT_EQ(c.Runs, Rec.Runs.size() + callbacks);
    // Needed for the cases whose event lies in the future: it would otherwise still be the head in
    // the next case.
    vorn_eventDeschedule(id);
  }
}

//===----------------------------------------------------------------------===//
// Cyclic events
//===----------------------------------------------------------------------===//

TEST_F(EventQueueTest, CyclicEventRunsEachPeriodAndStaysPosted) {
  int64_t id = publish();
  vorn_eventSetPeriodCycles(id, 10);
  vorn_eventPostSteps(TS, id, 100, voSE_Cpu);
  // The next time is counted from the due time, not from the clock. A late dispatch at 125
  // therefore catches up on 100, 110 and 120 and leaves the event at 130, not at 135.
  EXPECT_EQ(130, advanceTo(125));
  std::vector<int64_t> due;
  for (const HandlerRun &run : Rec.Runs)
    due.push_back(run.DueSteps);
  EXPECT_EQ((std::vector<int64_t>{100, 110, 120}), due);
  EXPECT_EQ(1, vorn_eventIsScheduled(id));
  EXPECT_EQ(130, vorn_eventGetRawTime(id));
  EXPECT_EQ(130, vorn_eventPtrNS(id)->Cycles);
  EXPECT_EQ(3u, vorn_eventPtrNS(id)->TriggerCount);
}

TEST_F(EventQueueTest, CyclicHandlerThatRepostsKeepsItsOwnTime) {
  int64_t id = publish();
  vorn_eventSetPeriodCycles(id, 10);
  // The handler posts the event while the dispatcher is running it. The dispatcher must notice
  // this and not add the period as well.
  Rec.Actions[id] = [this, id](vorn_Event *) {
    vorn_eventPostSteps(TS, id, 50, voSE_Cpu);
  };
  vorn_eventPostSteps(TS, id, 100, voSE_Cpu);
  advanceTo(125);
  ASSERT_EQ(1u, Rec.Runs.size());
  ASSERT_EQ(1u, TS->Queue->Heap.size()) << "not inserted a second time";
  // The handler ran at 125 and asked for 50 steps more. Had the period won, the event would have
  // come back at 110 and run again in the same dispatch.
  EXPECT_EQ(175, vorn_eventGetRawTime(id));
}

TEST_F(EventQueueTest, CyclicPeriodIsTurnedIntoStepsRoundedUp) {
  int64_t id = publish();
  // The two ratios are reciprocals and are set together, as the conversions in both directions
  // have to agree.
  TS->CyclesPerInstruction = 2.0;
  TS->InstructionsPerCycle = 0.5;
  vorn_eventSetPeriodCycles(id, 5);
  vorn_eventPostSteps(TS, id, 10, voSE_Cpu); // 20 cycles
  advanceTo(10);
  // Due at 20 cycles plus a period of 5. Cycles keeps the exact 25, while the heap time is rounded
  // up, so the event does not run before its cycle is reached.
  EXPECT_EQ(25, vorn_eventPtrNS(id)->Cycles);
  EXPECT_EQ(13, vorn_eventGetRawTime(id)) << "12.5 steps rounded up";
}

//===----------------------------------------------------------------------===//
// Dispatch phases
//===----------------------------------------------------------------------===//

TEST_F(EventQueueTest, StackPostedFromStackHandlerRunsInTheSameCall) {
  int64_t first = publish(), second = publish();
  // The stack phase goes on until the stack is empty, so an event pushed by a stack handler is
  // still picked up.
  Rec.Actions[first] = [this, second](vorn_Event *) {
    vorn_eventPostStack(TS, second, voSE_Cpu);
  };
  vorn_eventPostStack(TS, first, voSE_Cpu);
  advanceTo(0);
  EXPECT_EQ((std::vector<int64_t>{first, second}), idsOf(Rec.Runs));
}

TEST_F(EventQueueTest, StackPostedFromImmediateOrHeapHandlerWaits) {
  struct Case {
    const char *Name;
    bool FromHeap;
  };
  for (Case c : {Case{"immediate", false}, Case{"heap", true}}) {
    SCOPED_TRACE(c.Name);
    Rec.Runs.clear();
    int64_t poster = publish(), stacked = publish();
    // By the time this handler runs, the stack phase of the dispatch is over, so the pushed event
    // has to wait for the next call.
    Rec.Actions[poster] = [this, stacked](vorn_Event *) {
      vorn_eventPostStack(TS, stacked, voSE_Cpu);
    };
    if (c.FromHeap)
      vorn_eventPostSteps(TS, poster, 0, voSE_Cpu);
    else
      vorn_eventPostImmediate(TS, poster, voSE_Cpu);
    // The current time as the answer tells the caller that something is still waiting and that it
    // should dispatch again without moving the clock.
    EXPECT_EQ(TS->Steps, advanceTo(TS->Steps)) << "the stack waits";
    EXPECT_EQ(std::vector<int64_t>{poster}, idsOf(Rec.Runs));
    advanceTo(TS->Steps);
    EXPECT_EQ((std::vector<int64_t>{poster, stacked}), idsOf(Rec.Runs));
  }
}

TEST_F(EventQueueTest, PhasesRunStackNewestFirstThenImmediateOldestFirst) {
  int64_t h = publish(), s1 = publish(), s2 = publish(), i1 = publish(),
          i2 = publish();
  // The heap event is posted first and is due at once, yet must run last: the phase decides, not
  // the order of posting.
  vorn_eventPostSteps(TS, h, 0, voSE_Cpu);
  vorn_eventPostImmediate(TS, i1, voSE_Cpu);
  vorn_eventPostStack(TS, s1, voSE_Cpu);
  vorn_eventPostImmediate(TS, i2, voSE_Cpu);
  vorn_eventPostStack(TS, s2, voSE_Cpu);
  advanceTo(0);
  EXPECT_EQ((std::vector<int64_t>{s2, s1, i1, i2, h}), idsOf(Rec.Runs));
}

TEST_F(EventQueueTest, HeapEventPostedNoLaterThanNowRunsInTheSamePhase) {
  int64_t a = publish(), b = publish();
  // The dispatcher looks at the head again after each handler. The second event is posted with
  // delay 0 at time 5, so it is due at 5 and still runs in this call.
  Rec.Actions[a] = [this, b](vorn_Event *) {
    vorn_eventPostSteps(TS, b, 0, voSE_Cpu);
  };
  vorn_eventPostSteps(TS, a, 5, voSE_Cpu);
  advanceTo(5);
  EXPECT_EQ((std::vector<int64_t>{a, b}), idsOf(Rec.Runs));
}

TEST_F(EventQueueTest, TriggerFirstRunsOneEventWhateverItsTime) {
  int64_t a = publish(), s = publish();
  vorn_eventPostSteps(TS, a, 1000, voSE_Cpu);
  vorn_eventPostStack(TS, s, voSE_Cpu);
  // The stack comes before the heap here too. The result is the due time of the event that
  // remains.
  EXPECT_EQ(TS->Steps + 1000, vorn_eventTriggerFirst(TS));
  EXPECT_EQ(std::vector<int64_t>{s}, idsOf(Rec.Runs));
  // The event is due at 1000 and runs with the clock still at 0. Nothing is left and no target is
  // set, hence the maximum.
  EXPECT_EQ(MaxSteps, vorn_eventTriggerFirst(TS));
  EXPECT_EQ((std::vector<int64_t>{s, a}), idsOf(Rec.Runs));
  EXPECT_EQ(0, TS->Steps) << "time does not move";
  EXPECT_EQ(MaxSteps, vorn_eventTriggerFirst(TS)) << "nothing waits";
}

//===----------------------------------------------------------------------===//
// Failing handlers and callbacks
//===----------------------------------------------------------------------===//

TEST_F(EventQueueTest, ThrowingHandlersAreLoggedAndDispatchGoesOn) {
  int64_t bad = publish(), good = publish(), stacked = publish();
  auto fail = [](vorn_Event *) { throw std::runtime_error("boom"); };
  Rec.Actions[bad] = fail;
  Rec.Actions[stacked] = fail;
  // The period shows that an exception does not end a cyclic event: due at 1, it throws and must
  // come back at 101.
  vorn_eventSetPeriodCycles(bad, 100);
  vorn_eventPostSteps(TS, bad, 1, voSE_Cpu);
  vorn_eventPostSteps(TS, good, 2, voSE_Cpu);
  vorn_eventPostStack(TS, stacked, voSE_Cpu);
  advanceTo(10);
  EXPECT_EQ((std::vector<int64_t>{stacked, bad, good}), idsOf(Rec.Runs));
  EXPECT_EQ(1u, Log.count(voLL_Error, "Event handler raised exception."));
  EXPECT_EQ(1u,
            Log.count(voLL_Error, "Stacked event handler raised exception."));
  // Both messages must name the object that owns the event, not the time source.
  for (const LogEntry &e : Log.entries())
    EXPECT_EQ(&Dev.Obj, e.Obj);
  EXPECT_EQ(101, vorn_eventGetRawTime(bad)) << "still re-inserted";
}

TEST_F(EventQueueTest, ThreadSafeCallbacksRunFirstInOrderAndOnce) {
  // Static because callbacks are plain function pointers, so the lambdas cannot capture a local
  // vector.
  static std::vector<int> order;
  order.clear();
  auto note = [](void *arg) { order.push_back(int(intptr_t(arg))); };
  auto fail = [](void *) { throw 7; };
  int64_t s = publish();
  Rec.Actions[s] = [](vorn_Event *) { order.push_back(0); };
  vorn_eventPostStack(TS, s, voSE_Cpu);
  // Callbacks are the way for other threads to hand over work. Joining before the dispatch fixes
  // the order of the list, so the exact sequence can be compared.
  std::thread poster([&] {
    for (intptr_t i = 1; i <= 4; ++i)
      vorn_postCallbackInQueue(TS, note, reinterpret_cast<void *>(i));
    vorn_postCallbackInQueue(TS, fail, nullptr);
    // Posted behind the failing callback to show that the rest of the list still runs after an
    // exception.
    vorn_postCallbackInQueue(TS, note, reinterpret_cast<void *>(5));
  });
  poster.join();
  // A callback is matched by function and argument together, so only number 2 goes. Number 9 was
  // never posted, and removing it does nothing.
  vorn_removeCallbackInQueue(TS, note, reinterpret_cast<void *>(2));
  vorn_removeCallbackInQueue(TS, note, reinterpret_cast<void *>(9));
  advanceTo(0);
  // The 0 comes from the stack handler, which runs after the callbacks although it was posted
  // before them.
  EXPECT_EQ((std::vector<int>{1, 3, 4, 5, 0}), order);
  EXPECT_EQ(1u,
            Log.count(voLL_Error, "Thread safe callback raised exception."));
  advanceTo(0);
  EXPECT_EQ(5u, order.size()) << "the list was emptied";
}

TEST_F(EventQueueTest, BusyQueueLockLeavesCallbacksForLater) {
  static int runs;
  runs = 0;
  vorn_postCallbackInQueue(
      TS, [](void *) { ++runs; }, nullptr);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    std::lock_guard<vorn::event::QueueLock> guard(TS->Queue->Lock);
    held = true;
    while (!release)
      std::this_thread::yield();
  });
  while (!held)
    std::this_thread::yield();
  // The call must return at once when the lock is taken. If it waited, the test would hang, since
  // the holder lets go only after this call.
  vorn_eventTriggerThreadSafeCallbacks(TS);
  EXPECT_EQ(0, runs);
  release = true;
  holder.join();
  // The skipped callback was not lost: it stayed in the list and runs once the lock is free.
  vorn_eventTriggerThreadSafeCallbacks(TS);
  EXPECT_EQ(1, runs);
}

TEST_F(EventQueueTest, CallbackMayPostAnotherCallbackForTheNextCall) {
  static int runs;
  runs = 0;
  // A static copy of the pointer, because the callback cannot capture the fixture's member.
  static vorn_TimeSource *target;
  target = TS;
  vorn_postCallbackInQueue(
      TS,
      [](void *) {
        ++runs;
        vorn_postCallbackInQueue(
            target, [](void *) { runs += 10; }, nullptr);
      },
      nullptr);
  vorn_eventTriggerThreadSafeCallbacks(TS);
  // The inner callback would have added 10. It goes on a list that this call no longer looks at,
  // so a callback that always posts another cannot keep one call going forever.
  EXPECT_EQ(1, runs);
  vorn_eventTriggerThreadSafeCallbacks(TS);
  EXPECT_EQ(11, runs);
}

//===----------------------------------------------------------------------===//
// Real-time events
//===----------------------------------------------------------------------===//

TEST_F(EventQueueTest, EarlyRealTimeEventSleepsAndAdvancesItsDeadline) {
  int64_t id = publish();
  // The real-time settings come before the post, since vorn_eventSetRealTime refuses an event that
  // is already scheduled.
  ASSERT_EQ(0, vorn_eventSetRealTime(id));
  vorn_eventSetPeriodCycles(id, 10);
  vorn_eventSetRTPeriodNanos(id, 1000000);
  uint64_t start = vorn_timeGetMonotonicWct();
  uint64_t deadline = start + 20000000; // 20 ms
  vorn_eventSetRTTime(id, deadline);
  vorn_eventPostSteps(TS, id, 1, voSE_Cpu);
  advanceTo(1);
  EXPECT_GE(vorn_timeGetMonotonicWct(), deadline) << "slept until then";
  // The new deadline is the old one plus the period, not the time of waking plus the period, so a
  // late wake-up does not shift the later deadlines.
  EXPECT_EQ(deadline + 1000000, vorn_eventPtrNS(id)->RTTime);
}

TEST_F(EventQueueTest, LateRealTimeEventCountsItsNextDeadlineFromNow) {
  int64_t id = publish();
  ASSERT_EQ(0, vorn_eventSetRealTime(id));
  vorn_eventSetPeriodCycles(id, 10);
  vorn_eventSetRTPeriodNanos(id, 5000000);
  // With this deadline the dispatcher must not sleep. Adding 5 ms to it would give another time
  // long past, so the next one is counted from the present instead.
  vorn_eventSetRTTime(id, 1); // long past
  vorn_eventPostSteps(TS, id, 1, voSE_Cpu);

  static int slips;
  slips = 0;
  auto onSlip = [](void *, vorn_Object *, void *info) {
    slips += info == nullptr;
  };
  // The notification id is a global shared with other tests, so it is saved here and put back at
  // the end.
  int64_t saved = vorn::event::g_TimeSlipNotification;
  vorn::event::g_TimeSlipNotification =
      vorn_publishNotification("vorn.realtime-slip", nullptr);
  ASSERT_EQ(0, vorn_subscribeNotification("vorn.realtime-slip", nullptr,
                                          nullptr, onSlip));
  uint64_t before = vorn_timeGetMonotonicWct();
  advanceTo(1);
  vorn_unsubscribeNotification("vorn.realtime-slip", nullptr, onSlip);
  vorn::event::g_TimeSlipNotification = saved;

  EXPECT_EQ(1, slips);
  // The time was read before the dispatch, so this lower bound holds however long the dispatch
  // took.
  EXPECT_GE(vorn_eventPtrNS(id)->RTTime, before + 5000000);
  EXPECT_EQ(1u, Rec.Runs.size());
}

TEST_F(EventQueueTest, RealTimeSettingsOnAPostedEventAreRefused) {
  int64_t id = publish();
  vorn_eventPostSteps(TS, id, 5, voSE_Cpu);
  EXPECT_EQ(-1, vorn_eventSetRealTime(id));
  EXPECT_EQ(1u, Log.count(voLL_Error, "vorn_eventSetRealTime: event id " +
                                          std::to_string(id) +
                                          " is already scheduled"));
  // A refused call must leave the flags as they were, not only return an error.
  EXPECT_EQ(0u, vorn_eventPtrNS(id)->Flags & voEF_RealTime);
  vorn_eventSetRTPeriodNanos(id, -3);
  EXPECT_EQ(0, vorn_eventPtrNS(id)->RTPeriod);
}

//===----------------------------------------------------------------------===//
// Memory-space lock
//===----------------------------------------------------------------------===//

TEST(EventLockDeathTest, TryLockIsNotSupported) {
  TimeSource src;
  EXPECT_DEATH(vorn_eventTryLock(src.get()), "try lock used");
}

TEST(EventLockTest, DeviceLockReleasesOnlyForItsOwner) {
  // Both ways of locking, with and without spinning, must keep the same ownership rules.
  for (uint8_t spin : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(spin));
    vorn::event::DeviceLock lock;
    lock.UseSpinLocks = spin;
    // Only the addresses matter: an owner is any distinct pointer, and the values are never read.
    int a, b;
    EXPECT_FALSE(lock.heldBy(&a));
    lock.lock(&a);
    EXPECT_TRUE(lock.heldBy(&a));
    EXPECT_FALSE(lock.heldBy(&b));
    lock.unlock(&b); // not the owner: still held
    EXPECT_TRUE(lock.heldBy(&a));
    std::atomic<bool> got{false};
    std::thread other([&] {
      lock.lock(&b);
      got = true;
      lock.unlock(&b);
    });
    // Gives the other thread time to reach lock(). It must still be waiting when the flag is read.
    usleep(20000);
    EXPECT_FALSE(got);
    lock.unlock(&a);
    EXPECT_FALSE(lock.heldBy(&a));
    // The thread must end before the flag is checked and before the lock it uses goes out of
    // scope.
    other.join();
    EXPECT_TRUE(got);
  }
}

// Global because the locator is a plain function. It answers with this lock for whatever object it
// is asked about.
vorn::event::DeviceLock TheSpaceLock;
vorn::event::DeviceLock *locateSpaceLock(vorn_Object *) {
  return &TheSpaceLock;
}

/// A memory space attached to \p ts for as long as it lives, whose device
/// lock is TheSpaceLock.
class AttachedSpace {
public:
  explicit AttachedSpace(vorn_TimeSource *ts) : TS(ts) {
    // The class registration outlives this object, so a second AttachedSpace in the same process
    // must not repeat it.
    if (!vorn_classForName("MemorySpace"))
      vorn_registerClass(
          "MemorySpace",
          [](const char *, int32_t, const vorn_CreateArg *) {
            return static_cast<vorn_Object *>(calloc(1, sizeof(vorn_Object)));
          },
          [](void *obj) { free(obj); });
    // May be null when creation fails. Nothing is attached then, and the tests check Space before
    // they go on.
    Space = vorn_createObject("MemorySpace", "evtestSpace", nullptr);
    vorn::event::setDeviceLockLocator(locateSpaceLock);
    if (Space)
      vorn_eventSetMemorySpace(TS, Space);
  }
  ~AttachedSpace() {
    // The space is detached before it is disposed, so the queue never points to a freed object.
    vorn_eventSetMemorySpace(TS, nullptr);
    vorn::event::setDeviceLockLocator(nullptr);
    if (Space)
      vorn_disposeObject(Space);
  }
  vorn_TimeSource *TS;
  vorn_Object *Space = nullptr;
};

TEST_F(EventQueueTest, HandlersRunUnderTheMemorySpacesDeviceLock) {
  AttachedSpace attached(TS);
  vorn_Object *space = attached.Space;
  ASSERT_NE(nullptr, space);
  EXPECT_EQ(space, TS->Queue->MemorySpace);

  int64_t heap = publish(), stacked = publish();
  std::vector<void *> owners;
  // Notes who holds the lock while the handler runs. The dispatcher takes it in the name of the
  // time source, for heap and stack events alike.
  auto note = [&](vorn_Event *) { owners.push_back(TheSpaceLock.Owner); };
  Rec.Actions[heap] = note;
  Rec.Actions[stacked] = [&](vorn_Event *) {
    owners.push_back(TheSpaceLock.Owner);
    throw 1; // released all the same
  };
  vorn_eventPostSteps(TS, heap, 1, voSE_Cpu);
  vorn_eventPostStack(TS, stacked, voSE_Cpu);
  advanceTo(1);
  EXPECT_EQ((std::vector<void *>{TS, TS}), owners);
  EXPECT_EQ(nullptr, TheSpaceLock.Owner) << "released after each";

  // The explicit calls must use the same owner as the dispatcher, because the lock is released
  // only for the owner that took it.
  vorn_eventLock(TS);
  EXPECT_EQ(static_cast<void *>(TS), TheSpaceLock.Owner);
  vorn_eventUnlock(TS);
  EXPECT_EQ(nullptr, TheSpaceLock.Owner);
}

// A processor on another host thread that accesses a device holds the
// device lock and asks whether the device's event is scheduled, to start
// its work only when it is not (a UART's next character). It must find a
// due event still queued or already run, never taken off the heap and
// waiting for the lock to run: it would start the work beside that run.
TEST_F(EventQueueTest, ADueEventStaysScheduledWhileADeviceAccessHoldsTheLock) {
  AttachedSpace attached(TS);
  ASSERT_NE(nullptr, attached.Space);
  int64_t id = publish();
  vorn_eventPostSteps(TS, id, 1, voSE_Cpu);
  // Makes the event due without dispatching it; the other thread does that while this one holds
  // the lock.
  TS->Steps = 1;
  std::atomic<bool> started{false};
  // This thread plays the device access, with the device as owner, and must have the lock before
  // the dispatcher starts.
  TheSpaceLock.lock(&Dev.Obj);
  std::thread dispatcher([&] {
    started.store(true);
    vorn_eventTrigger(TS, 1);
  });
  while (!started.load())
    std::this_thread::yield();
  // The dispatcher runs beside this loop; it cannot run the handler yet.
  bool scheduled = true;
  // The loop is bounded because a correct dispatcher never ends it: the event stays scheduled for
  // as long as the lock is held.
  for (int i = 0; i < 20000 && scheduled; ++i) {
    scheduled = vorn_eventIsScheduled(id) != 0;
    std::this_thread::yield();
  }
  // A non-fatal check, since leaving the test here would destroy a joinable thread, which ends the
  // process.
  EXPECT_TRUE(scheduled) << "taken off the heap before the lock was free";
  EXPECT_TRUE(Rec.Runs.empty());
  TheSpaceLock.unlock(&Dev.Obj);
  // Runs is written on the dispatcher's thread, so it is read only after the join.
  dispatcher.join();
  EXPECT_EQ((std::vector<int64_t>{id}), idsOf(Rec.Runs));
  EXPECT_EQ(0, vorn_eventIsScheduled(id));
}

// The same for a cyclic event: between its runs it goes back on the heap
// before the lock is free, so that a device access never finds it
// unscheduled.
TEST_F(EventQueueTest, ACyclicEventIsBackOnTheHeapBeforeTheLockIsFree) {
  AttachedSpace attached(TS);
  ASSERT_NE(nullptr, attached.Space);
  int64_t id = publish();
  vorn_eventSetPeriodCycles(id, 1);
  vorn_eventPostSteps(TS, id, 1, voSE_Cpu);
  constexpr int64_t Runs = 20000;
  std::atomic<bool> done{false};
  std::thread dispatcher([&] {
    // With period 1 and the clock moving by 1, each dispatch runs the event exactly once, which
    // gives the 20000 runs counted below.
    for (int64_t now = 1; now <= Runs; ++now) {
      TS->Steps = now;
      vorn_eventTrigger(TS, now);
    }
    done.store(true);
  });
  bool alwaysScheduled = true;
  while (!done.load() && alwaysScheduled) {
    // The state is read only under the lock, as a device access would do. Between two runs the
    // event must then be found at its next due time.
    TheSpaceLock.lock(&Dev.Obj);
    alwaysScheduled = vorn_eventIsScheduled(id) != 0;
    TheSpaceLock.unlock(&Dev.Obj);
    std::this_thread::yield();
  }
  dispatcher.join();
  EXPECT_TRUE(alwaysScheduled) << "found off the heap between two runs";
  EXPECT_EQ(static_cast<size_t>(Runs), Rec.Runs.size());
  EXPECT_EQ(1, vorn_eventIsScheduled(id));
}

// A death test matches its pattern against the standard error of the child process, so the log
// message has to be sent there.
void logToStderr(void *, vorn_Object *, unsigned, vorn_LogLevel,
                 const char *message) {
  fprintf(stderr, "%s\n", message);
}

TEST(EventLockDeathTest, OnlyAMemorySpaceCanBeAttached) {
  TimeSource src;
  Owner dev("dev0");
  EXPECT_DEATH(
      {
        vorn_logSetAdvancedFunc(logToStderr, nullptr);
        vorn_eventSetMemorySpace(src.get(), &dev.Obj);
      },
      "Object dev0 is not a memory space");
}

//===----------------------------------------------------------------------===//
// The registry
//===----------------------------------------------------------------------===//

TEST(EventRegistryDeathTest, IdsStartAtOneAndRestartAfterClearing) {
  // Runs in a child process because clearing the registry would remove the events of the whole
  // test program. The exit code carries the result, and _exit ends the child without running
  // destructors.
  EXPECT_EXIT(
      {
        vorn_eventDepublishAll();
        Owner dev;
        int64_t first = vorn_eventPublish("dev0.a", &dev.Obj, record);
        int64_t second = vorn_eventPublish("dev0.a", &dev.Obj, record);
        vorn_eventDepublishAll();
        int64_t again = vorn_eventPublish("dev0.b", &dev.Obj, record);
        _exit(first == 1 && second == 2 && again == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(EventRegistryDeathTest, FieldOperationsOnInvalidIdsStop) {
  // Zero, a number far above any issued id and a negative one all stop the process.
  // vorn_eventDepublish differs: it only logs an error for id 0.
  EXPECT_DEATH(vorn_eventPtrNS(0), "invalid event id");
  EXPECT_DEATH(vorn_eventSetPeriodCycles(int64_t(1) << 40, 5),
               "invalid event id");
  EXPECT_DEATH(vorn_eventDeschedule(-1), "invalid event id");
}

TEST_F(EventQueueTest, PublishingFillsTheRecordAndBothMaps) {
  int64_t a = publish("dev0.x");
  int64_t b = publish("dev0.x");
  Owner other("dev1");
  int64_t c = vorn_eventPublish("dev0.x", &other.Obj, record);
  EXPECT_EQ(a + 1, b);
  vorn_Event *ev = vorn_eventPtrNS(a);
  // The state of an event never posted: no time, no slot and no time source.
  EXPECT_EQ(-1, ev->Steps);
  EXPECT_EQ(a, ev->EventId);
  EXPECT_EQ(uint32_t(voEF_RegistryAllocated), ev->Flags);
  EXPECT_EQ(-1, ev->QueueIdx);
  EXPECT_EQ(nullptr, ev->TimeSource);
  EXPECT_EQ(&Dev.Obj, ev->Obj);
  EXPECT_EQ(&record, ev->Func);
  vorn::event::Events &reg = *vorn::event::events;
  // The name and object together form the key, which holds one id. The second event of the same
  // key is found only through IdMap.
  EXPECT_EQ(a, (reg.eventMap.at({"dev0.x", &Dev.Obj}))) << "the earlier id";
  EXPECT_EQ(c, (reg.eventMap.at({"dev0.x", &other.Obj})));
  EXPECT_EQ("dev0.x", reg.IdMap.at(b).Name);

  // When the earlier id goes, the key moves to the one still alive.
  vorn_eventDepublish(a);
  EXPECT_EQ(b, (reg.eventMap.at({"dev0.x", &Dev.Obj})));
  // A depublished id is still a valid one, so looking it up gives null and does not stop the
  // process.
  EXPECT_EQ(nullptr, vorn_eventPtrNS(a));
  vorn_eventDepublish(a); // already empty: nothing happens
  EXPECT_TRUE(Log.empty());
  vorn_eventDepublish(0);
  EXPECT_EQ(1u, Log.count(voLL_Error, "Depublishing invalid event"));
}

TEST_F(EventQueueTest, PublishStructUsesTheCallersRecord) {
  vorn_Event mine;
  // Filled with a pattern so that the zero fields below can only come from publishing.
  memset(&mine, 0x5a, sizeof mine);
  int64_t id = vorn_eventPublishStruct("dev0.mine", &mine, &Dev.Obj, record);
  EXPECT_EQ(&mine, vorn_eventPtrNS(id));
  // Without voEF_RegistryAllocated the record belongs to the caller, which is why it can still be
  // read after depublishing.
  EXPECT_EQ(0u, mine.Flags);
  EXPECT_EQ(0u, mine.TriggerCount);
  EXPECT_EQ(0, mine.Period);
  vorn_eventPostSteps(TS, id, 3, voSE_Cpu);
  advanceTo(3);
  EXPECT_EQ(1u, mine.TriggerCount);
  vorn_eventDepublish(id); // the record stays the caller's
  EXPECT_EQ(1u, mine.TriggerCount);
}

TEST_F(EventQueueTest, ErasingAnObjectsEventsTakesThemOffEveryQueue) {
  Owner doomed("doomed");
  vorn::event::Events &reg = *vorn::event::events;
  int64_t onHeap = vorn_eventPublish("doomed.t", &doomed.Obj, record);
  int64_t onStack = vorn_eventPublish("doomed.s", &doomed.Obj, record);
  // Shares its key with the first event, so eventMap lists only one of the two. Erasing must find
  // both.
  int64_t twin = vorn_eventPublish("doomed.t", &doomed.Obj, record);
  int64_t kept = publish();
  vorn_eventPostSteps(TS, onHeap, 5, voSE_Cpu);
  vorn_eventPostSteps(TS, twin, 6, voSE_Cpu);
  vorn_eventPostSteps(TS, kept, 7, voSE_Cpu);
  vorn_eventPostStack(TS, onStack, voSE_Cpu);
  // The same event now waits on the stack and in the immediate list at once and has to be removed
  // from both.
  vorn_eventPostImmediate(TS, onStack, voSE_Cpu);

  vorn_eventEraseAssociatedEvents(&doomed.Obj);
  for (int64_t id : {onHeap, onStack, twin}) {
    EXPECT_EQ(0, vorn_eventIsScheduled(id));
    EXPECT_EQ(nullptr, vorn_eventPtrNS(id));
    EXPECT_EQ(0u, reg.IdMap.count(id));
  }
  EXPECT_EQ(0u, (reg.eventMap.count({"doomed.t", &doomed.Obj})));
  EXPECT_EQ(0u, (reg.eventMap.count({"doomed.s", &doomed.Obj})));
  EXPECT_EQ(1, vorn_eventIsScheduled(kept));
  expectHeapConsistent(TS);
  advanceTo(10);
  EXPECT_EQ(std::vector<int64_t>{kept}, idsOf(Rec.Runs))
      << "nothing of the erased object runs";
}

TEST_F(EventQueueTest, HandlerMayDepublishItsOwnEvent) {
  int64_t cyclic = publish(), stacked = publish();
  vorn_eventSetPeriodCycles(cyclic, 10);
  // The event still has a period when its handler returns, so the dispatcher must see that it is
  // gone. Otherwise it would run again at 11, 21, 31 and 41.
  Rec.Actions[cyclic] = [cyclic](vorn_Event *) { vorn_eventDepublish(cyclic); };
  Rec.Actions[stacked] = [stacked](vorn_Event *ev) {
    vorn_eventDepublish(stacked);
    // Writes to the record after depublishing it: the memory may be released only once the handler
    // has returned.
    ev->Obj = nullptr; // still ours until we return
  };
  vorn_eventPostSteps(TS, cyclic, 1, voSE_Cpu);
  vorn_eventPostStack(TS, stacked, voSE_Cpu);
  advanceTo(50);
  EXPECT_EQ((std::vector<int64_t>{stacked, cyclic}), idsOf(Rec.Runs));
  EXPECT_TRUE(TS->Queue->Heap.empty()) << "not re-inserted";
  EXPECT_EQ(nullptr, vorn_eventPtrNS(cyclic));
}

TEST_F(EventQueueTest, AdHocRecordIsFreedAfterItsHeapRun) {
  // Allocated with malloc because the queue, not the test, frees an ad-hoc record.
  auto *mine = static_cast<vorn_Event *>(malloc(sizeof(vorn_Event)));
  int64_t once = vorn_eventPublishStruct("dev0.once", mine, &Dev.Obj, record);
  // Set after publishing, which resets Flags.
  mine->Flags |= voEF_AdHoc;
  vorn_eventPostSteps(TS, once, 2, voSE_Cpu);
  advanceTo(2);
  EXPECT_EQ(1u, Rec.Runs.size());
  EXPECT_EQ(nullptr, vorn_eventPtrNS(once)) << "gone from the registry too";

  auto *again = static_cast<vorn_Event *>(malloc(sizeof(vorn_Event)));
  int64_t repost =
      vorn_eventPublishStruct("dev0.again", again, &Dev.Obj, record);
  again->Flags |= voEF_AdHoc;
  Rec.Actions[repost] = [this, repost](vorn_Event *) {
    // The clock stands at 2 when the event is posted, so it runs at 3 and moves itself to 7. The
    // dispatcher must check for this before it frees the record.
    vorn_eventPostSteps(TS, repost, 4, voSE_Cpu);
  };
  vorn_eventPostSteps(TS, repost, 1, voSE_Cpu);
  advanceTo(3);
  EXPECT_EQ(1, vorn_eventIsScheduled(repost)) << "posted again: kept";
  EXPECT_EQ(again, vorn_eventPtrNS(repost));
  // Taking an ad-hoc event off the heap frees its record as well, so the pointer must not be used
  // from here on.
  vorn_eventDeschedule(repost); // now it is freed
  EXPECT_EQ(nullptr, vorn_eventPtrNS(repost));
}

TEST_F(EventQueueTest, DisposingAQueueUnpostsItsEvents) {
  TimeSource other(1000, voSE_Cpu, "other");
  int64_t a = publish(), s = publish();
  vorn_eventPostSteps(other.get(), a, 10, voSE_Cpu);
  vorn_eventPostStack(other.get(), s, voSE_Cpu);
  // The events belong to the registry and outlive this queue, so they must lose their link to the
  // time source and can be posted elsewhere later.
  vorn_deinitTimeSource(other.get());
  EXPECT_EQ(0, vorn_eventIsScheduled(a));
  EXPECT_EQ(nullptr, vorn_eventPtrNS(a)->TimeSource);
  EXPECT_TRUE(Rec.Runs.empty()) << "dropped without running";
  // The destructor disposes the time source again and needs a queue to work on.
  vorn_initTimeSource(other.get(), 1000, voSE_Cpu); // for its destructor
}

} // namespace
} // namespace event_queue_test
