//===- GdbPluginTest.cpp - The GdbServer object of the plug-in ------------===//
//
// The plug-in is loaded from the build tree with the memory plug-in; a
// scheduler holds two fake processors (time sources with a SPARC
// interface, so that the server makes adapters for them). The debugger
// callbacks are called as the memory space and the scheduler call them.
//
//===----------------------------------------------------------------------===//

#include "../Support/Scheduler/SchedulerTestSupport.h"
#include "GdbTestSupport.h"

#include "vorn/GdbServer/Packet.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cerrno>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vorn::gdb_plugin {
namespace {

using schedtest::FakeCpu;

std::vector<std::string> &logLines() {
  static std::vector<std::string> Lines;
  return Lines;
}

void collect(void *, vorn_Object *, unsigned, vorn_LogLevel,
             const char *Message) {
  logLines().push_back(Message ? Message : "");
}

/// The lines that contain Text.
int logged(const std::string &Text) {
  int Count = 0;
  for (const std::string &Line : logLines())
    Count += Line.find(Text) != std::string::npos;
  return Count;
}

/// A SPARC interface without register windows, so that memory packets
/// overlay none.
vorn_SparcIface &noSparc() {
  static vorn_SparcIface Iface = [] {
    vorn_SparcIface I{};
    I.getWindowCount = [](void *) { return 0; };
    return I;
  }();
  return Iface;
}

/// The processors GDB steps, one entry per step call.
std::vector<void *> &steppedCpus() {
  static std::vector<void *> Cpus;
  return Cpus;
}

vorn_CpuExitReason recordStep(void *Obj, uint64_t) {
  steppedCpus().push_back(Obj);
  return voCER_Normal;
}

/// The fake processors' table with a step and a state GDB's adapter can
/// call.
vorn_CpuVTable &steppingVTable() {
  static vorn_CpuIface Cpu = [] {
    vorn_CpuIface I = *schedtest::fakeVTable().Cpu;
    I.step = recordStep;
    I.getState = [](void *Obj) { return schedtest::fake(Obj)->Head.State; };
    return I;
  }();
  static vorn_CpuVTable Table = [] {
    vorn_CpuVTable T = schedtest::fakeVTable();
    T.Cpu = &Cpu;
    return T;
  }();
  return Table;
}

/// The memory the fake processors name in their "memory" property; none
/// unless a test gives one.
vorn_Object *&cpuMemory() {
  static vorn_Object *Memory = nullptr;
  return Memory;
}

vorn_Propval readCpuMemory(void *, int) {
  vorn_Propval Value{};
  Value.Typ = voTY_Obj;
  Value.Obj = cpuMemory();
  return Value;
}

/// The accesses a mapped device that takes blocks receives: "r" or "w",
/// the offset, the unit width in bytes, the unit count (0 for one unit)
/// and the bytes moved, in address order.
std::vector<std::string> &deviceAccesses() {
  static std::vector<std::string> Accesses;
  return Accesses;
}

void logAccess(char Kind, const vorn_MemTransaction *Mt) {
  unsigned Width = 1u << (Mt->Size & 3);
  uint64_t Units = Mt->Size >> 2;
  std::string Line = std::string(1, Kind) + " " + std::to_string(Mt->Offset) +
                     " " + std::to_string(Width) + " " + std::to_string(Units);
  if (Units && Mt->Value) {
    const auto *Bytes = reinterpret_cast<const uint8_t *>(Mt->Value);
    Line += " ";
    for (uint64_t I = 0; I < Units * Width; ++I) {
      char Hex[3];
      std::snprintf(Hex, sizeof Hex, "%02x", Bytes[I]);
      Line += Hex;
    }
  }
  deviceAccesses().push_back(Line);
}

vorn_MemAccessIface &blockDeviceIface() {
  static vorn_MemAccessCapabilities Caps = [] {
    vorn_MemAccessCapabilities C{};
    C.TransactionBaseSizes = 0x0ff0;
    C.LargeTransactions = 1;
    C.Kind = voMK_MMIO;
    C.Endianness = voME_UnspecifiedEndian;
    return C;
  }();
  static vorn_MemAccessIface Iface = [] {
    vorn_MemAccessIface I{};
    I.read = [](void *, vorn_MemTransaction *Mt) {
      // Byte k of a block reads as 0xa0 + its offset.
      if (Mt->Size >> 2 && Mt->Value) {
        auto *Bytes = reinterpret_cast<uint8_t *>(Mt->Value);
        for (uint64_t I = 0; I < (Mt->Size >> 2) << (Mt->Size & 3); ++I)
          Bytes[I] = static_cast<uint8_t>(0xa0 + Mt->Offset + I);
      }
      logAccess('r', Mt);
    };
    I.write = [](void *, vorn_MemTransaction *Mt) { logAccess('w', Mt); };
    I.getCapabilities = [](void *) -> const vorn_MemAccessCapabilities * {
      return &Caps;
    };
    return I;
  }();
  return Iface;
}

/// A listening loopback socket on a free port, closed with the object.
struct Listener {
  Listener() {
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr *>(&Address),
                     sizeof Address),
              0);
    EXPECT_EQ(::listen(Fd, 1), 0);
    socklen_t Length = sizeof Address;
    ::getsockname(Fd, reinterpret_cast<sockaddr *>(&Address), &Length);
    Port = ntohs(Address.sin_port);
  }
  ~Listener() { ::close(Fd); }
  int Fd = -1;
  uint16_t Port = 0;
};

/// A free loopback port: bound once, then released.
uint16_t freePort() { return Listener().Port; }

/// A client socket connected to the loopback port, or -1 with errno set.
int tryConnect(uint16_t Port) {
  int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(Port);
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof Address) ==
      0)
    return Fd;
  int Error = errno;
  ::close(Fd);
  errno = Error;
  return -1;
}

int connectTo(uint16_t Port) {
  int Fd = tryConnect(Port);
  EXPECT_GE(Fd, 0);
  return Fd;
}

/// What the served GDB sees of the threads, through the object's port.
std::string threadList(uint16_t Port) {
  int Fd = connectTo(Port);
  std::string Request = gdb::generatePacketForData("qfThreadInfo");
  EXPECT_EQ(::write(Fd, Request.data(), Request.size()),
            static_cast<ssize_t>(Request.size()));
  std::string Reply = test::receiveReply(Fd);
  ::close(Fd);
  return Reply;
}

class GdbPluginTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool Loaded = false;
    if (Loaded)
      return;
    Loaded = true;
    scheduler::init();
    vorn_pluginPathAppend(VORN_GDB_PLUGIN_DIR);
    ASSERT_EQ(vorn_loadPlugin("Memory"), 0);
    ASSERT_EQ(vorn_loadPlugin("GdbPlugin"), 0);
    vorn_Class *Cpu = vorn_registerClass("GdbPluginCpu",
                                         schedtest::createFakeCpu,
                                         schedtest::disposeFakeCpu);
    ASSERT_NE(Cpu, nullptr);
    vorn_qualifyAsCpu(Cpu);
    vorn_publishTimeSource(Cpu);
    vorn_addInterface(Cpu, "ClockIface", "ClockIface",
                      &schedtest::fakeClockIface(), 0, "");
    vorn_addInterface(Cpu, "SparcIface", "SparcIface", &noSparc(), 0, "");
    vorn_setVTable(Cpu, &steppingVTable());
    vorn_addPseudoProperty(Cpu, "memory", voTY_Obj, 1, nullptr, readCpuMemory,
                           nullptr, readCpuMemory, "");
    vorn_Class *Device = vorn_registerClass(
        "GdbBlockDevice", schedtest::createPlain, schedtest::disposePlain);
    ASSERT_NE(Device, nullptr);
    vorn_addInterface(Device, "MemAccessIface", "MemAccessIface",
                      &blockDeviceIface(), 0, "");
  }

  void SetUp() override {
    logLines().clear();
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(collect, nullptr);
    Sched = vorn_createObject("Scheduler", "gdbsched", nullptr);
    ASSERT_NE(Sched, nullptr);
    engine().setThreads(1);
    Mem = vorn_createObject("MemorySpace", "gdbmem", nullptr);
    ASSERT_NE(Mem, nullptr);
    for (int I = 0; I < 2; ++I) {
      std::string Name = "gdbcpu" + std::to_string(I);
      Cpus[I] = schedtest::fake(
          vorn_createObject("GdbPluginCpu", Name.c_str(), nullptr));
      ASSERT_NE(Cpus[I], nullptr);
      Cpus[I]->Head.CPUIndex = static_cast<uint32_t>(I);
      engine().bindToGroup(0, Cpus[I]->ts());
    }
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  Scheduler &engine() {
    return *reinterpret_cast<ParallelScheduler *>(Sched)->scheduler;
  }
  vorn_MemSpace &space() { return *reinterpret_cast<vorn_MemSpace *>(Mem); }

  /// A GdbServer object; null when its creation failed.
  vorn_Object *create(uint16_t Port, vorn_Object *Cpu = nullptr,
                      int64_t Mask = -1) {
    std::vector<vorn_CreateArg> Args;
    vorn_Propval MemVal{};
    MemVal.Typ = voTY_Obj;
    MemVal.Obj = Mem;
    Args.push_back({"mem", MemVal});
    vorn_Propval PortVal{};
    PortVal.Typ = voTY_U64;
    PortVal.u64 = Port;
    Args.push_back({"port", PortVal});
    if (Cpu) {
      vorn_Propval CpuVal{};
      CpuVal.Typ = voTY_Obj;
      CpuVal.Obj = Cpu;
      Args.push_back({"cpu", CpuVal});
    }
    if (Mask >= 0) {
      vorn_Propval MaskVal{};
      MaskVal.Typ = voTY_U64;
      MaskVal.u64 = static_cast<uint64_t>(Mask);
      Args.push_back({"mask", MaskVal});
    }
    Args.push_back({nullptr, {}});
    return vorn_createObject("GdbServer", "gdb0", Args.data());
  }
  static vorn_DebuggerIface &table(vorn_Object *Gdb) {
    return *static_cast<vorn_DebuggerIface *>(
        vorn_getInterface(Gdb, "DebuggerIface", 0));
  }

  vorn_Object *Sched = nullptr;
  vorn_Object *Mem = nullptr;
  FakeCpu *Cpus[2] = {};
};

TEST_F(GdbPluginTest, ABusyPortFailsCreationAndLeavesNoDebugger) {
  Listener Busy;
  EXPECT_EQ(create(Busy.Port), nullptr);
  EXPECT_EQ(logged("GdbServer: cannot serve on port " +
                   std::to_string(Busy.Port) +
                   ": bind: Address already in use"),
            1);
  EXPECT_EQ(space().Debugger.Obj, nullptr);
  EXPECT_EQ(engine().debugger, nullptr);
  EXPECT_EQ(vorn_objectForName("gdb0"), nullptr);
}

TEST_F(GdbPluginTest, CreationAttachesAndDisposalWithdraws) {
  testing::internal::CaptureStdout();
  vorn_Object *Gdb = create(freePort());
  std::string Out = testing::internal::GetCapturedStdout();
  ASSERT_NE(Gdb, nullptr);
  EXPECT_NE(Out.find("GDB server started in background on port "),
            std::string::npos)
      << Out;
  EXPECT_EQ(space().Debugger.Obj, Gdb);
  EXPECT_EQ(space().Debugger.Iface, &table(Gdb));
  EXPECT_EQ(engine().debugger, Gdb);
  vorn_disposeObject(Gdb);
  EXPECT_EQ(space().Debugger.Obj, nullptr);
  EXPECT_EQ(engine().debugger, nullptr);
}

TEST_F(GdbPluginTest, WithoutAPortTheServerListensOn6666) {
  {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(6666);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int One = 1;
    ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
    bool Free = ::bind(Fd, reinterpret_cast<sockaddr *>(&Address),
                       sizeof Address) == 0;
    ::close(Fd);
    if (!Free)
      GTEST_SKIP() << "port 6666 is in use";
  }
  vorn_Propval MemVal{};
  MemVal.Typ = voTY_Obj;
  MemVal.Obj = Mem;
  vorn_CreateArg Args[] = {{"mem", MemVal}, {nullptr, {}}};
  testing::internal::CaptureStdout();
  vorn_Object *Gdb = vorn_createObject("GdbServer", "gdb0", Args);
  std::string Out = testing::internal::GetCapturedStdout();
  ASSERT_NE(Gdb, nullptr);
  EXPECT_EQ(Out, "GDB server started in background on port 6666.\n"
                 "\tTo connect type \"target remote localhost:6666\" in "
                 "GDB\n");
  EXPECT_EQ(threadList(6666), "+" + gdb::generatePacketForData("m1,2"));
}

TEST_F(GdbPluginTest, WithoutASchedulerTheMemorySpaceIsAttached) {
  vorn_disposeObject(Sched);
  testing::internal::CaptureStderr();
  vorn_Object *Gdb = create(freePort());
  std::string Err = testing::internal::GetCapturedStderr();
  ASSERT_NE(Gdb, nullptr);
  EXPECT_NE(Err.find("Could not attach debugger to global scheduler."),
            std::string::npos)
      << Err;
  EXPECT_EQ(space().Debugger.Obj, Gdb);
  vorn_disposeObject(Gdb);
  EXPECT_EQ(space().Debugger.Obj, nullptr);
}

// Memory packets move bytes: a word written or read through them reaches
// the device as one transaction of four single-byte units, in address
// order; binary data arrives unescaped.
TEST_F(GdbPluginTest, MemoryPacketsMoveBytesInOneTransaction) {
  vorn_Object *Device = vorn_createObject("GdbBlockDevice", "gdbdev", nullptr);
  ASSERT_NE(Device, nullptr);
  ASSERT_EQ(vorn_memoryMap(Mem, 0x80000100, 0x100, Device, 0), 0);
  uint16_t Port = freePort();
  cpuMemory() = Mem;
  vorn_Object *Gdb = create(Port, Cpus[0]->obj());
  cpuMemory() = nullptr;
  ASSERT_NE(Gdb, nullptr);
  int Fd = connectTo(Port);
  auto exchange = [&](const std::string &Packet) {
    std::string Request = gdb::generatePacketForData(Packet);
    EXPECT_EQ(::write(Fd, Request.data(), Request.size()),
              static_cast<ssize_t>(Request.size()));
    return test::receiveReply(Fd);
  };
  struct Case {
    const char *Packet, *Reply;
    std::vector<std::string> Accesses;
  } Cases[] = {
      {"M80000104,4:11223344", "OK", {"w 4 1 4 11223344"}},
      {"X80000108,3:}]\x01\x02", "OK", {"w 8 1 3 7d0102"}},
      {"m80000104,4", "a4a5a6a7", {"r 4 1 4 a4a5a6a7"}},
      {"m80000110,1", "b0", {"r 16 1 1 b0"}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Packet);
    deviceAccesses().clear();
    std::string Reply = exchange(K.Packet);
    EXPECT_NE(Reply.find(gdb::generatePacketForData(K.Reply)),
              std::string::npos)
        << Reply;
    EXPECT_EQ(deviceAccesses(), K.Accesses);
  }
  ::close(Fd);
  vorn_disposeObject(Gdb);
}

TEST_F(GdbPluginTest, ASecondClientIsRefusedRatherThanLeftWaiting) {
  uint16_t Port = freePort();
  vorn_Object *Gdb = create(Port);
  ASSERT_NE(Gdb, nullptr);
  int First = connectTo(Port);
  std::string Request = gdb::generatePacketForData("qfThreadInfo");
  ASSERT_EQ(::write(First, Request.data(), Request.size()),
            static_cast<ssize_t>(Request.size()));
  // Answered: the first client is the one served.
  EXPECT_NE(test::receiveReply(First).find("$m"), std::string::npos);
  auto refused = [&] {
    int Fd = tryConnect(Port);
    if (Fd >= 0)
      ::close(Fd);
    return Fd < 0 && errno == ECONNREFUSED;
  };
  EXPECT_TRUE(refused()) << "while the first is served";
  ::close(First);
  EXPECT_TRUE(refused()) << "after the first left";
  vorn_disposeObject(Gdb);
}

TEST_F(GdbPluginTest, StopServerDetachesTheDebugger) {
  vorn_Object *Gdb = create(freePort());
  ASSERT_NE(Gdb, nullptr);
  cl::Interpreter Interp;
  EXPECT_EQ(vorn_objectInvokeCmd(Gdb, &Interp, "stop-server", 0, nullptr), 0);
  EXPECT_EQ(space().Debugger.Obj, nullptr);
  EXPECT_EQ(engine().debugger, nullptr);
  // Starting again serves, but hits no longer come.
  EXPECT_EQ(vorn_objectInvokeCmd(Gdb, &Interp, "start-server", 0, nullptr),
            0);
  EXPECT_EQ(space().Debugger.Obj, nullptr);
}

TEST_F(GdbPluginTest, APortBeyondSixteenBitsIsRefused) {
  vorn_Propval MemVal{};
  MemVal.Typ = voTY_Obj;
  MemVal.Obj = Mem;
  vorn_Propval PortVal{};
  PortVal.Typ = voTY_U64;
  PortVal.u64 = 65536 + 1234;
  vorn_CreateArg Args[] = {{"mem", MemVal}, {"port", PortVal}, {nullptr, {}}};
  EXPECT_EQ(vorn_createObject("GdbServer", "gdb0", Args), nullptr);
  EXPECT_EQ(logged("GdbServer: port 66770 is outside the range 0 to 65535"),
            1);
  EXPECT_EQ(engine().debugger, nullptr);
}

TEST_F(GdbPluginTest, MemMustBeAMemorySpace) {
  Mem = &Cpus[0]->Head.Super.Super;
  EXPECT_EQ(create(freePort()), nullptr);
  EXPECT_EQ(logged("GdbServer: mem must name a memory space"), 1);
  EXPECT_EQ(engine().debugger, nullptr);
}

TEST_F(GdbPluginTest, HitsOfOtherProcessorsAreIgnored) {
  vorn_Object *Gdb = create(freePort(), Cpus[0]->obj());
  ASSERT_NE(Gdb, nullptr);
  vorn_DebuggerIface &T = table(Gdb);
  vorn_MemTransaction Mt{};
  Mt.Va = 0x40000380;
  logLines().clear();
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[1]->ts(), 1, &Mt), 0);
  EXPECT_EQ(T.watchpointReadHit(Gdb, Cpus[1]->ts(), 1, &Mt), 0);
  EXPECT_EQ(T.watchpointWriteHit(Gdb, Cpus[1]->ts(), 1, &Mt), 0);
  EXPECT_TRUE(logLines().empty());
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[0]->ts(), 0, &Mt), 1);
  EXPECT_EQ(T.watchpointReadHit(Gdb, Cpus[0]->ts(), 0, &Mt), 1);
  EXPECT_EQ(T.watchpointWriteHit(Gdb, Cpus[0]->ts(), 0, &Mt), 1);
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "Breakpoint hit at 40000380 for 0",
                "Watchpoint read hit at 40000380 for cpu 0",
                "Watchpoint write hit at 40000380"}));
}

TEST_F(GdbPluginTest, TheSameBreakpointAtTheSameStepIsNoNewHit) {
  vorn_Object *Gdb = create(freePort());
  ASSERT_NE(Gdb, nullptr);
  vorn_DebuggerIface &T = table(Gdb);
  vorn_MemTransaction Mt{};
  Mt.Va = 0x40000380;
  Cpus[1]->ts()->Steps = 10;
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[1]->ts(), 1, &Mt), 1);
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[1]->ts(), 1, &Mt), 0);
  // Processor 0 keeps its own record.
  Cpus[0]->ts()->Steps = 10;
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[0]->ts(), 0, &Mt), 1);
  Cpus[1]->ts()->Steps = 11;
  EXPECT_EQ(T.breakpointHit(Gdb, Cpus[1]->ts(), 1, &Mt), 1);
  EXPECT_EQ(logged("Breakpoint hit at 40000380 for"), 3);
}

TEST_F(GdbPluginTest, DeviceBreakpointsNeverStop) {
  vorn_Object *Gdb = create(freePort());
  ASSERT_NE(Gdb, nullptr);
  vorn_DebuggerIface &T = table(Gdb);
  vorn_MemTransaction Mt{};
  Mt.Va = 0x80000100;
  EXPECT_EQ(T.ioReadHit(Gdb, Cpus[0]->ts(), 0, nullptr, &Mt), 0);
  EXPECT_EQ(T.ioWriteHit(Gdb, Cpus[0]->ts(), 0, nullptr, &Mt), 0);
  EXPECT_EQ(T.handleIoRead(Gdb, Cpus[0]->ts(), 0, nullptr, &Mt), 1);
  EXPECT_EQ(T.handleIoWrite(Gdb, Cpus[0]->ts(), 0, nullptr, &Mt), 1);
  EXPECT_EQ(logged("Ignoring io read breakpoint at 80000100"), 1);
  EXPECT_EQ(logged("Ignoring io write breakpoint at 80000100"), 1);
}

TEST_F(GdbPluginTest, TheMaskChoosesTheThreads) {
  struct Case {
    int64_t Mask;
    const char *Threads;
  } Cases[] = {{-1, "m1,2"}, {1, "m1"}, {2, "m1"}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Mask);
    uint16_t Port = freePort();
    vorn_Object *Gdb = create(Port, nullptr, K.Mask);
    ASSERT_NE(Gdb, nullptr);
    EXPECT_EQ(threadList(Port), "+" + gdb::generatePacketForData(K.Threads));
    vorn_disposeObject(Gdb);
  }
}

TEST_F(GdbPluginTest, NoPacketIsServedUntilTheRunningSchedulerHolds) {
  // The first processor stays in its quantum until released.
  std::atomic<bool> Inside{false}, Release{false}, Armed{true};
  Cpus[0]->OnAdvance = [&](FakeCpu *) {
    if (!Armed.exchange(false))
      return;
    Inside = true;
    while (!Release)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  uint16_t Port = freePort();
  vorn_Object *Gdb = create(Port);
  ASSERT_NE(Gdb, nullptr);
  std::thread Run([] { vorn_run(); });
  ASSERT_TRUE(schedtest::waitUntil([&] { return Inside.load(); }));

  int Fd = connectTo(Port);
  std::string Request = gdb::generatePacketForData("?");
  ASSERT_EQ(::write(Fd, Request.data(), Request.size()),
            static_cast<ssize_t>(Request.size()));
  EXPECT_EQ(test::receiveFrom(Fd, 300), "");

  Release = true;
  // Answered once the quantum has ended and the scheduler holds.
  std::string Expected = "+" + gdb::generatePacketForData("S05"), Reply;
  EXPECT_TRUE(schedtest::waitUntil([&] {
    Reply += test::receiveFrom(Fd, 10);
    return Reply.size() >= Expected.size();
  }));
  EXPECT_EQ(Reply, Expected);
  EXPECT_TRUE(engine().isHeld());
  int64_t At = Cpus[0]->now();
  EXPECT_EQ(At, Cpus[1]->now());
  EXPECT_EQ(0, At % 20000);

  vorn_asyncStop();
  ::close(Fd);
  Run.join();
  vorn_disposeObject(Gdb);
}

TEST_F(GdbPluginTest, AStopOfTheSchedulerIsReportedToGdb) {
  uint16_t Port = freePort();
  vorn_Object *Gdb = create(Port);
  ASSERT_NE(Gdb, nullptr);
  int Fd = connectTo(Port);
  // GDB interrupts a target it has continued.
  std::string Cont = gdb::generatePacketForData("c");
  ASSERT_EQ(::write(Fd, Cont.data(), Cont.size()),
            static_cast<ssize_t>(Cont.size()));
  EXPECT_TRUE(test::receives(Fd, "+"));
  ASSERT_EQ(::write(Fd, "\x03", 1), 1);
  EXPECT_TRUE(schedtest::waitUntil(
      [&] { return engine().debuggerStopRequested.load() != 0; }));
  // The scheduler's quantum end reports the stop.
  table(Gdb).stopped(Gdb);
  EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData("S05")));
  // A breakpoint stop names the processor's thread.
  vorn_MemTransaction Mt{};
  Mt.Va = 0x40000380;
  EXPECT_EQ(table(Gdb).handleBreakpoint(Gdb, Cpus[1]->ts(), 1, &Mt), 0);
  EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData("T05thread:0002;")));
  ::close(Fd);
}

// A watch hit stops its processor before the access; the scheduler tells
// of the stop as of a breakpoint. The processor is stepped over the access
// and GDB hears of the watch at its address, on that processor's thread;
// the next stop of the processor is a breakpoint again.
TEST_F(GdbPluginTest, AWatchHitIsReportedAsAWatchAfterItsAccess) {
  uint16_t Port = freePort();
  vorn_Object *Gdb = create(Port);
  ASSERT_NE(Gdb, nullptr);
  int Fd = connectTo(Port);
  // GDB interrupts a target it has continued.
  std::string Cont = gdb::generatePacketForData("c");
  ASSERT_EQ(::write(Fd, Cont.data(), Cont.size()),
            static_cast<ssize_t>(Cont.size()));
  EXPECT_TRUE(test::receives(Fd, "+"));
  ASSERT_EQ(::write(Fd, "\x03", 1), 1);
  EXPECT_TRUE(schedtest::waitUntil(
      [&] { return engine().debuggerStopRequested.load() != 0; }));
  table(Gdb).stopped(Gdb);
  EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData("S05")));
  vorn_DebuggerIface &T = table(Gdb);
  struct Case {
    bool Write;
    int Cpu;
    const char *Reply;
  } Cases[] = {
      {true, 1, "T05thread:0002;watch:40000380;"},
      {false, 0, "T05thread:0001;rwatch:40000380;"},
      {false, 1, "T05thread:0002;rwatch:40000380;"},
  };
  vorn_MemTransaction Fetch{};
  Fetch.Va = 0x40001000;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Reply);
    vorn_MemTransaction Access{};
    Access.Va = 0x40000380;
    Access.Pa = 0x40000380;
    vorn_TimeSource *Ts = Cpus[C.Cpu]->ts();
    EXPECT_EQ(C.Write ? T.watchpointWriteHit(Gdb, Ts, C.Cpu, &Access)
                      : T.watchpointReadHit(Gdb, Ts, C.Cpu, &Access),
              1);
    steppedCpus().clear();
    logLines().clear();
    EXPECT_EQ(T.handleBreakpoint(Gdb, Ts, C.Cpu, &Fetch), 0);
    EXPECT_EQ(steppedCpus(), std::vector<void *>{Cpus[C.Cpu]->obj()});
    EXPECT_EQ(logged(C.Write ? "Handle write watchpoint at 40000380"
                             : "Handle read watchpoint at 40000380"),
              1);
    EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData(C.Reply)));
  }
  steppedCpus().clear();
  EXPECT_EQ(T.handleBreakpoint(Gdb, Cpus[1]->ts(), 1, &Fetch), 0);
  EXPECT_TRUE(steppedCpus().empty());
  EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData("T05thread:0002;")));
  ::close(Fd);
}

TEST_F(GdbPluginTest, AProcessorEnteringErrorModeStopsTheContinue) {
  // Published by the processors before the server is made, as in a system.
  int64_t ErrorMode[2];
  for (int I = 0; I < 2; ++I)
    ErrorMode[I] =
        vorn_publishNotification("vorn.cpuErrorMode", Cpus[I]->obj());
  uint16_t Port = freePort();
  vorn_Object *Gdb = create(Port);
  ASSERT_NE(Gdb, nullptr);
  int Fd = connectTo(Port);
  auto Send = [&](const char *Payload) {
    std::string Frame = gdb::generatePacketForData(Payload);
    ASSERT_EQ(::write(Fd, Frame.data(), Frame.size()),
              static_cast<ssize_t>(Frame.size()));
  };
  const std::string Status = gdb::generatePacketForData("S05");
  Send("?");
  EXPECT_TRUE(test::receives(Fd, "+" + Status));
  // While GDB holds the target, a halt asks for no stop.
  vorn_notify(ErrorMode[0], nullptr);
  EXPECT_EQ(engine().debuggerStopRequested.load(), 0);
  // "?" is read once the continue is done with.
  Send("c");
  Send("?");
  EXPECT_TRUE(test::receives(Fd, "++" + Status));
  // The processor's thread notifies; the scheduler stops at its quantum
  // end and reports the stop.
  vorn_notify(ErrorMode[1], nullptr);
  EXPECT_EQ(engine().debuggerStopRequested.load(), 1);
  table(Gdb).stopped(Gdb);
  EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData("T05thread:0002;")));
  // Held, GDB gets no second report.
  vorn_notify(ErrorMode[0], nullptr);
  table(Gdb).stopped(Gdb);
  EXPECT_EQ(test::receiveFrom(Fd, 200), "");

  ::close(Fd);
  vorn_disposeObject(Gdb);
  // Gone, the server is no longer told.
  vorn_notify(ErrorMode[0], nullptr);
}

// A served processor that halts while GDB continues, without error mode
// (as the interrupt controller halts one), stops the running scheduler at
// the quantum end, and GDB is told that this processor's thread stopped.
TEST_F(GdbPluginTest, AHaltOfAServedProcessorStopsTheRunningContinue) {
  struct Case {
    int64_t Mask;
    bool Told;
  } Cases[] = {{-1, true}, {1, false}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Mask);
    std::atomic<bool> Halt{false};
    Cpus[1]->OnAdvance = [&](FakeCpu *Self) {
      if (!Halt.exchange(false))
        return;
      Self->Head.State = voCS_Halted;
      Self->StopAt = Self->now() + 1;
      Self->StopReason = voCSR_Early;
    };
    uint16_t Port = freePort();
    vorn_Object *Gdb = create(Port, nullptr, K.Mask);
    ASSERT_NE(Gdb, nullptr);
    int Fd = connectTo(Port);
    std::thread Run([] { vorn_run(); });
    auto Send = [&](const char *Payload) {
      std::string Frame = gdb::generatePacketForData(Payload);
      ASSERT_EQ(::write(Fd, Frame.data(), Frame.size()),
                static_cast<ssize_t>(Frame.size()));
    };
    std::string Got;
    auto Receive = [&](const std::string &Want) {
      return schedtest::waitUntil([&] {
        Got += test::receiveFrom(Fd, 10);
        return Got.find(Want) != std::string::npos;
      });
    };
    const std::string Status = gdb::generatePacketForData("S05");
    Send("?");
    ASSERT_TRUE(Receive(Status)) << Got;
    Got.clear();
    Halt = true;
    Send("c");
    const std::string Stop = gdb::generatePacketForData("T05thread:0002;");
    if (K.Told) {
      ASSERT_TRUE(Receive(Stop)) << Got;
      EXPECT_EQ(Got, "+" + Stop);
      EXPECT_TRUE(schedtest::waitUntil([&] { return engine().isHeld(); }));
      EXPECT_EQ(0, Cpus[0]->now() % 20000);
      // Told once: the next continue of the halted processor is answered
      // at once by the server, and the scheduler stays held.
      Got.clear();
      Send("c");
      ASSERT_TRUE(Receive(Stop)) << Got;
      EXPECT_EQ(Got, "+" + Stop);
    } else {
      // Not served: the run goes on, and only a ^C stops it.
      EXPECT_TRUE(schedtest::waitUntil([&] { return Cpus[1]->now() > 200000; }));
      ASSERT_EQ(::write(Fd, "\x03", 1), 1);
      ASSERT_TRUE(Receive(Status)) << Got;
      EXPECT_EQ(Got, "+" + Status);
    }
    vorn_asyncStop();
    ::close(Fd);
    Run.join();
    vorn_disposeObject(Gdb);
    Cpus[1]->OnAdvance = nullptr;
    Cpus[1]->Head.State = voCS_Nominal;
  }
}

// After "Hc" naming one thread, s steps that processor alone, and the
// stop reply names its thread; without one, s moves every processor.
TEST_F(GdbPluginTest, HcNamingOneThreadMakesStepMoveItAlone) {
  struct Case {
    std::vector<const char *> Packets;
    int Alone; ///< the processor stepped alone; -1 for all
    const char *Reply;
  } Cases[] = {
      {{"s"}, -1, "T05thread:0001;"},
      {{"Hc2", "s"}, 1, "T05thread:0002;"},
      {{"Hc2", "Hc0", "s"}, -1, "T05thread:0001;"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Reply);
    vorn_debuggerCont();
    uint16_t Port = freePort();
    vorn_Object *Gdb = create(Port);
    ASSERT_NE(Gdb, nullptr);
    int Fd = connectTo(Port);
    for (const char *P : K.Packets) {
      std::string Frame = gdb::generatePacketForData(P);
      ASSERT_EQ(::write(Fd, Frame.data(), Frame.size()),
                static_cast<ssize_t>(Frame.size()));
    }
    std::string Query = gdb::generatePacketForData("?");
    ASSERT_EQ(::write(Fd, Query.data(), Query.size()),
              static_cast<ssize_t>(Query.size()));
    std::string Got;
    ASSERT_TRUE(schedtest::waitUntil([&] {
      Got += test::receiveFrom(Fd, 10);
      return Got.find(gdb::generatePacketForData("S05")) != std::string::npos;
    })) << Got;
    EXPECT_EQ(engine().resumedAlone(),
              K.Alone < 0 ? nullptr : Cpus[K.Alone]->ts());
    // The scheduler tells of the finished step.
    table(Gdb).stepped(Gdb, nullptr, 0);
    EXPECT_TRUE(test::receives(Fd, gdb::generatePacketForData(K.Reply)));
    ::close(Fd);
    vorn_disposeObject(Gdb);
  }
}

// "Hc" naming one thread makes c resume that processor alone (GDB's step
// over a breakpoint); without one, or after "Hc" for all, c resumes all.
TEST_F(GdbPluginTest, HcNamingOneThreadMakesContinueResumeItAlone) {
  struct Case {
    std::vector<const char *> Packets;
    int Alone; ///< the processor resumed alone; -1 for all
  } Cases[] = {
      {{"c"}, -1},
      {{"Hc2", "c"}, 1},
      {{"Hc1", "c"}, 0},
      {{"Hc2", "Hc-1", "c"}, -1},
      {{"Hc2", "Hc0", "c"}, -1},
      {{"Hc2", "Hc9", "c"}, 1}, // a refused thread changes nothing
  };
  for (const Case &K : Cases) {
    std::string Trace;
    for (const char *P : K.Packets)
      Trace += std::string(P) + " ";
    SCOPED_TRACE(Trace);
    vorn_debuggerCont();
    uint16_t Port = freePort();
    vorn_Object *Gdb = create(Port);
    ASSERT_NE(Gdb, nullptr);
    int Fd = connectTo(Port);
    for (const char *P : K.Packets) {
      std::string Frame = gdb::generatePacketForData(P);
      ASSERT_EQ(::write(Fd, Frame.data(), Frame.size()),
                static_cast<ssize_t>(Frame.size()));
    }
    // The server answers in order: once "?" is answered, c was handled.
    std::string Query = gdb::generatePacketForData("?");
    ASSERT_EQ(::write(Fd, Query.data(), Query.size()),
              static_cast<ssize_t>(Query.size()));
    std::string Stop = gdb::generatePacketForData("S05");
    std::string Got;
    ASSERT_TRUE(schedtest::waitUntil([&] {
      Got += test::receiveFrom(Fd, 10);
      return Got.find(Stop) != std::string::npos;
    })) << Got;
    EXPECT_EQ(engine().resumedAlone(),
              K.Alone < 0 ? nullptr : Cpus[K.Alone]->ts());
    ::close(Fd);
    vorn_disposeObject(Gdb);
  }
}

} // namespace
} // namespace vorn::gdb_plugin
