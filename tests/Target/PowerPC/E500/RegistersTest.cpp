//===- RegistersTest.cpp - e500v2 state after creation, registers, clocks -===//
//
// A new e500v2 starts at its reset vector under its boot TLB1 entry; the
// special registers go through their numbers with the aliases, masks and
// write-one-to-clear bits of the core; the time base follows the cycle
// count through the divisor the clocks and HID0 select.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/Properties.h"

namespace vorn {
namespace e500test {
namespace {

class E500Registers : public Board {};

TEST_F(E500Registers, ANewProcessorStartsAtItsResetVector) {
  vorn_CreateArg none[] = {{nullptr, {}}};
  vorn_Object *o = vorn_createObject("e500v2", "cpu1", none);
  ASSERT_NE(o, nullptr);
  cpu_t *c = powerpc::ppcCpu(o);
  EXPECT_EQ(iface().getPc(c), 0xFFFFFFFCu);
  EXPECT_EQ(c->pvr, 0x80210010u);
  EXPECT_EQ(powerpc::e500Cpu(c)->mmu.tlb1[0].mas1, 0xC0000100u);
  EXPECT_EQ(powerpc::e500Cpu(c)->mmu.tlb1[0].mas2, 0xFFFFF008u);
  EXPECT_EQ(powerpc::e500Cpu(c)->mmu.tlb1[0].mas3, 0xFFFFF015u);
  EXPECT_EQ(powerpc::e500Cpu(c)->mmu.tlb1[0].mas7, 0u);
  // 500 MHz over the CCB clock of 333 divided by 8.
  EXPECT_EQ(vorn_getValueUnsigned(o, "ClockDivider", 0), 12195121u);
  EXPECT_EQ(c->Super.Super.Frequency, 500000000u);
  const vorn_CpuInfo *info = iface().getCPUInfo(c);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->ModelName, "e500v2");
}

TEST_F(E500Registers, SpecialRegistersByNumber) {
  struct Case {
    uint32_t Write, Read;
    uint32_t Value, Expected;
  } cases[] = {
      {275, 259, 0x12345678, 0x12345678}, // SPRG3 and its user alias
      {272, 272, 0xCAFEF00D, 0xCAFEF00D}, // SPRG0
      {63, 63, 0xABCD1234, 0xABCD0000},   // IVPR keeps bits 0-15
      {1010, 1010, 0xFFFFFFFF, 0xFFFFFE01}, // L1CSR0 hides bits 1-8
      {1011, 1011, 0xFFFFFFFF, 0xFFFFFE01}, // L1CSR1 too
      {284, 284, 5, 0},                   // TBL reads 0 by its write number
      {285, 285, 5, 0},
      {8, 8, 0x1000, 0x1000},             // LR
      {9, 9, 77, 77},                     // CTR
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Write);
    ASSERT_TRUE(spr_isValidId(Cpu, c.Write));
    spr_set(Cpu, c.Write, c.Value);
    EXPECT_EQ(spr_get(Cpu, c.Read), c.Expected);
  }
}

TEST_F(E500Registers, TsrBitsClearWhereOnesAreWritten) {
  Own->tsr = 0xFC000000;
  spr_set(Cpu, 336, 0x48000000);
  EXPECT_EQ(spr_get(Cpu, 336), 0xB4000000u);
}

TEST_F(E500Registers, RegisterNumbersOutsideTheirFilesAreRefused) {
  EXPECT_FALSE(spr_isValidId(Cpu, 1024));
  EXPECT_FALSE(spr_isValidId(Cpu, 2));
  EXPECT_TRUE(spr_isValidId(Cpu, 1));
  EXPECT_FALSE(pmcr_isValidId(Cpu, 448));
  EXPECT_FALSE(pmcr_isValidId(Cpu, 4));
  EXPECT_TRUE(pmcr_isValidId(Cpu, 16));
  EXPECT_FALSE(gpr_isValidId(Cpu, 32));
  EXPECT_TRUE(gpr_isValidId(Cpu, 31));
  // The performance-monitor file keeps its own registers.
  pmcr_set(Cpu, 16, 99);
  EXPECT_EQ(pmcr_get(Cpu, 16), 99u);
  EXPECT_EQ(pmcr_get(Cpu, 0), 0u);
}

TEST_F(E500Registers, NamesAndNumbersMatch) {
  struct Case {
    const char *Name;
    int Id;
  } cases[] = {{"r0", 0}, {"r31", 31}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(iface().getRegId(Cpu, c.Name), c.Id);
    ASSERT_NE(iface().getRegName(Cpu, c.Id), nullptr);
    EXPECT_STREQ(iface().getRegName(Cpu, c.Id), c.Name);
  }
  iface().setGpr(Cpu, 5, 0x1234);
  EXPECT_EQ(iface().getGpr(Cpu, 5), 0x1234u);
}

TEST_F(E500Registers, TimeBaseCountsCyclesOverTheDivisor) {
  struct Case {
    uint32_t Hid0;     ///< bit 18 (0x2000) selects the TB clock
    uint64_t Ccb, Tb;  ///< the clocks
    uint64_t Divisor;
  } cases[] = {
      {0, 333, 64, 500000000 / 41},
      {0x2000, 333, 64, 500000000 / 64},
      {0x2000, 333, 250000000, 2},
      {0, 400, 64, 500000000 / 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Divisor);
    vorn_writeValueUnsigned(object(), "config.CCBFrequency", c.Ccb, 0);
    vorn_writeValueUnsigned(object(), "config.TBFrequency", c.Tb, 0);
    spr_set(Cpu, 1008, c.Hid0);
    EXPECT_EQ(Cpu->ClockDivisor, c.Divisor);
    spr_set(Cpu, 284, 0);
    spr_set(Cpu, 285, 3);
    uint32_t before = spr_get(Cpu, 268);
    EXPECT_EQ(spr_get(Cpu, 269), 3u);
    Cpu->Super.Super.Steps += int64_t(c.Divisor * 10);
    EXPECT_EQ(spr_get(Cpu, 268) - before, 10u);
    Cpu->Super.Super.Steps = 0;
    Cpu->tbWrittenAtCycle = 0;
  }
}

TEST_F(E500Registers, TheAlternateTimeBaseIsTheCycleCount) {
  Cpu->Super.Super.Steps = int64_t((uint64_t(1) << 32) + 5);
  EXPECT_EQ(spr_get(Cpu, 526), 5u);
  EXPECT_EQ(spr_get(Cpu, 527), 1u);
  Cpu->Super.Super.Steps = 0;
}

TEST_F(E500Registers, ClocksThatWouldStopTheTimeBaseAreRefused) {
  uint64_t divisor = Cpu->ClockDivisor;
  vorn_writeValueUnsigned(object(), "config.CCBFrequency", 7, 0);
  vorn_writeValueUnsigned(object(), "config.TBFrequency", 0, 0);
  EXPECT_EQ(Own->CCBClock, 333u);
  EXPECT_EQ(Own->TBClock, 64u);
  EXPECT_EQ(Cpu->ClockDivisor, divisor);
  EXPECT_EQ(logged("CCB"), 1);
  vorn_writeValueUnsigned(object(), "config.CCBFrequency", 400, 0);
  EXPECT_EQ(Cpu->ClockDivisor, 10000000u);
}

} // namespace
} // namespace e500test
} // namespace vorn
