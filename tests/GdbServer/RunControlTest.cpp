//===- RunControlTest.cpp - Z/z, stop replies, continue and step ----------===//

#include "GdbTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn;
using vorn::test::Connection;
using vorn::test::FakeCpu;

namespace run_control_test {
namespace {

/// A machine whose run results are scripted as (result, processor) pairs;
/// with the script empty, run waits for asyncStop.
struct FakeMachine {
  // Consumed from the front, one pair for each run.
  std::vector<std::pair<int, int>> Script;
  int CurrentCpu = 0;
  int Runs = 0, Resets = 0;
  // One (processor, instruction count) pair for each step call.
  std::vector<std::pair<int, uint64_t>> Steps;
  // Atomic because the run loop polls it on the serving thread while other threads may set or read
  // it. Nothing here clears it, so a stopped machine ends each later waiting run at once.
  std::atomic<bool> Stop{false};
  /// Ends a waiting run with this result when set.
  std::atomic<int> LateResult{-1};
};
// The table holds plain function pointers, whose lambdas cannot capture, so they reach the machine
// through this pointer. It must be set before the server calls into the table.
FakeMachine *Active;

vorn_MachineIface makeMachineIface() {
  // Entries not assigned below stay null, getCpu among them; the fixture's processors come from
  // addFake instead.
  vorn_MachineIface I{};
  I.reset = [](void *, int) { ++Active->Resets; };
  I.run = [](void *, uint64_t) {
    ++Active->Runs;
    if (!Active->Script.empty()) {
      auto Next = Active->Script.front();
      Active->Script.erase(Active->Script.begin());
      Active->CurrentCpu = Next.second;
      return static_cast<vorn_CpuExitReason>(Next.first);
    }
    // 500 rounds of 10 ms bound the wait to about five seconds, so a stop that never arrives ends
    // in voCER_Halt and a failed check instead of a hang.
    for (int I = 0; I < 500; ++I) {
      if (Active->Stop)
        return voCER_Normal;
      // The exchange takes the result and puts -1 back in one step, so one late result ends just
      // one run.
      int Late = Active->LateResult.exchange(-1);
      if (Late >= 0)
        return static_cast<vorn_CpuExitReason>(Late);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return voCER_Halt;
  };
  I.step = [](void *, int Cpu, uint64_t N) {
    Active->Steps.push_back({Cpu, N});
    return voCER_Normal;
  };
  I.getCurrentCpuId = [](void *) { return Active->CurrentCpu; };
  I.asyncStop = [](void *) { Active->Stop = true; };
  return I;
}
vorn_MachineIface MachineTable = makeMachineIface();

// The processors are declared after C because their initializers register them with its server.
// Each test gets a fresh Machine, with Stop false and an empty script.
struct MachineFixture : ::testing::Test {
  Connection C;
  FakeMachine Machine;
  FakeCpu &Cpu0 = C.addFake(0);
  FakeCpu &Cpu1 = C.addFake(1);
  void SetUp() override {
    Active = &Machine;
    C.Server->addMachine(&Machine, &MachineTable);
  }
  /// Serves "c" on a thread of its own, once acknowledged.
  std::thread startContinue() {
    C.send("$c#63");
    std::string Packet;
    EXPECT_EQ(C.Server->waitMessage(Packet), 0);
    // Packet is captured by value, since this function returns while the thread is still running.
    // The caller has to join the thread before the fixture goes away.
    std::thread Server([this, Packet] { C.Server->executeCommand(Packet); });
    // The 20 ms of silence after "+" also show that no stop reply has come, so the continue is
    // still running. This relies on an empty script.
    EXPECT_EQ(C.receive(20), "+");
    return Server;
  }
};

// Z0 and Z1 both use attribute 1; a write watch uses 4, a read watch 2, and an access watch sets 2
// and then 4 in two calls. Addresses and lengths arrive in hex and are recorded in decimal, 0x1000
// as 4096. A refused packet must not touch any attribute.
TEST(GdbBreakWatch, ZPacketsSetAndClearAttributes) {
  Connection C;
  FakeCpu &Cpu = C.addFake(0);
  struct Case {
    const char *Payload, *Reply;
    std::vector<std::string> Calls;
  } Cases[] = {
      {"Z0,1000,4", "OK", {"set 1 4096 4"}},
      {"z0,1000,4", "OK", {"clear 1 4096 4"}},
      {"Z1,1000,4", "OK", {"set 1 4096 4"}},
      {"Z2,20,8", "OK", {"set 4 32 8"}},
      {"Z3,20,8", "OK", {"set 2 32 8"}},
      {"Z4,20,8", "OK", {"set 2 32 8", "set 4 32 8"}},
      {"z2,20,8", "OK", {"clear 4 32 8"}},
      {"Z5,0,4", "E00", {}},
      {"Z0,1000", "E00", {}},
      {"Z0,1000,4,5", "E00", {}},
      {"Z0,10x0,4", "E00", {}},
      {"Z0,20000,4", "E00", {}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    Cpu.Attrs.clear();
    EXPECT_EQ(C.request(K.Payload), K.Reply);
    EXPECT_EQ(Cpu.Attrs, K.Calls);
  }
}

TEST(GdbBreakWatch, RangesBeyondABreakpointOrWatchpointAreRefused) {
  Connection C;
  FakeCpu &Cpu = C.addFake(0);
  // Maps far more than 32 bits of address space, so that the refusals below come from the range
  // rules and not from the end of memory. fffffffc + 4 reaches exactly 2^32 and is accepted,
  // fffffffd + 4 is one past it, and fffffffffffffff0 + 100 would wrap around 64 bits to f0.
  Cpu.Mapped = uint64_t(1) << 40;
  struct Case {
    const char *Payload, *Reply;
    std::vector<std::string> Calls;
  } Cases[] = {
      // A breakpoint covers one instruction.
      {"Z0,40000000,ffffffff", "E00", {}},
      {"Z1,1000,5", "E00", {}},
      {"Z0,1000,0", "E00", {}},
      {"z0,1000,8", "E00", {}},
      // A watchpoint covers at most a page.
      {"Z2,1000,1000", "OK", {"set 4 4096 4096"}},
      {"Z3,1000,1001", "E00", {}},
      {"Z4,1000,fffffffffffffff0", "E00", {}},
      // The range lies inside the processor's 32-bit address space.
      {"Z2,fffffffffffffff0,100", "E00", {}},
      {"Z2,ffffffff0,100", "E00", {}},
      {"Z2,fffffffc,4", "OK", {"set 4 4294967292 4"}},
      {"Z2,fffffffd,4", "E00", {}},
      {"z2,fffffffd,4", "E00", {}},
      {"Z0,fffffffc,4", "OK", {"set 1 4294967292 4"}},
      {"Z0,100000000,4", "E00", {}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    Cpu.Attrs.clear();
    EXPECT_EQ(C.request(K.Payload), K.Reply);
    EXPECT_EQ(Cpu.Attrs, K.Calls);
  }
}

TEST(GdbStopReply, Builders) {
  Connection C;
  C.addFake(0);
  C.addFake(2);
  C.Server->handleReadWatch(0, 0x1234);
  // Stop replies are sent without an acknowledgement, but payloadOf expects one, hence the "+" put
  // in front.
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()),
            "T05thread:0001;rwatch:00001234;");
  // The thread id follows the position among the registered processors, not the index: processor 2
  // is the second one added and is reported as 0002.
  C.Server->handleWriteWatch(2, 0x40001234);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()),
            "T05thread:0002;watch:40001234;");
  // No processor has index 1, so the reply falls back to thread 0001, while the current processor
  // field still takes the 1.
  C.Server->handleBreak(1);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "T05thread:0001;");
  EXPECT_EQ(C.Server->currentCpuField(), 1);
  // Bit 2 alone is set, which leaves processor 0 outside the mask: its break is still reported,
  // but the field reads -1 instead of 0.
  C.Server->setCpuMask(0b100);
  C.Server->handleBreak(0);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "T05thread:0001;");
  EXPECT_EQ(C.Server->currentCpuField(), -1);
  C.Server->setCpuMask(~uint64_t(0));
  C.Server->handleBreak(2);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "T05thread:0002;");
  EXPECT_EQ(C.Server->currentCpuField(), 2);
}

// With no processor registered the reply names thread 0001. Four digits are a minimum width: index
// 0x12344 is thread 0x12345 and is written with all five.
TEST(GdbStopReply, NoMappingAndWideThreadIds) {
  Connection C;
  C.Server->handleStepDone(7);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "T05thread:0001;");
  for (int I = 0; I < 0x12345; ++I)
    C.Server->addCpu(I, std::make_unique<FakeCpu>(1, 0));
  C.Server->handleBreak(0x12344);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "T05thread:12345;");
}

TEST(GdbStopReply, WatchHitReportsTheVirtualAddress) {
  Connection C;
  vorn_MemTransaction Mt{};
  // The two addresses differ so that the check can tell which of them was kept.
  Mt.Va = 0x00002000;
  Mt.Pa = 0x40002000;
  C.Server->watchpointHit(&Mt);
  EXPECT_EQ(C.Server->lastWatchAddress(), 0x2000u);
}

TEST_F(MachineFixture, ContinueStopsAtBreakpointAndMakesItCurrent) {
  // Result 0 wakes the processors and runs again; 5 on processor 1 ends the continue. That makes
  // two runs and one wake-up for each processor, and "p1" then reads processor 1 without an Hg.
  Machine.Script = {{0, 0}, {5, 1}};
  Cpu1.Regs[1] = 0x77;
  EXPECT_EQ(C.request("c"), "T05thread:0002;");
  EXPECT_EQ(Machine.Runs, 2);
  EXPECT_EQ(C.Server->currentCpuField(), 1);
  EXPECT_EQ(C.request("p1"), "00000077");
  EXPECT_EQ(Cpu0.WakeUps, 1);
  EXPECT_EQ(Cpu1.WakeUps, 1);
}

TEST_F(MachineFixture, ContinueReportsWatchpoints) {
  vorn_MemTransaction Mt{};
  Mt.Va = 0x1230;
  Mt.Pa = 0x40001230;
  // The run result tells only the kind of access and the processor, 6 for a read and 7 for a
  // write; the address comes from this earlier call and serves both stops.
  C.Server->watchpointHit(&Mt);
  Machine.Script = {{6, 0}};
  EXPECT_EQ(C.request("c"), "T05thread:0001;rwatch:00001230;");
  Machine.Script = {{7, 1}};
  EXPECT_EQ(C.request("c"), "T05thread:0002;watch:00001230;");
  // Each stop first completes the watched access on the stopped processor.
  ASSERT_EQ(Machine.Steps.size(), 2u);
  EXPECT_EQ(Machine.Steps[0], (std::pair<int, uint64_t>(0, 1)));
  EXPECT_EQ(Machine.Steps[1], (std::pair<int, uint64_t>(1, 1)));
}

TEST_F(MachineFixture, MaskedProcessorDoesNotStopTheContinue) {
  C.Server->setCpuMask(1);
  // The break on processor 1 is outside mask 1, so the machine is run again and the second pair
  // gives the stop.
  Machine.Script = {{5, 1}, {5, 0}};
  EXPECT_EQ(C.request("c"), "T05thread:0001;");
  EXPECT_EQ(Machine.Runs, 2);
}

TEST_F(MachineFixture, OtherStopsArePlain) {
  for (int Result : {2, 3, 4, 9}) {
    SCOPED_TRACE(Result);
    Machine.Script = {{Result, 0}};
    EXPECT_EQ(C.request("c"), "S05");
  }
}

TEST_F(MachineFixture, ContinueAtAddressResetsAndSetsEveryPc) {
  // The mask limits which processor may stop the continue, not which ones get the new pc:
  // processor 1 is outside it and is set as well.
  C.Server->setCpuMask(1);
  Machine.Script = {{3, 0}};
  EXPECT_EQ(C.request("c40000000"), "S05");
  EXPECT_EQ(Machine.Resets, 1);
  EXPECT_EQ(Cpu0.Pc, 0x40000000u);
  EXPECT_EQ(Cpu1.Pc, 0x40000000u);
  // The address is parsed before the machine is touched, so a bad one leaves the reset count at 1.
  EXPECT_EQ(C.request("cxyz"), "E00");
  EXPECT_EQ(Machine.Resets, 1);
}

// Without an Hc the step goes to processor 0. The number after "s" is a hex address, not a count,
// so "s100" sets the pc and still steps once. Hc-1 sets the pc of both processors but adds a
// single step, three in total.
TEST_F(MachineFixture, StepUsesTheContinueProcessor) {
  EXPECT_EQ(C.request("s"), "S05");
  EXPECT_EQ(C.request("Hc2"), "OK");
  EXPECT_EQ(C.request("s100"), "S05");
  EXPECT_EQ(Cpu1.Pc, 0x100u);
  EXPECT_EQ(Cpu0.Pc, 0u);
  EXPECT_EQ(C.request("Hc-1"), "OK");
  EXPECT_EQ(C.request("s200"), "S05");
  EXPECT_EQ(Cpu0.Pc, 0x200u);
  EXPECT_EQ(Cpu1.Pc, 0x200u);
  ASSERT_EQ(Machine.Steps.size(), 3u);
  EXPECT_EQ(Machine.Steps[0], (std::pair<int, uint64_t>(0, 1)));
  EXPECT_EQ(Machine.Steps[1], (std::pair<int, uint64_t>(1, 1)));
}

// The fake returns voCER_Normal once stopped, a result that does not by itself end a continue; the
// interrupt has to end it with S05.
TEST_F(MachineFixture, InterruptByteEndsTheContinue) {
  std::thread Server = startContinue();
  // A stray byte is consumed without effect; ^C stops the run.
  C.send("+");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(Machine.Stop);
  C.send("\x03");
  Server.join();
  EXPECT_TRUE(Machine.Stop);
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "S05");
}

TEST_F(MachineFixture, InterruptAfterAPacketDuringTheContinue) {
  std::thread Server = startContinue();
  std::string Packet;
  // A packet while the target runs, one with 0x03 among its data, then ^C.
  std::string Binary = gdb::generatePacketForData("X10,1:\x03");
  C.send("$qC#b4" + Binary);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(Machine.Stop);
  C.send("\x03");
  Server.join();
  EXPECT_TRUE(Machine.Stop);
  // payloadOf accepts nothing besides the one frame, so this also shows that neither packet was
  // acknowledged during the run.
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "S05");
  // Both packets reach the reader afterwards, in order.
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$qC#b4");
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, Binary);
}

TEST_F(MachineFixture, WatcherLeavesTheNextPacketWhole) {
  // The run ends on its own while GDB already sends the next packet.
  Machine.Script = {};
  std::thread Server = startContinue();
  std::string Packet;
  C.send("$?#3f");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Ends the run without an interrupt. The watcher has seen the "$" by now and must leave all five
  // bytes for the next waitMessage.
  Machine.LateResult = voCER_Halt;
  Server.join();
  EXPECT_EQ(Connection::payloadOf("+" + C.receive()), "S05");
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$?#3f");
}

TEST(GdbRunControl, ContinueWithoutMachineRunsTheDefaultProcessor) {
  Connection C;
  FakeCpu &Cpu = C.addFake(0);
  // Each 0 wakes the processor and runs it again, which gives three runs and two wake-ups. The
  // stop is a plain S05, where a machine would have named the thread.
  Cpu.RunResults = {0, 0, 5};
  EXPECT_EQ(C.request("c"), "S05");
  EXPECT_EQ(Cpu.Runs, 3);
  EXPECT_EQ(Cpu.WakeUps, 2);
  EXPECT_EQ(C.request("s"), "S05");
  EXPECT_EQ(Cpu.Steps, 1u);
}

TEST(GdbRunControl, WatchpointWithoutMachineNamesTheAddress) {
  Connection C;
  FakeCpu &Cpu = C.addFake(0);
  vorn_MemTransaction Mt{};
  Mt.Va = 0x4000;
  Mt.Pa = 0x40004000;
  C.Server->watchpointHit(&Mt);
  struct Case {
    int Result;
    const char *Reply;
    uint64_t Steps;
  } Cases[] = {
      {voCER_WatchW, "T05thread:0001;watch:00004000;", 1},
      {voCER_WatchR, "T05thread:0001;rwatch:00004000;", 1},
      {voCER_Break, "S05", 0},
      {voCER_Halt, "S05", 0},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Result);
    // The processor is shared by all cases, so the count starts again for each: a watch stop takes
    // one step to complete the access, the other stops none.
    Cpu.Steps = 0;
    Cpu.RunResults = {0, K.Result};
    EXPECT_EQ(C.request("c"), K.Reply);
    EXPECT_EQ(Cpu.Steps, K.Steps);
  }
}

TEST_F(MachineFixture, InterruptInTheSameSegmentAsTheContinue) {
  // The reader has taken the ^C from the socket together with the packet.
  C.send("$c#63\x03");
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  std::thread Server([&] { C.Server->executeCommand(Packet); });
  Server.join();
  // S05 alone would not prove the interrupt, as the fake's time limit ends in voCER_Halt, which is
  // answered the same way.
  EXPECT_TRUE(Machine.Stop);
  EXPECT_EQ(C.receive(), "+" + gdb::generatePacketForData("S05"));
}

TEST_F(MachineFixture, BufferedNextPacketStaysWhole) {
  Machine.Script = {{3, 0}};
  C.send("$c#63$?#3f");
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  C.Server->executeCommand(Packet);
  // A single "+" here shows that the second packet, though sent together with the first, is not
  // acknowledged until the next waitMessage takes it.
  EXPECT_EQ(C.receive(), "+" + gdb::generatePacketForData("S05"));
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  EXPECT_EQ(Packet, "$?#3f");
}

// A machine object found by name, listing no processor.
int AskedForCpus = 0;
vorn_Object *createListedMachine(const char *, int32_t, const vorn_CreateArg *) {
  return new vorn_Object();
}
void disposeListedMachine(void *Obj) { delete static_cast<vorn_Object *>(Obj); }
vorn_MachineIface ListedMachineTable = [] {
  vorn_MachineIface I{};
  // A pair of null pointers marks the end of the list, so a machine without processors is asked
  // exactly once.
  I.getCpu = [](void *, unsigned) -> vorn_CpuRef {
    ++AskedForCpus;
    return {nullptr, nullptr};
  };
  return I;
}();

TEST(GdbMachine, AMachineNamedByItsObjectIsAskedForItsProcessors) {
  vorn_Class *Cls = vorn_registerClass("GdbListedMachine", createListedMachine,
                                       disposeListedMachine);
  ASSERT_NE(Cls, nullptr);
  // The interface is attached to the class before the object is created, and the table is at
  // namespace scope because only its address is handed over.
  vorn_addInterface(Cls, "MachineIface", "MachineIface", &ListedMachineTable,
                    0, nullptr);
  vorn_Object *MachineObj =
      vorn_createObject("GdbListedMachine", "gdbmachine0", nullptr);
  ASSERT_NE(MachineObj, nullptr);
  Connection C;
  AskedForCpus = 0;
  testing::internal::CaptureStderr();
  // Takes the object's name, not the class name, and has to find the machine interface through it.
  // A failed lookup would show in the count or in the captured message.
  C.Server->addMachine("gdbmachine0");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(AskedForCpus, 1);
  EXPECT_EQ(Err.find("does not implement"), std::string::npos) << Err;
  vorn_disposeObject(MachineObj);
}

} // namespace
} // namespace run_control_test
