//===- RunCommandsPluginTest.cpp - Run commands on the test plug-in -------===//
//
// The run, step and trace commands on the processors and the machine of
// libVORNTestCpu.so (from plugins/ beside this executable): a machine over
// two processors, with the calls every object records read back from its
// "calls" text.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include "../CommandTestSupport.h"
#include "../TestCpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace vorn::cmdtest;
using namespace vorn::cputest;

namespace run_commands_plugin_test {
namespace {

void setI64(vorn_Object *obj, const char *prop, int64_t value) {
  vorn_Propval v{};
  v.Typ = voTY_I64;
  v.i64 = value;
  vorn_writeValue(obj, prop, v, 0);
}

class RunCommandsPluginTest : public TestCpuMachineTest {
protected:
  void clearAll() {
    clearCalls(Cpu0);
    clearCalls(Cpu1);
    clearCalls(Machine);
  }
};

TEST_F(RunCommandsPluginTest, ProcessorStepRunAndTrace) {
  CommandOutcome step = runCommand(
      nullptr, "step", {{"obj", objectArg(Cpu0)}, {"steps", intArg(25000000)}});
  EXPECT_EQ(step.Status, 0);
  EXPECT_EQ(calls(Cpu0), "step 10000000\nstep 10000000\nstep 5000000\n");

  // The test processor runs at 50 MHz: one second is five chunks.
  clearCalls(Cpu0);
  EXPECT_EQ(runCommand(nullptr, "run",
                       {{"obj", objectArg(Cpu0)}, {"cycles", intArg(0)}})
                .Status,
            0);
  EXPECT_EQ(calls(Cpu0), "run 10000000\nrun 10000000\nrun 10000000\n"
                         "run 10000000\nrun 10000000\n");

  clearCalls(Cpu0);
  CommandOutcome trace = runCommand(nullptr, "trace",
                                    {{"obj", objectArg(Cpu0)},
                                     {"steps", intArg(3)},
                                     {"pc", intArg(0x40000000)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, "0x40000000 word 0x00000000\n"
                       "0x40000004 word 0x00000000\n"
                       "0x40000008 word 0x00000000\n");
  EXPECT_EQ(calls(Cpu0), "setPc 0x40000000\nstep 1\nstep 1\nstep 1\n");
}

TEST_F(RunCommandsPluginTest, ATraceEndsBeforeTheStepThatHalts) {
  setI64(Cpu0, "haltAtStep", 2);
  CommandOutcome trace = runCommand(
      nullptr, "trace", {{"obj", objectArg(Cpu0)}, {"steps", intArg(3)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, "0x00000000 word 0x00000000\n");
}

TEST_F(RunCommandsPluginTest, SigintInTheSecondProcessorCall) {
  setI64(Cpu0, "sigintAtCall", 2);
  EXPECT_EQ(runCommand(nullptr, "step",
                       {{"obj", objectArg(Cpu0)}, {"steps", intArg(50000000)}})
                .Status,
            0);
  EXPECT_EQ(calls(Cpu0), "step 10000000\nstep 10000000\n");
}

TEST_F(RunCommandsPluginTest, SigintStopsAMachineAtOnce) {
  // The second machine call is interrupted inside its first processor; the
  // machine is told to stop, so the second processor does not run again.
  setI64(Cpu0, "sigintAtCall", 2);
  CommandOutcome run =
      runCommand(nullptr, "run", {{"obj", objectArg(Machine)}});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(calls(Machine), "run 1000000000\nrun 1000000000\n");
  EXPECT_EQ(calls(Cpu1), "run 50000000\n");
  EXPECT_EQ(run.Out,
            "\nstopped at simulated time 1 s\nmachine0: cpuidx = 0\n");
}

TEST_F(RunCommandsPluginTest, MachineRunStepAndTrace) {
  CommandOutcome run = runCommand(nullptr, "object-run",
                                  {{"obj", objectArg(Machine)},
                                   {"time", realArg(0.5)},
                                   {"cycles", intArg(7)},
                                   {"pc", intArg(0x2000)}});
  EXPECT_EQ(run.Status, 0);
  // The machine's current processor is the last one it ran.
  EXPECT_EQ(run.Out, "machine0: cpuidx = 1\n");
  EXPECT_EQ(calls(Machine), "run 500000000\n");
  EXPECT_EQ(calls(Cpu0), "setPc 0x2000\nrun 25000000\n");
  EXPECT_EQ(calls(Cpu1), "setPc 0x2000\nrun 25000000\n");

  // pc has no effect on a machine step or trace.
  clearAll();
  CommandOutcome step = runCommand(nullptr, "step",
                                   {{"obj", objectArg(Machine)},
                                    {"cpuidx", intArg(1)},
                                    {"steps", intArg(3)},
                                    {"pc", intArg(0)}});
  EXPECT_EQ(step.Status, 0);
  EXPECT_EQ(calls(Machine), "step 1 3\n");
  EXPECT_EQ(calls(Cpu1), "step 3\n");

  clearAll();
  uint64_t pc = vorn_cpuGetPc(Cpu1);
  char expected[64];
  std::snprintf(expected, sizeof expected,
                "0x%08llx word 0x00000000\n0x%08llx word 0x00000000\n",
                (unsigned long long)pc, (unsigned long long)pc + 4);
  CommandOutcome trace = runCommand(nullptr, "trace",
                                    {{"obj", objectArg(Machine)},
                                     {"cpuidx", intArg(1)},
                                     {"steps", intArg(2)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, expected);
  EXPECT_EQ(calls(Machine), "step 1 1\nstep 1 1\n");

  clearAll();
  CommandOutcome none = runCommand(
      nullptr, "step", {{"obj", objectArg(Machine)}, {"cpuidx", intArg(2)}});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err, "cpuidx 2 names no processor of machine 'machine0'\n");
  EXPECT_EQ(calls(Machine), "");
}

TEST_F(RunCommandsPluginTest, MachinePerformanceReport) {
  CommandOutcome step = runCommand(nullptr, "step",
                                   {{"obj", objectArg(Machine)},
                                    {"cpuidx", intArg(0)},
                                    {"steps", intArg(1000)},
                                    {"perf", intArg(1)}});
  EXPECT_EQ(step.Status, 0);
  std::string out = step.Out;
  size_t first = out.find("cpu0 execution time:  ");
  size_t second = out.find("cpu1 execution time:  ");
  size_t total = out.find("Total execution time: ");
  size_t index = out.find("machine0: cpuidx = 0\n");
  EXPECT_EQ(first, 0u) << out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, total);
  EXPECT_LT(total, index);
  EXPECT_NE(out.find("s (wct), 0.0s (srt), "), std::string::npos) << out;
}

} // namespace
} // namespace run_commands_plugin_test
