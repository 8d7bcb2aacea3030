//===- EventLongJumpTest.cpp - Handlers that leave their run by long jump -===//
//
// A processor leaves its run by long jump from code that an event handler
// called. The dispatcher's record of that handler run must not outlive the
// run: after the jump the stack it lay on is reused (scribbled over here),
// and disposing the owner afterwards must neither crash nor leak.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/Event.h"
#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

using namespace vorn::eventtest;

namespace {

jmp_buf Landing;
int64_t SelfId = 0;
unsigned DepthInHandler = 0;
vorn_TimeSource *Inner = nullptr;

/// Overwrites the stack below the caller, where the left runs lay.
__attribute__((noinline)) void scribbleStack() {
  volatile unsigned char junk[16384];
  memset(const_cast<unsigned char *>(junk), 0xA5, sizeof junk);
  asm volatile("" : : "r"(junk) : "memory");
}

void jumpOut(vorn_Event *) { longjmp(Landing, 1); }

void depublishAndJump(vorn_Event *) {
  vorn_eventDepublish(SelfId);
  longjmp(Landing, 1);
}

int JumpingRuns = 0;
void countThenJump(vorn_Event *) {
  ++JumpingRuns;
  longjmp(Landing, 1);
}

void countRuns(vorn_Event *) {
  DepthInHandler = vorn::event::runningHandlerCount();
}

bool DropOnLanding = false;

/// Triggers \p ts at \p now; true when a handler jumped out. Only globals
/// are used once the jump has landed.
__attribute__((noinline)) bool triggerOnce(vorn_TimeSource *ts, int64_t now) {
  ts->Steps = now;
  if (setjmp(Landing) != 0) {
    if (DropOnLanding)
      vorn::event::dropRunsBelow(__builtin_frame_address(0));
    return true;
  }
  vorn_eventTrigger(ts, now);
  return false;
}

/// Triggers \p ts from well below the caller's stack frame.
__attribute__((noinline)) bool triggerFromDeepDown(vorn_TimeSource *ts,
                                                   int64_t now) {
  volatile unsigned char room[16384];
  room[0] = 0;
  asm volatile("" : : "r"(room) : "memory");
  bool jumped = triggerOnce(ts, now);
  asm volatile("" : : "r"(room) : "memory"); // no tail call: the room stays
  return jumped;
}

class EventLongJumpTest : public ::testing::Test {
protected:
  bool triggerAndLand(vorn_TimeSource *ts, int64_t now, bool drop) {
    DropOnLanding = drop;
    return triggerOnce(ts, now);
  }

  LogCapture Log;
  TimeSource Src;
  vorn_TimeSource *TS = Src.get();
};

TEST_F(EventLongJumpTest, TheLandingForgetsTheRunAndTheOwnerDisposesCleanly) {
  struct Case {
    const char *Name;
    vorn_EventFunc Handler;
    bool Cyclic;
  };
  const Case cases[] = {
      {"a one-shot handler jumps", jumpOut, false},
      {"a cyclic handler jumps", jumpOut, true},
      {"a handler depublishes itself, then jumps", depublishAndJump, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    {
      Owner doomed("doomed");
      SelfId = vorn_eventPublish("doomed.jump", &doomed.Obj, c.Handler);
      if (c.Cyclic)
        vorn_eventSetPeriodCycles(SelfId, 10);
      vorn_eventPostSteps(TS, SelfId, 1, voSE_Cpu);
      ASSERT_TRUE(triggerAndLand(TS, TS->Steps + 1, true));
      EXPECT_EQ(0u, vorn::event::runningHandlerCount());
      scribbleStack();
    } // the owner's events are erased here
    EXPECT_EQ(nullptr, vorn_eventPtrNS(SelfId));
    EXPECT_EQ(0u, vorn::event::runningHandlerCount());
  }
}

TEST_F(EventLongJumpTest, ARunLeftWithoutLandingNoticeIsDroppedLater) {
  Owner dev;
  int64_t jumper = vorn_eventPublish("dev0.jump", &dev.Obj, jumpOut);
  int64_t counter = vorn_eventPublish("dev0.count", &dev.Obj, countRuns);
  vorn_eventPostSteps(TS, jumper, 1, voSE_Cpu);
  ASSERT_TRUE(triggerAndLand(TS, TS->Steps + 1, false));
  EXPECT_EQ(1u, vorn::event::runningHandlerCount()) << "not told yet";
  scribbleStack();

  // The next handler run finds the old one dead.
  vorn_eventPostSteps(TS, counter, 1, voSE_Cpu);
  EXPECT_FALSE(triggerAndLand(TS, TS->Steps + 1, false));
  EXPECT_EQ(1u, DepthInHandler) << "only the counting handler runs";
  EXPECT_EQ(0u, vorn::event::runningHandlerCount());

  // A release made from above the dead run also drops it.
  vorn_eventPostSteps(TS, jumper, 1, voSE_Cpu);
  DropOnLanding = false;
  ASSERT_TRUE(triggerFromDeepDown(TS, TS->Steps + 1));
  scribbleStack();
  vorn_eventDepublish(jumper);
  EXPECT_EQ(nullptr, vorn_eventPtrNS(jumper));
  EXPECT_EQ(0u, vorn::event::runningHandlerCount());
}

TEST_F(EventLongJumpTest, ACyclicEventLeftByJumpComesBackOnePeriodLater) {
  enum Drop { AtLanding, ByTheNextRun, ByADepublish };
  struct Case {
    const char *Name;
    Drop How;
  };
  const Case cases[] = {
      {"dropped where the jump lands", AtLanding},
      {"dropped by the next handler run", ByTheNextRun},
      {"depublished before it is dropped", ByADepublish},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Owner dev("dev");
    JumpingRuns = 0;
    int64_t id = vorn_eventPublish("dev.tick", &dev.Obj, countThenJump);
    vorn_eventSetPeriodCycles(id, 10);
    int64_t start = TS->Steps;
    vorn_eventPostSteps(TS, id, 1, voSE_Cpu);
    ASSERT_TRUE(triggerAndLand(TS, start + 1, c.How == AtLanding));
    if (c.How == ByTheNextRun) {
      int64_t counter = vorn_eventPublish("dev.count", &dev.Obj, countRuns);
      vorn_eventPostSteps(TS, counter, 1, voSE_Cpu);
      EXPECT_FALSE(triggerAndLand(TS, TS->Steps + 1, false));
    }
    if (c.How == ByADepublish) {
      scribbleStack();
      vorn_eventDepublish(id);
      EXPECT_EQ(nullptr, vorn_eventPtrNS(id));
    }
    EXPECT_EQ(0u, vorn::event::runningHandlerCount());
    if (c.How == ByADepublish) {
      EXPECT_FALSE(triggerAndLand(TS, start + 11, true));
      EXPECT_EQ(1, JumpingRuns) << "gone with its publication";
      continue;
    }
    vorn_Event *ev = vorn_eventPtrNS(id);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(TS, ev->TimeSource) << "back on the queue";
    EXPECT_EQ(start + 11, ev->Steps);
    ASSERT_TRUE(triggerAndLand(TS, start + 11, true));
    EXPECT_EQ(2, JumpingRuns);
  }
}

/// Runs the inner queue, whose handler jumps back here.
__attribute__((noinline)) void runInnerAndLand() {
  if (setjmp(Landing) == 0) {
    Inner->Steps += 1;
    vorn_eventTrigger(Inner, Inner->Steps);
    ADD_FAILURE() << "the inner handler did not jump";
  } else {
    vorn::event::dropRunsBelow(__builtin_frame_address(0));
  }
}

/// Lands a jump out of an inner handler, then depublishes its own event,
/// whose record must stay valid until this handler returns.
void outerHandler(vorn_Event *ev) {
  runInnerAndLand();
  DepthInHandler = vorn::event::runningHandlerCount();
  vorn_eventDepublish(SelfId);
  ev->Obj = nullptr; // the record is still the dispatcher's
}

TEST_F(EventLongJumpTest, AJumpIntoARunningHandlerKeepsThatHandlersRun) {
  TimeSource inner(1000000000u, voSE_Cpu, "inner");
  Inner = inner.get();
  Owner dev;
  SelfId = vorn_eventPublish("dev0.outer", &dev.Obj, outerHandler);
  int64_t jumper = vorn_eventPublish("dev0.jump", &dev.Obj, jumpOut);
  vorn_eventPostSteps(Inner, jumper, 1, voSE_Cpu);
  vorn_eventPostSteps(TS, SelfId, 1, voSE_Cpu);
  TS->Steps += 1;
  vorn_eventTrigger(TS, TS->Steps);
  EXPECT_EQ(1u, DepthInHandler) << "the outer run stays, the inner is gone";
  EXPECT_EQ(0u, vorn::event::runningHandlerCount());
  EXPECT_EQ(nullptr, vorn_eventPtrNS(SelfId));
  Inner = nullptr;
}

} // namespace
