//===- DeviceDmaTest.cpp - A device's block transfers ---------------------===//

#include "vorn/Memory/DeviceDma.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A memory that records the transaction it was given and fails it when told.
struct Recorder {
  vorn_Object Super;
  vorn_MemTransaction Seen;
  bool Fail;
  int Calls;
};

void record(void *Obj, vorn_MemTransaction *Mt) {
  Recorder *r = static_cast<Recorder *>(Obj);
  r->Seen = *Mt;
  ++r->Calls;
  if (r->Fail)
    Mt->Flags |= voMT_Failed;
}

TEST(DeviceDmaTest, BlockSizeNamesCountAndUnit) {
  EXPECT_EQ(VORN_BLOCK_SIZE(2, 2), uint64_t(0x0A));
  EXPECT_EQ(VORN_BLOCK_SIZE(1500, 0), uint64_t(6000));
  EXPECT_EQ(VORN_BLOCK_SIZE(8, 3), uint64_t(0x23));
}

TEST(DeviceDmaTest, ReportsWhetherTheBusAnswered) {
  struct Case {
    const char *Name;
    bool Connected, HasRead, HasWrite, Fail, Write;
    int Answered, Calls;
  };
  const Case cases[] = {
      {"read", true, true, true, false, false, 1, 1},
      {"write", true, true, true, false, true, 1, 1},
      {"failed read", true, true, true, true, false, 0, 1},
      {"failed write", true, true, true, true, true, 0, 1},
      {"no memory", false, true, true, false, false, 0, 0},
      {"memory without reads", true, false, true, false, false, 0, 0},
      {"memory without writes", true, true, false, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder mem = {};
    mem.Fail = c.Fail;
    vorn_MemAccessIface iface = {};
    iface.read = c.HasRead ? record : nullptr;
    iface.write = c.HasWrite ? record : nullptr;
    vorn_MemAccessIfaceRef ref = {c.Connected ? &mem.Super : nullptr, &iface};
    vorn_Object device = {};
    vorn_MemTransaction mt = {};
    mt.InitiatorType = voIT_Device;
    mt.Initiator = &device;
    // What an earlier access left behind is not carried into the next.
    mt.Flags = voMT_Failed;
    mt.Cycles = 7;
    mt.Page = &mt;
    uint32_t words[3] = {};
    EXPECT_EQ(vorn_dmaBlock(&ref, &mt, c.Write, 0x40001000, words, 3, 2),
              c.Answered);
    ASSERT_EQ(mem.Calls, c.Calls);
    if (!c.Calls)
      continue;
    EXPECT_EQ(mem.Seen.Pa, 0x40001000u);
    EXPECT_EQ(mem.Seen.Va, 0x40001000u);
    EXPECT_EQ(mem.Seen.Offset, 0x40001000u);
    EXPECT_EQ(mem.Seen.Size, uint64_t(0x0E)) << "three units of four bytes";
    EXPECT_EQ(mem.Seen.Value, uint64_t(reinterpret_cast<uintptr_t>(words)));
    EXPECT_EQ(mem.Seen.Flags, 0u);
    EXPECT_EQ(mem.Seen.Cycles, 0u);
    EXPECT_EQ(mem.Seen.Page, nullptr);
    EXPECT_EQ(mem.Seen.Initiator, &device) << "the device stays the initiator";
  }
}

} // namespace
