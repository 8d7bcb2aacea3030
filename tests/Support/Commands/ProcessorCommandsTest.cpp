//===- ProcessorCommandsTest.cpp - Registers, reset, PC, traps, time ------===//
//
// Drives the processor and machine commands against the TestCpu plug-in
// (plugins/ beside this executable): one machine over two processors, and
// a plain object that is neither.
//
//===----------------------------------------------------------------------===//

#include "vorn/Clock.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuNotifications.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include "../CommandTestSupport.h"
#include "../FakeCpu.h"
#include "../TestCpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cmdtest;
using namespace vorn::cputest;

namespace processor_commands_test {
namespace {

// A static inside a function, so that collectLog can reach it without a context pointer. It lives
// as long as the process, which is why SetUp empties it.
std::vector<std::string> &logged() {
  static std::vector<std::string> lines;
  return lines;
}

// Keeps the text alone and drops source and level. A null message is stored as an empty string,
// because a std::string can't be built from a null pointer.
void collectLog(void *, vorn_Object *, unsigned, vorn_LogLevel,
                const char *message) {
  logged().push_back(message ? message : "");
}

vorn_Object *createPlain(const char *, int32_t, const vorn_CreateArg *) {
  // A bare object header whose class publishes no interface, so it is neither a processor nor a
  // machine.
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}

// Also serves "ConnectHub", whose objects come from calloc as well.
void disposePlain(void *obj) { std::free(obj); }

class ProcessorCommandsTest : public TestCpuMachineTest {
protected:
  void SetUp() override {
    // Removes the objects but not the classes, so what an earlier test registered may still be
    // there.
    vorn_objsysClearObjects();
    // Runs before every test in the same process, so loading the plug-in again must also give a
    // result that is not negative.
    ASSERT_GE(vorn_loadPlugin(testCpuPluginPath().c_str()), 0);
    // Registered once per process; the check keeps a later SetUp from registering the name a
    // second time.
    if (!vorn_classForName("PlainThing")) {
      ASSERT_NE(vorn_registerClass("PlainThing", createPlain, disposePlain),
                nullptr);
    }
    // An assertion inside the helper returns from the helper alone. This wrapper makes SetUp stop
    // too, before it uses a machine that was not built.
    ASSERT_NO_FATAL_FAILURE(buildMachine(nullptr));
    Plain = vorn_createObject("PlainThing", "plain0", nullptr);
    ASSERT_TRUE(Plain);
    // Drops whatever was recorded while the machine was built, so the tests see just the calls
    // their own commands cause.
    clearCalls(Cpu0);
    clearCalls(Machine);
    logged().clear();
  }
  void TearDown() override {
    // Detaches collectLog before the machine is taken down, so that messages from the teardown are
    // not collected.
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    TestCpuMachineTest::TearDown();
  }

  CommandOutcome run(const char *command, const Named &named) {
    return runCommand(&Interp, command, named);
  }

  cl::Interpreter Interp;
  vorn_Object *Plain = nullptr;
};

TEST_F(ProcessorCommandsTest, NamesAliasesAndDefaults) {
  struct Case {
    const char *Name;
    const char *Alias;
    const char *FirstDefault;
  } cases[] = {
      {"object-connect", "connect", ""},
      {"cpu-set-reg", "set-reg", "DEFAULT_CPU"},
      {"cpu-show-regs", "regs", "DEFAULT_CPU"},
      {"cpu-reset", "reset", "DEFAULT_CPU"},
      {"machine-reset", nullptr, "DEFAULT_MACHINE"},
      {"object-time", "time", "DEFAULT_RUNNABLE"},
      {"cpu-set-pc", nullptr, "DEFAULT_CPU"},
      {"cpu-raise-trap", "raise-trap", "DEFAULT_CPU"},
      {"cpu-enable-trap-events", nullptr, ""},
      {"cpu-disable-trap-events", nullptr, ""},
      {"cpu-enable-mode-switch-events", nullptr, ""},
      {"cpu-disable-mode-switch-events", nullptr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cl::Command *cmd = cl::Command::findCommand(c.Name);
    ASSERT_NE(cmd, nullptr);
    if (c.Alias) {
      EXPECT_EQ(cl::Command::findCommand(c.Alias), cmd);
    }
    ASSERT_FALSE(cmd->getOptions().empty());
    // The first option names the object to act on. Where a default is listed, the command can be
    // given without it; an empty text means there is none.
    EXPECT_EQ(cmd->getOptions()[0].Default, c.FirstDefault);
    EXPECT_TRUE(cmd->getPosOptTypes().empty());
  }
}

TEST_F(ProcessorCommandsTest, ShowRegsHexadecimalAndDecimal) {
  // Registers are numbered in groups of eight, g, o, l and i. Number 9 is therefore 8 + 1, shown
  // as o1, and 31 is 24 + 7, shown as i7.
  vorn_cpuSetReg(Cpu0, 9, 0x1234);
  vorn_cpuSetReg(Cpu0, 31, 0xdeadbeef);
  CommandOutcome hex = run("regs", args({objectArg("cpu", Cpu0)}));
  EXPECT_EQ(hex.Status, 0);
  EXPECT_EQ(hex.Err, "");
  std::string lines = hex.Out;
  // Each line has 17 characters including its newline, so 34 cover the first two registers.
  EXPECT_EQ(lines.substr(0, 34), " g0 = 0x00000000\n g1 = 0x00000000\n");
  EXPECT_NE(lines.find("\n o1 = 0x00001234\n"), std::string::npos);
  EXPECT_NE(lines.find("\n i7 = 0xdeadbeef\n"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 32);

  // Only the presence of "decimal" counts.
  for (int64_t value : {int64_t(1), int64_t(0)}) {
    SCOPED_TRACE(value);
    CommandOutcome dec =
        run("cpu-show-regs",
            args({objectArg("cpu", Cpu0), intArg("decimal", value)}));
    EXPECT_EQ(dec.Status, 0);
    // 0x1234 is 4660, padded on the left to ten columns. 0xdeadbeef fills all ten as 3735928559,
    // which also shows that values are printed unsigned.
    EXPECT_NE(dec.Out.find("\n o1 =       4660\n"), std::string::npos);
    EXPECT_NE(dec.Out.find("\n i7 = 3735928559\n"), std::string::npos);
  }
}

// A processor that names only registers 0 to 7 ("r0".."r7", each holding
// 0x11 times its number): the shared recording processor with those answers.
vorn_Object *createEightReg(const char *, int32_t, const vorn_CreateArg *) {
  auto *cpu = new vorn::test::RecordingCpu();
  for (int n = 0; n < 8; ++n)
    cpu->RegNames[n] = "r" + std::to_string(n);
  // Answers every recorded call. Any slot other than getGpr gets 0.
  cpu->OnCall = [](vorn::test::RecordingCpu &, const vorn::test::CpuCall &c) {
    return c.Slot == "getGpr" ? 0x11u * c.Args[0] : 0;
  };
  return cpu->obj();
}

// The object was made with new as a RecordingCpu, so it has to be mapped back to that type and
// deleted; disposePlain would not fit.
void disposeEightReg(void *obj) { delete vorn::test::RecordingCpu::of(obj); }

TEST_F(ProcessorCommandsTest, ShowRegsSkipsNumbersWithoutAName) {
  // Takes over just the two functions the listing needs and leaves the other slots null, so a
  // command that calls any further slot on this processor would fail. It is static because the
  // class stays registered after the test.
  static vorn_CpuIface Iface = [] {
    vorn_CpuIface all = vorn::test::recordingCpuIface();
    vorn_CpuIface iface{};
    iface.getRegName = all.getRegName;
    iface.getGpr = all.getGpr;
    return iface;
  }();
  if (!vorn_classForName("EightRegCpu")) {
    vorn_Class *cls =
        vorn_registerClass("EightRegCpu", createEightReg, disposeEightReg);
    ASSERT_NE(cls, nullptr);
    vorn_addInterface(cls, "CpuIface", "CpuIface", &Iface, 0, "");
  }
  vorn_Object *cpu = vorn_createObject("EightRegCpu", "eight0", nullptr);
  ASSERT_TRUE(cpu);
  CommandOutcome r = run("cpu-show-regs", args({objectArg("cpu", cpu)}));
  EXPECT_EQ(r.Status, 0);
  // Numbers 8 to 31 have no name and must leave no trace, neither an empty line nor an error.
  EXPECT_EQ(r.Out, " r0 = 0x00000000\n r1 = 0x00000011\n r2 = 0x00000022\n"
                   " r3 = 0x00000033\n r4 = 0x00000044\n r5 = 0x00000055\n"
                   " r6 = 0x00000066\n r7 = 0x00000077\n");
  EXPECT_EQ(r.Err, "");
}

TEST_F(ProcessorCommandsTest, SetRegWritesOrRefusesTheName) {
  CommandOutcome ok =
      run("set-reg", args({objectArg("cpu", Cpu0), textArg("reg", "l3"),
                           intArg("value", 0x77)}));
  EXPECT_EQ(ok.Status, 0);
  // l3 is the fourth register of the third group, 16 + 3 = 19.
  EXPECT_EQ(vorn_cpuGetReg(Cpu0, 19), 0x77u);

  CommandOutcome bad =
      run("set-reg", args({objectArg("cpu", Cpu0), textArg("reg", "nosuch"),
                           intArg("value", 5)}));
  EXPECT_EQ(bad.Status, -1);
  EXPECT_EQ(bad.Err, "invalid register\n");
  // The refused name must not have changed anything: 19 keeps the 0x77 from the first call and the
  // other 31 registers are still 0.
  for (unsigned n = 0; n < 32; ++n)
    EXPECT_EQ(vorn_cpuGetReg(Cpu0, n), n == 19 ? 0x77u : 0u) << n;
}

TEST_F(ProcessorCommandsTest, CommandsRefuseObjectsThatAreNoProcessor) {
  // Two kinds of refusal are expected. The commands that need an interface return 1 with this
  // text, while the four event commands return -1 with a text of their own.
  std::string cpuText = "object does not conform to CpuIface: 'plain0'\n";
  struct Case {
    const char *Command;
    Named Args;
    int Status;
    std::string Err;
  } cases[] = {
      {"cpu-set-reg",
       args(
           {objectArg("cpu", Plain), textArg("reg", "g1"), intArg("value", 1)}),
       1, cpuText},
      {"cpu-show-regs", args({objectArg("cpu", Plain)}), 1, cpuText},
      {"cpu-reset", args({objectArg("cpu", Plain)}), 1, cpuText},
      {"cpu-set-pc", args({objectArg("cpu", Plain), intArg("pc", 4)}), 1,
       cpuText},
      {"cpu-raise-trap", args({objectArg("cpu", Plain), intArg("trap", 4)}), 1,
       cpuText},
      {"cpu-reset", args({objectArg("cpu", Machine)}), 1,
       "object does not conform to CpuIface: 'machine0'\n"},
      {"machine-reset", args({objectArg("machine", Cpu0)}), 1,
       "object does not conform to MachineIface: 'cpu0'\n"},
      {"cpu-enable-trap-events", args({objectArg("cpu", Plain)}), -1,
       "'plain0' is not a cpu\n"},
      {"cpu-disable-trap-events", args({objectArg("cpu", Plain)}), -1,
       "'plain0' is not a cpu\n"},
      {"cpu-enable-mode-switch-events", args({objectArg("cpu", Plain)}), -1,
       "'plain0' is not a cpu\n"},
      {"cpu-disable-mode-switch-events", args({objectArg("cpu", Machine)}), -1,
       "'machine0' is not a cpu\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    CommandOutcome r = run(c.Command, c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "");
  }
  // "cpu0" was passed to "machine-reset" above, and that refusal must not have reached it as a
  // call.
  EXPECT_EQ(calls(Cpu0), "");
}

TEST_F(ProcessorCommandsTest, ResetPcAndTrapReachTheProcessor) {
  struct Case {
    const char *Command;
    Named Args;
    vorn_Object *Target;
    std::string Calls;
  } cases[] = {
      {"reset", args({objectArg("cpu", Cpu0)}), Cpu0, "reset 0\n"},
      {"cpu-reset", args({objectArg("cpu", Cpu0), intArg("warm", 1)}), Cpu0,
       "reset 1\n"},
      {"cpu-set-pc", args({objectArg("cpu", Cpu0), intArg("pc", 0x40000000)}),
       Cpu0, "setPc 0x40000000\n"},
      {"raise-trap", args({objectArg("cpu", Cpu0), intArg("trap", 0x11)}), Cpu0,
       "raiseTrapNoJmp 0x11\n"},
      {"cpu-set-pc", args({objectArg("cpu", Cpu1), intArg("pc", 0x40000000)}),
       Cpu1, "setPc 0x40000000\n"},
      {"machine-reset", args({objectArg("machine", Machine)}), Machine,
       "reset 0\n"},
      {"machine-reset",
       args({objectArg("machine", Machine), intArg("warm", 1)}), Machine,
       "reset 1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    // Just the target of the current case is cleared. The log of Cpu1 is therefore last emptied
    // before its own "cpu-set-pc" and goes on collecting through the machine resets that follow.
    clearCalls(c.Target);
    CommandOutcome r = run(c.Command, c.Args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(calls(c.Target), c.Calls);
  }
  // The machine's reset reached its processors.
  EXPECT_EQ(vorn_cpuGetPc(Cpu1), 0u);
  // The log holds the PC set directly, then one reset for each of the two "machine-reset" cases,
  // with the "warm" value passed on: 0 when it was left out, then 1.
  EXPECT_EQ(calls(Cpu1), "setPc 0x40000000\nreset 0\nreset 1\n");

  EXPECT_EQ(run("cpu-set-pc",
                args({objectArg("cpu", Cpu0), intArg("pc", 0x40001000)}))
                .Status,
            0);
  EXPECT_EQ(vorn_cpuGetPc(Cpu0), 0x40001000u);
  // Setting the PC also sets the next PC, 4 bytes further on: 0x40001000 gives 0x40001004.
  EXPECT_EQ(vorn_sparcGetNPc(Cpu0), 0x40001004u);
}

TEST_F(ProcessorCommandsTest, TimeOfProcessorMachineAndOthers) {
  vorn_cpuRun(Cpu0, 25000000); // half a second at 50 MHz
  CommandOutcome cpu = run("time", args({objectArg("obj", Cpu0)}));
  EXPECT_EQ(cpu.Status, 0);
  EXPECT_EQ(cpu.Out, "cpu0: time = 0.50 s, 25000000 cycles\n");

  CommandOutcome machine =
      run("object-time", args({objectArg("obj", Machine)}));
  EXPECT_EQ(machine.Status, 0);
  // A machine prints its own time and then a line for each processor. The processors' times are
  // independent, so cpu0 shows half a second while the machine and cpu1 are still at 0.
  EXPECT_EQ(machine.Out, "machine0: time = 0.0 s\n"
                         "cpu0: time = 0.50 s, 25000000 cycles\n"
                         "cpu1: time = 0.0 s, 0 cycles\n");

  // An object without any notion of time is no error; the command prints nothing and succeeds.
  CommandOutcome plain = run("time", args({objectArg("obj", Plain)}));
  EXPECT_EQ(plain.Status, 0);
  EXPECT_EQ(plain.Out, "");
  EXPECT_EQ(plain.Err, "");
}

TEST_F(ProcessorCommandsTest, TimeOfAClockTruncatesItsFrequency) {
  // The entry with a null name ends the list of creation arguments.
  vorn_CreateArg freq[] = {{"freq", {}}, {nullptr, {}}};
  freq[0].Val.Typ = voTY_Double;
  freq[0].Val.d = 4.9;
  // The class may already be registered in this process, so it is added only if missing.
  if (!vorn_classForName("Clock"))
    clockmodel::registerClock();
  vorn_Object *clock = vorn_createObject("Clock", "clk0", freq);
  ASSERT_NE(clock, nullptr);
  auto *iface =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clock, "ClockIface", 0));
  ASSERT_NE(iface, nullptr);
  iface->advanceCycles(clock, 10);
  CommandOutcome r = run("time", args({objectArg("obj", clock)}));
  EXPECT_EQ(r.Status, 0);
  // The frequency of 4.9 is cut to 4, so 10 cycles take 10 / 4 = 2.50 s. Uncut it would be about
  // 2.04 s.
  EXPECT_EQ(r.Out, "clk0: time = 2.50 s, 10 cycles\n");
}

TEST_F(ProcessorCommandsTest, TrapEventLinesOnlyWithPrint) {
  vorn_objectSetLogLevel(Cpu0, 0, voLL_Info);
  vorn_logSetAdvancedFunc(collectLog, nullptr);
  int64_t entry =
      vorn_publishNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, Cpu0);
  int64_t exit =
      vorn_publishNotification(VORN_CPU_TRAP_EXIT_NOTIFICATION, Cpu0);
  int64_t mode =
      vorn_publishNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION, Cpu0);
  // The first address is wider than 32 bits on purpose: 0x140000000 must be printed as 0x40000000,
  // its low 32 bits. Trap 0x11 is printed as 17 together with a name.
  vorn_TrapEventInfo named{0x11, 0x140000000ull, 0x40000004};
  // Trap 2 is expected without a name, so its line goes straight from "trap raised" to the id.
  vorn_TrapEventInfo unnamed{0x2, 0x100, 0x104};
  vorn_ModeSwitchInfo modes{1, 0};

  EXPECT_EQ(
      run("cpu-enable-trap-events", args({objectArg("cpu", Cpu0)})).Status, 0);
  // Here the value of "print" counts, unlike that of "decimal" in the register listing: 0 is the
  // same as leaving it out.
  EXPECT_EQ(run("cpu-enable-mode-switch-events",
                args({objectArg("cpu", Cpu0), intArg("print", 0)}))
                .Status,
            0);
  vorn_notify(entry, &named);
  vorn_notify(mode, &modes);
  // Events that are enabled without printing must produce no line.
  EXPECT_TRUE(logged().empty());

  EXPECT_EQ(run("cpu-enable-trap-events",
                args({objectArg("cpu", Cpu0), intArg("print", 1)}))
                .Status,
            0);
  EXPECT_EQ(run("cpu-enable-mode-switch-events",
                args({objectArg("cpu", Cpu0), intArg("print", 1)}))
                .Status,
            0);
  vorn_notify(entry, &named);
  vorn_notify(entry, &unnamed);
  vorn_notify(exit, &named);
  vorn_notify(mode, &modes);
  std::vector<std::string> expected = {
      "trap raised interrupt_level_1 (trap id = 17) @ %pc = 0x40000000, "
      "%npc = 0x40000004",
      "trap raised (trap id = 2) @ %pc = 0x00000100, %npc = 0x00000104",
      "trap exit  %pc = 0x40000000  %npc = 0x40000004",
      "switched mode from 1 to 0"};
  EXPECT_EQ(logged(), expected);

  // Disabling keeps the subscriptions; enabling with print again adds one.
  EXPECT_EQ(
      run("cpu-disable-trap-events", args({objectArg("cpu", Cpu0)})).Status, 0);
  EXPECT_EQ(run("cpu-enable-trap-events",
                args({objectArg("cpu", Cpu0), intArg("print", 1)}))
                .Status,
            0);
  logged().clear();
  vorn_notify(exit, &named);
  // One line comes from the subscription made before the disable and one from the new one. The
  // very first call, without "print", added no printing subscription, since the exit event was
  // logged once above.
  EXPECT_EQ(logged().size(), 2u);
}

// A model with a reference property and an interface array of three.
struct Hub {
  // Comes first so that a Hub can be handed out as a vorn_Object and cast back in the test.
  vorn_Object Header;
  vorn_IfaceRef Target;
  vorn_IfaceRef SingleRef;
};

struct Port {
  // The function is not called by these tests. What identifies an interface here is the address of
  // the struct.
  void (*touch)(void *);
};
Port Ports[3] = {};
Port Single = {};
// Belongs to no class, so a connect to it has no interface name to go by.
Port Unpublished = {};

vorn_Object *createHub(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(Hub)));
}

TEST_F(ProcessorCommandsTest, ConnectNamesArraysElementsAndPlainInterfaces) {
  // The class can outlive a test, so it is looked up first and built only if absent.
  vorn_Class *cls = vorn_classForName("ConnectHub");
  if (!cls) {
    cls = vorn_registerClass("ConnectHub", createHub, disposePlain);
    ASSERT_NE(cls, nullptr);
    // Describes three interfaces as one array with a stride of sizeof(Port); the last one starts 2
    // * sizeof(Port) after the first.
    vorn_addInterfaceArray(cls, "PortIface", "PortIface", Ports, 3,
                           sizeof(Port), "ports");
    vorn_addInterface(cls, "SingleIface", "SingleIface", &Single, 0, "single");
    vorn_addInterfaceReference(cls, "target", offsetof(Hub, Target),
                               "PortIface", 1, 0, nullptr, nullptr, "target");
    vorn_addInterfaceReference(cls, "single", offsetof(Hub, SingleRef),
                               "SingleIface", 1, 0, nullptr, nullptr, "single");
  }
  vorn_Object *a = vorn_createObject("ConnectHub", "hubA", nullptr);
  vorn_Object *b = vorn_createObject("ConnectHub", "hubB", nullptr);
  ASSERT_TRUE(a && b);
  // Builds the two arguments by hand: "a" names a property of hubA and "b" holds hubB with a raw
  // interface pointer. No interface name is passed, so the command has to find it from the
  // pointer.
  auto connect = [&](const char *prop, void *iface) {
    vorn_CmdArg pa{};
    pa.Name = "a";
    pa.Type = voCOK_Prop;
    pa.Prop.Obj = a;
    pa.Prop.Name = prop;
    vorn_CmdArg pb{};
    pb.Name = "b";
    pb.Type = voCOK_Iface;
    pb.Iface.Obj = b;
    pb.Iface.Iface = iface;
    return run("connect", args({pa, pb}));
  };
  Hub *hub = reinterpret_cast<Hub *>(a);
  // The pointer leads into the middle of the array and has to be recognised as an element of
  // "PortIface". The reference must then hold that element's own address, not the start of the
  // array.
  CommandOutcome element = connect("target", &Ports[2]);
  EXPECT_EQ(element.Status, 0) << element.Err;
  EXPECT_EQ(hub->Target.Obj, b);
  EXPECT_EQ(hub->Target.Iface, &Ports[2]);

  CommandOutcome plain = connect("single", &Single);
  EXPECT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(hub->SingleRef.Iface, &Single);

  CommandOutcome nameless = connect("target", &Unpublished);
  EXPECT_EQ(nameless.Status, 1);
  EXPECT_EQ(nameless.Err.rfind("connect failed", 0), 0u) << nameless.Err;
  // A failed connect must leave the earlier connection as it was.
  EXPECT_EQ(hub->Target.Iface, &Ports[2]);

  CommandOutcome refused = connect("nosuchprop", &Single);
  EXPECT_EQ(refused.Status, 1);
  // An unknown property gives this text and no more, whereas the case before may add details after
  // the same words.
  EXPECT_EQ(refused.Err, "connect failed\n");
}

} // namespace
} // namespace processor_commands_test
