//===- MachineTest.cpp - Quanta, events, stops and steps of the machine ---===//
//
// The processors are recording fakes: runUntil moves a processor to the
// cycle asked for (one cycle per step), stepUntil executes the steps asked
// for up to that cycle, their synchronizing forms alike, and a test may
// script the reason of any call. The traces hold only these four and
// reset.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include "../../Support/FakeCpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::RecordingCpu;

/// A fake processor with scripted exit reasons: the n-th call (counting
/// every run and step form together) answers Reasons[n] when present.
struct TimedCpu : RecordingCpu {
  // Keyed by the zero-based index of the call. An index without an entry answers voCER_Normal, so
  // a test scripts only the calls that should stop.
  std::map<size_t, vorn_CpuExitReason> Reasons;
  // Advances on every run or step call, scripted or not. A getState query returns before it is
  // counted and so does not shift the indices.
  size_t RunCalls = 0;
  // Called after the cycles have moved and before the exit reason is looked up, so a hook sees the
  // new Cycles and may change State or call the machine.
  std::function<void()> DuringRun;
  vorn_CpuState State = voCS_Nominal; ///< what getState answers
};

// The cast from void applies no offset, so it relies on the object pointer and the TimedCpu
// sharing one address.
TimedCpu *timed(void *Obj) { return static_cast<TimedCpu *>(Obj); }

// Installed as OnCall of each fake. It answers state queries from State, moves the cycles for the
// four run and step forms, and answers 0 to any other slot.
uint64_t answer(RecordingCpu &Base, const test::CpuCall &Call) {
  TimedCpu &Cpu = static_cast<TimedCpu &>(Base);
  // Moves forward only. advance takes an unsigned count, so without the check a target behind the
  // processor would wrap to a huge distance.
  auto MoveTo = [&](int64_t Cycle) {
    if (Cycle > Cpu.Cycles)
      Cpu.advance(static_cast<uint64_t>(Cycle - Cpu.Cycles));
  };
  if (Call.Slot == "getState")
    return Cpu.State;
  // A run form carries the target cycle in its first argument; a step form carries the count first
  // and the limit second. From cycle 0, "stepUntil 3 500" ends at 3, while "stepUntil 8 5" is cut
  // at 5.
  if (Call.Slot == "runUntil" || Call.Slot == "synchronizingRunUntil")
    MoveTo(static_cast<int64_t>(Call.Args[0]));
  else if (Call.Slot == "stepUntil" || Call.Slot == "synchronizingStepUntil")
    MoveTo(std::min(Cpu.Cycles + static_cast<int64_t>(Call.Args[0]),
                    static_cast<int64_t>(Call.Args[1])));
  else
    return 0;
  if (Cpu.DuringRun)
    Cpu.DuringRun();
  // The post-increment makes the first call look up index 0.
  auto It = Cpu.Reasons.find(Cpu.RunCalls++);
  return It == Cpu.Reasons.end() ? voCER_Normal : It->second;
}

// One static table serves every fake, so its address stays valid for the class registered with it.
vorn_CpuIface &timedIface() {
  static vorn_CpuIface Iface = test::recordingCpuIface();
  return Iface;
}

vorn_Object *createTimed(const char *, int32_t, const vorn_CreateArg *) {
  TimedCpu *Cpu = new TimedCpu();
  Cpu->KeepsState = true;
  // At 50 MHz a cycle lasts 20 ns, so the machine's default quantum of 10000 ns is 500 cycles. The
  // cycle numbers expected in the traces follow from this.
  Cpu->Freq = 50000000;
  // These queries are kept out of the trace, so the expectations do not depend on how often the
  // machine asks them.
  Cpu->Quiet = {"getFreq", "getCycles", "getSteps", "getState"};
  Cpu->OnCall = answer;
  vorn_initTimeSource(Cpu->ts(), Cpu->Freq, voSE_Cpu);
  return Cpu->obj();
}

// The time source lives inside the fake and was set up in createTimed, so it has to be taken down
// before the memory is freed.
void disposeTimed(void *Obj) {
  vorn_deinitTimeSource(timed(Obj)->ts());
  delete timed(Obj);
}

// Shared by all tests through the log callback; SetUp empties it so that one test does not see the
// errors of another.
std::vector<std::string> &errors() {
  static std::vector<std::string> Lines;
  return Lines;
}

// Keeps only messages whose level is numerically at or below voLL_Error. A null message is stored
// as an empty string, because a std::string cannot be built from null.
void collect(void *, vorn_Object *, unsigned, vorn_LogLevel Level,
             const char *Message) {
  if (Level <= voLL_Error)
    errors().push_back(Message ? Message : "");
}

class MachineTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // GoogleTest calls this once per suite name, and MachineDeathTest is a second name for the
    // same fixture. The flag keeps the plugin and the class from being registered twice in one
    // process.
    static bool Loaded = false;
    if (Loaded)
      return;
    Loaded = true;
    vorn_pluginPathAppend(VORN_MACHINE_PLUGIN_DIR);
    ASSERT_EQ(vorn_loadPlugin("Machine"), 0);
    vorn_Class *Cls =
        vorn_registerClass("MachineTestCpu", createTimed, disposeTimed);
    ASSERT_NE(Cls, nullptr);
    vorn_qualifyAsCpu(Cls);
    vorn_addInterface(Cls, "CpuIface", "vorn::CpuIface", &timedIface(), 0,
                      "");
  }
  void SetUp() override {
    errors().clear();
    // Installed before the machine is created, so that errors logged during creation are collected
    // too.
    vorn_logSetAdvancedFunc(collect, nullptr);
    M = vorn_createObject("Machine", "machine0", nullptr);
    ASSERT_NE(M, nullptr);
    Iface = static_cast<vorn_MachineIface *>(
        vorn_getInterface(M, "MachineIface", 0));
    ASSERT_NE(Iface, nullptr);
  }
  void TearDown() override {
    // The objects go first, while the collector is still installed, so messages from their
    // disposal do not reach the default log.
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  /// A processor added through the "cpus" writer.
  TimedCpu *addCpu(const std::string &Name) {
    vorn_Object *Obj = vorn_createObject("MachineTestCpu", Name.c_str(),
                                         nullptr);
    EXPECT_NE(Obj, nullptr);
    // The index is 0 on every call, yet the processors line up in the order written: the
    // sixty-fourth one is found at id 63.
    vorn_writeValueObj(M, "cpus", Obj, 0);
    return timed(Obj);
  }
  uint64_t prop(const char *Name) { return vorn_readValueUnsigned(M, Name, 0); }
  // The machine object is itself read as a time source. Its steps are nanoseconds, whereas those
  // of a processor are cycles.
  vorn_TimeSource *ts() { return reinterpret_cast<vorn_TimeSource *>(M); }

  vorn_Object *M = nullptr;
  vorn_MachineIface *Iface = nullptr;
};

using Trace = std::vector<std::string>;

// The target of 25000 ns falls in the middle of the third quantum, which therefore ends at 25000 /
// 20 = 1250 cycles instead of 1500.
TEST_F(MachineTest, RunCutsTheLastQuantumAtTheTarget) {
  TimedCpu *Cpu = addCpu("cpu0");
  EXPECT_EQ(Iface->run(M, 25000), voCER_Normal);
  // 10000, 20000 and 25000 ns at 50 MHz.
  EXPECT_EQ(Cpu->trace(),
            (Trace{"runUntil 500", "runUntil 1000", "runUntil 1250"}));
  EXPECT_EQ(prop("quantaStart"), 25000u);
  EXPECT_EQ(Iface->getTime(M), 25000u);
  EXPECT_EQ(ts()->Steps, 25000);
}

/// The machine's events, recorded with the machine's time when they fire.
std::vector<int64_t> &firings() {
  static std::vector<int64_t> At;
  return At;
}

// Reads the time from the object the event was published for, so that object must begin with a
// time source, as the machine does.
void fire(vorn_Event *Ev) {
  firings().push_back(
      reinterpret_cast<vorn_TimeSource *>(Ev->Obj)->Steps);
}

TEST_F(MachineTest, AnEventCutsTheQuantum) {
  firings().clear();
  TimedCpu *Cpu = addCpu("cpu0");
  int64_t Id = vorn_eventPublish("machine-test-event", M, fire);
  // 3000 ns are 150 cycles. The processor is brought there first, the event fires with the machine
  // at exactly 3000, and the run then goes on to its target at 500.
  vorn_eventPostNanos(ts(), Id, 3000, voSE_Cpu);
  EXPECT_EQ(Iface->run(M, 10000), voCER_Normal);
  EXPECT_EQ(Cpu->trace(), (Trace{"runUntil 150", "runUntil 500"}));
  EXPECT_EQ(firings(), (std::vector<int64_t>{3000}));
}

TEST_F(MachineTest, IdleProcessorsWithoutEventsIdleThroughTheRunAtOnce) {
  TimedCpu *Cpus[] = {addCpu("cpu0"), addCpu("cpu1")};
  for (TimedCpu *Cpu : Cpus)
    Cpu->State = voCS_Idling;
  // 1 s: the first quantum, then one to the target (5e7 cycles), not
  // 100000 quanta.
  EXPECT_EQ(Iface->run(M, 1000000000), voCER_Normal);
  for (TimedCpu *Cpu : Cpus)
    EXPECT_EQ(Cpu->trace(), (Trace{"runUntil 500", "runUntil 50000000"}));
  EXPECT_EQ(Iface->getTime(M), 1000000000u);
}

TEST_F(MachineTest, AnIdleQuantumEndsAtAProcessorsEventAndAtTheMachines) {
  firings().clear();
  TimedCpu *Idle = addCpu("cpu0");
  TimedCpu *Woken = addCpu("cpu1");
  // Both must report idling for the long quantum; the machine's event at 30000 ns is cycle 1500.
  Idle->State = Woken->State = voCS_Idling;
  // cpu1's own event at cycle 2001 (40020 ns) wakes it; the machine's at
  // 30000 ns comes first.
  int64_t CpuEvent = vorn_eventPublish("machine-test-cpu-event", Woken, fire);
  // The fake does not work through its own event queue, so this event is never recorded in
  // firings. Only its due time matters, as a limit of the idle quantum.
  vorn_eventPostCycles(Woken->ts(), CpuEvent, 2001, voSE_Cpu);
  int64_t MachineEvent = vorn_eventPublish("machine-test-event", M, fire);
  vorn_eventPostNanos(ts(), MachineEvent, 30000, voSE_Cpu);
  // The cycles have already moved when this runs, so cpu1 is awake by the time the call that
  // reaches 2001 returns.
  Woken->DuringRun = [Woken] {
    if (Woken->Cycles >= 2001)
      Woken->State = voCS_Nominal;
  };
  EXPECT_EQ(Iface->run(M, 60000), voCER_Normal);
  // 10000 ns, the machine's event, cpu1's (40020 ns, 2001 cycles rounded
  // up to 2001), then quanta of 10000 ns again.
  Trace Expected{"runUntil 500", "runUntil 1500", "runUntil 2001",
                 "runUntil 2501", "runUntil 3000"};
  EXPECT_EQ(Woken->trace(), Expected);
  // cpu0 goes on idling, but one awake processor is enough to bring back the ordinary quanta for
  // both: 2001 + 500 = 2501, then the target at 3000.
  EXPECT_EQ(Idle->trace(), Expected);
  EXPECT_EQ(firings(), (std::vector<int64_t>{30000}));
}

// The event at 15000 ns lies inside the second quantum and fires at its own time, not at the
// quantum's end.
TEST_F(MachineTest, WithoutProcessorsTheEventsStillRun) {
  firings().clear();
  int64_t Id = vorn_eventPublish("machine-test-event", M, fire);
  vorn_eventPostNanos(ts(), Id, 15000, voSE_Cpu);
  EXPECT_EQ(Iface->run(M, 25000), voCER_Normal);
  EXPECT_EQ(firings(), (std::vector<int64_t>{15000}));
  EXPECT_EQ(prop("quantaStart"), 25000u);
}

TEST_F(MachineTest, ABreakpointResumesTheQuantumAtTheStoppedProcessor) {
  std::vector<TimedCpu *> Cpus;
  for (int I = 0; I < 4; ++I)
    Cpus.push_back(addCpu("cpu" + std::to_string(I)));
  // The fake moves to cycle 500 before it answers, so processor 1 reports the break with its
  // cycles already at the quantum's end.
  Cpus[1]->Reasons[0] = voCER_Break;
  EXPECT_EQ(Iface->run(M, 10000), voCER_Break);
  EXPECT_EQ(Iface->getCurrentCpuId(M), 1);
  EXPECT_EQ(Iface->getCurrentCpu(M).Obj, Cpus[1]->obj());
  EXPECT_EQ(Cpus[2]->trace(), Trace{});

  // The time given to run counts from quantaStart, which the break left at 0, so this call has the
  // same target as the first one.
  EXPECT_EQ(Iface->run(M, 10000), voCER_Normal);
  // Processor 0 had reached the quantum end: it is not run again.
  EXPECT_EQ(Cpus[0]->trace(), (Trace{"runUntil 500"}));
  // Processor 1 goes on in the quantum it began.
  EXPECT_EQ(Cpus[1]->trace(),
            (Trace{"runUntil 500", "synchronizingRunUntil 500"}));
  for (int I : {2, 3})
    EXPECT_EQ(Cpus[I]->trace(), (Trace{"runUntil 500"})) << I;
  // Once the quantum is complete, the current processor goes back to the first.
  EXPECT_EQ(Iface->getCurrentCpuId(M), 0);
  EXPECT_EQ(prop("quantaStart"), 10000u);
}

TEST_F(MachineTest, AProcessorFarAheadWaitsForTheMachine) {
  // cpu0 ran 20 ms on its own, 1000000 cycles at 50 MHz, ahead of the
  // machine by far more than a quantum; even halted it does not stop
  // the machine, which runs cpu1 and catches up with cpu0 first.
  TimedCpu *Ahead = addCpu("cpu0");
  TimedCpu *Other = addCpu("cpu1");
  Ahead->advance(1000000);
  // The script stays unused in the first run, since cpu0 is not called at all; a call would have
  // ended the run with voCER_Halt.
  Ahead->Reasons[0] = voCER_Halt;
  EXPECT_EQ(Iface->run(M, 20000), voCER_Normal);
  EXPECT_EQ(Ahead->trace(), Trace{});
  EXPECT_EQ(Other->trace(), (Trace{"runUntil 500", "runUntil 1000"}));
  EXPECT_EQ(prop("quantaStart"), 20000u);
  // Within a quantum's length of the machine it is run as any other.
  Ahead->Reasons.clear();
  // The quantum now ends at 20000 + 10000000 ns, which is cycle 501000. cpu0 already stands at
  // 1000000, so the call is recorded but does not move it.
  vorn_writeValueUnsigned(M, "quanta", 10000000, 0);
  EXPECT_EQ(Iface->run(M, 10000000), voCER_Normal);
  EXPECT_EQ(Ahead->trace(), (Trace{"runUntil 501000"}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(MachineTest, ProcessorStopsArePassedOn) {
  const vorn_CpuExitReason Reasons[] = {voCER_Halt, voCER_WatchR,
                                        voCER_WatchW, voCER_Trap};
  for (vorn_CpuExitReason Reason : Reasons) {
    SCOPED_TRACE(Reason);
    // Each reason gets a machine of its own. The old objects are cleared first because SetUp and
    // addCpu use the names machine0 and cpu0 again.
    vorn_objsysClearObjects();
    SetUp();
    TimedCpu *Cpu = addCpu("cpu0");
    // Index 1 is the second quantum. The first completes, so quantaStart stays at 10000, the start
    // of the quantum that was stopped.
    Cpu->Reasons[1] = Reason;
    EXPECT_EQ(Iface->run(M, 30000), Reason);
    EXPECT_EQ(prop("quantaStart"), 10000u);
  }
}

TEST_F(MachineTest, AsyncStopEndsTheRunAtTheQuantumEnd) {
  TimedCpu *Cpu = addCpu("cpu0");
  vorn_MachineIface *I = Iface;
  vorn_Object *Machine = M;
  // The stop is requested in the middle of the first quantum. That quantum is still completed, and
  // the run reports voCER_Normal although its target is far off.
  Cpu->DuringRun = [I, Machine] { I->asyncStop(Machine); };
  EXPECT_EQ(Iface->run(M, 1000000000), voCER_Normal);
  EXPECT_EQ(prop("quantaStart"), 10000u);
  EXPECT_EQ(Cpu->trace(), (Trace{"runUntil 500"}));
}

// Writing quantaStart also sets the machine's time and its start steps. The end is derived from
// start and length on either write: 50000 + 10000, then 50000 + 3000.
TEST_F(MachineTest, QuantumWritesMoveTheQuantumEnd) {
  vorn_writeValueUnsigned(M, "quantaStart", 50000, 0);
  EXPECT_EQ(prop("quantaEnd"), 60000u);
  EXPECT_EQ(ts()->Steps, 50000);
  EXPECT_EQ(ts()->StartSteps, 50000);
  vorn_writeValueUnsigned(M, "quanta", 3000, 0);
  EXPECT_EQ(prop("quanta"), 3000u);
  EXPECT_EQ(prop("quantaEnd"), 53000u);
}

TEST_F(MachineTest, AtMostSixtyFourProcessorsAreWritten) {
  for (int I = 0; I < 64; ++I)
    addCpu("cpu" + std::to_string(I));
  // The mask has one bit per processor written, so 64 of them fill it; this is why a further one
  // is refused.
  EXPECT_EQ(prop("syncMask"), ~uint64_t(0));
  EXPECT_TRUE(errors().empty());
  addCpu("cpu64");
  EXPECT_EQ(errors(), (Trace{"machine cannot contain more than 64 CPUs"}));
  EXPECT_EQ(vorn_getPropDynLength(M, "cpus"), 64);
  EXPECT_EQ(Iface->getCpu(M, 63).Obj, vorn_objectForName("cpu63"));
  EXPECT_EQ(Iface->getCpu(M, 64).Obj, nullptr);
  EXPECT_EQ(Iface->getCpu(M, 64).Iface, nullptr);
}

// A connection extends the list without going through the writer, so getCpu finds the second
// processor while the mask keeps only bit 0.
TEST_F(MachineTest, ConnectionsLeaveTheSyncMask) {
  addCpu("cpu0");
  vorn_Object *Second = vorn_createObject("MachineTestCpu", "cpu1", nullptr);
  ASSERT_EQ(vorn_connect(M, "cpus", Second, "CpuIface"), 0);
  EXPECT_EQ(prop("syncMask"), 1u);
  EXPECT_EQ(Iface->getCpu(M, 1).Obj, Second);
  EXPECT_EQ(Iface->getCpu(M, 2).Obj, nullptr);
}

// Connecting is not limited to 64, so run and step check the count themselves. Each logs one error
// and answers voCER_Panic before any processor is called.
TEST_F(MachineTest, AListGrownBeyondSixtyFourIsNotRun) {
  for (int I = 0; I < 65; ++I) {
    std::string Name = "cpu" + std::to_string(I);
    vorn_Object *Cpu = vorn_createObject("MachineTestCpu", Name.c_str(),
                                         nullptr);
    ASSERT_EQ(vorn_connect(M, "cpus", Cpu, "CpuIface"), 0);
  }
  EXPECT_EQ(Iface->run(M, 10000), voCER_Panic);
  EXPECT_EQ(Iface->step(M, 0, 1), voCER_Panic);
  EXPECT_EQ(timed(vorn_objectForName("cpu0"))->trace(), Trace{});
  EXPECT_EQ(errors().size(), 2u);
  EXPECT_EQ(errors().front(), "machine cannot contain more than 64 CPUs");
}

TEST_F(MachineTest, StepStopsInsideTheQuantumAndResumesThere) {
  TimedCpu *First = addCpu("cpu0");
  TimedCpu *Second = addCpu("cpu1");
  // Processors ahead of the stepped one in the list first run to the quantum's end. The stepped
  // one then executes 3 steps, and the quantum stays open with quantaStart at 0.
  EXPECT_EQ(Iface->step(M, 1, 3), voCER_Normal);
  EXPECT_EQ(First->trace(), (Trace{"runUntil 500"}));
  EXPECT_EQ(Second->trace(), (Trace{"stepUntil 3 500"}));
  EXPECT_EQ(Second->ts()->Steps, 3);
  EXPECT_EQ(Iface->getCurrentCpuId(M), 1);
  EXPECT_EQ(prop("quantaStart"), 0u);
  // The run finishes the quantum from processor 1.
  EXPECT_EQ(Iface->run(M, 10000), voCER_Normal);
  EXPECT_EQ(First->trace(), (Trace{"runUntil 500"}));
  EXPECT_EQ(Second->trace(),
            (Trace{"stepUntil 3 500", "synchronizingRunUntil 500"}));
}

TEST_F(MachineTest, ProcessorsKeepTheStartOfTheQuantumTheyBegan) {
  TimedCpu *First = addCpu("cpu0");
  TimedCpu *Second = addCpu("cpu1");
  // A value the machine would not produce itself, so any write to StartSteps within the quantum
  // shows up.
  First->ts()->StartSteps = Second->ts()->StartSteps = -7;
  EXPECT_EQ(Iface->step(M, 1, 3), voCER_Normal);
  // The second step resumes an open quantum, hence the synchronizing form; cpu0 is already at the
  // end and is not called again.
  EXPECT_EQ(Iface->step(M, 1, 3), voCER_Normal);
  EXPECT_EQ(Second->ts()->StartSteps, -7) << "moved within the quantum";
  EXPECT_EQ(Iface->run(M, 20000), voCER_Normal);
  EXPECT_EQ(First->trace(), (Trace{"runUntil 500", "runUntil 1000"}));
  EXPECT_EQ(Second->trace(),
            (Trace{"stepUntil 3 500", "synchronizingStepUntil 3 500",
                   "synchronizingRunUntil 500", "runUntil 1000"}));
  // Each quantum end moves them to where the next quantum begins.
  for (TimedCpu *Cpu : {First, Second}) {
    EXPECT_EQ(Cpu->ts()->Steps, 1000);
    EXPECT_EQ(Cpu->ts()->StartSteps, 1000);
  }
}

TEST_F(MachineTest, AStepAcrossQuantaExecutesTheCountAskedFor) {
  TimedCpu *Cpu = addCpu("cpu0");
  vorn_writeValueUnsigned(M, "quanta", 100, 0); // 5 cycles at 50 MHz
  EXPECT_EQ(Iface->step(M, 0, 8), voCER_Normal);
  // The first quantum has room for 5 of the 8 steps, so the remaining 3 are asked for in the next
  // one, which is limited by cycle 10.
  EXPECT_EQ(Cpu->trace(), (Trace{"stepUntil 8 5", "stepUntil 3 10"}));
  EXPECT_EQ(Cpu->ts()->Steps, 8);
  EXPECT_EQ(prop("quantaStart"), 100u);
}

TEST_F(MachineTest, AStepStopsAtABreakpointOfAnotherProcessor) {
  TimedCpu *First = addCpu("cpu0");
  TimedCpu *Second = addCpu("cpu1");
  // cpu0 runs before the stepped processor, so its break ends the step before cpu1 has executed
  // anything.
  First->Reasons[0] = voCER_Break;
  EXPECT_EQ(Iface->step(M, 1, 1), voCER_Break);
  EXPECT_EQ(Iface->getCurrentCpuId(M), 0);
  EXPECT_EQ(Second->trace(), Trace{});
}

TEST_F(MachineTest, AStepOfAMissingProcessorIsRefused) {
  addCpu("cpu0");
  EXPECT_EQ(Iface->step(M, 1, 1), voCER_Panic);
  // A negative id is refused like one past the end, with its own error line.
  EXPECT_EQ(Iface->step(M, -1, 1), voCER_Panic);
  EXPECT_EQ(errors(), (Trace{"no processor 1 in the machine",
                             "no processor -1 in the machine"}));
}

TEST_F(MachineTest, ResetGoesToProcessorsThenDevices) {
  TimedCpu *Cpu = addCpu("cpu0");
  // The device is the same fake class, so that its trace shows the reset and its argument.
  vorn_Object *Device = vorn_createObject("MachineTestCpu", "dev0", nullptr);
  ASSERT_EQ(vorn_connect(M, "devices", Device, "CpuIface"), 0);
  Iface->reset(M, 2);
  EXPECT_EQ(Cpu->trace(), (Trace{"reset 2"}));
  EXPECT_EQ(timed(Device)->trace(), (Trace{"reset 2"}));
  // The machine's generic reset interface leads to the same processors as its own reset.
  auto *Reset = static_cast<vorn_ResetIface *>(
      vorn_getInterface(M, "ResetIface", 0));
  ASSERT_NE(Reset, nullptr);
  Reset->reset(M, 1);
  EXPECT_EQ(Cpu->trace(), (Trace{"reset 2", "reset 1"}));
}

using MachineDeathTest = MachineTest;

// EXPECT_DEATH runs the call in a child process and matches the text against its error output.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(MachineDeathTest, ResetOfNoMachineIsABug) {
  EXPECT_DEATH(Iface->reset(nullptr, 0), "machine reset on null-machine");
}

} // namespace
} // namespace vorn
