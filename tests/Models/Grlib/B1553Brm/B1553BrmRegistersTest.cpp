//===- B1553BrmRegistersTest.cpp - The B1553BRM register window -----------===//

#include "B1553BrmTestSupport.h"

#include "vorn/AmbaPnp.h"

namespace vorn {
namespace brmtest {
namespace {

using BrmRegisters = BrmTest;

// The low five bits of the identification word carry the interrupt number. The unset value 0 shows
// up there as 14 (0x0E), 5 as 0x05, and the refused 31 falls back to 14.
TEST_F(BrmRegisters, IdentificationFollowsTheHardwareInterrupt) {
  EXPECT_EQ(0x0107200Eu, prop(Brm, "ahb.pnp.identReg"));
  EXPECT_EQ(0u, prop(Brm, "config.interruptHw"));
  EXPECT_EQ(0x0000FFF3u, prop(Brm, "ahb.pnp.bar", 0));
  setProp(Brm, "config.interruptHw", 5);
  EXPECT_EQ(0x01072005u, prop(Brm, "ahb.pnp.identReg"));
  setProp(Brm, "config.interruptHw", 31);
  EXPECT_EQ(1, logged("Interrupt 31 not valid, defaulting to 14"));
  EXPECT_EQ(14u, prop(Brm, "config.interruptHw"));
  EXPECT_EQ(0x0107200Eu, prop(Brm, "ahb.pnp.identReg"));
  auto *dev = static_cast<vorn_DeviceIface *>(
      vorn_getInterface(Brm, "DeviceIface", 0));
  dev->mapDevice(Brm, 0x80000C00, 0x200);
  // Address bits 8 to 19 move into the top twelve bits of the bar: 0x80000C00 gives 0x00C, hence
  // 0x00C0FFF3.
  EXPECT_EQ(0x00C0FFF3u, prop(Brm, "ahb.pnp.bar", 0));
}

TEST_F(BrmRegisters, ConfigurationDefaults) {
  EXPECT_EQ(15625u, prop(Brm, "config.bc.minorFrameTimerFreq"));
  EXPECT_EQ(24000000u, prop(Brm, "config.bc.msgToMsgTimerFreq"));
  // With this value one count of the time tag takes 64 ns, so 6400 ns make 100 counts.
  EXPECT_EQ(64u, prop(Brm, "config.rt.timeTagFreq"));
}

// Which accesses clear the pending interrupts: every core register's read
// but those of the pending register and the interrupt pointer; the writes
// listed; the wrapper registers never.
TEST_F(BrmRegisters, AccessesThatClearPending) {
  struct Case {
    uint64_t Offset;
    bool ReadClears;
    bool WriteClears;
  } cases[] = {
      {0x00, true, true},   {0x04, true, true},   {0x08, true, false},
      {0x0C, true, true},   {0x14, false, true},  {0x18, true, true},
      {0x1C, true, true},   {0x20, true, true},   {0x24, true, true},
      {0x28, true, true},   {0x40, true, true},   {0x7C, true, true},
      {0x100, false, false}, {0x104, false, false}, {0x108, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    // The marker is set through the property, and set again before the write, because the read in
    // between may already have cleared it.
    setProp(Brm, "BrmPendingInterrupt", 0x0008);
    read(Brm, c.Offset);
    EXPECT_EQ(c.ReadClears ? 0u : 8u, prop(Brm, "BrmPendingInterrupt"));
    setProp(Brm, "BrmPendingInterrupt", 0x0008);
    // A probe access must leave the state alone even at offsets where an ordinary read clears the
    // pending interrupts.
    read(Brm, c.Offset, 0, voMT_Probe);
    EXPECT_EQ(8u, prop(Brm, "BrmPendingInterrupt")) << "inspection read";
    // Offset 0x108 holds the page of the core's memory, so it gets its present value back. The
    // other registers can take a 0 without starting anything.
    uint64_t keep = c.Offset == 0x108 ? Page : 0;
    write(Brm, c.Offset, keep);
    EXPECT_EQ(c.WriteClears ? 0u : 8u, prop(Brm, "BrmPendingInterrupt"));
  }
  // The pending register itself is written as it is.
  write(Brm, 0x10, 0x1234);
  EXPECT_EQ(0x1234u, prop(Brm, "BrmPendingInterrupt"));
  EXPECT_EQ(0x1234u, read(Brm, 0x10));
}

// Core registers are 16 bits wide, so 0x1FFFF reads back as 0xFFFF, while the two wrapper
// registers keep all 32 bits. The legalization index is (offset - 0x40) / 4, which makes 0x7C
// number 15.
TEST_F(BrmRegisters, StoredRegistersReadBackAtTheirOffsets) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    int Index;
    uint64_t Written;
    uint64_t Read;
  } cases[] = {
      {0x0C, "BrmInterruptMask", 0, 0x1FFFF, 0xFFFF},
      {0x14, "BrmInterruptPointer", 0, 0x0040, 0x0040},
      {0x18, "BrmBuiltinTestRegister", 0, 0xA5A5, 0xA5A5},
      {0x20, "BrmBcCommandBlockPointer", 0, 0x0200, 0x0200},
      {0x24, "BrmRt1553abStatusWordRegister", 0, 0x8001, 0x8001},
      {0x28, "BrmEnhancedFeaturesRegister", 0, 0x0011, 0x0011},
      {0x40, "BrmRtLegalizationRegisters", 0, 0x0008, 0x0008},
      {0x44, "BrmRtLegalizationRegisters", 1, 0x0002, 0x0002},
      {0x7C, "BrmRtLegalizationRegisters", 15, 0xFFFF, 0xFFFF},
      {0x100, "ambaStatusControlReg", 0, 0x12345678, 0x12345678},
      {0x104, "ambaInterruptSettings", 0, 0x80000001, 0x80000001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    write(Brm, c.Offset, c.Written);
    // Checking the property as well as the register read catches an offset that is wrong in the
    // same way for reads and writes.
    EXPECT_EQ(c.Read, prop(Brm, c.Name, c.Index));
    EXPECT_EQ(c.Read, read(Brm, c.Offset));
  }
  // The current command register ignores writes.
  setProp(Brm, "BrmCurrentCommand", 0x2824);
  write(Brm, 0x08, 0x1111);
  EXPECT_EQ(0x2824u, read(Brm, 0x08));
}

TEST_F(BrmRegisters, HolesAndUnalignedOffsetsAreIgnored) {
  // A known mask value shows whether the write to the unaligned offset 0x0D spills into the
  // register at 0x0C.
  write(Brm, 0x0C, 0x00FF);
  for (uint64_t offset : {0x02u, 0x2Cu, 0x3Cu, 0x80u, 0xFCu, 0x10Cu, 0x0Du}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(0xDEADBEEFu, read(Brm, offset));
    write(Brm, offset, 0xFFFFFFFF);
  }
  EXPECT_EQ(0x00FFu, read(Brm, 0x0C));
  EXPECT_EQ(Page, read(Brm, 0x108));
  // The control register is still 0, so the all-ones write to offset 0x02 neither started nor
  // reset the core.
  EXPECT_EQ(0u, read(Brm, 0x00));
}

TEST_F(BrmRegisters, OperationAndStatusKeepsItsLowBitsAndTheLock) {
  setProp(Brm, "BrmOperationAndStatus", 0x0005);
  // Of 0x017F just 0x0100 is taken. The low four bits keep the 0x0005 set through the property,
  // and bit 0x0040 follows config.lock and not the write.
  write(Brm, 0x04, 0x017F);
  EXPECT_EQ(0x0105u, read(Brm, 0x04));

  setProp(Brm, "config.lock", 1);
  EXPECT_EQ(1u, prop(Brm, "config.lock"));
  EXPECT_EQ(0x0145u, read(Brm, 0x04));
  setProp(Brm, "BrmPendingInterrupt", 0x0008);
  write(Brm, 0x04, 0x0000);
  EXPECT_EQ(1, logged("Operation and status register is read-only when "
                      "locked"));
  EXPECT_EQ(0x0145u, prop(Brm, "BrmOperationAndStatus"));
  // A locked write is refused before it has any side effect, so it does not clear the pending
  // interrupts either.
  EXPECT_EQ(8u, prop(Brm, "BrmPendingInterrupt")) << "a refused write";
  setProp(Brm, "config.lock", 0);
  EXPECT_EQ(0x0105u, prop(Brm, "BrmOperationAndStatus"));
  write(Brm, 0x04, 0x0000);
  EXPECT_EQ(0x0005u, prop(Brm, "BrmOperationAndStatus"));
}

TEST_F(BrmRegisters, UnsupportedModesAreReportedAndStored) {
  struct Case {
    uint16_t Value;
    const char *Message;
  } cases[] = {
      {0x0200, "Bus monitor mode (mode 2) is not supported"},
      {0x0300, "Bus monitor + Remote Terminal mode (mode 3) is not supported"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    // Each row starts from mode 0, so the mode bits 0x0300 read back below come from this row's
    // own write.
    write(Brm, 0x04, 0);
    write(Brm, 0x04, c.Value);
    EXPECT_EQ(1, logged(c.Message));
    EXPECT_EQ(c.Value, read(Brm, 0x04) & 0x0300);
  }
  write(Brm, 0x00, 0x4000);
  EXPECT_EQ(1, logged("Control.SBIT not supported"));
  EXPECT_EQ(0x4000u, prop(Brm, "BrmControl"));
}

TEST_F(BrmRegisters, ATerminalMovesOnTheBusWithItsAddress) {
  Dev *bc = dev("bc");
  devAsController(bc);
  asTerminal(Brm, 5);
  EXPECT_EQ(5u, read(Brm, 0x04) >> 11);
  // The address sits in bits 11 to 15 and 0x0100 selects terminal mode. Both are written together,
  // and the core has to change its place on the bus at once.
  write(Brm, 0x04, (9u << 11) | 0x0100);
  EXPECT_EQ(9u, read(Brm, 0x04) >> 11);
  EXPECT_EQ(0x0100u, read(Brm, 0x04) & 0x0300);
  // The bus routes a command for terminal 9 to it now, and none for 5.
  write(Brm, 0x00, 0x1800);
  bc->send(voMT_Cmd, {cmd(5, 1, 1, 1)});
  EXPECT_EQ(1, logged("msg send to rt 5, which is not connected"));
  bc->send(voMT_Cmd, {cmd(9, 1, 1, 1)});
  EXPECT_EQ(cmd(9, 1, 1, 1), read(Brm, 0x08));
}

TEST_F(BrmRegisters, AControllerStaysTheControllerWhateverItsAddress) {
  Dev *rt = dev("rt0");
  devAsTerminal(rt, 0);
  asController(Brm);
  EXPECT_EQ(31u, read(Brm, 0x04) >> 11);
  // The value 0 means address 0 in controller mode. If the core registered itself under that
  // address it would push the test device off the bus.
  write(Brm, 0x04, 0x0000);
  // Terminal 0 is still the test device: a command reaches it.
  putWords(0, {0x4000, cmd(0, 0, 1, 1), 0, 0x40, 0, 0, 0, 0, 0x0000});
  write(Brm, 0x00, 0x8000);
  run(100000);
  ASSERT_FALSE(trace().empty());
  EXPECT_EQ("20000 rt0 <- cmd 0x0021 f1", trace()[0]);
}

TEST_F(BrmRegisters, ResetClearsTheRegistersAndKeepsTheConfiguration) {
  write(Brm, 0x0C, 0xFFFF);
  // The chain starts at word 0x100, where the skip block is put, and the reset below has to bring
  // this pointer back to 0.
  write(Brm, 0x20, 0x0100);
  write(Brm, 0x44, 0x0003);
  setProp(Brm, "config.interruptMsg", 7);
  setProp(Brm, "config.lock", 1);
  // A timer of 240 at 24 MHz is 10 us, so the skip is still waiting when the reset is written.
  putWords(0x100, {0x1000, 0, 0, 0, 0, 0, 0, 240});
  write(Brm, 0x00, 0x8000); // a skip block: "message" posted
  run(0);
  EXPECT_NE(0u, prop(Brm, "BrmControl"));
  // Bit 0x2000 is the reset. It also has to withdraw the event that the skip block has queued.
  write(Brm, 0x00, 0x2000);
  for (const char *name :
       {"BrmInterruptMask", "BrmBcCommandBlockPointer", "ambaAhbPageAddress",
        "BrmEnhancedFeaturesRegister"})
    EXPECT_EQ(0u, prop(Brm, name)) << name;
  EXPECT_EQ(0u, prop(Brm, "BrmRtLegalizationRegisters", 1));
  EXPECT_EQ(0x2000u, prop(Brm, "BrmControl")) << "takes the written value";
  EXPECT_EQ(7u, prop(Brm, "config.interruptMsg"));
  EXPECT_EQ(1u, prop(Brm, "config.lock"));
  EXPECT_EQ(0x0107200Eu, prop(Brm, "ahb.pnp.identReg"));
  EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super)) << "no event";
}

TEST_F(BrmRegisters, StartPostsTheChainAndStopWithdrawsIt) {
  // A minor frame, then a block that waits for its end.
  putWords(0, {0xE000, 0, 0, 0, 0, 0, 0, 100, 0xE000});
  write(Brm, 0x00, 0x8000);
  // The running bit is set by the write itself, before any event has been handled.
  EXPECT_EQ(0x0008u, prop(Brm, "BrmOperationAndStatus") & 0x0008);
  run(0);
  // In controller mode offset 0x1C reads the minor frame timer. In terminal mode the same offset
  // gives the time tag.
  EXPECT_NE(0u, read(Brm, 0x1C)) << "the minor frame runs";
  write(Brm, 0x00, 0x0000);
  EXPECT_EQ(0u, prop(Brm, "BrmOperationAndStatus") & 0x0008);
  EXPECT_EQ(0u, read(Brm, 0x1C)) << "no minor frame";
  EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super));
  // In terminal mode the start bit starts nothing.
  write(Brm, 0x04, 0x0100);
  write(Brm, 0x00, 0x8000);
  EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super));
}

TEST_F(BrmRegisters, MinorFrameTimerCountsDown) {
  putWords(0, {0xE000, 0, 0, 0, 0, 0, 0, 15625, 0xE000}); // one second
  write(Brm, 0x00, 0x8000);
  run(0);
  EXPECT_EQ(15625u, read(Brm, 0x1C));
  run(500000000);
  // Half a second is 7812.5 ticks, and the register shows the whole part.
  EXPECT_EQ(7812u, read(Brm, 0x1C));
}

TEST_F(BrmRegisters, TimeTagCountsFromItsStart) {
  write(Brm, 0x04, 0x0100);
  run(6400);
  EXPECT_EQ(100u, read(Brm, 0x1C));
  // The tag counts from this start time: (6400 - 3200) / 64 = 50.
  setProp(Brm, "internals.rt.timeTagStart", 3200);
  EXPECT_EQ(50u, read(Brm, 0x1C));
  setProp(Brm, "config.rt.timeTagFreq", 0);
  EXPECT_EQ(0u, read(Brm, 0x1C)) << "a stopped counter";
  write(Brm, 0x04, 0x0200);
  EXPECT_EQ(0u, read(Brm, 0x1C)) << "bus monitor";
}

TEST_F(BrmRegisters, InterruptLogIsARingOfSixteenEntries) {
  // Opcode 10 raises interrupt 1 and goes on; then a stop block.
  putWords(0x40, {0xA000, 0, 0, 0, 0, 0, 0, 0, 0x0000});
  // The chain is kept at word 0x40, clear of the log ring, which fills words 0x00 to 0x1F.
  write(Brm, 0x20, 0x40);
  write(Brm, 0x0C, 0xFFFF);
  // This is the last of the sixteen two-word entries. The next one wraps to word 0 and leaves the
  // pointer at 2.
  write(Brm, 0x14, 0x001E);
  // Control bit 0x0002 switches the interrupt log on. An entry holds the pending interrupts and
  // the address of the block that raised them, here 0x40 and then 0x48.
  write(Brm, 0x00, 0x8002);
  run(0);
  EXPECT_EQ(std::vector<uint16_t>({0x0002, 0x0040}), words(0x1E, 2));
  // The stop block's entry holds both pending interrupts.
  EXPECT_EQ(std::vector<uint16_t>({0x0022, 0x0048}), words(0x00, 2));
  EXPECT_EQ(0x0002u, prop(Brm, "BrmInterruptPointer"));
  ASSERT_EQ(2u, Clk->Raised.size());
  EXPECT_EQ(0u, Clk->Raised[0].first);
}

TEST_F(BrmRegisters, MaskedAndUnconnectedInterrupts) {
  putWords(0, {0xA000, 0, 0, 0, 0, 0, 0, 0, 0x0000});
  // The mask lets the stop interrupt (0x0020) through but not that of opcode 10 (0x0002). A masked
  // interrupt does not become pending.
  write(Brm, 0x0C, 0x0020);
  write(Brm, 0x00, 0x8000);
  run(0);
  EXPECT_EQ(1, logged("Interrupt 1 not raised because it is masked (mask "
                      "register: 0x20)"));
  EXPECT_EQ(0x0020u, prop(Brm, "BrmPendingInterrupt"));
  EXPECT_EQ(1u, Clk->Raised.size());
  // One message for two interrupts shows that the masked one does not get as far as the log.
  EXPECT_EQ(1, logged("Interrupt log disabled"));

  rebuild();
  vorn_Object *lone = create("B1553BRM", "lone");
  vorn_setTimeSource(lone, &Clk->Super);
  EXPECT_EQ(0, vorn_connect(lone, "memAccess", &Mem->Super, "MemAccessIface"));
  // The second core needs the same page, since putWords() without a page argument writes there.
  write(lone, 0x108, Page);
  putWords(0, {0x0000});
  write(lone, 0x0C, 0xFFFF);
  write(lone, 0x00, 0x8002);
  run(0);
  EXPECT_EQ(1, logged("Message Irq (INTOUTM) not connected"));
  // The interrupt becomes pending even though there is no line to raise it on.
  EXPECT_EQ(0x0020u, prop(lone, "BrmPendingInterrupt"));
}

TEST_F(BrmRegisters, AnUnreadableCommandBlockStopsTheChain) {
  // A stop block is put at this page, but the core's fetch from it fails. The stop must come from
  // the failure, not from the block.
  putWords(0, {0x0000}, 0xF0000000u);
  write(Brm, 0x108, 0xF0000000u);
  write(Brm, 0x0C, 0xFFFF);
  write(Brm, 0x14, 0x0010);
  write(Brm, 0x00, 0x8002);
  run(0);
  EXPECT_EQ(1, logged("Failed to read command block"));
  EXPECT_EQ(0u, prop(Brm, "BrmControl") & 0x8000) << "stopped";
  // The log is on, yet its pointer does not move, so a failed fetch writes no log entry.
  EXPECT_EQ(0x0010u, prop(Brm, "BrmInterruptPointer"));
  EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super));
}

} // namespace
} // namespace brmtest
} // namespace vorn
