//===- Leon5Test.cpp - The LEON5 processor class --------------------------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Event.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;

namespace {

// The fixture creates processors by class name and disposes of them at the end. Its register
// helpers call the system-control handlers directly, without going through address space dispatch.
class Leon5Test : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp runs for each test, but the static keeps the registration to one per process.
    static vorn_Class *cls = leon5::registerClass();
    ASSERT_NE(cls, nullptr);
  }
  void TearDown() override {
    // An object that a test disposes of itself must leave this list first, or it would be disposed
    // of twice.
    for (vorn_Object *o : Made)
      vorn_disposeObject(o);
  }
  cpu_t *make(const char *name, std::vector<vorn_CreateArg> args = {}) {
    // The argument array needs a null name as its end mark. The vector is taken by value, so
    // adding the mark does not touch the caller's copy.
    args.push_back({nullptr, {}});
    vorn_Object *o = vorn_createObject("Leon5", name, args.data());
    EXPECT_NE(o, nullptr);
    Made.push_back(o);
    return sparcCpu(o);
  }
  static uint32_t asiRead(cpu_t *cpu, uint64_t pa) {
    vorn_MemTransaction mt{};
    mt.Pa = pa;
    // The marker makes sure that the handler really stores a result: a register expected to read 0
    // cannot pass because the value was left alone.
    mt.Value = 0xdeadbeef;
    leon5::systemControlRead(cpu, &mt);
    return uint32_t(mt.Value);
  }
  static void asiWrite(cpu_t *cpu, uint64_t pa, uint32_t v) {
    vorn_MemTransaction mt{};
    mt.Pa = pa;
    mt.Value = v;
    leon5::systemControlWrite(cpu, &mt);
  }
  std::vector<vorn_Object *> Made;
};

TEST_F(Leon5Test, CreationGivesTheLeon5Identity) {
  cpu_t *cpu = make("l5a");
  EXPECT_EQ(cpu->Super.CPUType, 5);
  EXPECT_EQ(cpu->asr[17], 0x707u);
  EXPECT_EQ(cpu->psr >> 24, 0xF5u);
  EXPECT_EQ(getPsr(cpu), 0xF5000080u);
  // Unlike a LEON4 without a type argument, this class starts at 0xC0000000 with no arguments at
  // all.
  EXPECT_EQ(cpu->pc_reset, 0xC0000000u);
  EXPECT_EQ(cpu->pc, 0xC0000000u);
  EXPECT_EQ(cpu->MMUCtxtCount, 256u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  const vorn_CpuInfo *info = leon5::getCPUInfo(cpu);
  EXPECT_STREQ(info->ModelName, "leon5");
  EXPECT_EQ(info->PASize, 36u);
  EXPECT_EQ(leon5::getAhbPnp(cpu)->Ident, 0x01048000u);
}

TEST_F(Leon5Test, SecondProcessorWaitsPoweredOff) {
  cpu_t *cpu = make("l5b", {{"cpuid", vorn_unsignedPropval(voTY_U32, 2)},
                            {"freq", vorn_unsignedPropval(voTY_U64, 80000000)}});
  // Index 2 shifted left by 28 is ORed into the identity word 0x707.
  EXPECT_EQ(cpu->asr[17], 0x20000707u);
  EXPECT_EQ(cpu->Super.CPUId, 2u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 80000000);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
}

// A string is neither an index nor a frequency, so both arguments leave the defaults in place:
// index 0 and 50 MHz.
TEST_F(Leon5Test, WrongArgumentKindsAreIgnored) {
  vorn_Propval s{};
  s.Typ = voTY_String;
  s.String = "two";
  cpu_t *cpu = make("l5c", {{"cpuid", s}, {"freq", s}});
  EXPECT_EQ(cpu->asr[17], 0x707u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
}

// Write masks of the system-control registers, from the cold values.
TEST_F(Leon5Test, SystemControlWriteMasks) {
  // Each row writes one value to a new processor and gives what must read back. Address 0x20
  // appears twice to show that its top byte is writable and the other 24 bits are not. At 0x48 the
  // result 0xFFFFFF1F shows bits 7 to 5 refusing the write.
  struct Case {
    uint64_t Addr;
    uint32_t Write, Read;
  } cases[] = {
      {0x04, 0xFFFFFFFF, 0},          {0x08, 0xFFFFFFFF, 0x09200008},
      {0x10, 0xFFFFFFFF, 0x00801DFF}, {0x14, 0, 0},
      {0x18, 0xFFFFFFFF, 0xFFFFFFF0}, {0x1C, 0, 0},
      {0x20, 0xFFFFFFFF, 0xFF000000}, {0x20, 0x00FFFFFF, 0x00000000},
      {0x24, 0x12345678, 0x12345678}, {0x28, 0xFFFFFFFF, 0},
      {0x30, 0xFFFFFFFF, 0x3FFF},     {0x34, 0xFFFFFFFF, 0},
      {0x3C, 0xCAFEF00D, 0xCAFEF00D}, {0x40, 0xFFFFFFFF, 0x80008000},
      {0x44, 0xFFFFFFFF, 0},          {0x48, 0xFFFFFFFF, 0xFFFFFF1F},
      {0x4C, 0xFFFFFFFF, 0xFFFFFF7F}, {0x50, 0xFFFFFFFF, 0},
      {0x60, 0xFFFFFFFF, 0},          {0x68, 0xFFFFFFFF, 0x3FF},
      {0x6C, 0xFFFFFFFF, 0},          {0x02, 0xFFFFFFFF, 0},
  };
  for (const Case &c : cases) {
    // A new processor per row lets each write start from the cold values.
    cpu_t *cpu = make("l5m");
    asiWrite(cpu, c.Addr, c.Write);
    EXPECT_EQ(asiRead(cpu, c.Addr), c.Read) << std::hex << c.Addr;
    // The name is used again by the next row, so the object goes now and leaves the list that
    // TearDown works through.
    vorn_disposeObject(&cpu->Super.Super.Super);
    Made.pop_back();
  }
}

// Addresses 0x34 and 0x38 are two views of one stored element. Writing ones at 0x34 changes
// nothing here, while at 0x38 ones clear the bits they hit, except bit 31, which leaves
// 0x80000000. At 0x2C the value 0xC clears bits 2 and 3 of all ones, giving 0xFFFFFFF3.
TEST_F(Leon5Test, ClearOnOneBitsAndSharedElement) {
  cpu_t *cpu = make("l5d");
  cpu->ExtraRegs[11] = 0xFFFFFFFF;
  asiWrite(cpu, 0x34, 0xFFFFFFFF);
  EXPECT_EQ(asiRead(cpu, 0x38), 0xFFFFFFFFu);
  asiWrite(cpu, 0x38, 0xFFFFFFFF);
  EXPECT_EQ(asiRead(cpu, 0x34), 0x80000000u);
  cpu->ExtraRegs[9] = 0xFFFFFFFF;
  asiWrite(cpu, 0x2C, 0x0000000C);
  EXPECT_EQ(asiRead(cpu, 0x2C), 0xFFFFFFF3u);
}

// A cache model that records the calls of the cache control register.
struct FakeCache {
  std::vector<std::string> Calls;
};
FakeCache *fake(void *o) { return static_cast<FakeCache *>(o); }
// Only the four control operations are recorded. The geometry getters return constants without a
// trace, so connecting a cache leaves Calls empty.
vorn_CacheIface fakeCacheIface() {
  vorn_CacheIface i{};
  i.enable = [](void *o) { fake(o)->Calls.push_back("enable"); };
  i.disable = [](void *o) { fake(o)->Calls.push_back("disable"); };
  i.freeze = [](void *o) { fake(o)->Calls.push_back("freeze"); };
  i.evictAll = [](void *o) { fake(o)->Calls.push_back("evictAll"); };
  i.getReplacementPolicy = [](void *) { return 1u; };
  i.getWays = [](void *) { return 4u; };
  i.getSets = [](void *) { return 128u; };
  i.getLineSize = [](void *) { return 32u; };
  return i;
}

// The cache travels as an object pointer that is merely a handle: the interface functions cast it
// back to FakeCache, so it must be passed together with the interface built above.
vorn_Propval refTo(FakeCache *c, vorn_CacheIface *i) {
  vorn_Propval v{};
  v.Typ = voTY_IfaceRef;
  v.IfaceRef.Obj = reinterpret_cast<vorn_Object *>(c);
  v.IfaceRef.Iface = i;
  return v;
}

TEST_F(Leon5Test, CacheConfigurationWordAndResets) {
  // Four ways of 128 sets with 32-byte lines are 4 KiB per way: policy 1 at bit 28, ways minus one
  // (3) at bit 24 and size code 2 at bit 20. A cache without sets gets size code 0.
  EXPECT_EQ(leon5::cacheConfigWord(1, 4, 128, 32), 0x13200008u);
  EXPECT_EQ(leon5::cacheConfigWord(0, 1, 0, 32), 0x00000008u);
  cpu_t *cpu = make("l5e");
  static vorn_CacheIface iface = fakeCacheIface();
  FakeCache ic;
  leon5::icacheWrite(cpu, refTo(&ic, &iface), 0);
  EXPECT_EQ(asiRead(cpu, 0x08), 0x13200008u);
  reset(cpu, 1);
  // The warm reset clears the policy in the top four bits and keeps the ways and the size.
  EXPECT_EQ(asiRead(cpu, 0x08), 0x03200008u);
  leon5::icacheWrite(cpu, refTo(&ic, &iface), 0);
  reset(cpu, 0);
  // Kind 0 is cold and brings back the default word, even though a cache has just been connected.
  EXPECT_EQ(asiRead(cpu, 0x08), 0x09200008u);
}

TEST_F(Leon5Test, CacheControlDrivesTheConnectedCaches) {
  cpu_t *cpu = make("l5f");
  asiWrite(cpu, 0x00, 0x0000000F); // no cache: the register only
  EXPECT_EQ(asiRead(cpu, 0x00), 0x0000000Fu);
  static vorn_CacheIface iface = fakeCacheIface();
  FakeCache ic, dc;
  leon5::icacheWrite(cpu, refTo(&ic, &iface), 0);
  leon5::dcacheWrite(cpu, refTo(&dc, &iface), 0);
  std::vector<std::string> order;
  // The low four bits hold two 2-bit states, data above instruction, and 3 enables. No eviction is
  // asked for, so each cache sees a single call.
  asiWrite(cpu, 0x00, 0x0000000F);
  EXPECT_EQ(dc.Calls, std::vector<std::string>{"enable"});
  EXPECT_EQ(ic.Calls, std::vector<std::string>{"enable"});
  ic.Calls.clear();
  dc.Calls.clear();
  // Bit 22 evicts the data cache, state 1 freezes it and state 0 disables the instruction cache.
  // The eviction must come before the change of state.
  asiWrite(cpu, 0x00, 0x00400004);
  EXPECT_EQ(dc.Calls, (std::vector<std::string>{"evictAll", "freeze"}));
  EXPECT_EQ(ic.Calls, std::vector<std::string>{"disable"});
  // Eviction bits are the model's: a write neither sets nor clears them.
  leon5::icacheCtrlIface().evictionInProgress(cpu);
  asiWrite(cpu, 0x00, 0);
  // Bit 15 belongs to the instruction cache's eviction and outlives the write of 0 until the model
  // reports completion.
  EXPECT_EQ(asiRead(cpu, 0x00), 0x8000u);
  leon5::icacheCtrlIface().evictionCompleted(cpu);
  EXPECT_EQ(asiRead(cpu, 0x00), 0u);
}

// Warm resets keep what the table keeps; kind 1 only is warm.
TEST_F(Leon5Test, ResetKindsOfTheSystemRegisters) {
  cpu_t *cpu = make("l5g");
  // Starting from all ones, the table below shows which bits are still set after a warm reset.
  // Element 1 ends as 0x0FFB0008, which is why the configuration word 0x13200008 turns into
  // 0x03200008 in CacheConfigurationWordAndResets.
  for (unsigned i = 0; i < 20; ++i)
    cpu->ExtraRegs[i] = 0xFFFFFFFF;
  reset(cpu, 1);
  const uint32_t warm[20] = {0x601A0000, 0x0FFB0008, 0x0FFB0008, 0xF8801001,
                             0xFF,       0,          0x90000000, 0xFF3F,
                             0xFFFFFFFF, 0x03C30103, 0xC0007FFF, 0,
                             0xFFFFFFFF, 0x00FF00FF, 0xFFFFFFFF, 0,
                             0,          0x3FFF,     0,          0};
  for (unsigned i = 0; i < 20; ++i)
    EXPECT_EQ(cpu->ExtraRegs[i], warm[i]) << i;
  // Kind -1 acts as a cold reset here: the configuration word returns to its default and element
  // 8, which the warm reset kept, is cleared.
  reset(cpu, -1);
  EXPECT_EQ(cpu->ExtraRegs[1], 0x09200008u);
  EXPECT_EQ(cpu->ExtraRegs[8], 0u);
  EXPECT_EQ(cpu->ExtraRegs[14], 0xFFFFFFFFu); // never reset
}

TEST_F(Leon5Test, ResetRestartsAtTheStoredAddress) {
  cpu_t *cpu = make("l5h");
  leon5::dynamicResetAddressIface().setResetAddress(cpu, 0x40000000);
  EXPECT_EQ(vorn_getValueUnsigned(&cpu->Super.Super.Super, "resetPc", 0),
            0x40000000u);
  EXPECT_EQ(vorn_getValueUnsigned(&cpu->Super.Super.Super, "resetNpc", 0),
            0x40000004u);
  EXPECT_EQ(leon5::dynamicResetAddressIface().getResetAddress(cpu),
            0x40000000u);
  // The stored address holds for all of these kinds, and moving the program counter first proves
  // that the reset puts it back.
  for (int kind : {0, 1, -1, 2}) {
    setPc(cpu, 0x1000);
    reset(cpu, kind);
    EXPECT_EQ(currentPc(cpu), 0x40000000u) << kind;
    EXPECT_EQ(nextPc(cpu), 0x40000004u) << kind;
    EXPECT_EQ(getPsr(cpu) >> 24, 0xF5u) << kind;
  }
}

TEST_F(Leon5Test, BootWordAndUnconnectedProcessorWindow) {
  cpu_t *cpu = make("l5i");
  // The boot word set through the interface is the same storage that a program reads at address
  // 0x3C.
  leon5::leon5Iface().setBootWord(cpu, 0x55AA);
  EXPECT_EQ(asiRead(cpu, 0x3C), 0x55AAu);
  EXPECT_EQ(leon5::leon5Iface().getBootWord(cpu), 0x55AAu);
  vorn_MemTransaction mt{};
  // With no other processor connected, neither the read nor the write handler may touch the
  // transaction's value.
  mt.Value = 0x1234;
  leon5::cpuToCpuIfaceRead(cpu, &mt);
  leon5::cpuToCpuIfaceWrite(cpu, &mt);
  EXPECT_EQ(mt.Value, 0x1234u);
}

// Requests act at the processor's next event check; a cancelled one not.
TEST_F(Leon5Test, StartAndCancelStart) {
  // Index 1 makes the processor start idle and powered off, so a start has something to change.
  cpu_t *cpu = make("l5j", {{"cpuid", vorn_unsignedPropval(voTY_U32, 1)}});
  vorn_TimeSource *ts = &cpu->Super.Super;
  const Leon5Iface &l5 = leon5::leon5Iface();
  l5.start(cpu);
  l5.cancelStart(cpu);
  // Events due at the current step run now. The cancelled request must have left nothing behind
  // that still powers the processor on.
  vorn_eventTrigger(ts, ts->Steps);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  l5.start(cpu);
  // The request alone changes nothing; the power state moves when the events are run.
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
  vorn_eventTrigger(ts, ts->Steps);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  // The status returns to 0 once the start has been carried out.
  EXPECT_EQ(cpu->StartStatus, 0);
  l5.powerOff(cpu);
  vorn_eventTrigger(ts, ts->Steps);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
}

} // namespace
