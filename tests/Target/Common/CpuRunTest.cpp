//===- CpuRunTest.cpp - Run, step and clock of the shared processor code --===//

#include "FakeProcessor.h"

#include "Support/EventTestSupport.h"

#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace vorn;
using vorn::cputest::FakeProcessor;

namespace {

constexpr int64_t MaxSteps = std::numeric_limits<int64_t>::max();

TEST(CpuStep, TargetIsStepsPlusBudgetSaturatedAtTheTop) {
  struct Case {
    int64_t From;
    uint64_t Budget;
    int64_t Target;
  } cases[] = {
      {0, 0, 0},
      {5, 10, 15},
      {100, 1, 101},
      {10, std::numeric_limits<uint64_t>::max(), MaxSteps},
      {10, uint64_t(1) << 63, MaxSteps},
      {MaxSteps - 3, 3, MaxSteps},
      {MaxSteps - 3, 4, MaxSteps},
  };
  for (const Case &c : cases) {
    FakeProcessor fake;
    fake.Cpu.Super.Steps = c.From;
    fake.StopAt = c.From; // the interpreter executes nothing
    EXPECT_EQ(cpu::step(&fake, c.Budget), voCER_Normal);
    EXPECT_EQ(fake.SeenEnd, c.Target) << c.From << " + " << c.Budget;
    EXPECT_EQ(fake.Cpu.Super.TargetSteps, c.Target);
    EXPECT_EQ(fake.SeenStart, c.From);
  }
}

TEST(CpuStep, RunsTheInterpreterToTheTargetAndKeepsItsReason) {
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 40;
  fake.Reason = voCER_Break;
  EXPECT_EQ(cpu::step(&fake, 25), voCER_Break);
  EXPECT_EQ(fake.steps(), 65);
  EXPECT_EQ(fake.Cpu.ExitReason, voCER_Break);
  EXPECT_EQ(fake.Runs, 1);
}

TEST(CpuStep, ZeroStepsStillEntersTheInterpreterAtTheCurrentCount) {
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 7;
  cpu::step(&fake, 0);
  EXPECT_EQ(fake.Runs, 1);
  EXPECT_EQ(fake.SeenEnd, 7);
  EXPECT_EQ(fake.steps(), 7);
}

TEST(CpuStep, LowersNextEventToTheTargetButNeverRaisesIt) {
  FakeProcessor fake;
  eventtest::TimeSource parent; // no null event to lower NextEvent
  fake.Cpu.Super.ParentTimeSource = parent.get();
  fake.Cpu.Super.NextEvent = MaxSteps;
  cpu::step(&fake, 30);
  EXPECT_EQ(fake.SeenNextEvent, 30);

  fake.Cpu.Super.NextEvent = 35;
  cpu::step(&fake, 100);
  EXPECT_EQ(fake.SeenNextEvent, 35);
}

TEST(CpuStep, ClearsTheRunFlagsAndChecksInterruptsUnlessHalted) {
  struct Case {
    vorn_CpuState State;
    int IrqChecks;
  } cases[] = {{voCS_Nominal, 1}, {voCS_Idling, 1}, {voCS_Halted, 0}};
  for (const Case &c : cases) {
    FakeProcessor fake;
    fake.Cpu.State = c.State;
    fake.Cpu.Flags = voCF_ExitRun | voCF_ForcedExit;
    cpu::step(&fake, 1);
    EXPECT_EQ(fake.Cpu.Flags, 0u);
    EXPECT_EQ(fake.IrqChecks, c.IrqChecks) << c.State;
  }
}

TEST(CpuStep, AProcessorOnItsOwnHasTheNullEventOnlyDuringTheRun) {
  FakeProcessor alone;
  cpu::step(&alone, 5);
  EXPECT_TRUE(alone.NullEventPosted);
  EXPECT_FALSE(vorn_eventIsScheduled(alone.Cpu.NullEventID));

  FakeProcessor member(1000000, "cpu1");
  eventtest::TimeSource parent;
  member.Cpu.Super.ParentTimeSource = parent.get();
  cpu::step(&member, 5);
  EXPECT_FALSE(member.NullEventPosted);
}

TEST(CpuStep, SynchronizingStepKeepsTheQuantumStart) {
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 50;
  fake.Cpu.Super.StartSteps = 20;
  cpu::synchronizingStep(&fake, 10);
  EXPECT_EQ(fake.SeenStart, 20);
  EXPECT_EQ(fake.steps(), 60);
  cpu::step(&fake, 10);
  EXPECT_EQ(fake.SeenStart, 60);
}

TEST(CpuStep, MeasuresHostTimeOnlyWhenAskedTo) {
  FakeProcessor fake;
  cpu::step(&fake, 10);
  EXPECT_EQ(fake.Cpu.Stats.AccumulatedTime, 0u);
  fake.Cpu.EnableExecutionTimeStat = 1;
  fake.Cpu.Stats.AccumulatedTime = 0;
  uint64_t before = vorn_timeGetMonotonicWct();
  cpu::step(&fake, 10);
  uint64_t elapsed = vorn_timeGetMonotonicWct() - before;
  EXPECT_LE(fake.Cpu.Stats.AccumulatedTime, elapsed);
}

TEST(CpuRun, CyclesBecomeStepsRoundedUp) {
  FakeProcessor fake;
  // Two cycles per instruction: 5 cycles need 3 steps.
  fake.Cpu.Super.CyclesPerInstruction = 2.0;
  fake.Cpu.Super.InstructionsPerCycle = 0.5;
  fake.Cpu.Super.Steps = 10;
  cpu::run(&fake, 5);
  EXPECT_EQ(fake.SeenEnd, 13);
  EXPECT_EQ(fake.ran(10), 3);
  // One cycle still runs one step.
  cpu::run(&fake, 1);
  EXPECT_EQ(fake.ran(13), 1);
}

TEST(CpuRun, RunUntilStopsAtTheCycleAndRunsNothingForOneInThePast) {
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 100;
  cpu::runUntil(&fake, 250);
  EXPECT_EQ(fake.SeenEnd, 250);
  EXPECT_EQ(fake.steps(), 250);

  // Behind the processor: the difference must not wrap to "for ever".
  cpu::runUntil(&fake, 40);
  EXPECT_EQ(fake.SeenEnd, 250);
  EXPECT_EQ(fake.steps(), 250);
  cpu::synchronizingRunUntil(&fake, 40);
  EXPECT_EQ(fake.SeenEnd, 250);
}

TEST(CpuRun, StepUntilTakesTheSmallerOfBudgetAndCycleAsUnsignedNumbers) {
  struct Case {
    uint64_t Cycle;
    int64_t Ran;
  } cases[] = {
      {1010, 10},  // the cycle is 10 steps ahead
      {2000, 100}, // the budget is smaller
      {1000, 0},   // the cycle is now
      {400, 100},  // behind: the unsigned difference is larger
  };
  for (const Case &c : cases) {
    FakeProcessor fake;
    fake.Cpu.Super.Steps = 1000;
    cpu::stepUntil(&fake, 100, c.Cycle);
    EXPECT_EQ(fake.ran(1000), c.Ran) << "cycle " << c.Cycle;
  }
}

TEST(CpuClock, ExitReasonsMapToStopReasons) {
  struct Case {
    vorn_CpuExitReason Exit;
    vorn_ClockStopReason Stop;
  } cases[] = {
      {voCER_Normal, voCSR_Normal},    {voCER_Trap, voCSR_Early},
      {voCER_Halt, voCSR_Early},       {voCER_Event, voCSR_Early},
      {voCER_Early, voCSR_Early},      {voCER_Break, voCSR_BreakWatch},
      {voCER_WatchR, voCSR_BreakWatch}, {voCER_WatchW, voCSR_BreakWatch},
      {voCER_Panic, voCSR_Panic},      {voCER_Sync, voCSR_Sync},
  };
  const vorn_ClockIface &clock = cpu::clockIface();
  for (const Case &c : cases) {
    FakeProcessor fake;
    fake.Reason = c.Exit;
    EXPECT_EQ(clock.step(&fake, 1), c.Stop) << c.Exit;
    EXPECT_EQ(clock.stepUntil(&fake, 1, 100), c.Stop) << c.Exit;
    EXPECT_EQ(clock.advanceCycles(&fake, 1), c.Stop) << c.Exit;
    EXPECT_EQ(clock.advanceToCycles(&fake, 100), c.Stop) << c.Exit;
    EXPECT_EQ(clock.synchronizingStep(&fake, 1), c.Stop) << c.Exit;
    EXPECT_EQ(clock.synchronizingAdvanceCycles(&fake, 1), c.Stop) << c.Exit;
  }
}

TEST(CpuClockDeathTest, AnExitReasonOutsideTheTableIsAnAssertion) {
  EXPECT_DEATH(cpu::toStopReason(vorn_CpuExitReason(1)), "return code from CPU");
  EXPECT_DEATH(cpu::toStopReason(vorn_CpuExitReason(11)), "return code from CPU");
}

TEST(CpuClock, TicksAreStepsWhateverTheCyclesPerInstruction) {
  FakeProcessor fake;
  fake.Cpu.Super.CyclesPerInstruction = 4.0;
  fake.Cpu.Super.InstructionsPerCycle = 0.25;
  const vorn_ClockIface &clock = cpu::clockIface();
  clock.setCycles(&fake, 1234);
  EXPECT_EQ(fake.steps(), 1234);
  EXPECT_EQ(clock.getCycles(&fake), 1234u);
  EXPECT_EQ(clock.getSteps(&fake), 1234u);
  // The CpuIface cycle count is converted.
  EXPECT_EQ(cpu::getCycles(&fake), 4 * 1234);
}

TEST(CpuClock, TimeFollowsTheFrequency) {
  FakeProcessor fake(1000000);
  const vorn_ClockIface &clock = cpu::clockIface();
  clock.setNanos(&fake, 3000);
  EXPECT_EQ(fake.steps(), 3);
  EXPECT_EQ(clock.getNanos(&fake), 3000u);
  clock.setSecs(&fake, 0.5);
  EXPECT_EQ(fake.steps(), 500000);
  EXPECT_DOUBLE_EQ(clock.getSecs(&fake), 0.5);
}

TEST(CpuClock, FrequencyIsStoredTruncatedAndNonPositiveOnesAreRefused) {
  FakeProcessor fake;
  const vorn_ClockIface &clock = cpu::clockIface();
  clock.setFreq(&fake, 2.7e6);
  EXPECT_EQ(fake.Cpu.Super.Frequency, 2700000);
  EXPECT_EQ(clock.getFreq(&fake), 2.7e6);
  EXPECT_EQ(cpu::getFreq(&fake), 2700000u);
  clock.setFreq(&fake, 1234.9);
  EXPECT_EQ(fake.Cpu.Super.Frequency, 1234);

  eventtest::LogCapture log;
  for (double bad : {0.0, -5.0, 0.5, std::nan("")}) {
    clock.setFreq(&fake, bad);
    EXPECT_EQ(fake.Cpu.Super.Frequency, 1234) << bad;
  }
  EXPECT_EQ(log.count(voLL_Error,
                      "processor frequency 0 Hz refused: it must be positive"),
            1u);
  EXPECT_EQ(log.entries().size(), 4u);
}

TEST(CpuControl, ForcedExitsStopAtTheNextInstructionBoundary) {
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 77;
  fake.Cpu.Super.NextEvent = 1000;
  cpu::forceEarlyExit(&fake);
  EXPECT_EQ(fake.Cpu.Flags & voCF_ForcedExit, uint32_t(voCF_ForcedExit));
  EXPECT_EQ(fake.Cpu.ForceReturnResult, voCER_Early);
  EXPECT_EQ(fake.Cpu.Super.NextEvent, 77);
  cpu::forceSpecificExit(&fake, voCER_Sync);
  EXPECT_EQ(fake.Cpu.ForceReturnResult, voCER_Sync);
}

TEST(CpuControl, WakeUpReturnsOnlyAnIdlingPoweredProcessorToNominal) {
  struct Case {
    vorn_CpuState State;
    vorn_PowerState Power;
    int Result;
    vorn_CpuState After;
  } cases[] = {
      {voCS_Idling, voPS_On, 1, voCS_Nominal},
      {voCS_Idling, voPS_Off, 0, voCS_Idling},
      {voCS_Nominal, voPS_On, 0, voCS_Nominal},
      {voCS_Halted, voPS_On, 0, voCS_Halted},
  };
  for (const Case &c : cases) {
    FakeProcessor fake;
    fake.Cpu.State = c.State;
    fake.Cpu.PowerState = c.Power;
    fake.Cpu.SkipNextIdleTag = 0;
    EXPECT_EQ(cpu::wakeUp(&fake), c.Result);
    EXPECT_EQ(fake.Cpu.State, c.After);
    EXPECT_EQ(fake.Cpu.SkipNextIdleTag, ~uint64_t(0));
  }
}

TEST(CpuControl, TheHaltEventLeavesTheRunWithHalt) {
  FakeProcessor fake;
  fake.HaltInRun = true;
  EXPECT_EQ(cpu::step(&fake, 20), voCER_Halt);
  EXPECT_EQ(fake.Cpu.State, voCS_Halted);
  EXPECT_EQ(fake.Cpu.Super.NextEvent, 20);
  EXPECT_EQ(fake.Cpu.ExitReason, voCER_Halt);
  // A halted processor is left alone: the run ends normally.
  EXPECT_EQ(cpu::step(&fake, 5), voCER_Normal);
  EXPECT_EQ(fake.Cpu.State, voCS_Halted);
}

TEST(CpuControl, ProfilingIsStickyFlagsBitOne) {
  FakeProcessor fake;
  fake.Cpu.StickyFlags = voSF_KeepRunningWhenHalted;
  cpu::enableProfiling(&fake);
  EXPECT_EQ(fake.Cpu.StickyFlags, 3u);
  cpu::step(&fake, 1);
  EXPECT_EQ(fake.Cpu.StickyFlags, 3u);
  cpu::disableProfiling(&fake);
  EXPECT_EQ(fake.Cpu.StickyFlags, 1u);
}

TEST(CpuControl, CommonSlotsAreTheSharedFunctions) {
  vorn_CpuIface iface{};
  cpu::fillCommonSlots(iface);
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 3;
  EXPECT_EQ(iface.step(&fake, 4), voCER_Normal);
  EXPECT_EQ(iface.getSteps(&fake), 7);
  EXPECT_EQ(iface.getState(&fake), voCS_Nominal);
  EXPECT_EQ(iface.reset, nullptr); // model slots stay for the model
  EXPECT_EQ(iface.getPc, nullptr);
}

// Powering off idles a nominal processor and makes the run look at its
// events; powering on wakes it; setting the state it has changes nothing.
TEST(CpuControl, PowerSlotsIdleAndWakeTheProcessor) {
  vorn_CpuIface iface{};
  cpu::fillCommonSlots(iface);
  FakeProcessor fake;
  fake.Cpu.Super.Steps = 5;
  fake.Cpu.Super.NextEvent = 100;
  iface.setPowerState(&fake, voPS_Off);
  EXPECT_EQ(iface.getPowerState(&fake), voPS_Off);
  EXPECT_EQ(fake.Cpu.State, voCS_Idling);
  EXPECT_EQ(fake.Cpu.Super.NextEvent, 5);
  fake.Cpu.Super.NextEvent = 100;
  iface.setPowerState(&fake, voPS_Off);
  EXPECT_EQ(fake.Cpu.Super.NextEvent, 100);
  iface.setPowerState(&fake, voPS_On);
  EXPECT_EQ(iface.getPowerState(&fake), voPS_On);
  EXPECT_EQ(fake.Cpu.State, voCS_Nominal);
  EXPECT_EQ(fake.Cpu.Super.NextEvent, 5);
  // A halted processor stays halted across a power cycle.
  fake.Cpu.State = voCS_Halted;
  iface.setPowerState(&fake, voPS_Off);
  iface.setPowerState(&fake, voPS_On);
  EXPECT_EQ(fake.Cpu.State, voCS_Halted);
}

} // namespace
