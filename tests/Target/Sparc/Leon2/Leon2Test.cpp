//===- Leon2Test.cpp - The LEON2 processor class --------------------------===//

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Leon2/Leon2Cpu.h"
#include "Target/Sparc/Leon2/Leon2TestSupport.h"
#include "Target/Sparc/LeonFakeCache.h"
#include "Target/Sparc/SparcCacheAsi.h"
#include "Target/Sparc/SparcClassTestSupport.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "Support/EventTestSupport.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;
using namespace vorn::sparctest;
using vorn::eventtest::LogCapture;

namespace {

// Builds LEON2 processors and checks what creation leaves in them: reset state, clock frequency,
// the trap detector and the table of alternate space handlers. No instruction runs here. Detector
// tests set pc, open a LogCapture and publish a trap entry themselves, then look for this message
// behind the pc; the handler tests read the table or call its entries directly. The log has to be
// captured before the trap entry is published, since the detector reports at that moment.
const std::string ErrataMessage =
    "AT697 errata (IPN #384) detected: Anomaly when using software traps.";

// The base class is told which processor class to create and how to name its objects; make() then
// yields a processor, with creation arguments if a test passes them.
class Leon2Test : public sparctest::ProcessorClassTest {
protected:
  Leon2Test() : ProcessorClassTest(leon2test::leon2Class, "Leon2", "l2") {}
  /// Delivers a trap entry of type \p tt to the processor's subscribers.
  static void notifyTrapEntry(cpu_t *cpu, uint32_t tt) {
    // The last two values are arbitrary fillers. The detector's message carries the processor's
    // pc, not either of them.
    vorn_TrapEventInfo info{tt, 0x1111, 0x2222};
    // Goes through the same named notification that a subscriber of this object listens to, so a
    // processor without the detector simply has nobody to report.
    vorn_notify(vorn_publishNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION,
                                         &cpu->Super.Super.Super),
                &info);
  }
};

TEST_F(Leon2Test, NewWithoutArgumentsIsAColdProcessorZero) {
  cpu_t *cpu = make();
  EXPECT_EQ(cpu->Super.CPUType, 1);
  EXPECT_EQ(cpu->Super.CPUId, 0u);
  EXPECT_EQ(cpu->Super.Super.Frequency, 50000000);
  for (unsigned n = 0; n < 32; ++n) {
    EXPECT_EQ(cpu->asr[n], 0u) << n;
    EXPECT_EQ(cpu->asr_write_handler[n], nullptr) << n;
    EXPECT_EQ(cpu->asr_read_handler[n], nullptr) << n;
  }
  // Only the supervisor bit is set. The top eight bits, where SPARC V8 keeps implementation and
  // version, are zero.
  EXPECT_EQ(getPsr(cpu), 0x00000080u) << "no implementation or version";
  EXPECT_EQ(currentPc(cpu), 0u);
  EXPECT_EQ(nextPc(cpu), 4u);
  EXPECT_EQ(cpu->Super.State, voCS_Nominal);
  EXPECT_EQ(cpu->Super.PowerState, voPS_On);
  // Neither an MMU nor a cache control interface is offered, so code that looks for them on this
  // processor has to accept null.
  EXPECT_EQ(vorn_getInterface(&cpu->Super.Super.Super, "MmuMemAccessIface", 0),
            nullptr);
  EXPECT_EQ(vorn_getInterface(&cpu->Super.Super.Super, "ICacheCtrlIface", 0),
            nullptr);
}

TEST_F(Leon2Test, EveryProcessorSharesOneDescription) {
  cpu_t *a = make(), *b = make();
  const vorn_CpuInfo *info = leon2::getCPUInfo(a);
  // Pointers are compared, not contents: both processors and the interface slot must hand out the
  // very same description.
  EXPECT_EQ(info, leon2::getCPUInfo(b));
  EXPECT_EQ(cpuIface().getCPUInfo(a), info);
  EXPECT_STREQ(info->ModelName, "leon2");
  ASSERT_EQ(info->NumInstructionSets, 1);
  EXPECT_STREQ(info->InstructionSetNames[0], "sparcv8");
}

// The frequency and whether the errata detector is on, per argument list.
TEST_F(Leon2Test, CreateArguments) {
  // The detector has no field to look at here, so each row states whether a trap entry gets
  // reported. Numbers are truncated toward zero before use, which makes 0.5 an off and 1.5 an on;
  // text leaves the default in place.
  struct Case {
    const char *What;
    std::vector<vorn_CreateArg> Args;
    int64_t Frequency;
    bool Detector;
  } cases[] = {
      {"none", {}, 50000000, false},
      {"freq 80e6", {{"freq", real(80e6)}}, 80000000, false},
      {"freq 2.9 truncated", {{"freq", real(2.9)}}, 2, false},
      {"freq twice: the last wins",
       {{"freq", real(80e6)}, {"freq", natural(1000000)}}, 1000000, false},
      {"freq as text", {{"freq", text("80e6")}}, 50000000, false},
      {"errata 1", {{"at697f-errata", natural(1)}}, 50000000, true},
      {"errata 0", {{"at697f-errata", natural(0)}}, 50000000, false},
      {"errata as text", {{"at697f-errata", text("1")}}, 50000000, false},
      {"errata 1 then 0 stays on",
       {{"at697f-errata", natural(1)}, {"at697f-errata", natural(0)}},
       50000000, true},
      {"errata 0.5 truncates to 0", {{"at697f-errata", real(0.5)}}, 50000000,
       false},
      {"errata 1.5", {{"at697f-errata", real(1.5)}}, 50000000, true},
      {"keys are case-sensitive",
       {{"Freq", real(80e6)}, {"AT697F-errata", natural(1)}}, 50000000, false},
      {"cpuid is not read", {{"cpuid", natural(3)}}, 50000000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    cpu_t *cpu = make(c.Args);
    EXPECT_EQ(cpu->Super.Super.Frequency, c.Frequency);
    EXPECT_EQ(cpu->Super.CPUId, 0u);
    // Shows, with the cpuid row, that the argument reaches neither CPUId nor this register.
    EXPECT_EQ(cpu->asr[17], 0u);
    EXPECT_EQ(cpu->Super.PowerState, voPS_On);
    LogCapture log;
    // Set before the notification because the report begins with the pc of that moment.
    cpu->pc = 0x40000120;
    // 0x90 is software trap 16, as software trap n has type 0x80 + n, and so the first type the
    // detector reports.
    notifyTrapEntry(cpu, 0x90);
    EXPECT_EQ(log.count(voLL_Error, "@ 0x40000120: " + ErrataMessage),
              c.Detector ? 1u : 0u);
  }
}

// Trap types of software traps 16-31 and 80-95 are reported, at the
// processor's own pc, nothing else.
TEST_F(Leon2Test, ErrataDetectorMatchesItsTrapTypes) {
  cpu_t *cpu = make({{"at697f-errata", natural(1)}});
  // The rows sit on both sides of each range's edges: 0x8F and 0xA0 around the first, 0xCF and
  // 0xE0 around the second. 0x190 counts as 0x90, so the bit above the low eight does not matter.
  struct Case {
    uint32_t TrapType;
    bool Reported;
  } cases[] = {{0x90, true},  {0x9F, true},  {0xD0, true},  {0xDF, true},
               {0x80, false}, {0x8F, false}, {0xA0, false}, {0xCF, false},
               {0xE0, false}, {0x00, false}, {0x10, false}, {0x50, false},
               {0x7F, false}, {0x190, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.TrapType);
    // The predicate is checked by itself and again through the notification, so a failure shows
    // which of the two disagrees.
    EXPECT_EQ(leon2::isAt697ErrataTrap(c.TrapType), c.Reported);
    LogCapture log;
    // A different pc for each case, so an address remembered from an earlier report would not
    // match.
    cpu->pc = 0x40001000 + c.TrapType;
    notifyTrapEntry(cpu, c.TrapType);
    char where[32];
    snprintf(where, sizeof where, "@ 0x%.8x: ", cpu->pc);
    EXPECT_EQ(log.count(voLL_Error, where + ErrataMessage),
              c.Reported ? 1u : 0u);
    // Counts every captured line, so an extra message of some other wording fails as well.
    EXPECT_EQ(log.entries().size(), c.Reported ? 1u : 0u);
  }
  // The whole 8-bit range against the two intervals: traps 16 to 31 give 0x90 to 0x9F, and 80 to
  // 95, which is 0x50 to 0x5F, give 0xD0 to 0xDF.
  for (uint32_t tt = 0; tt < 256; ++tt)
    EXPECT_EQ(leon2::isAt697ErrataTrap(tt),
              (tt >= 0x90 && tt <= 0x9F) || (tt >= 0xD0 && tt <= 0xDF))
        << tt;
}

TEST_F(Leon2Test, DisposalWithAndWithoutTheDetector) {
  // The entry with a null key ends the argument list.
  vorn_CreateArg on[] = {{"at697f-errata", natural(1)}, {nullptr, {}}};
  // Created directly and not through make(), because this test disposes of the objects itself.
  vorn_Object *a = vorn_createObject("Leon2", "l2_dispose_on", on);
  vorn_Object *b = vorn_createObject("Leon2", "l2_dispose_off", nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  vorn_disposeObject(a);
  vorn_disposeObject(b);
}

// The LEON2 map: forced cache misses on 0x00-0x04 and 0x07, flushes on
// 0x05 and 0x06, the instruction and data spaces, the cache spaces, and
// the defaults everywhere else.
TEST_F(Leon2Test, AlternateSpaceMap) {
  cpu_t *cpu = make();
  using H = vorn_SparcAsiHandler;
  // A null Probe stands for the default probe handler, not for an empty slot in the processor's
  // table.
  struct Row {
    unsigned Asi;
    H Read, Write, Probe;
  } rows[] = {
      {0x00, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x01, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x02, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x03, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x04, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x05, cache::flushICacheRead, cache::flushICacheWrite, nullptr},
      {0x06, cache::flushDCacheRead, cache::flushDCacheWrite, nullptr},
      {0x07, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
      {0x08, userInstructionRead, userInstructionWrite, userInstructionProbe},
      {0x09, superInstructionRead, superInstructionWrite, superInstructionProbe},
      {0x0A, userDataRead, userDataWrite, userDataProbe},
      {0x0B, superDataRead, superDataWrite, superDataProbe},
      {0x0C, cache::icacheTagsRead, cache::icacheTagsWrite, nullptr},
      {0x0D, cache::icacheDataRead, cache::icacheDataWrite, nullptr},
      {0x0E, cache::dcacheTagsRead, cache::dcacheTagsWrite, nullptr},
      {0x0F, cache::dcacheDataRead, cache::dcacheDataWrite, nullptr},
  };
  // An untouched space shows what the defaults are.
  H defaultRead = cpu->asi_handler[0][0x10];
  // The first index of asi_handler is the direction, 0 for reads and 1 for writes; probe handlers
  // have a table of their own.
  H defaultWrite = cpu->asi_handler[1][0x10];
  H defaultProbe = cpu->asi_probe_handler[0x10];
  for (const Row &r : rows) {
    SCOPED_TRACE(r.Asi);
    EXPECT_EQ(cpu->asi_handler[0][r.Asi], r.Read);
    EXPECT_EQ(cpu->asi_handler[1][r.Asi], r.Write);
    EXPECT_EQ(cpu->asi_probe_handler[r.Asi], r.Probe ? r.Probe : defaultProbe);
  }
  // The 240 remaining spaces are compared with space 0x10, so giving any one of them its own
  // handler later needs a row above and a gap in this loop.
  for (unsigned asi = 0x10; asi < 0x100; ++asi) {
    SCOPED_TRACE(asi);
    EXPECT_EQ(cpu->asi_handler[0][asi], defaultRead);
    EXPECT_EQ(cpu->asi_handler[1][asi], defaultWrite);
    EXPECT_EQ(cpu->asi_probe_handler[asi], defaultProbe);
  }
}

using leontest::FakeCache;
using leontest::refTo;
using leontest::Trace;

// The cache references are plain: connecting asks the cache nothing, and
// only the flush and cache spaces call it.
TEST_F(Leon2Test, FlushSpacesReachTheConnectedCaches) {
  cpu_t *cpu = make();
  vorn_Object *obj = &cpu->Super.Super.Super;
  // Calls the handler straight from the table, as a load for direction 0 or a store for direction
  // 1, so no program or memory is needed.
  auto access = [&](int dir, unsigned asi) {
    vorn_MemTransaction mt{};
    mt.Va = mt.Pa = mt.Offset = 0x40000000;
    mt.Size = 2;
    cpu->asi_handler[dir][asi](cpu, &mt);
  };
  // Without caches the flushes do nothing.
  access(1, 0x05);
  access(1, 0x06);
  Trace trace;
  // Both caches write into one trace, which also shows the order of calls between them. It is
  // never emptied, so each later comparison lists everything so far.
  FakeCache ic{"i", &trace}, dc{"d", &trace};
  // Connected by property name, the way a board would do it, and not by writing the fields.
  vorn_setValue(obj, "iCache", refTo(&ic), 0);
  vorn_setValue(obj, "dCache", refTo(&dc), 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(cpu->ICache.Obj, reinterpret_cast<vorn_Object *>(&ic));
  access(0, 0x05);
  access(0, 0x06);
  EXPECT_TRUE(trace.empty()) << "a load from a flush space does nothing";
  // Only a store flushes, and each space reaches its own cache: 0x05 the instruction cache, 0x06
  // the data cache.
  access(1, 0x05);
  EXPECT_EQ(trace, (Trace{"i.evictAll"}));
  access(1, 0x06);
  EXPECT_EQ(trace, (Trace{"i.evictAll", "d.evictAll"}));
}

} // namespace
