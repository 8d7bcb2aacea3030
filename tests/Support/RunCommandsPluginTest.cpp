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

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Invokes commands by name with hand-built arguments, then compares the status, the captured text
// and the calls each object noted down. The fixture builds new objects for each test, but loads
// the plug-in only while its class is not yet registered. The plug-in is found through the path of
// the running executable, so the working directory does not matter.
std::string pluginPath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe = length > 0 ? std::string(buffer, size_t(length)) : "";
  return exe.substr(0, exe.rfind('/')) + "/plugins/libVORNTestCpu.so";
}

std::string calls(vorn_Object *obj) {
  vorn_Propval v = vorn_readValue(obj, "calls", 0);
  return v.Typ == voTY_String && v.String ? v.String : "<none>";
}

void setI64(vorn_Object *obj, const char *prop, int64_t value) {
  vorn_Propval v{};
  v.Typ = voTY_I64;
  v.i64 = value;
  vorn_writeValue(obj, prop, v, 0);
}

void clearCalls(vorn_Object *obj) {
  vorn_Propval v{};
  v.Typ = voTY_String;
  v.String = "";
  vorn_writeValue(obj, "calls", v, 0);
}

// The argument is zeroed first; Type then tells which one of the value members is filled in, here
// and in the two helpers below.
vorn_CmdArg intArg(int64_t value) {
  vorn_CmdArg arg = {};
  arg.Type = voCOK_Int;
  arg.Integer = value;
  return arg;
}

vorn_CmdArg realArg(double value) {
  vorn_CmdArg arg = {};
  arg.Type = voCOK_Double;
  arg.Real = value;
  return arg;
}

vorn_CmdArg objArg(vorn_Object *obj) {
  vorn_CmdArg arg = {};
  arg.Type = voCOK_Obj;
  arg.Obj = obj;
  return arg;
}

struct Outcome {
  int Status;
  std::string Out;
  std::string Err;
};

// Runs a registered command and collects what it prints. Both the library's streams and stdio are
// flushed before the capture ends, since text still in a buffer would be missing from the outcome.
Outcome command(const char *name, const std::map<std::string, vorn_CmdArg> &args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = vorn::cl::Command::findCommand(name)->invoke(nullptr, args, {});
  vorn::outs().flush();
  vorn::errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  return {status, out, err};
}

class RunCommandsPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClearObjects();
    if (!vorn_classForName("TestCpu")) {
      ASSERT_GE(vorn_loadPlugin(pluginPath().c_str()), 0);
    }
    // Checked apart from the load result, because every object below depends on this class.
    ASSERT_NE(nullptr, vorn_classForName("TestCpu"));
    Cpu0 = vorn_createObject("TestCpu", "cpu0", nullptr);
    Cpu1 = vorn_createObject("TestCpu", "cpu1", nullptr);
    Machine = vorn_createObject("TestMachine", "machine0", nullptr);
    ASSERT_TRUE(Cpu0 && Cpu1 && Machine);
    // The order of connection sets the processor numbers: cpu0 becomes index 0 and cpu1 index 1,
    // which the cpuidx arguments and the printed cpuidx rely on.
    ASSERT_EQ(0, vorn_connect(Machine, "cpus", Cpu0, "CpuIface"));
    ASSERT_EQ(0, vorn_connect(Machine, "cpus", Cpu1, "CpuIface"));
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  // Calls pile up from one command to the next, so a test with several commands clears them in
  // between to see just the latest.
  void clearAll() {
    clearCalls(Cpu0);
    clearCalls(Cpu1);
    clearCalls(Machine);
  }

  vorn_Object *Cpu0 = nullptr, *Cpu1 = nullptr, *Machine = nullptr;
};

} // namespace

TEST_F(RunCommandsPluginTest, ProcessorStepRunAndTrace) {
  // A processor gets at most 10000000 steps per call, so 25000000 arrive as 10000000, 10000000 and
  // 5000000.
  Outcome step = command("step", {{"obj", objArg(Cpu0)}, {"steps", intArg(25000000)}});
  EXPECT_EQ(step.Status, 0);
  EXPECT_EQ(calls(Cpu0), "step 10000000\nstep 10000000\nstep 5000000\n");

  // The test processor runs at 50 MHz: one second is five chunks.
  clearCalls(Cpu0);
  EXPECT_EQ(command("run", {{"obj", objArg(Cpu0)}, {"cycles", intArg(0)}}).Status, 0);
  EXPECT_EQ(calls(Cpu0), "run 10000000\nrun 10000000\nrun 10000000\n"
                         "run 10000000\nrun 10000000\n");

  clearCalls(Cpu0);
  // The pc is set once, then each line costs one single step. The addresses go up by 4 from
  // 0x40000000, giving 0x40000000, 0x40000004 and 0x40000008.
  Outcome trace = command("trace", {{"obj", objArg(Cpu0)}, {"steps", intArg(3)},
                                    {"pc", intArg(0x40000000)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, "0x40000000 word 0x00000000\n"
                       "0x40000004 word 0x00000000\n"
                       "0x40000008 word 0x00000000\n");
  EXPECT_EQ(calls(Cpu0), "setPc 0x40000000\nstep 1\nstep 1\nstep 1\n");
}

TEST_F(RunCommandsPluginTest, ATraceEndsBeforeTheStepThatHalts) {
  // Of the three steps asked for, the second halts, so only the line of the first is printed and
  // the command still succeeds.
  setI64(Cpu0, "haltAtStep", 2);
  Outcome trace = command("trace", {{"obj", objArg(Cpu0)}, {"steps", intArg(3)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, "0x00000000 word 0x00000000\n");
}

TEST_F(RunCommandsPluginTest, SigintInTheSecondProcessorCall) {
  // 50000000 steps would take five calls. The signal comes during the second, so that call is
  // still listed, no third follows, and the status is 0.
  setI64(Cpu0, "sigintAtCall", 2);
  EXPECT_EQ(command("step", {{"obj", objArg(Cpu0)}, {"steps", intArg(50000000)}}).Status,
            0);
  EXPECT_EQ(calls(Cpu0), "step 10000000\nstep 10000000\n");
}

TEST_F(RunCommandsPluginTest, SigintStopsAMachineAtOnce) {
  // The second machine call is interrupted inside its first processor; the
  // machine is told to stop, so the second processor does not run again.
  setI64(Cpu0, "sigintAtCall", 2);
  Outcome run = command("run", {{"obj", objArg(Machine)}});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(calls(Machine), "run 1000000000\nrun 1000000000\n");
  // This one entry comes from the first machine call: 50000000 cycles are one second at 50 MHz.
  EXPECT_EQ(calls(Cpu1), "run 50000000\n");
  // The machine stopped inside cpu0, so its current processor is 0 and not the last one.
  EXPECT_EQ(run.Out, "machine0: cpuidx = 0\n");
}

TEST_F(RunCommandsPluginTest, MachineRunStepAndTrace) {
  // Both time and cycles are given and time decides: 0.5 reaches the machine as 500000000, and
  // each processor runs 25000000 cycles, half a second at 50 MHz. The 7 appears nowhere.
  Outcome run = command("object-run", {{"obj", objArg(Machine)},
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
  // The machine notes the processor index before the count, so "step 1 3" means three steps on
  // cpu1. A pc of 0 was passed, yet cpu1 lists no setPc.
  Outcome step = command("step", {{"obj", objArg(Machine)}, {"cpuidx", intArg(1)},
                                  {"steps", intArg(3)}, {"pc", intArg(0)}});
  EXPECT_EQ(step.Status, 0);
  EXPECT_EQ(calls(Machine), "step 1 3\n");
  EXPECT_EQ(calls(Cpu1), "step 3\n");

  clearAll();
  // Earlier commands have moved cpu1, so its pc is read instead of written out as a constant, and
  // read before the trace moves it on.
  uint64_t pc = vorn_cpuGetPc(Cpu1);
  char expected[64];
  std::snprintf(expected, sizeof expected,
                "0x%08llx word 0x00000000\n0x%08llx word 0x00000000\n",
                (unsigned long long)pc, (unsigned long long)pc + 4);
  // Two traced steps reach the machine as two calls of one step each, not as one call of two.
  Outcome trace = command("trace", {{"obj", objArg(Machine)}, {"cpuidx", intArg(1)},
                                    {"steps", intArg(2)}});
  EXPECT_EQ(trace.Status, 0);
  EXPECT_EQ(trace.Out, expected);
  EXPECT_EQ(calls(Machine), "step 1 1\nstep 1 1\n");

  clearAll();
  // With two processors the valid indexes are 0 and 1. Index 2 is refused before the machine is
  // called, so its list gains no step.
  Outcome none = command("step", {{"obj", objArg(Machine)}, {"cpuidx", intArg(2)}});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err, "cpuidx 2 names no processor of machine 'machine0'\n");
  EXPECT_EQ(calls(Machine), "");
}

TEST_F(RunCommandsPluginTest, MachinePerformanceReport) {
  Outcome step = command("step", {{"obj", objArg(Machine)}, {"cpuidx", intArg(0)},
                                  {"steps", intArg(1000)}, {"perf", intArg(1)}});
  EXPECT_EQ(step.Status, 0);
  std::string out = step.Out;
  // The measured times differ from run to run, so the test compares where the lines start, not
  // their full text. A search that fails yields npos, the largest size_t; if the cpu1 or the total
  // line were missing, the next comparison in the chain would fail.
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
