//===- Leon4Test.cpp - The LEON4 processor class --------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Leon4/Leon4Cpu.h"
#include "Target/Sparc/Leon4/Leon4TestSupport.h"
#include "Target/Sparc/LeonFakeCache.h"
#include "Target/Sparc/SparcClassTestSupport.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/DynamicResetAddressIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;
using namespace vorn::sparctest;
using leontest::FakeCache;
using leontest::refTo;
using leontest::Trace;

namespace {

/// "rd %asr<n>, %g1".
uint32_t readAsrWord(unsigned n) {
  // The fields are the format bits 10 at the top, destination 1 at bit 25, opcode 0x28 at bit 19
  // and the source register at bit 14. For n = 22 the word is 0x83458000.
  return 0x80000000u | 1u << 25 | 0x28u << 19 | n << 14;
}

// Processors come from the base fixture's make, which is given the registering function and the
// class name. The helpers reach the object header and the reset-address interface the way another
// model would, by a lookup on the object.
class Leon4Test : public sparctest::ProcessorClassTest {
protected:
  Leon4Test() : ProcessorClassTest(leon4test::leon4Class, "Leon4", "l4") {}
  static vorn_Object *object(cpu_t *cpu) { return &cpu->Super.Super.Super; }
  static const DynamicResetAddressIface *dynReset(cpu_t *cpu) {
    return static_cast<const DynamicResetAddressIface *>(
        vorn_getInterface(object(cpu), "DynamicResetAddressIface", 0));
  }
};

TEST_F(Leon4Test, NewWithoutArgumentsIsAPlainLeon4) {
  cpu_t *cpu = make();
  EXPECT_EQ(cpu->Super.CPUType, 3);
  EXPECT_EQ(cpu->Super.CPUId, 0u);
  // The top four bits carry the processor index, which is 0 here.
  EXPECT_EQ(cpu->asr[17], 0x00000B07u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
  // Implementation and version take the top byte. Of the lower bits only bit 7 is set, so the
  // processor starts in supervisor mode with traps disabled.
  EXPECT_EQ(getPsr(cpu), 0xF3000080u);
  EXPECT_EQ(cpu->ExtraRegs[0], 0u);
  EXPECT_EQ(cpu->ExtraRegs[1], 0x09200008u);
  EXPECT_EQ(cpu->ExtraRegs[2], 0x09200008u);
  EXPECT_EQ(cpu->pc_reset, 0u);
  // The stored next address is 0 although the processor goes on to 4: this type does not start
  // from the stored pair, as ResetAddressSetAtRunTime shows with type none.
  EXPECT_EQ(cpu->npc_reset, 0u);
  EXPECT_EQ(currentPc(cpu), 0u);
  EXPECT_EQ(nextPc(cpu), 4u);
  EXPECT_EQ(cpu->tbr, 0u);
  EXPECT_EQ(cpu->MMUCtxtCount, 256u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  // %asr17 has no handler of its own; 22 and 23 are read, 19 written.
  for (unsigned n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    // All 32 registers are checked, so a handler installed on a wrong one fails here as well.
    EXPECT_EQ(cpu->asr_read_handler[n] != nullptr, n == 22 || n == 23);
    EXPECT_EQ(cpu->asr_write_handler[n] != nullptr, n == 19);
  }
  EXPECT_EQ(cpu->asr_read_handler[22], leon4::asr22Read);
  EXPECT_EQ(cpu->asr_read_handler[23], leon4::asr23Read);
  EXPECT_EQ(cpu->asr_write_handler[19], leon4::asr19Write);
}

// Type, index and frequency from the create arguments, and where the cold
// reset that ends creation starts the processor.
TEST_F(Leon4Test, CreateArguments) {
  // One set of create arguments and the state expected after it. CpuId is the full index, while
  // Asr17 holds what is left of it in four bits, so the two can differ.
  struct Case {
    const char *What;
    std::vector<vorn_CreateArg> Args;
    int32_t Type;
    uint32_t CpuId, Asr17, Pc, Npc, Tbr;
    int64_t Frequency;
  } cases[] = {
      {"cputype gr740", {{"cputype", text("gr740")}}, 4, 0, 0x00000B07,
       0xC0000000, 0xC0000004, 0xC0000000, 50000000},
      {"cputype ngmp", {{"cputype", text("ngmp")}}, 4, 0, 0x00000B07,
       0xC0000000, 0xC0000004, 0xC0000000, 50000000},
      {"cputype none", {{"cputype", text("none")}}, 3, 0, 0x00000B07, 0, 4, 0,
       50000000},
      {"cputype leon4", {{"cputype", text("leon4")}}, 3, 0, 0x00000B07, 0, 4,
       0, 50000000},
      {"cputype is case-sensitive", {{"cputype", text("GR740")}}, 3, 0,
       0x00000B07, 0, 4, 0, 50000000},
      {"cputype not a string", {{"cputype", natural(4)}}, 3, 0, 0x00000B07, 0,
       4, 0, 50000000},
      {"cpuid 1", {{"cpuid", natural(1)}}, 3, 1, 0x10000B07, 0, 4, 0, 50000000},
      {"cpuid 16: four bits", {{"cpuid", natural(16)}}, 3, 16, 0x00000B07, 0, 4,
       0, 50000000},
      {"two cpuids OR both", {{"cpuid", natural(1)}, {"cpuid", natural(2)}}, 3,
       2, 0x30000B07, 0, 4, 0, 50000000},
      {"cpuid not an integer", {{"cpuid", real(1.0)}}, 3, 0, 0x00000B07, 0, 4,
       0, 50000000},
      {"freq", {{"freq", real(250e6)}}, 3, 0, 0x00000B07, 0, 4, 0, 250000000},
      {"freq not a number", {{"freq", text("250e6")}}, 3, 0, 0x00000B07, 0, 4,
       0, 50000000},
      {"all three",
       {{"cputype", text("gr740")}, {"cpuid", natural(3)}, {"freq", real(250e6)}},
       4, 3, 0x30000B07, 0xC0000000, 0xC0000004, 0xC0000000, 250000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    cpu_t *cpu = make(c.Args);
    EXPECT_EQ(cpu->Super.CPUType, c.Type);
    EXPECT_EQ(cpu->Super.CPUId, c.CpuId);
    EXPECT_EQ(vorn_getValueUnsigned(object(cpu), "CPUId", 0), c.CpuId);
    // The index is shifted left by 28 and ORed in. Index 16 falls out of the 32-bit word and
    // leaves 0x00000B07, and arguments 1 and 2 together give 0x30000B07 although CPUId keeps the
    // last one, 2.
    EXPECT_EQ(cpu->asr[17], c.Asr17);
    EXPECT_EQ(currentPc(cpu), c.Pc);
    EXPECT_EQ(nextPc(cpu), c.Npc);
    // The trap base starts at the same address as the program counter: 0xC0000000 for gr740 and
    // ngmp, 0 for the rest.
    EXPECT_EQ(cpu->tbr, c.Tbr);
    EXPECT_EQ(cpu->Super.Super.Frequency, c.Frequency);
    // The full index decides who waits, not the four bits in %asr17: the processor with index 16
    // starts idle and powered off too.
    bool second = c.CpuId != 0;
    EXPECT_EQ(cpu->Super.State, second ? voCS_Idling : voCS_Nominal);
    EXPECT_EQ(cpu->Super.PowerState, second ? voPS_Off : voPS_On);
  }
}

// The address is cut to 32 bits when stored, so 0x123456780 becomes 0x23456780, and the next
// address is four higher with wrap-around, so 0xFFFFFFFC is followed by 0. Type none stores an
// address as well but still resets to 0.
TEST_F(Leon4Test, ResetAddressSetAtRunTime) {
  struct Case {
    const char *Type;
    uint64_t Address;
    uint32_t ResetPc, ResetNpc; ///< what is stored
    uint32_t Pc, Npc;           ///< where a reset starts
  } cases[] = {
      {"gr740", 0x40000000, 0x40000000, 0x40000004, 0x40000000, 0x40000004},
      {"gr740", 0xFFFFFFFC, 0xFFFFFFFC, 0x00000000, 0xFFFFFFFC, 0x00000000},
      {"gr740", 0x123456780ull, 0x23456780, 0x23456784, 0x23456780,
       0x23456784},
      {"ngmp", 0, 0, 4, 0, 4},
      {"none", 0x40000000, 0x40000000, 0x40000004, 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Address));
    for (int kind : {-1, 0, 1}) {
      SCOPED_TRACE(kind);
      cpu_t *cpu = make({{"cputype", text(c.Type)}});
      const DynamicResetAddressIface *iface = dynReset(cpu);
      ASSERT_NE(iface, nullptr);
      iface->setResetAddress(cpu, c.Address);
      EXPECT_EQ(iface->getResetAddress(cpu), c.ResetPc);
      EXPECT_EQ(vorn_getValueUnsigned(object(cpu), "resetPc", 0), c.ResetPc);
      EXPECT_EQ(vorn_getValueUnsigned(object(cpu), "resetNpc", 0), c.ResetNpc);
      // The processor is moved away first, so that the addresses checked below must come from the
      // reset.
      setPc(cpu, 0x1000);
      reset(cpu, kind);
      EXPECT_EQ(currentPc(cpu), c.Pc);
      EXPECT_EQ(nextPc(cpu), c.Npc);
      // A reset uses the stored address without changing it, so a later reset starts there again.
      EXPECT_EQ(iface->getResetAddress(cpu), c.ResetPc);
    }
  }
}

// How an interrupt controller boots a waiting processor: the address, then
// a reset of the processor alone.
TEST_F(Leon4Test, BootOfAWaitingProcessor) {
  // A nonzero index makes the processor wait after creation, idle and powered off, until something
  // resets it alone.
  cpu_t *cpu = make({{"cputype", text("gr740")}, {"cpuid", natural(1)}});
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
  dynReset(cpu)->setResetAddress(cpu, 0x00001000);
  // Neither the boot address nor the type's trap base, this value shows whether the reset loads
  // tbr.
  cpu->tbr = 0x1230;
  reset(cpu, -1);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  EXPECT_EQ(currentPc(cpu), 0x00001000u);
  EXPECT_EQ(nextPc(cpu), 0x00001004u);
  // The trap base comes from the processor type and does not follow the address set at run time.
  EXPECT_EQ(cpu->tbr, 0xC0000000u);
  // A reset with its devices leaves it waiting again, at the same address.
  reset(cpu, 1);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  EXPECT_EQ(cpu->Super.PowerState, voPS_Off);
  EXPECT_EQ(currentPc(cpu), 0x00001000u);
}

// Values that differ from the cold ones are put into the control and configuration registers, and
// then each kind of reset must leave them alone while it restarts the processor.
TEST_F(Leon4Test, ResetsKeepTheLeon4State) {
  for (int kind : {0, 1, -1}) {
    SCOPED_TRACE(kind);
    cpu_t *cpu = make({{"cputype", text("gr740")}, {"cpuid", natural(2)}});
    Trace trace;
    FakeCache cache{"c", &trace};
    // Connecting the cache computes the data cache's configuration word. Four ways of 128 sets
    // with 32-byte lines are 4 KiB per way, which gives 0x13200008.
    leon4::dcacheWrite(cpu, refTo(&cache), 0);
    asiWrite(cpu, 0x00, 0x0000000F);
    // No instruction cache is connected, so its configuration word can simply be overwritten
    // through the register space.
    asiWrite(cpu, 0x08, 0x11111111);
    dynReset(cpu)->setResetAddress(cpu, 0x40000100);
    reset(cpu, kind);
    EXPECT_EQ(cpu->ExtraRegs[0], 0x0000000Fu);
    EXPECT_EQ(cpu->ExtraRegs[1], 0x11111111u);
    EXPECT_EQ(cpu->ExtraRegs[2], 0x13200008u);
    // Index 2 sits in the top four bits.
    EXPECT_EQ(cpu->asr[17], 0x20000B07u);
    EXPECT_EQ(cpu->Super.CPUType, 4);
    EXPECT_EQ(cpu->pc_reset, 0x40000100u);
    EXPECT_EQ(currentPc(cpu), 0x40000100u);
    EXPECT_EQ(getPsr(cpu) >> 24, 0xF3u);
    EXPECT_EQ(leon4::getAhbPnp(cpu)->Ident, 0x01048000u);
  }
}

TEST_F(Leon4Test, UpCounterSplitsTheCycleCount) {
  struct Case {
    int64_t Steps;
    double CyclesPerInstruction;
    uint32_t High, Low;
  } cases[] = {
      {0x0123456789ABCDEF, 1.0, 0x00234567, 0x89ABCDEF},
      {0, 1.0, 0, 0},
      {0x80000000, 2.0, 1, 0}, // cycles, not steps
      {int64_t(0x7FFFFFFFFFFFFFFF), 1.0, 0x00FFFFFF, 0xFFFFFFFF},
  };
  cpu_t *cpu = make();
  vorn_TimeSource &ts = cpu->Super.Super;
  // The ratio is kept here because the cases change it; it goes back, with a step count of 0,
  // before the fixture tears the processor down.
  const double cpi = ts.CyclesPerInstruction;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Steps);
    ts.Steps = c.Steps;
    ts.CyclesPerInstruction = c.CyclesPerInstruction;
    // A marker in both registers shows which of them a handler writes.
    cpu->asr[22] = cpu->asr[23] = 0xDEADBEEF;
    leon4::asr22Read(cpu, readAsrWord(22));
    EXPECT_EQ(cpu->asr[22], c.High);
    EXPECT_EQ(cpu->asr[23], 0xDEADBEEFu) << "each read samples its own half";
    leon4::asr23Read(cpu, readAsrWord(23));
    EXPECT_EQ(cpu->asr[23], c.Low);
  }
  ts.CyclesPerInstruction = cpi;
  ts.Steps = 0;
}

using Leon4DeathTest = Leon4Test;

TEST_F(Leon4DeathTest, UpCounterHandlerForAnotherRegisterIsAnAssertion) {
  cpu_t *cpu = make();
  // The handler checks the register number in the instruction word, so a word that names %asr23
  // must stop it. The pattern is anchored at the start and names both the condition and the
  // function.
  EXPECT_DEATH(leon4::asr22Read(cpu, readAsrWord(23)),
               "^Assertion failed: asr == 22, function [^,]*asr22Read");
  EXPECT_DEATH(leon4::asr23Read(cpu, readAsrWord(22)),
               "^Assertion failed: asr == 23, function [^,]*asr23Read");
}

TEST_F(Leon4Test, SystemControlAddresses) {
  cpu_t *cpu = make();
  // The columns are the address, the value before any write, the value written and the value read
  // back. Offsets 0x04 and 0x10 read as 0 and ignore writes. The last address differs from 0x08 in
  // bit 32 alone and must not reach that register, so all address bits count.
  const SystemRegisterCase cases[] = {
      {0x08, 0x09200008, 0x12345678, 0x12345678},
      {0x0C, 0x09200008, 0xCAFEF00D, 0xCAFEF00D},
      {0x00, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x04, 0, 0xFFFFFFFF, 0},
      {0x10, 0, 0xFFFFFFFF, 0},
      {0x100000008ull, 0, 0xFFFFFFFF, 0},
  };
  expectSystemRegisters(cpu, cases);
  // The first index selects read (0) or write (1), the second the address space.
  EXPECT_EQ(cpu->asi_handler[0][2], leon4::systemControlRead);
  EXPECT_EQ(cpu->asi_handler[1][2], leon4::systemControlWrite);
}

// The word holds the policy at bit 28, ways minus one at bit 24 and the base-2 logarithm of the
// KiB per way at bit 20. With policy 1, 4 ways and 256 sets of 32 bytes, 8 KiB per way gives code
// 3 and the word 0x13300008. Sizes below 1 KiB have no code of their own and give 0.
TEST_F(Leon4Test, CacheGeometryGivesTheConfigurationWord) {
  struct Case {
    uint32_t Policy, Ways, Sets, LineSize, Word;
  } cases[] = {
      {1, 4, 256, 32, 0x13300008}, // LRU, 8 KiB per way
      {0, 1, 128, 16, 0x00100008}, // 2 KiB, one way
      {3, 2, 16, 32, 0x31000008},  // random, 512 bytes per way: code 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Word);
    cpu_t *cpu = make();
    Trace trace;
    FakeCache cache{"c", &trace};
    cache.Policy = c.Policy;
    cache.Ways = c.Ways;
    cache.Sets = c.Sets;
    cache.LineSize = c.LineSize;
    leon4::icacheWrite(cpu, refTo(&cache), 0);
    EXPECT_EQ(asiRead(cpu, 0x08), c.Word);
    // The data cache's word keeps its default until a data cache is connected as well.
    EXPECT_EQ(asiRead(cpu, 0x0C), 0x09200008u);
    leon4::dcacheWrite(cpu, refTo(&cache), 0);
    EXPECT_EQ(asiRead(cpu, 0x0C), c.Word);
    // Each connection asks the cache for its geometry once, in this order, and the later register
    // reads do not ask again.
    EXPECT_EQ(trace, (Trace{"c.policy", "c.sets", "c.ways", "c.line",
                            "c.policy", "c.sets", "c.ways", "c.line"}));
  }
}

TEST_F(Leon4Test, CacheControlEvictsAndEnablesBothCaches) {
  cpu_t *cpu = make();
  Trace trace;
  FakeCache ic{"i", &trace}, dc{"d", &trace};
  // With an owner and a controller set, the fake reports its eviction to the processor from within
  // evictAll, so the trace can catch the register in the middle of the write.
  ic.Owner = dc.Owner = cpu;
  ic.Ctrl = static_cast<const CacheCtrlIface *>(
      vorn_getInterface(object(cpu), "ICacheCtrlIface", 0));
  dc.Ctrl = static_cast<const CacheCtrlIface *>(
      vorn_getInterface(object(cpu), "DCacheCtrlIface", 0));
  ASSERT_NE(ic.Ctrl, nullptr);
  ASSERT_NE(dc.Ctrl, nullptr);
  leon4::icacheWrite(cpu, refTo(&ic), 0);
  leon4::dcacheWrite(cpu, refTo(&dc), 0);
  // Connecting the caches has already recorded their geometry calls.
  trace.clear();
  // Bits 22 and 21 ask for eviction of the data and the instruction cache. The low four bits hold
  // two 2-bit states, data above instruction, and 3 enables.
  asiWrite(cpu, 0x00, 0x0060000F);
  // Bit 14 is set while the data cache evicts, bit 15 while the
  // instruction cache does.
  EXPECT_EQ(trace, (Trace{"d.evictAll", "d.ccr=1", "d.enable", "i.evictAll",
                          "i.ccr=2", "i.enable"}));
  // The eviction requests read back as written, while the progress bits 14 and 15 are clear again
  // once both evictions are complete.
  EXPECT_EQ(asiRead(cpu, 0x00), 0x0060000Fu);
  // Without caches the write only stores.
  cpu_t *bare = make();
  asiWrite(bare, 0x00, 0x0060000F);
  EXPECT_EQ(asiRead(bare, 0x00), 0x0060000Fu);
}

TEST_F(Leon4Test, ClassMembers) {
  cpu_t *cpu = make();
  vorn_Object *o = object(cpu);
  for (const char *name : {"AhbIface", "DynamicResetAddressIface",
                           "ICacheCtrlIface", "DCacheCtrlIface",
                           "MmuMemAccessIface", "CpuIface"})
    EXPECT_NE(vorn_getInterface(o, name, 0), nullptr) << name;
  EXPECT_EQ(vorn_getInterface(o, "Leon5Iface", 0), nullptr);
  auto *ahb = static_cast<vorn_AhbIface *>(vorn_getInterface(o, "AhbIface", 0));
  ASSERT_NE(ahb, nullptr);
  const vorn_AhbPnp *pnp = ahb->getAhbPnp(o);
  // A second processor returns the same pointer, so the plug-and-play record is shared and must
  // not carry anything that belongs to one processor.
  EXPECT_EQ(pnp, leon4::getAhbPnp(make()));
  EXPECT_EQ(pnp->Ident, 0x01048000u);
  for (uint32_t w : pnp->User)
    EXPECT_EQ(w, 0u);
  for (uint32_t w : pnp->Bar)
    EXPECT_EQ(w, 0u);
  // The alternate spaces beyond the shared LEON map keep the defaults.
  std::unique_ptr<cpu_t, void (*)(cpu_t *)> blank(
      sparcCpu(sparc::create("blank", 0, nullptr)),
      [](cpu_t *c) { sparc::dispose(c); });
  // A processor made without the LEON4 set-up supplies the default handlers to compare with. Space
  // 0x02 is not in the list because the class installs its own handlers there.
  for (unsigned asi : {0x00u, 0x03u, 0x13u, 0x20u, 0x22u, 0xFFu}) {
    EXPECT_EQ(cpu->asi_handler[0][asi], blank->asi_handler[0][asi]) << asi;
    EXPECT_EQ(cpu->asi_handler[1][asi], blank->asi_handler[1][asi]) << asi;
  }
  const vorn_CpuInfo *info = leon4::getCPUInfo(cpu);
  EXPECT_STREQ(info->ArchName, "sparc-v8");
  EXPECT_STREQ(info->ModelName, "leon4");
  EXPECT_EQ(info->PASize, 36u);
  EXPECT_EQ(info->FPRCount, 32u);
  ASSERT_EQ(info->NumInstructionSets, 1u);
  EXPECT_STREQ(info->InstructionSetNames[0], "sparcv8/mac/casa");
  // The shared processor interface must lead to this class's description once the class is
  // registered.
  EXPECT_EQ(cpuIface().getCPUInfo, leon4::getCPUInfo);
}

} // namespace
