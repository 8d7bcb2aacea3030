//===- Gr1553BRegistersTest.cpp - GR1553B window, reset and attachment ----===//

#include "Gr1553BTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// Offsets are matched exactly: 0x40 reads 0xF0000000, while 0x41 in the same word reads 0. The
// zero cycle count shows that a register access adds no time to the transaction.
TEST_F(Gr1553BTest, EveryOffsetReadsItsResetValue) {
  struct Case {
    uint64_t Offset;
    uint32_t Value;
  };
  const Case Cases[] = {
      {0x00, 0},          {0x04, 0},          {0x08, 0},
      {0x10, 0},          {0x40, 0xF0000000}, {0x44, 0},
      {0x80, 0x80000000}, {0x84, 0xE000},     {0x98, 0x00000555},
      {0xA4, 0},          {0xAC, 0xFFFFFFFC}, {0xB4, 0},
      {0xC0, 0x80000000}, {0xC8, 0xFFFFFFFF}, {0xCC, 0xFFFFFFFF},
      {0xD0, 0xFFFFFFFF}, {0xD4, 0},          {0xD8, 0x00000007},
      {0xE0, 0},          {0xE4, 0},          {0x41, 0},
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Offset);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Dev, c.Offset, 2, 0xDEADBEEF, &mt), c.Value);
    EXPECT_EQ(mt.Cycles, 0u);
  }
  EXPECT_EQ(prop(Dev, "pnp.config"), 0x0104D000u);
  EXPECT_EQ(prop(Dev, "pnp.bar"), 0x0000FFF1u);
}

// The starting value goes in through the property, which can load registers that a bus write
// cannot change. Writing all ones, or zero over set bits, then shows which bits are writable: at
// 0x54 those are bit 31 and bits 23:0, while 0x7F000000 survives a write of 0.
TEST_F(Gr1553BTest, WritesFollowEachRegistersRule) {
  struct Case {
    uint64_t Offset;
    uint32_t Before; ///< stored through the property first
    uint32_t Value;
    uint32_t Stored; ///< as the property then reads it
  };
  // Writing 0x100 over 0x101 at offset 0 leaves 0x100: the value replaces the pending events
  // rather than clearing the bits written as one. The log mask at 0xAC keeps bits 31:17 set and
  // bits 1:0 clear, so 0x10 is stored as 0xFFFE0010.
  const Case Cases[] = {
      {0x00, 0x101, 0x100, 0x100},             // replaces the pending set
      {0x40, 0xF0000002, 0xFFFFFFFF, 0xF0010002}, // only bit 16
      {0x50, 0x1234, 0xFFFFFFFF, 0x1234},      // timer ignores writes
      {0x54, 0, 0xFFFFFFFF, 0x80FFFFFF},
      {0x54, 0x7F000000, 0, 0x7F000000},
      {0x68, 0x40, 0x80, 0x40},
      {0x6C, 0x40, 0x80, 0x40},
      {0x80, 0x80000000, 0, 0x80000000},       // read only
      {0x94, 0, 0xFFFFFFFF, 0xFFFFFE00},
      {0xAC, 0, 0xFFFFFFFF, 0xFFFFFFFC},
      {0xAC, 0, 0x00000010, 0xFFFE0010},
      {0xB4, 0x40000000, 0x1234, 0x40000000}, // read only
      {0xC4, 0, 0xCAFEF00D, 0xCAFEF00D},
  };
  const std::pair<uint64_t, const char *> Names[] = {
      {0x00, "regs.irq"},          {0x40, "regs.bc.statCfg"},
      {0x50, "regs.bc.timer"},     {0x54, "regs.bc.timerWakeup"},
      {0x68, "regs.bc.transListCurrentSlot"},
      {0x6C, "regs.bc.asyncListCurrentSlot"},
      {0x80, "regs.rt.status"},    {0x94, "regs.rt.subAddrTableBaseAddr"},
      {0xAC, "regs.rt.eventLogSizeMask"},
      {0xB4, "regs.rt.eventLogIrqPos"}, {0xC4, "regs.bm.ctrl"}};
  // Finds the property behind an offset. An offset added to Cases needs its row in Names as well.
  auto nameOf = [&](uint64_t Offset) {
    for (const auto &n : Names)
      if (n.first == Offset)
        return n.second;
    return "";
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Offset);
    setProp(Dev, nameOf(c.Offset), c.Before);
    write(Dev, c.Offset, c.Value);
    EXPECT_EQ(prop(Dev, nameOf(c.Offset)), c.Stored);
  }
  EXPECT_EQ(logged("RT Status register is read only."), 1);
  EXPECT_EQ(logged("Event Log IRQ Position register is read only."), 1);
}

// The address sits in bits 5:1 and changes only when the upper half holds 0x1553. The enable bit 0
// and bits 15:13 need no key, so the refused write still clears the reset value 0xE000.
TEST_F(Gr1553BTest, RtAddressChangesOnlyWithTheKey) {
  write(Dev, RegRtCfg, 0x00000002); // bits 15:13 are written too
  EXPECT_EQ(read(Dev, RegRtCfg), 0u);
  EXPECT_EQ(logged("Attempt to change RT field without the RTKEY set to "
                   "0x1553. Key is 0"),
            1);
  // 0xB is binary 1011: enable in bit 0 and address 5 above it. The key is not stored, and bit 0
  // of the status register shows the terminal active.
  write(Dev, RegRtCfg, 0x1553000B);
  EXPECT_EQ(read(Dev, RegRtCfg), 0xBu); // address 5, enabled, no key
  EXPECT_EQ(read(Dev, RegRtStatus), 0x80000001u);
  EXPECT_EQ(logged("After write to RT Config Register RtAddr was changed"), 1);
  // Without the key the enable bit still changes; the address stays.
  write(Dev, RegRtCfg, 0x0000E010);
  // The write asked for address 8 (0x10 >> 1). Address 5 remains as 0xA, the enable bit is cleared
  // and bits 15:13 are taken over.
  EXPECT_EQ(read(Dev, RegRtCfg), 0xE00Au);
  EXPECT_EQ(read(Dev, RegRtStatus), 0x80000000u);
  // A keyed write without address bits cannot clear the address.
  write(Dev, RegRtCfg, 0x15530001);
  EXPECT_EQ(read(Dev, RegRtCfg), 0x000Bu);
}

TEST_F(Gr1553BTest, RtEnableWhileTheBcRunsWarnsAndStaysInactive) {
  // Loading the state through the property makes the controller count as active without a list in
  // RAM.
  setProp(Dev, "regs.bc.statCfg", 0xF0000003); // primary list suspended
  write(Dev, RegRtCfg, 0x1);
  EXPECT_EQ(logged("BC and RT cannot be both active at the same time. Only BC "
                   "will work."),
            1);
  EXPECT_EQ(read(Dev, RegRtStatus), 0x80000000u);
}

// A word access has size 2 in these calls. Other sizes are reported, but all 32 bits are
// transferred anyway: 0x1234 is stored by a write of size 0 and read back whole with size 1.
TEST_F(Gr1553BTest, WrongSizeIsReportedAndServedAsAWord) {
  write(Dev, RegIrqEnable, 0x1234, 0);
  EXPECT_EQ(logged("got write transaction of size 0"), 1);
  EXPECT_EQ(read(Dev, RegIrqEnable, 1), 0x1234u);
  EXPECT_EQ(logged("got read transaction of size 1"), 1);
}

// The upper half of the register is the resolution in microseconds and the lower half the count.
// At 10 us per count, 95 us give 9, the remainder being dropped. From 0xFFFF two counts lead
// through 0 to 1 without carrying into the resolution.
TEST_F(Gr1553BTest, TimeTagCountsInItsResolution) {
  struct Case {
    uint32_t Written;
    uint64_t AfterUs;
    uint32_t Read;
  };
  const Case Cases[] = {
      {0x00010064, 5, 0x00010069},  // 1 us per count
      {0x000A0000, 95, 0x000A0009}, // 10 us per count, truncated
      {0x0001FFFF, 2, 0x00010001},  // wraps in 16 bits
      {0x00000064, 500, 0x00000064}, // resolution 0: stays
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Written);
    // Each write restarts the count from its own moment, so the time spent in earlier rows does
    // not matter.
    write(Dev, RegRtTimeTag, c.Written);
    run(c.AfterUs);
    EXPECT_EQ(read(Dev, RegRtTimeTag), c.Read);
    EXPECT_EQ(prop(Dev, "regs.rt.timeTagCtrl"), c.Read);
  }
}

// The line number appears in the low bits of the configuration word. A refused number sets the
// line to 0 and updates that word too, so 5 does not linger there.
TEST_F(Gr1553BTest, InterruptLineIsCheckedAndShownInPlugAndPlay) {
  setProp(Dev, "config.interrupt", 5);
  EXPECT_EQ(prop(Dev, "pnp.config"), 0x0104D005u);
  setProp(Dev, "config.interrupt", 31);
  EXPECT_EQ(logged("Interrupt 31 not valid, defaulting to 0"), 1);
  EXPECT_EQ(prop(Dev, "config.interrupt"), 0u);
  EXPECT_EQ(prop(Dev, "pnp.config"), 0x0104D000u);
}

TEST_F(Gr1553BTest, MappingPutsTheAddressIntoTheBar) {
  mapAt(Dev, 0x80000500);
  // Address bits 19:8 go into bits 31:20 of the word: 0x80000500 gives 0x005, hence 0x0050FFF1.
  // The upper part of the address does not appear.
  EXPECT_EQ(prop(Dev, "pnp.bar"), 0x0050FFF1u);
}

// Reset clears the enable bit and restores bits 15:13 but leaves address 5 in place, so 0xB
// becomes 0xE00A. The terminal's state survives, while the controller's bus state and held result
// word go to 0; the controller tests count on that between rows.
TEST_F(Gr1553BTest, ResetKeepsTheRtAddressAndTheRtState) {
  write(Dev, RegRtCfg, 0x1553000B);
  write(Dev, RegIrqEnable, 0x101);
  setProp(Dev, "internal.rt.State", 3);
  setProp(Dev, "internal.bc.busState", 5);
  setProp(Dev, "internal.bc.tldesc.w3", 7);
  resetDevice(Dev, 1);
  EXPECT_EQ(read(Dev, RegRtCfg), 0xE00Au);
  EXPECT_EQ(read(Dev, RegIrqEnable), 0u);
  EXPECT_EQ(prop(Dev, "internal.rt.State"), 3u);
  EXPECT_EQ(prop(Dev, "internal.bc.busState"), 0u);
  EXPECT_EQ(prop(Dev, "internal.bc.tldesc.w3"), 0u);
}

TEST_F(Gr1553BTest, BusAttachmentSetsTheRtAddressWhenEnabled) {
  connectRt(Dev, 7);
  EXPECT_EQ(logged("Trying to connect as RT, when RT flag was not set in RT "
                   "Config Register"),
            1);
  // The refused attachment leaves the register at its reset value.
  EXPECT_EQ(read(Dev, RegRtCfg), 0xE000u);
  bus()->disconnect(Bus, 7);
  write(Dev, RegRtCfg, 1);
  connectRt(Dev, 9);
  // Attaching sets the address without any key: 9 << 1 with the enable bit is 0x13. Detaching
  // clears the address again and leaves the terminal enabled.
  EXPECT_EQ(read(Dev, RegRtCfg), 0x13u);
  bus()->disconnect(Bus, 9);
  EXPECT_EQ(read(Dev, RegRtCfg), 0x1u);
  EXPECT_EQ(logged("Disconnected as RT: 9"), 1);
}

TEST_F(Gr1553BTest, MemoryReferenceIsRefused) {
  (void)vorn_connect(Dev, "memory", Ms, "MemoryIface");
  EXPECT_EQ(logged("The 'memory' property has been removed as of VORN 3. Use "
                   "the 'memAccess' property with a 'MemAccessIface' "
                   "instead."),
            1);
}

// This device gets a time source but no bus, memory or interrupt controller. The failed list read
// suspends the primary list as an unmapped one would, though with a different message.
TEST_F(Gr1553BTest, UnconnectedReferencesAreNeverCalled) {
  vorn_Object *lone = create("Gr1553B", "lone");
  vorn_setTimeSource(lone, &Cpu->Head.Super);
  // The controller's event is enabled, so the missing interrupt calls at the end are not due to a
  // masked event.
  write(lone, RegIrqEnable, 1);
  write(lone, RegBcNext, 0x40001000);
  write(lone, RegBcAction, BcStart);
  run(100);
  EXPECT_EQ(logged("Failed reading transfer list @ 0x40001000. Schedule is "
                   "suspended."),
            1);
  EXPECT_EQ(read(lone, RegBcStatCfg) & 7, 3u);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
}

} // namespace
} // namespace grlibtest
} // namespace vorn
