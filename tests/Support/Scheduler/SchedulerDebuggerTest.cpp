//===- SchedulerDebuggerTest.cpp - Debugger hold, breakpoints and steps ---===//
//
// A run that a debugger holds needs two threads: the run goes on a thread
// of its own (the command thread of these tests) while the test thread acts
// as the debugger's thread, waits until the simulation holds and then
// continues or steps it. Everything observed while held was written before
// the holding thread took the engine's lock, which the test takes too.
//
// The scheduler step runs on the test thread alone.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "SchedulerTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace vorn;
using namespace vorn::schedtest;
using ::testing::HasSubstr;

namespace {

/// Runs \p body on a thread of its own; a test that fails half-way still
/// ends the run and joins.
class Runner {
public:
  explicit Runner(std::function<void()> body)
      : Thread([this, body] {
          body();
          Done = true;
        }) {}
  ~Runner() {
    if (!Thread.joinable())
      return;
    while (!Done) {
      vorn_asyncStop();
      vorn_debuggerCont();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Thread.join();
  }
  void join() { Thread.join(); }
  /// The body has returned (what it moved may be read once this is true).
  bool done() const { return Done; }

private:
  std::atomic<bool> Done{false};
  std::thread Thread;
};

class SchedulerDebuggerTest : public SchedulerFixture {
protected:
  void TearDown() override {
    if (globalScheduler)
      vorn_debuggerDetach(nullptr);
    SchedulerFixture::TearDown();
  }
  void attach() { vorn_debuggerAttach(&Dbg, &Dbg.Iface); }
  bool held() { return engine().isHeld(); }

  FakeDebugger Dbg;
};

//===----------------------------------------------------------------------===//
// The hold
//===----------------------------------------------------------------------===//

TEST_F(SchedulerDebuggerTest,
       ConnectedDebuggerHoldsTheRunBeforeItsFirstQuantum) {
  vorn_Clock *c = clock();
  FakeCpu *p = cpu();
  threads(2);
  bind(0, c);
  bind(1, p);
  attach();
  vorn_debuggerConnected();

  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  EXPECT_EQ(0, c->Super.Steps);
  EXPECT_EQ(0, p->now());
  EXPECT_EQ(0, vorn_getExecutionState());
  vorn_debuggerCont();
  run.join();

  EXPECT_EQ(40000, c->Super.Steps);
  EXPECT_EQ(40000, p->now());
  EXPECT_EQ(0, Dbg.Stops.load());
  EXPECT_EQ(0, Dbg.Breakpoints.load());
  EXPECT_EQ(0, Dbg.Stepped.load());
  // The connection was used up by the hold.
  vorn_runForSteps(20000);
  EXPECT_EQ(60000, c->Super.Steps);
}

/// A processor that, once armed, stops in the middle of its next quantum
/// until released: what a translated loop looks like to another thread.
struct MidQuantum {
  explicit MidQuantum(FakeCpu *p) {
    p->OnAdvance = [this](FakeCpu *) {
      if (!Armed.exchange(false))
        return;
      Inside = true;
      while (!Release)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      Inside = false;
    };
  }
  std::atomic<bool> Armed{true}, Inside{false}, Release{false};
};

TEST_F(SchedulerDebuggerTest, WaitForHoldReturnsOnlyOnceTheQuantumEndHolds) {
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);
  attach();
  MidQuantum busy(p);

  Runner run([] { vorn_run(); });
  ASSERT_TRUE(waitUntil([&] { return busy.Inside.load(); }));
  std::atomic<bool> returned{false};
  std::thread debugger([&] {
    vorn_debuggerConnected();
    vorn_debuggerWaitForHold();
    returned = true;
  });
  // The processor is still in its quantum: the debugger must not touch it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load());
  EXPECT_FALSE(held());

  busy.Release = true;
  ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
  debugger.join();
  EXPECT_TRUE(held());
  EXPECT_FALSE(busy.Inside.load());
  int64_t at = p->now();
  EXPECT_EQ(0, at % 20000);
  EXPECT_EQ(at, schedTS()->StartSteps);
  EXPECT_EQ(0, Dbg.Stops.load());

  vorn_asyncStop();
  vorn_debuggerCont();
  run.join();
}

TEST_F(SchedulerDebuggerTest, WaitForHoldDoesNotWaitForWhatNeverHolds) {
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);

  // No debugger attached: the run never holds for it.
  Runner free([] { vorn_run(); });
  ASSERT_TRUE(waitUntil([] { return vorn_getExecutionState() == 1; }));
  vorn_debuggerConnected();
  vorn_debuggerWaitForHold();
  EXPECT_FALSE(held());
  vorn_asyncStop();
  free.join();

  // Idle: nothing runs, and the next run holds before its first quantum.
  attach();
  vorn_debuggerConnected();
  vorn_debuggerWaitForHold();
  EXPECT_FALSE(held());
  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  EXPECT_EQ(0, p->now() % 20000);
  int64_t at = p->now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(at, p->now());
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(at + 40000, p->now());
}

TEST_F(SchedulerDebuggerTest, StopWhileIdleReportsOnceAndHoldsAtRunStart) {
  vorn_Clock *c = clock();
  threads(1);
  bind(0, c);
  attach();
  vorn_debuggerStop();

  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stops.load() == 1 && held(); }));
  EXPECT_EQ(0, c->Super.Steps);
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(1, Dbg.Stops.load());
  EXPECT_EQ(40000, c->Super.Steps);
}

TEST_F(SchedulerDebuggerTest, StopDuringARunHoldsAtTheNextQuantumEnd) {
  vorn_Clock *c = clock();
  FakeCpu *p = cpu();
  threads(2);
  bind(0, c);
  bind(1, p);
  attach();

  Runner run([] { vorn_run(); });
  ASSERT_TRUE(waitUntil([] { return vorn_getExecutionState() == 1; }));
  vorn_debuggerStop();
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stops.load() == 1 && held(); }));
  int64_t at = c->Super.Steps;
  EXPECT_EQ(0, at % 20000);
  EXPECT_EQ(at, p->now());
  EXPECT_EQ(at, schedTS()->StartSteps);

  vorn_asyncStop();
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(1, Dbg.Stops.load());
  EXPECT_EQ(at + 20000, c->Super.Steps);
}

TEST_F(SchedulerDebuggerTest, StopAskedByAProcessorHoldsAtItsQuantumEnd) {
  // A halting processor asks for the stop on its own thread, in the middle
  // of its quantum; the others finish that quantum.
  vorn_Clock *c = clock();
  FakeCpu *p = cpu();
  threads(2);
  bind(0, c);
  bind(1, p);
  attach();
  p->OnAdvance = [](FakeCpu *self) {
    if (self->now() == 40000)
      vorn_debuggerStop();
  };

  Runner run([] { vorn_run(); });
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stops.load() == 1 && held(); }));
  EXPECT_EQ(60000, p->now());
  EXPECT_EQ(60000, c->Super.Steps);
  vorn_asyncStop();
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(1, Dbg.Stops.load());
}

TEST_F(SchedulerDebuggerTest, BreakpointHoldThenStepThenContinue) {
  FakeCpu *p = cpu();
  vorn_Clock *c = clock();
  threads(2);
  bind(0, p);
  bind(1, c);
  p->StopAt = 1000;
  p->StopReason = voCSR_BreakWatch;
  attach();

  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 1 && held(); }));
  EXPECT_EQ(p->ts(), Dbg.LastCpu.load());
  EXPECT_EQ(p->Head.CPUIndex, Dbg.LastIndex.load());
  EXPECT_EQ(1000, p->now());
  EXPECT_EQ(20000, c->Super.Steps); // everyone else is at the quantum end

  vorn_debuggerStep(p->ts(), 1);
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stepped.load() == 1 && held(); }));
  EXPECT_EQ(1001, p->now());
  EXPECT_EQ(nullptr, Dbg.SteppedCpu.load());
  // The repeated quantum runs with the synchronising forms.
  EXPECT_EQ(1, p->SyncStepUntils);
  EXPECT_EQ(0, p->StepUntils);

  // A step armed while the step before holds is done in the same pass.
  vorn_debuggerStep(p->ts(), 2);
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stepped.load() == 2 && held(); }));
  EXPECT_EQ(1003, p->now());
  EXPECT_EQ(20000, c->Super.Steps);

  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(1, Dbg.Breakpoints.load());
  EXPECT_EQ(2, Dbg.Stepped.load());
  EXPECT_EQ(0, Dbg.Stops.load());
  EXPECT_EQ(40000, p->now());
  EXPECT_EQ(40000, c->Super.Steps);
}

// Processors stopped at a breakpoint together are told one at a time; a
// continue of one processor alone moves only that one, and the others'
// stops wait until everything is resumed.
TEST_F(SchedulerDebuggerTest, ContinueOfOneProcessorLeavesTheOthersStopped) {
  FakeCpu *p = cpu();
  FakeCpu *q = cpu();
  threads(1);
  bind(0, p);
  bind(0, q);
  p->StopAt = q->StopAt = 1000;
  p->StopReason = q->StopReason = voCSR_BreakWatch;
  attach();

  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 1 && held(); }));
  EXPECT_EQ(p->ts(), Dbg.LastCpu.load());

  p->StopAt = 5000;
  vorn_debuggerContOnly(p->ts());
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 2 && held(); }));
  EXPECT_EQ(p->ts(), Dbg.LastCpu.load());
  EXPECT_EQ(5000, p->now());
  EXPECT_EQ(1000, q->now());

  vorn_debuggerCont();
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 3 && held(); }));
  EXPECT_EQ(q->ts(), Dbg.LastCpu.load());
  EXPECT_EQ(1000, q->now());

  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(3, Dbg.Breakpoints.load());
  EXPECT_EQ(40000, p->now());
  EXPECT_EQ(40000, q->now());
}


// After a continue of one processor alone: a serial region moves no other
// processor either; a step of another processor and a detach each end the
// one-processor continue: the step is done, and the detached simulation
// runs every processor on.
class SchedulerContinueOfOneProcessorThen : public SchedulerDebuggerTest {
protected:
  void TearDown() override {
    Run.reset(); // ends the run before the scheduler goes
    SchedulerDebuggerTest::TearDown();
  }
  /// p stops at 1000 and, continued alone, at 5000; q runs on to the
  /// quantum end, 20000.
  void holdAfterContinueOfP() {
    p = cpu();
    q = cpu();
    p->StopAt = 1000;
    p->StopReason = voCSR_BreakWatch;
    threads(1);
    bind(0, p);
    bind(0, q);
    attach();
    Run = std::make_unique<Runner>([] { vorn_runForSteps(60000); });
    ASSERT_TRUE(
        waitUntil([&] { return Dbg.Breakpoints.load() == 1 && held(); }));
    p->StopAt = 5000;
    vorn_debuggerContOnly(p->ts());
    ASSERT_TRUE(
        waitUntil([&] { return Dbg.Breakpoints.load() == 2 && held(); }));
    ASSERT_EQ(5000, p->now());
    ASSERT_EQ(20000, q->now());
  }

  FakeCpu *p = nullptr;
  FakeCpu *q = nullptr;
  std::unique_ptr<Runner> Run;
};

TEST_F(SchedulerContinueOfOneProcessorThen, AStepOfAnotherProcessor) {
  holdAfterContinueOfP();
  vorn_debuggerStep(q->ts(), 1);
  ASSERT_TRUE(waitUntil([&] { return Dbg.Stepped.load() == 1 && held(); }));
  EXPECT_EQ(20001, q->now());
  vorn_debuggerCont();
  Run->join();
  EXPECT_EQ(60000, p->now());
  EXPECT_EQ(60000, q->now());
}

TEST_F(SchedulerContinueOfOneProcessorThen, NoOtherProcessorMovesInASerialRegion) {
  holdAfterContinueOfP();
  engine().serialMode.store(1);
  p->StopAt = 25000;
  vorn_debuggerContOnly(p->ts());
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 3 && held(); }));
  EXPECT_EQ(25000, p->now());
  EXPECT_EQ(20000, q->now());
  vorn_debuggerCont();
  Run->join();
  EXPECT_EQ(60000, p->now());
  EXPECT_EQ(60000, q->now());
}

TEST_F(SchedulerContinueOfOneProcessorThen, ADetach) {
  holdAfterContinueOfP();
  vorn_debuggerDetach(&Dbg);
  Run->join();
  EXPECT_EQ(60000, p->now());
  EXPECT_EQ(60000, q->now());
}
// A step of one processor alone moves no other processor, in its group
// or another, until a plain step or a release of all.
class SchedulerStepOfOneProcessor : public SchedulerDebuggerTest {
protected:
  void TearDown() override {
    Run.reset(); // ends the run before the scheduler goes
    SchedulerDebuggerTest::TearDown();
  }
  /// q and p in group 0, q first, r in group 1, held at the run start.
  void holdAtRunStart() {
    q = cpu();
    p = cpu();
    r = cpu();
    threads(2);
    bind(0, q);
    bind(0, p);
    bind(1, r);
    attach();
    vorn_debuggerConnected();
    Run = std::make_unique<Runner>([] { vorn_runForSteps(40000); });
    ASSERT_TRUE(waitUntil([&] { return held(); }));
  }
  void stepped(int n) {
    ASSERT_TRUE(waitUntil([&] { return Dbg.Stepped.load() == n && held(); }));
  }
  void releaseAndCatchUp() {
    vorn_debuggerCont();
    Run->join();
    EXPECT_EQ(40000, p->now());
    EXPECT_EQ(40000, q->now());
    EXPECT_EQ(40000, r->now());
  }

  FakeCpu *q = nullptr, *p = nullptr, *r = nullptr;
  std::unique_ptr<Runner> Run;
};

TEST_F(SchedulerStepOfOneProcessor, AloneMovesNoOther) {
  holdAtRunStart();
  vorn_debuggerStepOnly(p->ts(), 1);
  stepped(1);
  EXPECT_EQ(1, p->now());
  EXPECT_EQ(0, q->now());
  EXPECT_EQ(0, r->now());
  EXPECT_EQ(p->ts(), engine().resumedAlone());
  // The next step of it alone moves it alone again.
  vorn_debuggerStepOnly(p->ts(), 2);
  stepped(2);
  EXPECT_EQ(3, p->now());
  EXPECT_EQ(0, q->now());
  EXPECT_EQ(0, r->now());
  releaseAndCatchUp();
}

TEST_F(SchedulerStepOfOneProcessor, APlainStepEndsTheStepAlone) {
  holdAtRunStart();
  vorn_debuggerStepOnly(p->ts(), 1);
  stepped(1);
  // A plain step ends the step of one processor alone.
  vorn_debuggerStep(p->ts(), 1);
  stepped(2);
  EXPECT_EQ(2, p->now());
  EXPECT_EQ(nullptr, engine().resumedAlone());
  releaseAndCatchUp();
}

// A stop the debugger asked for while the simulation holds (a ^C that
// crossed the stop reply) is answered by the release: the run goes on.
TEST_F(SchedulerDebuggerTest, AStopAskedWhileHeldAtTheRunStartRunsNothing) {
  // A debugger that kills the target before resuming it: the stop comes
  // before the release, and no quantum runs.
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);
  attach();
  vorn_debuggerConnected();
  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  vorn_asyncStop();
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(0, p->now());

  // The request is gone: the next run is whole.
  vorn_runForSteps(40000);
  EXPECT_EQ(40000, p->now());
}

TEST_F(SchedulerDebuggerTest, AReleaseAnswersAStopAskedWhileHeld) {
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);
  attach();
  vorn_debuggerConnected();
  Runner run([] { vorn_runForSteps(40000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  vorn_debuggerStop();
  vorn_debuggerCont();
  ASSERT_TRUE(waitUntil([&] { return run.done() || held(); }));
  EXPECT_EQ(40000, p->now());
  EXPECT_EQ(0, Dbg.Stops.load());
  if (held())
    vorn_debuggerCont();
  run.join();
  EXPECT_EQ(0, Dbg.Stops.load());
}

/// Halts (stops early, halted) in its advances numbered in \p at, counted
/// from 1, and runs normally, unhalted, in the others.
void haltIn(FakeCpu *p, std::vector<int> at) {
  p->OnAdvance = [at](FakeCpu *self) {
    bool halt = std::find(at.begin(), at.end(), self->Advances) != at.end();
    self->Head.State = halt ? voCS_Halted : voCS_Nominal;
    if (halt) {
      self->StopAt = self->now() + 1;
      self->StopReason = voCSR_Early;
    }
  };
}

// A processor that halts is told to the debugger at its quantum end, as a
// breakpoint without a transaction, once however long it stays halted; it
// is told again when it halts after having run unhalted. A processor that
// only stops early, idling (powered down) or running, is not told.
TEST_F(SchedulerDebuggerTest, AHaltIsToldOnceAtItsQuantumEnd) {
  FakeCpu *p = cpu();
  FakeCpu *q = cpu();
  threads(1);
  bind(0, q);
  bind(0, p);
  haltIn(p, {2, 3, 4, 6});
  q->StopAt = 30000;
  q->StopReason = voCSR_Early;
  q->OnAdvance = [](FakeCpu *self) {
    self->Head.State = self->Advances == 2 ? voCS_Idling : voCS_Nominal;
  };
  Dbg.Answer = 1;
  attach();
  vorn_runForSteps(140000);
  EXPECT_EQ(2, Dbg.Breakpoints.load());
  EXPECT_EQ(p->ts(), Dbg.LastCpu.load());
  EXPECT_EQ(nullptr, Dbg.LastMt.load());
  EXPECT_EQ(static_cast<int>(p->Head.CPUIndex), Dbg.LastIndex.load());
}

// Told with a debugger that keeps it, the halt holds the simulation at the
// quantum end, every other processor there.
TEST_F(SchedulerDebuggerTest, AHaltHoldsWhenTheDebuggerKeepsIt) {
  FakeCpu *p = cpu();
  vorn_Clock *c = clock();
  threads(2);
  bind(0, p);
  bind(1, c);
  haltIn(p, {2});
  attach();
  Runner run([] { vorn_runForSteps(60000); });
  ASSERT_TRUE(waitUntil([&] { return Dbg.Breakpoints.load() == 1 && held(); }));
  EXPECT_EQ(p->ts(), Dbg.LastCpu.load());
  EXPECT_EQ(nullptr, Dbg.LastMt.load());
  EXPECT_EQ(40000, c->Super.Steps);
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(1, Dbg.Breakpoints.load());
  EXPECT_EQ(60000, c->Super.Steps);
}

TEST_F(SchedulerDebuggerTest, BreakpointsWithoutADebuggerNeverHold) {
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);
  p->StopAt = 1000;
  p->StopReason = voCSR_BreakWatch;
  vorn_runForSteps(40000);
  // The quantum advanced; the processor caught up in the next one.
  EXPECT_EQ((std::vector<uint64_t>{20000, 40000}), p->Targets);
  EXPECT_EQ(0, p->SyncAdvances);
  EXPECT_EQ(40000, p->now());
}

TEST_F(SchedulerDebuggerTest, DebuggerThatGoesOnLetsTheQuantumRepeat) {
  FakeCpu *p = cpu();
  threads(1);
  bind(0, p);
  p->StopAt = 1000;
  p->StopReason = voCSR_BreakWatch;
  Dbg.Answer = 1;
  attach();
  vorn_runForSteps(40000);
  EXPECT_EQ(1, Dbg.Breakpoints.load());
  EXPECT_EQ((std::vector<uint64_t>{20000, 20000, 40000}), p->Targets);
  EXPECT_EQ(1, p->SyncAdvances);
  EXPECT_EQ(40000, p->now());
  EXPECT_FALSE(held());
}

TEST_F(SchedulerDebuggerTest, StepOfAnUnboundProcessorLeavesTheHold) {
  vorn_Clock *c = clock();
  FakeCpu *unbound = cpu();
  threads(1);
  bind(0, c);
  attach();
  vorn_debuggerConnected();
  Runner run([] { vorn_runForSteps(20000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  vorn_debuggerStep(unbound->ts(), 1);
  vorn_debuggerStep(&c->Super, 1); // a clock is no processor
  EXPECT_TRUE(held());
  EXPECT_EQ(0, c->Super.Steps);
  vorn_debuggerCont();
  run.join();
  EXPECT_EQ(20000, c->Super.Steps);
  EXPECT_EQ(0, Dbg.Stepped.load());
}

struct AttachRecord {
  int Attached = 0, Detached = 0;
  void *Debugger = nullptr;
} Mem;

vorn_DebuggerAttachIface MemAttachIface = {
    [](void *, void *debugger, vorn_DebuggerIface *) {
      Mem.Attached++;
      Mem.Debugger = debugger;
    },
    [](void *) { Mem.Detached++; }};

TEST_F(SchedulerDebuggerTest, AttachAndDetachReachTheMemoryObjects) {
  vorn_Class *cls = vorn_registerClass("MemLike", createPlain, disposePlain);
  vorn_addInterface(cls, "DebuggerAttachIface", "DebuggerAttachIface",
                    &MemAttachIface, 0, "");
  ASSERT_NE(nullptr, vorn_createObject("MemLike", "mem0", nullptr));
  vorn_Clock *c = clock();
  threads(1);
  bind(0, c);
  Mem = AttachRecord();

  eventtest::LogCapture log;
  attach();
  EXPECT_EQ(1, Mem.Attached);
  EXPECT_EQ(&Dbg, Mem.Debugger);
  EXPECT_EQ(1u, log.count(voLL_Info, "Attaching debugger for mem0"));

  // Detaching releases a hold.
  vorn_debuggerConnected();
  Runner run([] { vorn_runForSteps(20000); });
  ASSERT_TRUE(waitUntil([&] { return held(); }));
  vorn_debuggerDetach(nullptr);
  run.join();
  EXPECT_EQ(1, Mem.Detached);
  EXPECT_EQ(20000, c->Super.Steps);
  EXPECT_EQ(nullptr, engine().debugger);
}

TEST_F(SchedulerDebuggerTest, GuardedFunctionsWithoutAScheduler) {
  vorn_disposeObject(SchedObj);
  ASSERT_EQ(nullptr, globalScheduler);
  ::testing::internal::CaptureStderr();
  vorn_debuggerAttach(&Dbg, &Dbg.Iface);
  vorn_debuggerConnected();
  vorn_debuggerWaitForHold();
  vorn_debuggerDetach(nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr(": Could not attach debugger to global "
                             "scheduler.\n"));
  EXPECT_THAT(err, HasSubstr(": Could not detach debugger from global "
                             "scheduler.\n"));
  EXPECT_EQ(2u, [&] {
    size_t n = 0;
    for (size_t at = err.find("Could not attach"); at != std::string::npos;
         at = err.find("Could not attach", at + 1))
      ++n;
    return n;
  }());
  EXPECT_EQ(0u, vorn_schedulerGetSyncTime(0));
  EXPECT_EQ(0u, vorn_schedulerGetWaitTime(0));
  EXPECT_EQ(0, vorn_getExecutionState());
  EXPECT_EQ(nullptr, vorn_getScheduledProcessor(0));
}

//===----------------------------------------------------------------------===//
// The scheduler step
//===----------------------------------------------------------------------===//

class SchedulerStepTest : public SchedulerDebuggerTest {
protected:
  void SetUp() override {
    SchedulerDebuggerTest::SetUp();
    A = cpu();
    B = cpu();
    C = cpu();
    threads(2);
    bind(0, A);
    bind(1, B);
    bind(0, C);
  }
  FakeCpu *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(SchedulerStepTest, ItemsBeforeTheSteppedOneReachTheQuantumEndFirst) {
  ASSERT_EQ(0,
            invoke("step", {objectArg("cpu", B->obj()), intArg("steps", 10)}))
      << error();
  EXPECT_EQ(20000, A->now());
  EXPECT_EQ(10, B->now());
  EXPECT_EQ(0, C->now());
  EXPECT_EQ(1, Sched->currentProcessor);
  EXPECT_EQ(1, vorn_debuggerGetCurrentProcessor());
  EXPECT_EQ(0b110u, Sched->syncBits);
  EXPECT_EQ(0, vorn_getExecutionState());
  EXPECT_EQ(0, schedTS()->StartSteps);
}

TEST_F(SchedulerStepTest, SteppingResumesAcrossCalls) {
  vorn_step(B->ts(), 10);
  vorn_step(B->ts(), 10);
  EXPECT_EQ(20, B->now());
  EXPECT_EQ(1, A->Steps); // caught up once, not again
  EXPECT_EQ(1, Sched->currentProcessor);

  // B reaches the quantum end: its bit goes, the next call resumes at B.
  vorn_step(B->ts(), 19980);
  EXPECT_EQ(20000, B->now());
  EXPECT_EQ(0b100u, Sched->syncBits);
  EXPECT_EQ(1, Sched->currentProcessor);

  vorn_step(C->ts(), 5);
  EXPECT_EQ(5, C->now());
  EXPECT_EQ(20000, B->now());
  EXPECT_EQ(2, Sched->currentProcessor);
  EXPECT_EQ(0b100u, Sched->syncBits);

  // A run keeps the half-done quantum and closes it.
  vorn_runForSteps(20000);
  EXPECT_EQ(20000, A->now());
  EXPECT_EQ(20000, B->now());
  EXPECT_EQ(20000, C->now());
  EXPECT_EQ(0u, Sched->syncBits);
  EXPECT_EQ(0, Sched->currentProcessor);
  EXPECT_EQ(20000, schedTS()->StartSteps);
}

TEST_F(SchedulerStepTest, StepOfZeroArmsTheQuantumOnly) {
  vorn_step(B->ts(), 0);
  EXPECT_EQ(0b111u, Sched->syncBits);
  EXPECT_EQ(0, Sched->currentProcessor);
  EXPECT_EQ(0, A->now());
  EXPECT_EQ(0, B->now());
  EXPECT_EQ(0, A->Steps);
}

TEST_F(SchedulerStepTest, StepAcrossTheQuantumEndMovesTheQuantum) {
  vorn_step(A->ts(), 30000);
  EXPECT_EQ(30000, A->now());
  EXPECT_EQ(20000, B->now());
  EXPECT_EQ(20000, C->now());
  EXPECT_EQ(20000, schedTS()->StartSteps);
  EXPECT_EQ(0b1u, Sched->syncBits);
  EXPECT_EQ(0, Sched->currentProcessor);
}

TEST_F(SchedulerStepTest, ResultsThatEndOrRepeatAStep) {
  // A halt ends the call where it happened.
  B->StepResults = {voCSR_Halt};
  vorn_step(B->ts(), 10);
  EXPECT_EQ(0, B->now());
  EXPECT_EQ(1, Sched->currentProcessor);
  vorn_step(B->ts(), 10);
  EXPECT_EQ(10, B->now());

  // A synchronisation request purges and goes on.
  B->StepResults = {voCSR_Sync};
  vorn_step(B->ts(), 10);
  EXPECT_EQ(20, B->now());
  EXPECT_EQ(1, B->Purges.load());
}

TEST_F(SchedulerStepTest, SteppingARunningSystemIsRefused) {
  Runner run([] { vorn_run(); });
  ASSERT_TRUE(waitUntil([] { return vorn_getExecutionState() == 1; }));
  ::testing::internal::CaptureStderr();
  vorn_step(B->ts(), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  vorn_stop();
  run.join();
  EXPECT_EQ("stopped: stepping running system\n", err);
  EXPECT_EQ(0, vorn_getExecutionState());
}

using SchedulerStepDeathTest = SchedulerStepTest;

TEST_F(SchedulerStepDeathTest, UnknownResultIsFatal) {
  B->StepResults = {42};
  EXPECT_DEATH(vorn_step(B->ts(), 10), "unhandled return from clock or "
                                       "processor");
}

} // namespace
