//===- SparcCacheAsiTest.cpp - Cache-control address spaces ---------------===//

#include "SparcTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Target/Sparc/SparcCacheAsi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;
namespace cache = vorn::sparc::cache;

namespace sparc_cache_asi_test {
namespace {

// Drives the cache-control handlers directly, each with a processor and one memory transaction
// whose Pa is the address and whose Value carries data in or out. With a cache model connected,
// tag and data accesses must arrive at the right cache with the right arguments; without one,
// reads give zero and tag and data accesses warn. Forced misses go to the processor's memory
// reference instead. The two fakes log what reaches them, so the tests compare whole call lists
// and catch extra or misrouted calls too.
struct FakeCache {
  vorn_Object Super{};
  std::vector<std::string> Calls;
  // Works because Super is the first member: the address stored in the cache reference is also
  // that of the FakeCache. Another member placed before Super would break the cast.
  static FakeCache *of(void *o) { return static_cast<FakeCache *>(o); }
  static void evictAll(void *o) { of(o)->Calls.push_back("evictAll"); }
  static uint64_t readFlags(void *o, uint64_t a) {
    of(o)->Calls.push_back("readFlags " + std::to_string(a));
    // Differs from the 0xDA of readData, so a result shows whether the tags or the data were read.
    return 0xF1;
  }
  static void writeFlags(void *o, uint64_t a, uint64_t v) {
    of(o)->Calls.push_back("writeFlags " + std::to_string(a) + " " +
                           std::to_string(v));
  }
  static uint64_t readData(void *o, uint64_t a) {
    of(o)->Calls.push_back("readData " + std::to_string(a));
    return 0xDA;
  }
  static int writeData(void *o, uint64_t a, uint64_t v) {
    of(o)->Calls.push_back("writeData " + std::to_string(a) + " " +
                           std::to_string(v));
    return 0;
  }
  // Starts from a zeroed table and fills it by field name, so call-backs not named here stay null.
  vorn_CacheIface Iface = [] {
    vorn_CacheIface i{};
    i.evictAll = evictAll;
    i.readFlags = readFlags;
    i.writeFlags = writeFlags;
    i.readData = readData;
    i.writeData = writeData;
    return i;
  }();
};

struct Memory {
  vorn_Object Super{};
  std::vector<uint32_t> Flags;
  // Serves the first three slots alike. It keeps the flags as they arrive and overwrites Value, so
  // 0x99 in a transaction proves that memory answered.
  static void access(void *o, vorn_MemTransaction *mt) {
    static_cast<Memory *>(o)->Flags.push_back(mt->Flags);
    mt->Value = 0x99;
  }
  vorn_MemAccessIface Iface{access, access, access, nullptr,
                            nullptr, nullptr, nullptr};
};

vorn_MemTransaction at(uint64_t pa, uint64_t value = 0) {
  vorn_MemTransaction mt{};
  mt.Pa = pa;
  mt.Value = value;
  return mt;
}

TEST(SparcCacheAsi, TagsDataAndFlushesGoToTheConnectedCaches) {
  CpuPtr cpu = newCpu();
  FakeCache icache, dcache;
  cpu->ICache = {&icache.Super, &icache.Iface};
  cpu->DCache = {&dcache.Super, &dcache.Iface};
  vorn_MemTransaction mt = at(0x40);
  cache::icacheTagsRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0xF1u);
  // A whole new transaction replaces the old one, so the 0xF1 of the last read cannot leak into
  // this write.
  mt = at(0x44, 7);
  cache::dcacheDataWrite(cpu.get(), &mt);
  mt = at(0x48);
  cache::dcacheDataRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0xDAu);
  mt = at(0x4C, 3);
  cache::icacheTagsWrite(cpu.get(), &mt);
  cache::flushICacheWrite(cpu.get(), &mt);
  // The load has a value of its own to lose: 0x1234 must survive, and the data cache must see no
  // call.
  mt = at(0, 0x1234);
  cache::flushDCacheRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0x1234u) << "a flush load changes nothing";
  // Addresses are logged in decimal: 0x40 is 64 and 0x4C is 76. The flush logs no address.
  EXPECT_EQ(icache.Calls, (std::vector<std::string>{"readFlags 64",
                                                    "writeFlags 76 3",
                                                    "evictAll"}));
  EXPECT_EQ(dcache.Calls,
            (std::vector<std::string>{"writeData 68 7", "readData 72"}));
}

TEST(SparcCacheAsi, WithoutACacheModelReadsGiveZeroAndWarn) {
  CpuPtr cpu = newCpu();
  eventtest::LogCapture log;
  // Value starts at 5, so the zero checked below must have been written by the handler.
  vorn_MemTransaction mt = at(0x40, 5);
  cache::icacheTagsRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0u);
  mt.Value = 5;
  cache::dcacheDataRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0u);
  cache::dcacheTagsWrite(cpu.get(), &mt);
  cache::icacheDataWrite(cpu.get(), &mt);
  const char *const warnings[] = {
      "read from icache tags, but no cache model connected",
      "read from dcache data, but no cache model connected",
      "write to dcache tags, but no cache model connected",
      "write to icache data, but no cache model connected"};
  for (const char *w : warnings)
    EXPECT_EQ(log.count(voLL_Warning, w), 1u) << w;
  // Drops the four warnings above, so that the final check sees the flushes alone.
  log.clear();
  cache::flushICacheWrite(cpu.get(), &mt);
  cache::flushDCacheWrite(cpu.get(), &mt);
  EXPECT_TRUE(log.empty()) << "flushes without a cache are silent";
}

TEST(SparcCacheAsi, ForcedMissesReachMemoryWithTheFlagAndAreCounted) {
  CpuPtr cpu = newCpu();
  Memory memory;
  cpu->Super.memAccess = {&memory.Super, &memory.Iface};
  vorn_MemTransaction mt = at(0x100);
  // A flag set beforehand shows that the handler adds its own bit and does not replace the
  // caller's flags.
  mt.Flags = voMT_Lock;
  cache::forceCacheMissRead(cpu.get(), &mt);
  EXPECT_EQ(mt.Value, 0x99u);
  cache::forceCacheMissWrite(cpu.get(), &mt);
  cache::forceCacheMissWrite(cpu.get(), &mt);
  EXPECT_EQ(memory.Flags,
            (std::vector<uint32_t>(3, voMT_Lock | MTForceCacheMiss)));
  // One read and two writes give different counts, so swapped counters would fail.
  EXPECT_EQ(cpu->Super.Stats.ForceCacheMissReads, 1u);
  EXPECT_EQ(cpu->Super.Stats.ForceCacheMissWrites, 2u);
}

} // namespace
} // namespace sparc_cache_asi_test
