//===- BareMetalContextTest.cpp - Expression access to a SPARC processor --===//

#include "FakeSparcCpu.h"

#include "vorn/Support/Debugging/DWARF/BareMetalContext.h"

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::FakeSparc;

namespace {

class BareMetalContextTest : public testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    Cpu = test::makeFakeSparc("cpu0");
    ASSERT_NE(Cpu, nullptr);
    for (unsigned r = 0; r < 32; ++r) {
      Cpu->Gpr[r] = 0x100 + r;
      Cpu->Fpr[r] = 0x3f800000 + r;
    }
    Cpu->Y = 0x77;
    Cpu->MemBase = 0x40000000;
    for (unsigned i = 0; i < sizeof Cpu->Mem; ++i)
      Cpu->Mem[i] = uint8_t(i);
  }
  void TearDown() override { vorn_objsysClear(); }

  FakeSparc *Cpu = nullptr;
};

TEST_F(BareMetalContextTest, RegistersByDwarfNumber) {
  BareMetalContext context(Cpu);
  struct Case {
    int reg;
    bool valid;
    uint64_t value;
  };
  const Case cases[] = {{0, true, 0x100},       {14, true, 0x10e},
                        {30, true, 0x11e},      {33, true, 0x3f800001},
                        {64, true, 0x77},       {65, false, 0},
                        {-1, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reg);
    Value v = context.getRegisterValue(c.reg);
    EXPECT_EQ(v.Kind, c.valid ? Value::VK_Scalar : Value::VK_Invalid);
    if (c.valid) {
      EXPECT_EQ(v.S.Kind, Scalar::SK_U32);
      EXPECT_EQ(v.S.u64(), c.value);
    }
    EXPECT_EQ(v.Ctx, nullptr);
  }
}

TEST_F(BareMetalContextTest, MemoryIsReadBigEndian) {
  BareMetalContext context(Cpu);
  Value word = context.getMemoryValue(0x40000010);
  ASSERT_EQ(word.Kind, Value::VK_Scalar);
  EXPECT_EQ(word.S.u64(), 0x10111213u);
  EXPECT_EQ(context.getMemorySpaceValue(0x40000010, 0).S.u64(), 0x10111213u);
  EXPECT_EQ(context.getMemorySpaceValue(0x40000010, 1).Kind, Value::VK_Invalid);
  struct Case {
    uint8_t size;
    uint64_t value;
  };
  const Case cases[] = {{1, 0x20},
                        {2, 0x2021},
                        {3, 0x202122},
                        {4, 0x20212223},
                        {8, 0x2021222324252627}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.size));
    Value v = context.getMemoryValueSize(0x40000020, c.size);
    ASSERT_EQ(v.Kind, Value::VK_Scalar);
    EXPECT_EQ(v.S.Kind, Scalar::SK_U64);
    EXPECT_EQ(v.S.u64(), c.value);
  }
  EXPECT_EQ(context.getMemoryValue(0x10).Kind, Value::VK_Invalid)
      << "a failed read is no value";
  EXPECT_EQ(context.getTLSAddress(0).Kind, Value::VK_Invalid);
}

TEST_F(BareMetalContextTest, MissingInterfacesGiveNoValues) {
  FakeSparc *noMem = test::makeFakeSparc("cpu1", false);
  BareMetalContext context(noMem);
  EXPECT_EQ(context.getMemoryValue(0x40000000).Kind, Value::VK_Invalid);
  EXPECT_EQ(context.getRegisterValue(1).Kind, Value::VK_Scalar);
  BareMetalContext none(nullptr);
  EXPECT_EQ(none.getRegisterValue(1).Kind, Value::VK_Invalid);
  Target target(Cpu);
  Process process(&target);
  EXPECT_EQ(process.getRegisterValue(30).S.u64(), 0x11eu);
  EXPECT_EQ(process.getMemoryValue(0x40000000).S.u64(), 0x00010203u);
  EXPECT_EQ(process.getMemoryValueSize(0x40000000, 4).Kind, Value::VK_Invalid);
}

TEST_F(BareMetalContextTest, ShadowedMemoryShowsUnspilledWindows) {
  // Windows 2 and 3 are valid (CWP 2, WIM marks window 4); window 3's save
  // area overlaps the bytes asked for, window 2's does not.
  Cpu->Psr = 2;
  Cpu->Wim = 1u << 4;
  Cpu->Windows[2][14] = 0x40001000;
  Cpu->Windows[3][14] = 0x40000080;
  for (unsigned r = 16; r < 32; ++r)
    Cpu->Windows[3][r] = 0xa0b0c000 + r;
  Cpu->Windows[5][14] = 0x40000080; // beyond the invalid window: ignored
  BareMetalContext context(Cpu);
  std::vector<uint8_t> bytes(8, 0xee);
  context.getShadowedMemory(0x40000078, bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xee, 0xee, 0xee, 0xee, 0xee, 0xee,
                                         0xee, 0xee}))
      << "ends before the save area";
  bytes.assign(8, 0xee);
  context.getShadowedMemory(0x4000007c, bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xee, 0xee, 0xee, 0xee, 0xa0, 0xb0,
                                         0xc0, 0x10}));
}

} // namespace
