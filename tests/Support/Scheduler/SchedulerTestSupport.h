//===- SchedulerTestSupport.h - Fake processors and debuggers -------------===//
//
// The scheduler tests drive a small processor model that is only a time
// source: "FakeCpu" advances to whatever target it is given, records the
// targets and the interface forms it was called through, and can be told to
// stop once at a given step with a given reason. A fake debugger counts the
// calls of its DebuggerIface. The fixture gives every test an empty object
// system with the classes "Clock", "Scheduler", "FakeCpu" and "Plain" (an
// object that is no time source) and one scheduler object "sched0".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SCHEDULERTESTSUPPORT_H
#define VORN_TESTS_SCHEDULERTESTSUPPORT_H

#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include "../CommandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace schedtest {

/// A processor that is nothing but a time source.
struct FakeCpu {
  vorn_Cpu Head;
  /// Stop once with StopReason when a call would pass StopAt.
  int64_t StopAt = -1;
  vorn_ClockStopReason StopReason = voCSR_Normal;
  /// Results of the next calls of step(), first first; then voCSR_Normal.
  std::vector<int> StepResults;
  std::vector<uint64_t> Targets;        ///< of every advance, both forms
  std::vector<std::thread::id> Threads; ///< that made each advance
  int Advances = 0, SyncAdvances = 0;
  int StepUntils = 0, SyncStepUntils = 0;
  int Steps = 0;
  std::atomic<int> Purges{0};
  /// Run on the advancing thread at each advance, before it moves.
  std::function<void(FakeCpu *)> OnAdvance;

  vorn_TimeSource *ts() { return &Head.Super; }
  vorn_Object *obj() { return &Head.Super.Super; }
  /// Tests look while the scheduler's threads move it.
  int64_t now() const {
    return __atomic_load_n(&Head.Super.Steps, __ATOMIC_RELAXED);
  }
  void moveTo(int64_t steps) {
    __atomic_store_n(&Head.Super.Steps, steps, __ATOMIC_RELAXED);
  }
};

inline FakeCpu *fake(void *obj) { return static_cast<FakeCpu *>(obj); }

/// Moves to \p target unless the armed stop lies on the way.
inline vorn_ClockStopReason fakeAdvance(FakeCpu *cpu, int64_t target) {
  vorn_TimeSource *ts = cpu->ts();
  if (cpu->StopAt >= ts->Steps && cpu->StopAt < target) {
    cpu->moveTo(cpu->StopAt);
    cpu->StopAt = -1;
    return cpu->StopReason;
  }
  if (target > ts->Steps)
    cpu->moveTo(target);
  return voCSR_Normal;
}

inline vorn_ClockStopReason fakeAdvanceToCycles(void *obj, uint64_t cycles) {
  fake(obj)->Advances++;
  if (fake(obj)->OnAdvance)
    fake(obj)->OnAdvance(fake(obj));
  fake(obj)->Targets.push_back(cycles);
  fake(obj)->Threads.push_back(std::this_thread::get_id());
  return fakeAdvance(fake(obj), static_cast<int64_t>(cycles));
}

inline vorn_ClockStopReason fakeSyncAdvanceToCycles(void *obj,
                                                    uint64_t cycles) {
  fake(obj)->SyncAdvances++;
  fake(obj)->Targets.push_back(cycles);
  fake(obj)->Threads.push_back(std::this_thread::get_id());
  return fakeAdvance(fake(obj), static_cast<int64_t>(cycles));
}

/// At most \p steps steps and not beyond cycle \p limit.
inline vorn_ClockStopReason fakeStepAtMost(FakeCpu *cpu, uint64_t steps,
                                           uint64_t limit) {
  int64_t target = std::min(cpu->now() + static_cast<int64_t>(steps),
                            static_cast<int64_t>(limit));
  return fakeAdvance(cpu, target);
}

inline vorn_ClockStopReason fakeStepUntil(void *obj, uint64_t steps,
                                          uint64_t limit) {
  fake(obj)->StepUntils++;
  return fakeStepAtMost(fake(obj), steps, limit);
}

inline vorn_ClockStopReason fakeSyncStepUntil(void *obj, uint64_t steps,
                                              uint64_t limit) {
  fake(obj)->SyncStepUntils++;
  return fakeStepAtMost(fake(obj), steps, limit);
}

inline vorn_ClockStopReason fakeStep(void *obj, uint64_t steps) {
  FakeCpu *cpu = fake(obj);
  cpu->Steps++;
  if (!cpu->StepResults.empty()) {
    int result = cpu->StepResults.front();
    cpu->StepResults.erase(cpu->StepResults.begin());
    if (result != voCSR_Normal)
      return static_cast<vorn_ClockStopReason>(result);
  }
  return fakeAdvance(cpu, cpu->now() + static_cast<int64_t>(steps));
}

inline uint64_t fakeGetSteps(void *obj) {
  return static_cast<uint64_t>(fake(obj)->now());
}

inline double fakeGetFreq(void *obj) {
  return static_cast<double>(fake(obj)->Head.Super.Frequency);
}

inline void fakePurge(void *obj) { fake(obj)->Purges++; }

inline vorn_ClockIface &fakeClockIface() {
  static vorn_ClockIface iface = [] {
    vorn_ClockIface i{};
    i.step = fakeStep;
    i.stepUntil = fakeStepUntil;
    i.advanceToCycles = fakeAdvanceToCycles;
    i.getSteps = fakeGetSteps;
    i.getCycles = fakeGetSteps;
    i.getFreq = fakeGetFreq;
    i.synchronizingAdvanceToCycles = fakeSyncAdvanceToCycles;
    i.synchronizingStepUntil = fakeSyncStepUntil;
    return i;
  }();
  return iface;
}

inline vorn_CpuVTable &fakeVTable() {
  static vorn_CpuIface cpu = [] {
    vorn_CpuIface i{};
    i.purgeDirtyPages = fakePurge;
    return i;
  }();
  static vorn_CpuVTable table{&cpu, nullptr, nullptr, &fakeClockIface(),
                              nullptr};
  return table;
}

inline vorn_Object *createFakeCpu(const char *, int32_t,
                                  const vorn_CreateArg *) {
  auto *cpu = new FakeCpu();
  vorn_initTimeSource(cpu->ts(), 1000000000u, voSE_Cpu);
  return cpu->obj();
}

inline void disposeFakeCpu(void *obj) {
  vorn_deinitTimeSource(fake(obj)->ts());
  delete fake(obj);
}

inline vorn_Object *createPlain(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(calloc(1, sizeof(vorn_Object)));
}

inline void disposePlain(void *obj) { free(obj); }

/// Counts the calls of its DebuggerIface.
struct FakeDebugger {
  vorn_DebuggerIface Iface{};
  std::atomic<int> Breakpoints{0};
  std::atomic<int> Stops{0};
  std::atomic<int> Stepped{0};
  std::atomic<int> Answer{0}; ///< what handleBreakpoint returns
  std::atomic<vorn_TimeSource *> LastCpu{nullptr};
  std::atomic<int> LastIndex{-2};
  std::atomic<vorn_MemTransaction *> LastMt{nullptr};
  std::atomic<vorn_TimeSource *> SteppedCpu{nullptr};

  FakeDebugger() {
    Iface.handleBreakpoint = [](void *self, vorn_TimeSource *cpu, int index,
                                vorn_MemTransaction *mt) {
      auto *d = static_cast<FakeDebugger *>(self);
      d->LastCpu = cpu;
      d->LastIndex = index;
      d->LastMt = mt;
      d->Breakpoints++;
      return d->Answer.load();
    };
    Iface.stopped = [](void *self) {
      static_cast<FakeDebugger *>(self)->Stops++;
    };
    Iface.stepped = [](void *self, vorn_TimeSource *cpu, int) {
      auto *d = static_cast<FakeDebugger *>(self);
      d->SteppedCpu = cpu;
      d->Stepped++;
    };
  }
};

/// Polls \p done until it holds or a generous deadline passes.
inline bool waitUntil(const std::function<bool()> &done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

using cmdtest::intArg;
using cmdtest::objectArg;
using cmdtest::realArg;
using cmdtest::textArg;

class SchedulerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    clockmodel::registerClock();
    scheduler::init();
    vorn_Class *cpu =
        vorn_registerClass("FakeCpu", createFakeCpu, disposeFakeCpu);
    ASSERT_NE(nullptr, cpu);
    vorn_qualifyAsCpu(cpu);
    vorn_publishTimeSource(cpu);
    vorn_addInterface(cpu, "ClockIface", "ClockIface", &fakeClockIface(), 0,
                      "");
    vorn_setVTable(cpu, &fakeVTable());
    ASSERT_NE(nullptr, vorn_registerClass("Plain", createPlain, disposePlain));
    SchedObj = vorn_createObject("Scheduler", "sched0", nullptr);
    ASSERT_NE(nullptr, SchedObj);
    Sched = reinterpret_cast<ParallelScheduler *>(SchedObj);
  }
  void TearDown() override { vorn_objsysClear(); }

  Scheduler &engine() { return *Sched->scheduler; }
  vorn_TimeSource *schedTS() { return &Sched->Super; }

  int invoke(const char *command, std::vector<vorn_CmdArg> args = {}) {
    Interp.resetError();
    return vorn_objectInvokeCmd(SchedObj, &Interp, command,
                                static_cast<int>(args.size()), args.data());
  }
  std::string error() const {
    return Interp.isErrorPending() ? Interp.getErrorMessage() : std::string();
  }

  /// A new clock of \p freq Hz.
  vorn_Clock *clock(double freq = 1e9) {
    vorn_CreateArg args[] = {
        {"freq", vorn_floatingPointPropval(voTY_Double, freq)}, {nullptr, {}}};
    std::string name = "clock" + std::to_string(Counter++);
    return reinterpret_cast<vorn_Clock *>(
        vorn_createObject("Clock", name.c_str(), args));
  }
  FakeCpu *cpu() {
    std::string name = "cpu" + std::to_string(Counter++);
    return fake(vorn_createObject("FakeCpu", name.c_str(), nullptr));
  }
  void threads(int n) {
    ASSERT_EQ(0, invoke("set-threads", {intArg("threads", n)}));
  }
  void bind(int group, vorn_Object *obj) {
    ASSERT_EQ(0, invoke("bind-to-group",
                        {intArg("group", group), objectArg("cpu", obj)}))
        << error();
  }
  void bind(int group, vorn_Clock *c) { bind(group, &c->Super.Super); }
  void bind(int group, FakeCpu *c) { bind(group, c->obj()); }

  vorn_Object *SchedObj = nullptr;
  ParallelScheduler *Sched = nullptr;
  cl::Interpreter Interp;
  int Counter = 0;
};

} // namespace schedtest
} // namespace vorn

#endif
