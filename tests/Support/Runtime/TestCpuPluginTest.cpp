//===- TestCpuPluginTest.cpp - The test processor and machine plug-in -----===//
//
// Loads libVORNTestCpu.so from plugins/ beside this executable, builds one
// machine over two processors and drives them through the plain access
// functions and the machine interface.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include "../TestCpuTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace vorn::cputest;

namespace {

// The handler in the interrupt test has no captures, so it counts through this global. A volatile
// sig_atomic_t is a type that a signal handler may write and the interrupted code may read back.
volatile std::sig_atomic_t Interrupts = 0;

class TestCpuPluginTest : public TestCpuMachineTest {
protected:
  void SetUp() override {
    // The entry with the null name ends the list.
    vorn_CreateArg args[] = {{"freq", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_I64;
    args[0].Val.i64 = 1000000;
    ASSERT_NO_FATAL_FAILURE(buildMachine(args));
  }

  // Follows the object's vtable to its machine interface. The cast holds only for an object whose
  // class carries a vorn_MachineVTable, and callers still pass Machine to each function
  // themselves.
  const vorn_MachineIface &machine() {
    return *static_cast<vorn_MachineVTable *>(vorn_getVTable(Machine))
                ->Machine;
  }
};

TEST_F(TestCpuPluginTest, RegistersAndWindows) {
  EXPECT_TRUE(vorn_isCpu(Cpu0));
  EXPECT_TRUE(vorn_isMachine(Machine));
  vorn_cpuSetReg(Cpu0, 9, 0x1234);  // %o1 of window 0
  vorn_cpuSetReg(Cpu0, 0, 0x55);    // %g0 stays zero
  EXPECT_EQ(0x1234u, vorn_cpuGetReg(Cpu0, 9));
  EXPECT_EQ(0u, vorn_cpuGetReg(Cpu0, 0));
  // The outs of window 1 are the ins of window 0.
  vorn_sparcSetWindowedReg(Cpu0, 1, 8, 0xabcd);
  // Register 8 is %o0 and register 24 is %i0, so a write to window 1 shows up here while window 0
  // is current.
  EXPECT_EQ(0xabcdu, vorn_cpuGetReg(Cpu0, 24));
  vorn_sparcSetY(Cpu0, 7);
  EXPECT_EQ(7u, vorn_cpuGetReg(Cpu0, 37));
  vorn_cpuSetPc(Cpu0, 0x40000000);
  // Setting the program counter also sets the next one, 4 bytes further on.
  EXPECT_EQ(0x40000004u, vorn_sparcGetNPc(Cpu0));
  EXPECT_EQ(8, vorn_sparcGetWindowCount(Cpu0));
}

TEST_F(TestCpuPluginTest, RunStepAndCalls) {
  vorn_cpuSetPc(Cpu0, 0x40000000);
  EXPECT_EQ(0u, vorn_cpuRun(Cpu0, 100));
  EXPECT_EQ(0u, vorn_cpuStep(Cpu0, 5));
  // The 100 steps of the run and the 5 single steps each move the counter by 4, so it ends 420
  // bytes on, at 0x400001a4.
  EXPECT_EQ(0x40000000u + 4 * 105, vorn_cpuGetPc(Cpu0));
  // The log keeps calls in order, and the counter read just above leaves no line in it.
  EXPECT_EQ("setPc 0x40000000\nrun 100\nstep 5\n", calls(Cpu0));
  clearCalls(Cpu0);
  vorn_cpuReset(Cpu0, 1);
  EXPECT_EQ("reset 1\n", calls(Cpu0));
  EXPECT_EQ(0u, vorn_cpuGetPc(Cpu0));
}

TEST_F(TestCpuPluginTest, HaltAtStep) {
  // Asked for 25 steps, the processor stops after 10 and reports the halt both as the result and
  // as its state.
  vorn_setValueI64(Cpu1, "haltAtStep", 10, 0);
  const vorn_CpuIface *c =
      static_cast<vorn_CpuVTable *>(vorn_getVTable(Cpu1))->Cpu;
  EXPECT_EQ(voCER_Halt, c->run(Cpu1, 25));
  EXPECT_EQ(10, c->getSteps(Cpu1));
  EXPECT_EQ(voCS_Halted, c->getState(Cpu1));
  // Cpu1's halt becomes the result of the whole machine's run.
  EXPECT_EQ(voCER_Halt, machine().run(Machine, 1000));
}

TEST_F(TestCpuPluginTest, MachineRunsEveryCpuAtItsFrequency) {
  // The argument is in nanoseconds, so each processor gets its frequency times 1 ms as a step
  // count.
  EXPECT_EQ(voCER_Normal, machine().run(Machine, 1000000));
  EXPECT_EQ("run 1000\n", calls(Cpu0));   // 1 MHz for 1 ms
  EXPECT_EQ("run 50000\n", calls(Cpu1));  // 50 MHz default
  EXPECT_EQ(1000000u, machine().getTime(Machine));
  EXPECT_EQ(1000000u, vorn_getValueU64(Machine, "quantaStart", 0));
  EXPECT_EQ(voCER_Normal, machine().step(Machine, 1, 3));
  // Processor 7 does not exist: the call is logged and returns normally, but the current processor
  // stays 1.
  EXPECT_EQ(voCER_Normal, machine().step(Machine, 7, 3));
  EXPECT_EQ("run 1000000\nstep 1 3\nstep 7 3\n", calls(Machine));
  EXPECT_EQ(1, machine().getCurrentCpuId(Machine));
  vorn_CpuRef ref = machine().getCpu(Machine, 0);
  EXPECT_EQ(Cpu0, ref.Obj);
  ASSERT_NE(nullptr, ref.Iface);
  // With two processors, index 2 is one past the end and yields a reference with both pointers
  // null.
  ref = machine().getCpu(Machine, 2);
  EXPECT_EQ(nullptr, ref.Obj);
  EXPECT_EQ(nullptr, ref.Iface);
  // Emptied first, so that an empty log after the next run proves the stop request kept Cpu0 from
  // running.
  clearCalls(Cpu0);
  machine().asyncStop(Machine);
  EXPECT_EQ(voCER_Normal, machine().run(Machine, 1000000));
  EXPECT_EQ("", calls(Cpu0));
  vorn_machineReset(Machine, 0);
  EXPECT_EQ("reset 0\n", calls(Cpu0));
}

TEST_F(TestCpuPluginTest, SigintAtCallAndTranslation) {
  vorn_setValueI64(Cpu0, "sigintAtCall", 2, 0);
  // Without a handler, SIGINT would end the test process; the previous one is put back once both
  // runs are over.
  auto previous = std::signal(SIGINT, [](int) { Interrupts = Interrupts + 1; });
  Interrupts = 0;
  vorn_cpuRun(Cpu0, 10);
  EXPECT_EQ(0, Interrupts);
  vorn_cpuRun(Cpu0, 10);
  EXPECT_EQ(1, Interrupts);
  std::signal(SIGINT, previous);
  // The signal does not cut the second run short: both runs count their 10 steps.
  EXPECT_EQ(20, vorn_getValueI64(Cpu0, "steps", 0));

  uint64_t pa = 0;
  EXPECT_EQ(0, vorn_cpuTranslateAddress(Cpu0, 0x1000, 0, &pa));
  EXPECT_EQ(0x1000u, pa);
  // With this set, 0x1000 translates to 0x40001000 instead of to itself, and 0x20000000 has no
  // translation, which a nonzero result reports.
  vorn_setValueU32(Cpu0, "mmuCtrl", 1, 0);
  EXPECT_EQ(0, vorn_cpuTranslateAddress(Cpu0, 0x1000, 0, &pa));
  EXPECT_EQ(0x40001000u, pa);
  EXPECT_NE(0, vorn_cpuTranslateAddress(Cpu0, 0x20000000, 0, &pa));
  EXPECT_STREQ("word 0x00000000", vorn_disassembleMemoryAuto(Cpu0, 0));
}

} // namespace
