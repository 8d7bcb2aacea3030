//===- Leon3Test.cpp - The LEON3 processor class --------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Leon3/Leon3Cpu.h"
#include "Target/Sparc/Leon3/Leon3TestSupport.h"
#include "Target/Sparc/LeonFakeCache.h"
#include "Target/Sparc/Mmu/SrmmuAsi.h"
#include "Target/Sparc/Mmu/SrmmuTranslation.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcClassTestSupport.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "Support/EventTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;
using namespace vorn::sparctest;
using vorn::eventtest::LogCapture;

namespace {

// The fixture receives leon3Class itself, not its result. The static local inside that function
// runs registerClass() on the first call and hands back the same class afterwards, so several
// tests in one process can share it.
class Leon3Test : public sparctest::ProcessorClassTest {
protected:
  Leon3Test() : ProcessorClassTest(leon3test::leon3Class, "Leon3", "l3") {}
};

// With no arguments the CPU id is 0, and that is the one id in these tests whose processor starts
// running, in voCS_Nominal and powered on; CreateArguments shows ids 1, 15 and 17 starting idle
// and off. PSR 0xF3000080 has only S (0x80) set below the implementation and version byte 0xF3, so
// the processor starts in supervisor mode with traps disabled.
TEST_F(Leon3Test, NewWithoutArgumentsIsProcessorZeroAfterAColdReset) {
  cpu_t *cpu = make();
  EXPECT_EQ(cpu->Super.CPUId, 0u);
  EXPECT_EQ(cpu->Super.CPUType, 2);
  EXPECT_EQ(cpu->asr[17], 0x00000F07u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
  EXPECT_EQ(cpu->ExtraRegs[0], 0u);
  EXPECT_EQ(cpu->ExtraRegs[1], 0x09200008u);
  EXPECT_EQ(cpu->ExtraRegs[2], 0x09200008u);
  EXPECT_EQ(getPsr(cpu), 0xF3000080u);
  EXPECT_EQ(currentPc(cpu), 0u);
  EXPECT_EQ(nextPc(cpu), 4u);
  EXPECT_EQ(cpu->MMUCtxtCount, 256u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  EXPECT_EQ(cpu->asr_write_handler[17], leon3::asr17Write);
  EXPECT_EQ(cpu->asr_write_handler[19], leon3::asr19Write);
  // The read slots are all null, including those of %asr17 and %asr19, whose write slots are
  // filled.
  for (unsigned n = 0; n < 32; ++n)
    EXPECT_EQ(cpu->asr_read_handler[n], nullptr) << n;
}

// What each create argument list leaves, and whether it was refused.
TEST_F(Leon3Test, CreateArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // CpuId keeps the whole argument, while Asr17 takes only its low four bits into bits 31-28: 17 &
  // 15 = 1, so cpuid 17 gives 0x10000F07. A cpuid of real or text type, or a freq of text type, is
  // passed over without a warning; a numeric freq out of range is refused with one. The range test
  // comes before truncation to whole hertz counts as valid: 2.9 becomes 2, but 0.5 lies below 1 Hz
  // and is refused. The integer 2^63 is the first value that no longer fits the signed 64-bit
  // Frequency.
  struct Case {
    const char *What;
    std::vector<vorn_CreateArg> Args;
    uint32_t CpuId, Asr17;
    int64_t Frequency;
    bool Idle;
    const char *Refused; ///< the value the warning names, or null
  } cases[] = {
      {"cpuid 1", {{"cpuid", natural(1)}}, 1, 0x10000F07, 50000000, true, nullptr},
      {"cpuid 17: four bits", {{"cpuid", integer(17)}}, 17, 0x10000F07,
       50000000, true, nullptr},
      {"cpuid 15", {{"cpuid", natural(15)}}, 15, 0xF0000F07, 50000000, true, nullptr},
      {"cpuid real", {{"cpuid", real(1.0)}}, 0, 0x00000F07, 50000000, false, nullptr},
      {"cpuid text", {{"cpuid", text("1")}}, 0, 0x00000F07, 50000000, false, nullptr},
      {"freq 80e6", {{"freq", real(80e6)}}, 0, 0x00000F07, 80000000, false, nullptr},
      {"freq 2.9 truncated", {{"freq", real(2.9)}}, 0, 0x00000F07, 2, false, nullptr},
      {"freq integer", {{"freq", natural(1000000)}}, 0, 0x00000F07, 1000000,
       false, nullptr},
      {"freq text", {{"freq", text("80e6")}}, 0, 0x00000F07, 50000000, false, nullptr},
      {"freq 0", {{"freq", natural(0)}}, 0, 0x00000F07, 50000000, false, "0"},
      {"freq 0.5", {{"freq", real(0.5)}}, 0, 0x00000F07, 50000000, false, "0.5"},
      {"freq negative", {{"freq", integer(-5)}}, 0, 0x00000F07, 50000000,
       false, "-5"},
      {"freq negative real", {{"freq", real(-80e6)}}, 0, 0x00000F07, 50000000,
       false, "-8e+07"},
      {"freq NaN", {{"freq", real(nan)}}, 0, 0x00000F07, 50000000, false, "nan"},
      {"freq huge", {{"freq", real(1e30)}}, 0, 0x00000F07, 50000000, false, "1e+30"},
      {"freq huge integer", {{"freq", natural(uint64_t(1) << 63)}}, 0,
       0x00000F07, 50000000, false, "9223372036854775808"},
      {"keys are case-sensitive",
       {{"CPUID", natural(1)}, {"Freq", real(80e6)}}, 0, 0x00000F07, 50000000,
       false, nullptr},
      {"both, in order",
       {{"cpuid", natural(1)}, {"freq", real(80e6)}, {"other", natural(3)}}, 1,
       0x10000F07, 80000000, true, nullptr},
      {"the last freq wins", {{"freq", real(1e6)}, {"freq", real(2e6)}}, 0,
       0x00000F07, 2000000, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // The capture must exist before make(), since the warnings are logged while the object is
    // being created.
    LogCapture log;
    cpu_t *cpu = make(c.Args);
    EXPECT_EQ(cpu->Super.CPUId, c.CpuId);
    EXPECT_EQ(cpu->asr[17], c.Asr17);
    EXPECT_EQ(cpu->Super.Super.Frequency, c.Frequency);
    // A nonzero id leaves the processor idle and powered off; State and PowerState have to change
    // together.
    EXPECT_EQ(cpu->Super.State, c.Idle ? voCS_Idling : voCS_Nominal);
    EXPECT_EQ(cpu->Super.PowerState, c.Idle ? voPS_Off : voPS_On);
    // Only warnings are collected, so log entries of other levels do not affect the result. The
    // comparison is with the complete list, so a case without a refused value also proves that no
    // warning was given.
    std::vector<std::string> warnings;
    for (const auto &e : log.entries())
      if (e.Level == voLL_Warning)
        warnings.push_back(e.Message);
    std::vector<std::string> expected;
    // The message starts with the object's name and prints a refused real in short form, so -80e6
    // appears as "-8e+07". The default of 50000000 Hz stays in force.
    if (c.Refused)
      expected.push_back(std::string(cpu->Super.Super.Super.Name) +
                         std::string(": frequency ") + c.Refused +
                         " Hz refused: it must lie in [1 Hz, 2^63 Hz); keeping "
                         "50000000 Hz");
    EXPECT_EQ(warnings, expected);
  }
}

// Offsets 0x00, 0x08 and 0x0C hold what is written; the others read 0 and drop the write. The row
// at 0x100000000 guards against cutting the address to 32 bits, which would turn it into offset
// 0x00 and its stored word.
TEST_F(Leon3Test, SystemControlAddresses) {
  cpu_t *cpu = make();
  const SystemRegisterCase cases[] = {
      {0x00, 0x00000000, 0x12345670, 0x12345670},
      {0x08, 0x09200008, 0x12345678, 0x12345678},
      {0x0C, 0x09200008, 0xCAFEF00D, 0xCAFEF00D},
      {0x04, 0, 0xFFFFFFFF, 0},
      {0x10, 0, 0xFFFFFFFF, 0},
      {0x01, 0, 0xFFFFFFFF, 0},
      {0x100000000ull, 0, 0xFFFFFFFF, 0},
  };
  expectSystemRegisters(cpu, cases);
  // The high half of a read is cleared too.
  vorn_MemTransaction mt{};
  // Value starts with all 64 bits set so that a handler clearing only the low 32 would be noticed.
  // ExtraRegs[3] then shows that the writes to unassigned offsets did not spill into the next
  // element.
  mt.Pa = 0x04;
  mt.Value = ~0ull;
  leon3::systemControlRead(cpu, &mt);
  EXPECT_EQ(mt.Value, 0u);
  EXPECT_EQ(cpu->ExtraRegs[3], 0u);
}

using leontest::FakeCache;
using leontest::refTo;
using leontest::Trace;

// Bits 1-0 give the instruction cache's state and bits 3-2 the data cache's: 3 enables, 1 freezes,
// 0 and 2 disable. For 0x0D, binary 1101, the data cache gets 3 and the instruction cache 1. Bit
// 22 first evicts the data cache and bit 21 the instruction cache. The data cache's calls all
// precede the instruction cache's, and within one cache the eviction precedes the state change.
// 0xFF9F3FF0 sets neither eviction bit nor any state bit, so it only disables both.
TEST_F(Leon3Test, CacheControlWritesCallTheCachesInOrder) {
  struct Case {
    uint32_t Write;
    Trace Calls;
    uint32_t Read;
  } cases[] = {
      {0x0000000F, {"d.enable", "i.enable"}, 0x0000000F},
      {0x00000005, {"d.freeze", "i.freeze"}, 0x00000005},
      {0x0000000A, {"d.disable", "i.disable"}, 0x0000000A},
      {0x00000000, {"d.disable", "i.disable"}, 0x00000000},
      {0x0000000D, {"d.enable", "i.freeze"}, 0x0000000D},
      {0x00600000,
       {"d.evictAll", "d.ccr=1", "d.disable", "i.evictAll", "i.ccr=2",
        "i.disable"},
       0x00600000},
      {0x0040000F, {"d.evictAll", "d.ccr=1", "d.enable", "i.enable"},
       0x0040000F},
      {0x00200007, {"d.freeze", "i.evictAll", "i.ccr=2", "i.enable"},
       0x00200007},
      {0x0000C000, {"d.disable", "i.disable"}, 0x0000C000},
      {0xFF9F3FF0, {"d.disable", "i.disable"}, 0xFF9F3FF0},
  };
  Trace trace;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Write);
    cpu_t *cpu = make();
    FakeCache ic{"i", &trace}, dc{"d", &trace};
    ic.Owner = dc.Owner = cpu;
    ic.Ctrl = &leon::icacheCtrlIface();
    dc.Ctrl = &leon::dcacheCtrlIface();
    leon3::icacheWrite(cpu, refTo(&ic), 0);
    leon3::dcacheWrite(cpu, refTo(&dc), 0);
    // Connecting a cache queries its geometry, and those calls land in the same trace. They are
    // dropped here so that only the calls made by the register write are compared.
    trace.clear();
    asiWrite(cpu, 0x00, c.Write);
    EXPECT_EQ(trace, c.Calls);
    EXPECT_EQ(asiRead(cpu, 0x00), c.Read);
  }
}

// With no cache connected a control write has nothing to call, yet the word is still stored and
// reads back whole, bits 21 and 22 included.
TEST_F(Leon3Test, CacheControlWithoutCachesOnlyStores) {
  cpu_t *cpu = make();
  asiWrite(cpu, 0x00, 0x0060000F);
  EXPECT_EQ(asiRead(cpu, 0x00), 0x0060000Fu);
  // Eviction bits are the caches': software writes them, the caches change
  // them and nothing else.
  asiWrite(cpu, 0x00, 0x0000C000);
  // Bit 15 belongs to the instruction cache and bit 14 to the data cache. Completing the first
  // takes 0xC000 to 0x4000, completing the second takes that to 0, and evictionInProgress sets the
  // bit again.
  leon::icacheCtrlIface().evictionCompleted(cpu);
  EXPECT_EQ(asiRead(cpu, 0x00), 0x00004000u);
  leon::dcacheCtrlIface().evictionCompleted(cpu);
  EXPECT_EQ(asiRead(cpu, 0x00), 0u);
  leon::icacheCtrlIface().evictionInProgress(cpu);
  EXPECT_EQ(asiRead(cpu, 0x00), 0x00008000u);
}

// The word is policy << 28 | (ways - 1) << 24 | size << 20 | 8, with policy and ways - 1 cut to
// two bits. The size field is the lowest set bit of the KiB per way: 128 sets of 32 bytes are 4
// KiB, field 2, hence 0x13200008 for policy 1 and four ways. Zero ways wrap to 3. A size of 0 KiB,
// whether from 512 bytes, no sets or a 32-bit product that wraps (0x8000000 * 256 = 2^35), gives
// field 0.
TEST_F(Leon3Test, CacheGeometryGivesTheConfigurationWord) {
  struct Case {
    uint32_t Policy, Ways, Sets, LineSize, Word;
  } cases[] = {
      {1, 4, 128, 32, 0x13200008}, // 4 KiB per way, LRU
      {0, 1, 256, 16, 0x00200008},
      {3, 2, 32, 16, 0x31000008},  // 512 bytes per way: field 0
      {2, 2, 96, 32, 0x21000008},  // 3 KiB per way: lowest set bit 0
      {1, 4, 2048, 32, 0x13600008}, // 64 KiB per way: field 6
      {1, 0, 128, 32, 0x13200008 | 0x03000000},
      {7, 5, 128, 32, 0x30200008}, // policy and ways kept to two bits
      {0, 1, 0, 32, 0x00000008},
      {0, 1, 0x8000000, 256, 0x00000008}, // the product wraps to 0
  };
  Trace trace;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Word);
    cpu_t *cpu = make();
    FakeCache cache{"c", &trace};
    cache.Policy = c.Policy;
    cache.Ways = c.Ways;
    cache.Sets = c.Sets;
    cache.LineSize = c.LineSize;
    leon3::icacheWrite(cpu, refTo(&cache), 0);
    EXPECT_EQ(asiRead(cpu, 0x08), c.Word);
    // The data cache's word must still hold its initial value here, which shows that each
    // connection fills only its own register.
    EXPECT_EQ(asiRead(cpu, 0x0C), 0x09200008u);
    leon3::dcacheWrite(cpu, refTo(&cache), 0);
    EXPECT_EQ(asiRead(cpu, 0x0C), c.Word);
  }
}

// The geometry is read once per connection, not per register read, so a software write to offset
// 0x08 stays until the next connection computes the word afresh.
TEST_F(Leon3Test, ConnectingAskesTheGeometryAndOverridesSoftware) {
  cpu_t *cpu = make();
  Trace trace;
  FakeCache cache{"c", &trace};
  leon3::icacheWrite(cpu, refTo(&cache), 0);
  EXPECT_EQ(trace, (Trace{"c.policy", "c.sets", "c.ways", "c.line"}));
  EXPECT_EQ(cpu->ICache.Obj, reinterpret_cast<vorn_Object *>(&cache));
  asiWrite(cpu, 0x08, 0x12345678);
  EXPECT_EQ(asiRead(cpu, 0x08), 0x12345678u);
  leon3::icacheWrite(cpu, refTo(&cache), 0);
  EXPECT_EQ(asiRead(cpu, 0x08), 0x13200008u);
  // An empty reference disconnects and keeps the word.
  leon3::icacheWrite(cpu, refTo(nullptr), 0);
  // After disconnecting, the control write of 0x3, which would enable a connected instruction
  // cache, must reach nothing.
  EXPECT_EQ(cpu->ICache.Iface, nullptr);
  EXPECT_EQ(asiRead(cpu, 0x08), 0x13200008u);
  trace.clear();
  asiWrite(cpu, 0x00, 0x3);
  EXPECT_TRUE(trace.empty());
}

// The registers are given values that differ from their initial ones, so a reset that
// reinitialised them would show. ExtraRegs[1] holds the software's word and ExtraRegs[2] the word
// computed from the cache's geometry; both survive, as does the cache connection. Only pc and npc
// return to 0 and 4, whichever kind of reset is asked for.
TEST_F(Leon3Test, ResetsKeepTheSystemRegistersAndAsr17) {
  for (int kind : {0, 1, -1, 2}) {
    SCOPED_TRACE(kind);
    cpu_t *cpu = make({{"cpuid", natural(2)}});
    Trace trace;
    FakeCache cache{"c", &trace};
    leon3::dcacheWrite(cpu, refTo(&cache), 0);
    asiWrite(cpu, 0x00, 0x0000000F);
    asiWrite(cpu, 0x08, 0x11111111);
    setPc(cpu, 0x40001000);
    reset(cpu, kind);
    EXPECT_EQ(cpu->ExtraRegs[0], 0x0000000Fu);
    EXPECT_EQ(cpu->ExtraRegs[1], 0x11111111u);
    EXPECT_EQ(cpu->ExtraRegs[2], 0x13200008u);
    EXPECT_EQ(cpu->asr[17], 0x20000F07u);
    EXPECT_EQ(cpu->DCache.Obj, reinterpret_cast<vorn_Object *>(&cache));
    EXPECT_EQ(currentPc(cpu), 0u);
    EXPECT_EQ(nextPc(cpu), 4u);
    EXPECT_EQ(getPsr(cpu) >> 24, 0xF3u);
  }
}

TEST_F(Leon3Test, PowerDownThroughAsr19) {
  cpu_t *cpu = make();
  // The handler is called directly through its slot with an instruction word. Idling is its
  // visible effect.
  cpu->asr_write_handler[19](cpu, 0x83802000);
  EXPECT_EQ(cpu->Super.State, voCS_Idling);
  cpu_t *other = make();
  uint32_t before = other->asr[17];
  // The handler of %asr17 leaves the register to the write itself.
  other->asr_write_handler[17](other, 0xa3802000);
  EXPECT_EQ(other->asr[17], before);
  EXPECT_EQ(other->Super.State, voCS_Nominal);
}

TEST_F(Leon3Test, AlternateSpaceMap) {
  cpu_t *cpu = make();
  // A record made by the shared create alone, outside the object system.
  std::unique_ptr<cpu_t, void (*)(cpu_t *)> blankRecord(
      sparcCpu(sparc::create("blank", 0, nullptr)),
      [](cpu_t *c) { sparc::dispose(c); });
  cpu_t *blank = blankRecord.get();
  // Spaces the LEON3 leaves to the defaults have the blank record's handlers.
  const unsigned own[] = {0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                          0x0E, 0x0F, 0x10, 0x11, 0x18, 0x19, 0x1C};
  // Slot 0 of asi_handler holds reads and slot 1 writes. Comparing all 256 spaces with the blank
  // record catches a handler installed in a space the LEON3 should leave alone, which checks of
  // single entries would miss.
  for (unsigned asi = 0; asi < 256; ++asi) {
    SCOPED_TRACE(asi);
    bool mine = std::find(std::begin(own), std::end(own), asi) != std::end(own);
    if (!mine) {
      EXPECT_EQ(cpu->asi_handler[0][asi], blank->asi_handler[0][asi]);
      EXPECT_EQ(cpu->asi_handler[1][asi], blank->asi_handler[1][asi]);
    }
    // Fewer spaces have a probe handler of their own than have access handlers. Space 0x02, for
    // example, has its own read and write handlers but keeps the default probe.
    bool probed = asi == 0x01 || (asi >= 0x08 && asi <= 0x0B) || asi == 0x1C;
    if (!probed) {
      EXPECT_EQ(cpu->asi_probe_handler[asi], blank->asi_probe_handler[asi]);
    }
  }
  EXPECT_EQ(cpu->asi_handler[0][2], leon3::systemControlRead);
  EXPECT_EQ(cpu->asi_handler[1][2], leon3::systemControlWrite);
  EXPECT_NE(cpu->asi_handler[0][1], blank->asi_handler[0][1]);
  EXPECT_NE(cpu->asi_probe_handler[1], blank->asi_probe_handler[1]);
  EXPECT_NE(cpu->asi_handler[0][0x10], blank->asi_handler[0][0x10]);
  // The reference MMU's spaces.
  EXPECT_EQ(cpu->asi_handler[0][0x18], srmmu::flushProbeRead);
  EXPECT_EQ(cpu->asi_handler[1][0x18], srmmu::flushProbeWrite);
  EXPECT_EQ(cpu->asi_handler[0][0x19], srmmu::registerRead);
  EXPECT_EQ(cpu->asi_handler[1][0x19], srmmu::registerWrite);
  EXPECT_EQ(cpu->asi_handler[0][0x1C], srmmu::passThroughRead);
  EXPECT_EQ(cpu->asi_handler[1][0x1C], srmmu::passThroughWrite);
  EXPECT_EQ(cpu->asi_probe_handler[0x1C], bypassProbeMemory);
  EXPECT_EQ(cpuIface().translateAddress, srmmu::translateAddress);
  EXPECT_NE(vorn_getInterface(&cpu->Super.Super.Super, "MmuMemAccessIface", 0),
            nullptr);
}

TEST_F(Leon3Test, UnhandledSpacesLogAndProbesFindNoPage) {
  cpu_t *cpu = make();
  // The pc is set to a recognisable value because the log message has to name it.
  cpu->pc = 0x40000abc;
  LogCapture log;
  EXPECT_EQ(kvorn__sparcAsiRead(cpu, 0x100, 2, 0x03), 0u);
  EXPECT_EQ(log.count(voLL_Error, "invalid asi read handler: pc = 0x40000abc"),
            1u);
  kvorn__sparcAsiWrite(cpu, 0x100, 5, 2, 0x20);
  EXPECT_EQ(log.count(voLL_Error, "invalid asi write handler: pc = 0x40000abc"),
            1u);
  vorn_MemTransaction mt{};
  // Page starts out non-null so that a null afterwards proves the probe handler cleared it.
  mt.Page = reinterpret_cast<uint8_t *>(&mt);
  cpu->asi_probe_handler[2](cpu, &mt);
  EXPECT_EQ(mt.Page, nullptr);
}

TEST_F(Leon3Test, SharedDescriptionRecords) {
  cpu_t *a = make();
  cpu_t *b = make({{"cpuid", natural(1)}});
  const vorn_CpuInfo *info = leon3::getCPUInfo(a);
  // Both processors must return the same pointer, although their ids differ: the record is shared
  // by the class, so a change made through one processor would be seen through the other.
  EXPECT_EQ(info, leon3::getCPUInfo(b));
  EXPECT_STREQ(info->ArchName, "sparc-v8");
  EXPECT_STREQ(info->ModelName, "leon3");
  EXPECT_EQ(info->VASize, 32u);
  EXPECT_EQ(info->PASize, 36u);
  EXPECT_EQ(info->VATypeSize, 4u);
  EXPECT_EQ(info->PATypeSize, 8u);
  EXPECT_EQ(info->GPRCount, 32u);
  EXPECT_EQ(info->FPRCount, 32u);
  EXPECT_EQ(info->InstructionEndianess, voEN_Big);
  EXPECT_EQ(info->DataEndianess, voEN_Big);
  ASSERT_EQ(info->NumInstructionSets, 1u);
  EXPECT_STREQ(info->InstructionSetNames[0], "sparcv8/mac");
  vorn_AhbPnp *pnp = leon3::getAhbPnp(a);
  // The plug-and-play record is shared in the same way, so it cannot hold anything specific to one
  // processor, such as its id.
  EXPECT_EQ(pnp, leon3::getAhbPnp(b));
  EXPECT_EQ(pnp->Ident, 0x01003000u);
  for (uint32_t w : pnp->User)
    EXPECT_EQ(w, 0u);
  for (uint32_t w : pnp->Bar)
    EXPECT_EQ(w, 0u);
}

} // namespace
