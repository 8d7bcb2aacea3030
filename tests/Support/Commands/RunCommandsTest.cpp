//===- RunCommandsTest.cpp - Chunked runs, steps and traces ---------------===//
//
// The shared recording processor, keeping its own state, and a recording
// machine, registered as classes of this executable, log every call the run loops make; time-source runs use
// the real "Clock" through a copy of its interface that logs each advance
// before passing it on. SIGINT is raised from inside a chosen call, as
// Ctrl-C would arrive in the middle of a chunk.
//
//===----------------------------------------------------------------------===//

#include "vorn/Clock.h"
#include "vorn/Cpu.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"

#include "../CommandTestSupport.h"
#include "../FakeCpu.h"

#include <gtest/gtest.h>

#include <regex>

#include <cmath>
#include <csignal>
#include <functional>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;

namespace run_commands_test {
namespace {

using Calls = std::vector<std::string>;

std::string call(const char *op, uint64_t n) {
  return std::string(op) + " " + std::to_string(n);
}

/// Calls of the recorded objects, with SIGINT raised inside call number
/// SigintAt (1-based) and the exit reason Stop returned from call StopAt.
struct Recorder {
  Calls Log;
  int SigintAt = 0;
  int StopAt = 0;
  int Stop = voCER_Halt;

  int record(std::string text) {
    Log.push_back(std::move(text));
    int n = int(Log.size());
    if (n == SigintAt)
      std::raise(SIGINT);
    return n == StopAt ? Stop : 0;
  }
};

Recorder *Rec = nullptr;

//===----------------------------------------------------------------------===//
// A processor: one cycle per step, four bytes per instruction.
//===----------------------------------------------------------------------===//

using RecCpu = test::RecordingCpu;

RecCpu *cpuOf(void *obj) { return RecCpu::of(obj); }

/// Runs and steps go to the shared log, where SIGINT and stops are raised;
/// a new pc is logged without either.
uint64_t toRecorder(RecCpu &, const test::CpuCall &c) {
  if (c.Slot == "run" || c.Slot == "step")
    return uint64_t(Rec->record(c.str()));
  if (c.Slot == "setPc")
    Rec->Log.push_back(c.str());
  if (c.Slot == "translateAddress")
    return c.Args[0];
  return 0;
}

vorn_CpuIface &cpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface all = test::recordingCpuIface();
    vorn_CpuIface i{};
    i.run = all.run;
    i.step = all.step;
    i.getFreq = all.getFreq;
    i.getCycles = all.getCycles;
    i.getSteps = all.getSteps;
    i.getPc = all.getPc;
    i.setPc = all.setPc;
    i.translateAddress = all.translateAddress;
    return i;
  }();
  return iface;
}

vorn_CpuVTable &cpuVTable() {
  static vorn_CpuVTable table{&cpuIface(), nullptr, nullptr, nullptr, nullptr};
  return table;
}

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  auto *cpu = new RecCpu();
  cpu->KeepsState = true;
  cpu->Freq = 50000000;
  cpu->Pc = 0x1000;
  cpu->OnCall = toRecorder;
  cpu->Quiet = {"getFreq", "getCycles", "getSteps", "getPc",
                "translateAddress"};
  vorn_initTimeSource(&cpu->Head.Super, cpu->Freq, voSE_Cpu);
  return cpu->obj();
}

void disposeCpu(void *obj) {
  vorn_deinitTimeSource(&cpuOf(obj)->Head.Super);
  delete cpuOf(obj);
}

//===----------------------------------------------------------------------===//
// A machine of one processor, "mcpu", kept outside the object's record.
//===----------------------------------------------------------------------===//

struct RecMachine {
  vorn_Object Head;
  uint64_t Nanos = 0;
  int CurrentCpu = 0;
  int AsyncStops = 0;
};

RecMachine *machineOf(void *obj) { return static_cast<RecMachine *>(obj); }

vorn_Object *MachineCpu = nullptr;

vorn_CpuExitReason machineRun(void *obj, uint64_t nanos) {
  machineOf(obj)->Nanos += nanos;
  return vorn_CpuExitReason(Rec->record(call("run", nanos)));
}

vorn_CpuExitReason machineStep(void *obj, int index, uint64_t steps) {
  machineOf(obj)->Nanos += steps;
  if (MachineCpu)
    cpuOf(MachineCpu)->advance(steps);
  return vorn_CpuExitReason(
      Rec->record("step " + std::to_string(index) + " " +
                  std::to_string(steps)));
}

vorn_CpuRef machineGetCpu(void *, unsigned index) {
  if (index != 0 || !MachineCpu)
    return {nullptr, nullptr};
  return {MachineCpu, &cpuIface()};
}

uint64_t machineTime(void *obj) { return machineOf(obj)->Nanos; }
int machineCurrentCpuId(void *obj) { return machineOf(obj)->CurrentCpu; }
void machineAsyncStop(void *obj) { machineOf(obj)->AsyncStops++; }

vorn_MachineIface &machineIface() {
  static vorn_MachineIface iface = [] {
    vorn_MachineIface i{};
    i.run = machineRun;
    i.step = machineStep;
    i.getCpu = machineGetCpu;
    i.getTime = machineTime;
    i.getCurrentCpuId = machineCurrentCpuId;
    i.asyncStop = machineAsyncStop;
    return i;
  }();
  return iface;
}

vorn_Object *createMachine(const char *, int32_t, const vorn_CreateArg *) {
  return &(new RecMachine())->Head;
}
void disposeMachine(void *obj) { delete machineOf(obj); }

vorn_Object *createPlain(const char *, int32_t, const vorn_CreateArg *) {
  return new vorn_Object();
}
void disposePlain(void *obj) { delete static_cast<vorn_Object *>(obj); }

//===----------------------------------------------------------------------===//
// The real Clock, its advances logged.
//===----------------------------------------------------------------------===//

vorn_ClockIface *RealClock = nullptr;

vorn_ClockStopReason loggedAdvance(void *obj, uint64_t cycles) {
  vorn_ClockStopReason reason = RealClock->advanceCycles(obj, cycles);
  int forced = Rec->record(call("advanceCycles", cycles));
  return forced ? vorn_ClockStopReason(forced) : reason;
}

void noteSigint(int) {}

class RunCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Rec = &Log;
    vorn_objsysClear();
    clockmodel::registerClock();

    vorn_Class *cpu = vorn_registerClass("RunTestCpu", createCpu, disposeCpu);
    ASSERT_NE(cpu, nullptr);
    vorn_qualifyAsCpu(cpu);
    vorn_publishTimeSource(cpu);
    vorn_setVTable(cpu, &cpuVTable());
    vorn_addInterface(cpu, "CpuIface", "CpuIface", &cpuIface(), 0, "");

    vorn_Class *machine =
        vorn_registerClass("RunTestMachine", createMachine, disposeMachine);
    ASSERT_NE(machine, nullptr);
    vorn_qualifyAsMachine(machine);
    vorn_addInterface(machine, "MachineIface", "MachineIface",
                      &machineIface(), 0, "");

    vorn_Class *both =
        vorn_registerClass("RunTestBoth", createMachine, disposeMachine);
    vorn_addInterface(both, "CpuIface", "CpuIface", &cpuIface(), 0, "");
    vorn_addInterface(both, "MachineIface", "MachineIface", &machineIface(),
                      0, "");
    vorn_registerClass("RunTestPlain", createPlain, disposePlain);

    Cpu = cpuOf(vorn_createObject("RunTestCpu", "rcpu", nullptr));
    ASSERT_NE(Cpu, nullptr);
    MachineCpu = vorn_createObject("RunTestCpu", "mcpu", nullptr);
    Machine = machineOf(vorn_createObject("RunTestMachine", "rmach", nullptr));
    ASSERT_NE(Machine, nullptr);
  }

  void TearDown() override {
    MachineCpu = nullptr;
    vorn_objsysClear();
    Rec = nullptr;
  }

  vorn_Object *clock(double freq) {
    vorn_CreateArg args[] = {
        {"freq", vorn_floatingPointPropval(voTY_Double, freq)}, {nullptr, {}}};
    vorn_Object *obj = vorn_createObject("Clock", "rclock", args);
    EXPECT_NE(obj, nullptr);
    RealClock =
        static_cast<vorn_ClockIface *>(vorn_getInterface(obj, "ClockIface", 0));
    Logged = *RealClock;
    Logged.advanceCycles = loggedAdvance;
    return obj;
  }

  std::string captureOut(const std::function<void()> &body) {
    testing::internal::CaptureStdout();
    body();
    outs().flush();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  Recorder Log;
  RecCpu *Cpu = nullptr;
  RecMachine *Machine = nullptr;
  vorn_ClockIface Logged = {};
};

TEST_F(RunCommandsTest, ProcessorRunLengths) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *What;
    RunArgs Args;
    Calls Expected;
  } cases[] = {
      {"cycles", {{"cycles", intArg(25000000)}},
       {"run 10000000", "run 10000000", "run 5000000"}},
      {"cycles 0 runs one second", {{"cycles", intArg(0)}},
       {"run 10000000", "run 10000000", "run 10000000", "run 10000000",
        "run 10000000"}},
      {"negative cycles run nothing", {{"cycles", intArg(-5)}}, {}},
      {"time wins over cycles",
       {{"cycles", intArg(7)}, {"time", realArg(0.5)}},
       {"run 10000000", "run 10000000", "run 5000000"}},
      {"time truncating to 0 runs one second", {{"time", realArg(1e-9)}},
       {"run 10000000", "run 10000000", "run 10000000", "run 10000000",
        "run 10000000"}},
      {"NaN time keeps the cycles",
       {{"cycles", intArg(3)}, {"time", realArg(NaN)}}, {"run 3"}},
      {"negative time runs nothing", {{"time", realArg(-1.0)}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Log.Log.clear();
    EXPECT_EQ(cpuRunCmd(c.Args, Cpu->obj(), &cpuIface()), 0);
    EXPECT_EQ(Log.Log, c.Expected);
  }
}

TEST_F(RunCommandsTest, ProcessorRunWithoutLengthGoesOnUntilAStop) {
  // One second is 5 chunks; the run is endless and ends on the exit reason.
  Log.StopAt = 12;
  EXPECT_EQ(cpuRunCmd({}, Cpu->obj(), &cpuIface()), 0);
  EXPECT_EQ(Log.Log.size(), 12u);
  EXPECT_EQ(Cpu->Cycles, 120000000);
}

TEST_F(RunCommandsTest, ClockRunLengths) {
  struct Case {
    const char *What;
    double Freq;
    RunArgs Args;
    Calls Expected;
  } cases[] = {
      {"cycles in tenths of a second", 100, {{"cycles", intArg(25)}},
       {"advanceCycles 10", "advanceCycles 10", "advanceCycles 5"}},
      {"cycles 0 runs nothing", 100, {{"cycles", intArg(0)}}, {}},
      {"negative cycles run nothing", 100, {{"cycles", intArg(-1)}}, {}},
      {"time", 100, {{"time", realArg(0.25)}},
       {"advanceCycles 10", "advanceCycles 10", "advanceCycles 5"}},
      {"NaN time keeps the cycles", 100,
       {{"cycles", intArg(4)},
        {"time", realArg(std::numeric_limits<double>::quiet_NaN())}},
       {"advanceCycles 4"}},
      {"under 10 Hz one cycle a call", 5, {{"cycles", intArg(3)}},
       {"advanceCycles 1", "advanceCycles 1", "advanceCycles 1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Log.Log.clear();
    vorn_Object *obj = clock(c.Freq);
    uint64_t before = RealClock->getCycles(obj);
    EXPECT_EQ(clockRunCmd(c.Args, obj, &Logged), 0);
    EXPECT_EQ(Log.Log, c.Expected);
    uint64_t advanced = 0;
    for (const std::string &entry : Log.Log)
      advanced += std::stoull(entry.substr(entry.find(' ') + 1));
    EXPECT_EQ(RealClock->getCycles(obj) - before, advanced);
    vorn_disposeObject(obj);
  }
}

TEST_F(RunCommandsTest, ClockRunWithoutLengthRunsUntilStopped) {
  vorn_Object *obj = clock(1e9);
  Log.StopAt = 23; // the default length is 10 chunks of 10^8 cycles
  EXPECT_EQ(clockRunCmd({}, obj, &Logged), 0);
  EXPECT_EQ(Log.Log.size(), 23u);
  EXPECT_EQ(Log.Log.front(), "advanceCycles 100000000");
}

TEST_F(RunCommandsTest, StepsAreChunked) {
  EXPECT_EQ(cpuStepCmd({}, Cpu->obj(), &cpuIface(), 25000000), 0);
  EXPECT_EQ(Log.Log, (Calls{"step 10000000", "step 10000000", "step 5000000"}));

  Log.Log.clear();
  EXPECT_EQ(cpuStepCmd({}, Cpu->obj(), &cpuIface(), 1), 0);
  EXPECT_EQ(Log.Log, Calls{"step 1"});

  // A stop reason ends the loop after that chunk.
  Log.Log.clear();
  Log.StopAt = 1;
  EXPECT_EQ(cpuStepCmd({}, Cpu->obj(), &cpuIface(), 25000000), 0);
  EXPECT_EQ(Log.Log, Calls{"step 10000000"});
}

TEST_F(RunCommandsTest, PcIsSetBeforeTheRun) {
  EXPECT_EQ(cpuStepCmd({{"pc", intArg(0x4000)}}, Cpu->obj(), &cpuIface(), 2),
            0);
  EXPECT_EQ(Log.Log, (Calls{"setPc 16384", "step 2"}));
}

// Ctrl-C inside the second chunk: that chunk completes, no third follows,
// and the handler that was there before is back afterwards.
TEST_F(RunCommandsTest, SigintEndsTheLoopAfterTheChunkAndRestoresTheHandler) {
  struct sigaction mine = {}, old = {};
  mine.sa_handler = noteSigint;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &mine, &old), 0);

  struct Case {
    const char *What;
    std::function<void()> Run;
    size_t Calls;
  } cases[] = {
      {"processor run",
       [&] { cpuRunCmd({{"cycles", intArg(100000000)}}, Cpu->obj(),
                       &cpuIface()); },
       2},
      {"endless processor run",
       [&] { cpuRunCmd({}, Cpu->obj(), &cpuIface()); }, 2},
      {"processor step",
       [&] { cpuStepCmd({}, Cpu->obj(), &cpuIface(), 100000000); }, 2},
      {"clock run", [&] { clockRunCmd({}, clock(1e9), &Logged); }, 2},
      {"machine run",
       [&] { machineRunCmd({}, &Machine->Head, &machineIface()); },
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Log.Log.clear();
    Log.SigintAt = 2;
    std::string out = captureOut(c.Run);
    EXPECT_EQ(Log.Log.size(), c.Calls);
    // The stop is said on a line of its own, after the "^C" the terminal
    // echoed, with the simulated time.
    EXPECT_TRUE(std::regex_search(
        out, std::regex("^\\nstopped at simulated time [-+.e0-9]+ s\\n")))
        << out;
    EXPECT_EQ(g_WasStopped.load(), 1);
    struct sigaction now = {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &noteSigint);
    vorn_Object *leftover = vorn_objectForName("rclock");
    if (leftover)
      vorn_disposeObject(leftover);
  }
  EXPECT_EQ(Machine->AsyncStops, 1);

  // A new run starts afresh, and one that ends by itself says nothing.
  Log.Log.clear();
  Log.SigintAt = 0;
  EXPECT_EQ(captureOut([&] {
              cpuRunCmd({{"cycles", intArg(20)}}, Cpu->obj(), &cpuIface());
            }),
            "");
  EXPECT_EQ(g_WasStopped.load(), 0);
  EXPECT_EQ(Log.Log, Calls{"run 20"});
  sigaction(SIGINT, &old, nullptr);
}

TEST_F(RunCommandsTest, MachineRunAndStep) {
  std::string out = captureOut([&] {
    machineRunCmd({{"time", realArg(0.5)}, {"cycles", intArg(3)}},
                  &Machine->Head, &machineIface());
  });
  EXPECT_EQ(Log.Log, Calls{"run 500000000"});
  EXPECT_EQ(out, "rmach: cpuidx = 0\n");

  // Without time: one second a call until a call stops. A halt, its
  // processor halted, gives the devices 10 ms more; another stop does not.
  Log.Log.clear();
  Log.StopAt = 3;
  captureOut([&] { machineRunCmd({}, &Machine->Head, &machineIface()); });
  EXPECT_EQ(Log.Log, (Calls{"run 1000000000", "run 1000000000",
                            "run 1000000000", "run 10000000"}));
  Log.Log.clear();
  Log.Stop = voCER_Break;
  captureOut([&] { machineRunCmd({}, &Machine->Head, &machineIface()); });
  EXPECT_EQ(Log.Log,
            (Calls{"run 1000000000", "run 1000000000", "run 1000000000"}));
  Log.Stop = voCER_Halt;

  // With time, one call whatever it returns.
  Log.Log.clear();
  Log.StopAt = 0;
  Machine->CurrentCpu = 0;
  out = captureOut([&] {
    machineStepCmd({{"pc", intArg(0x40)}}, &Machine->Head, &machineIface(), 0,
                   7);
  });
  EXPECT_EQ(Log.Log, Calls{"step 0 7"});
  EXPECT_EQ(out, "rmach: cpuidx = 0\n");
}

TEST_F(RunCommandsTest, ProcessorTracePrintsOneLinePerStep) {
  std::string out = captureOut(
      [&] { cpuTraceCmd({{"pc", intArg(0x40000000)}}, Cpu->obj(), &cpuIface(), 3); });
  EXPECT_EQ(out, "0x40000000 \n0x40000004 \n0x40000008 \n");

  // A step that stops is not printed.
  Log.Log.clear();
  Log.StopAt = 2;
  out = captureOut([&] { cpuTraceCmd({}, Cpu->obj(), &cpuIface(), 3); });
  EXPECT_EQ(out, "0x4000000c \n");

  EXPECT_EQ(captureOut([&] { cpuTraceCmd({}, Cpu->obj(), &cpuIface(), 0); }),
            "");
}

TEST_F(RunCommandsTest, CommandsClassifyTheObject) {
  vorn_Object *both = vorn_createObject("RunTestBoth", "rboth", nullptr);
  vorn_Object *plain = vorn_createObject("RunTestPlain", "rplain", nullptr);
  struct Case {
    const char *Command;
    vorn_Object *Obj;
    int Status;
    std::string Err;
  } cases[] = {
      {"run", both, 1, "object cannot support both CpuIface and MachineIface\n"},
      {"step", both, 1,
       "object cannot support both CpuIface and MachineIface\n"},
      {"trace", both, 1,
       "object cannot support both CpuIface and MachineIface\n"},
      {"run", plain, 1, "object does not conform to CpuIface nor MachineIface\n"},
      {"step", plain, 1, "object does not support CpuIface or MachineIface\n"},
      {"trace", plain, 1, "object does not support CpuIface or MachineIface\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + vorn_nameForObject(c.Obj));
    CommandOutcome result =
        runCommand(nullptr, c.Command, {{"obj", objectArg(c.Obj)}});
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_TRUE(Log.Log.empty());
  }

  // A clock is run, not stepped.
  vorn_Object *clk = clock(100);
  CommandOutcome run = runCommand(
      nullptr, "object-run", {{"obj", objectArg(clk)}, {"cycles", intArg(5)}});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(RealClock->getCycles(clk), 5u);
  EXPECT_EQ(runCommand(nullptr, "step", {{"obj", objectArg(clk)}}).Status, 1);

  // Step defaults to one step.
  EXPECT_EQ(runCommand(nullptr, "object-step", {{"obj", objectArg(Cpu->obj())}})
                .Status,
            0);
  EXPECT_EQ(Log.Log, Calls{"step 1"});
}

TEST_F(RunCommandsTest, BadLengthsAreRefusedBeforeAnythingRuns) {
  const double Inf = std::numeric_limits<double>::infinity();
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const char *TimeRange = ", valid is a finite number of seconds, 0 or more";
  vorn_Object *clk = clock(100);
  struct Case {
    const char *Command;
    vorn_Object *Obj;
    RunArgs Args;
    std::string Message;
  } cases[] = {
      {"run", Cpu->obj(), {{"time", realArg(-1.0)}},
       std::string("invalid time -1") + TimeRange},
      {"run", Cpu->obj(), {{"time", realArg(Inf)}},
       std::string("invalid time inf") + TimeRange},
      {"run", Cpu->obj(), {{"time", realArg(-Inf)}},
       std::string("invalid time -inf") + TimeRange},
      {"run", Cpu->obj(), {{"cycles", intArg(3)}, {"time", realArg(NaN)}},
       std::string("invalid time nan") + TimeRange},
      {"run", &Machine->Head, {{"time", realArg(-0.5)}},
       std::string("invalid time -0.5") + TimeRange},
      {"run", clk, {{"time", realArg(Inf)}},
       std::string("invalid time inf") + TimeRange},
      {"step", Cpu->obj(), {{"steps", intArg(-5)}},
       "invalid steps -5, valid is 0 or more"},
      {"step", &Machine->Head, {{"steps", intArg(-1)}},
       "invalid steps -1, valid is 0 or more"},
      {"trace", Cpu->obj(), {{"steps", intArg(INT64_MIN)}},
       "invalid steps -9223372036854775808, valid is 0 or more"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Message);
    Log.Log.clear();
    cl::Interpreter interp;
    RunArgs args = c.Args;
    args["obj"] = objectArg(c.Obj);
    uint64_t clockBefore = RealClock->getCycles(clk);
    CommandOutcome result = runCommand(&interp, c.Command, args);
    EXPECT_EQ(result.Status, -1);
    EXPECT_EQ(interp.getErrorMessage(), c.Message);
    EXPECT_TRUE(Log.Log.empty());
    EXPECT_EQ(RealClock->getCycles(clk), clockBefore);
  }

  // Zero is a length: no time is one second, no steps step nothing.
  cl::Interpreter interp;
  EXPECT_EQ(runCommand(&interp, "step",
                       {{"obj", objectArg(Cpu->obj())}, {"steps", intArg(0)}})
                .Status,
            0);
  EXPECT_TRUE(Log.Log.empty());
  EXPECT_EQ(runCommand(&interp, "run",
                       {{"obj", objectArg(Cpu->obj())}, {"time", realArg(0.0)}})
                .Status,
            0);
  EXPECT_EQ(Log.Log.size(), 5u);
}

TEST_F(RunCommandsTest, MachineProcessorIndexIsCheckedBeforeStepping) {
  struct Case {
    const char *Command;
    RunArgs Args;
    int CurrentCpu;
    int Status;
  } cases[] = {
      {"step", {{"cpuidx", intArg(1)}}, 0, 1},
      {"trace", {{"cpuidx", intArg(1)}}, 0, 1},
      {"step", {{"cpuidx", intArg(-1)}}, 0, 1},
      {"step", {}, 4, 1},
      {"trace", {}, 4, 1},
      {"step", {{"cpuidx", intArg(0)}}, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " current " +
                 std::to_string(c.CurrentCpu));
    Log.Log.clear();
    Machine->CurrentCpu = c.CurrentCpu;
    RunArgs args = c.Args;
    args["obj"] = objectArg(&Machine->Head);
    CommandOutcome result = runCommand(nullptr, c.Command, args);
    EXPECT_EQ(result.Status, c.Status);
    if (c.Status) {
      EXPECT_TRUE(Log.Log.empty());
      EXPECT_NE(result.Err.find("names no processor of machine 'rmach'"),
                std::string::npos)
          << result.Err;
    } else {
      EXPECT_EQ(Log.Log, Calls{"step 0 1"});
    }
  }
}

TEST_F(RunCommandsTest, MachineTraceStepsTheChosenProcessor) {
  cpuOf(MachineCpu)->Pc = 0x100;
  CommandOutcome result =
      runCommand(nullptr, "trace",
                 {{"obj", objectArg(&Machine->Head)}, {"steps", intArg(2)}});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(result.Out, "0x00000100 \n0x00000104 \n");
  EXPECT_EQ(Log.Log, (Calls{"step 0 1", "step 0 1"}));
}

TEST_F(RunCommandsTest, PerformanceReportOfAProcessor) {
  std::string out = captureOut([&] {
    cpuRunCmd({{"cycles", intArg(-1)}, {"perf", intArg(1)}}, Cpu->obj(),
              &cpuIface());
  });
  // Nothing ran; the report still comes, with zero differences.
  EXPECT_EQ(out.rfind("Execution time: ", 0), 0u) << out;
  EXPECT_NE(out.find(" MIPS, "), std::string::npos);
  EXPECT_NE(out.find(" MCycles/s\n"), std::string::npos);
}

// "perf" counts as a 32-bit value: a number whose low 32 bits are zero
// asks for no report.
TEST_F(RunCommandsTest, PerformanceFlagIsItsLow32Bits) {
  RunArgs wide = {{"cycles", intArg(10)}, {"perf", intArg(int64_t(1) << 32)}};
  EXPECT_EQ(captureOut([&] { cpuRunCmd(wide, Cpu->obj(), &cpuIface()); }), "");
  EXPECT_EQ(captureOut([&] {
              cpuStepCmd({{"perf", intArg(int64_t(1) << 32)}}, Cpu->obj(),
                         &cpuIface(), 1);
            }),
            "");
  EXPECT_EQ(captureOut([&] {
              machineStepCmd({{"perf", intArg(int64_t(1) << 32)}},
                             &Machine->Head, &machineIface(), 0, 1);
            }),
            "rmach: cpuidx = 0\n");
  RunArgs low = {{"cycles", intArg(10)},
                 {"perf", intArg((int64_t(1) << 32) | 1)}};
  EXPECT_EQ(captureOut([&] { cpuRunCmd(low, Cpu->obj(), &cpuIface()); })
                .rfind("Execution time: ", 0),
            0u);
}

} // namespace
} // namespace run_commands_test
