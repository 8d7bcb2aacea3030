//===- TIDevicesTest.cpp - RTI timing, VIM indexes and the SCI/LIN port ---===//
//
// The stub processor runs at 50 MHz and the RTI at its default 100 MHz, so
// one processor cycle is two RTICLK cycles.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include <limits>

namespace vorn {
namespace grlibtest {
namespace {

// Offsets of the RTI. The names ending in 0 belong to counter 0 or compare 0; the registers of
// index 1 are written by number where a test needs them.
enum : uint64_t {
  GCTRL = 0x00,
  COMPCTRL = 0x0C,
  FRC0 = 0x10,
  UC0 = 0x14,
  CPUC0 = 0x18,
  CAFRC0 = 0x20,
  CAUC0 = 0x24,
  COMP0 = 0x50,
  UDCP0 = 0x54,
  SETINTENA = 0x80,
  CLEARINTENA = 0x84,
  INTFLAG = 0x88,
  INTCLRENABLE = 0xAC
};

// Offsets of the VIM's control window. A register holds 32 requests, so INTREQ1 starts at request
// 32; a channel map register holds four requests of one byte each.
enum : uint64_t {
  IRQINDEX = 0x00,
  FIQINDEX = 0x04,
  FIRQPR0 = 0x10,
  INTREQ0 = 0x20,
  INTREQ1 = 0x24,
  REQENASET0 = 0x30,
  REQENACLR0 = 0x40,
  CHANCTRL0 = 0x80,
  CHANCTRL1 = 0x84
};

using Calls = std::vector<std::string>;

class TIDevicesTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    // The initializer runs once per process and keeps the result, so after a failed load every
    // test of the fixture stops here.
    static bool loaded = vorn_loadPlugin("TIDevices") == 0;
    ASSERT_TRUE(loaded);
    Cpu = cpu("cpu0");
  }
  /// A RTI on the stub processor, its requests going to the processor.
  vorn_Object *rti(bool Connected = true) {
    // The checks in this helper are EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value. Pass false to connect the requests elsewhere or nowhere.
    vorn_Object *r = create("TI_RTI", "rti0");
    vorn_setTimeSource(r, &Cpu->Head.Super);
    if (Connected) {
      EXPECT_EQ(vorn_connect(r, "irqControl", &Cpu->Head.Super.Super,
                             "IrqIface"),
                0);
    }
    return r;
  }
  /// Counter 0 with period 10 and compare 0 at 100, interrupt enabled as
  /// asked, enabled at the present time.
  void startTenCyclePeriod(vorn_Object *R, bool Interrupt, uint32_t Update) {
    // The up counter runs from 0 to 9, so the free-running counter steps every 9 + 1 = 10 RTICLK
    // cycles. Compare 100 is then due after 1000 of them, or 500 processor cycles.
    write(R, CPUC0, 9);
    write(R, COMP0, 100);
    write(R, UDCP0, Update);
    if (Interrupt)
      write(R, SETINTENA, 1);
    // Written last: bit 0 starts counter 0, and by then period, compare, update value and enable
    // have to be in place.
    write(R, GCTRL, 1);
  }
  // The interface is chosen by name, as the VIM has separate windows for control, ECC and RAM. If
  // the device leaves the value alone, Initial comes back, which is how the tests tell "answered
  // 0" from "not answered".
  uint64_t bus(vorn_Object *Dev, const char *Iface, uint64_t Offset,
               unsigned SizeLog2 = 2, uint64_t Initial = 0xDEADBEEF) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Initial);
    static_cast<vorn_MemAccessIface *>(vorn_getInterface(Dev, Iface, 0))
        ->read(Dev, &mt);
    return mt.Value;
  }
  void busWrite(vorn_Object *Dev, const char *Iface, uint64_t Offset,
                uint64_t Value, unsigned SizeLog2 = 2) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Value);
    static_cast<vorn_MemAccessIface *>(vorn_getInterface(Dev, Iface, 0))
        ->write(Dev, &mt);
  }
  int64_t now() const { return Cpu->Head.Super.Steps; }

  StubCpu *Cpu = nullptr;
};

// --- RTI ---------------------------------------------------------------------

TEST_F(TIDevicesTest, RtiMatchAfterThousandCycles) {
  vorn_Object *r = rti();
  startTenCyclePeriod(r, true, 0);
  // One cycle short of the match nothing may be raised; the next cycle brings request 2, which
  // belongs to compare 0.
  advance(Cpu, 499);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  advance(Cpu, 1);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(2)"}));
  EXPECT_EQ(Cpu->RaisedAt.back().second, 500);
  EXPECT_EQ(read(r, INTFLAG), 1u);
  EXPECT_EQ(read(r, FRC0), 100u);
  EXPECT_EQ(read(r, UC0), 0u);
}

TEST_F(TIDevicesTest, RtiUpdateCompareWaitsForTheFlag) {
  vorn_Object *r = rti();
  startTenCyclePeriod(r, true, 100);
  advance(Cpu, 500);
  // The match at 100 has added the update value, so the next one is due at 200.
  EXPECT_EQ(read(r, COMP0), 200u);
  advance(Cpu, 20); // free-running value 104
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(2)"}));
  // Writing a 1 clears the flag and lowers the request.
  write(r, INTFLAG, 1);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(2)", "lower(2)"}));
  EXPECT_EQ(read(r, INTFLAG), 0u);
  // 500 + 20 + 479 = 999 cycles; one more makes 1000, or 2000 RTICLK cycles, where the
  // free-running counter reaches 200.
  advance(Cpu, 479);
  EXPECT_EQ(Cpu->IrqCalls.size(), 2u);
  advance(Cpu, 1);
  EXPECT_EQ(Cpu->IrqCalls.back(), "raise(2)");
  EXPECT_EQ(Cpu->RaisedAt.back().second, 1000);
  EXPECT_EQ(read(r, COMP0), 300u);
}

TEST_F(TIDevicesTest, RtiWithoutInterruptStillAdvancesTheCompare) {
  vorn_Object *r = rti();
  startTenCyclePeriod(r, false, 100);
  // The steps add up to 499, 500, 1000, 1499 and 1500 processor cycles, so each match is seen from
  // just before or at the moment it falls due. The compare moves on at 500, 1000 and 1500.
  struct Case {
    int64_t Cycles;
    uint32_t Compare;
  } cases[] = {{499, 100}, {1, 200}, {500, 300}, {499, 300}, {1, 400}};
  for (const Case &c : cases) {
    SCOPED_TRACE(now() + c.Cycles);
    advance(Cpu, c.Cycles);
    EXPECT_EQ(read(r, COMP0), c.Compare);
  }
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  // The flag follows the enable: matches with the interrupt off leave no trace but the advanced
  // compare.
  EXPECT_EQ(read(r, INTFLAG), 0u);
}

TEST_F(TIDevicesTest, RtiCounterReadsAndCapture) {
  vorn_Object *r = rti();
  write(r, CPUC0, 9);
  write(r, GCTRL, 1);
  advance(Cpu, 617); // 1234 RTICLK cycles
  // 1234 RTICLK cycles are 123 steps and 4 more. UC0 still reads 0 because it shows the value
  // taken at the last read of FRC0; only after that read does it give the matching 4. Software
  // therefore has to read FRC0 first.
  EXPECT_EQ(read(r, UC0), 0u);
  EXPECT_EQ(read(r, FRC0), 123u);
  EXPECT_EQ(read(r, UC0), 4u);
  // Time goes on to 1240, yet UC0 keeps the 4 of the earlier FRC0 read. The capture pair shows the
  // present count, 124 and 0.
  advance(Cpu, 3);
  EXPECT_EQ(read(r, UC0), 4u);
  EXPECT_EQ(read(r, CAFRC0), 124u);
  EXPECT_EQ(read(r, CAUC0), 0u);
  EXPECT_EQ(prop(r, "RTIFRC", 0), 124u);
}

TEST_F(TIDevicesTest, RtiFrozenCounters) {
  vorn_Object *r = rti();
  write(r, CPUC0, 9);
  write(r, COMP0, 200);
  write(r, SETINTENA, 1);
  write(r, GCTRL, 1);
  advance(Cpu, 617);
  write(r, GCTRL, 0);
  // Running, the counter would have reached compare 200 after 1000 cycles; the 5000 here show that
  // a stopped counter has no match left waiting.
  advance(Cpu, 5000);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  EXPECT_EQ(read(r, FRC0), 123u);
  EXPECT_EQ(read(r, UC0), 4u);
  // Again enabled, it goes on from 123 and 4: 766 RTICLK cycles to 200.
  int64_t start = now();
  write(r, GCTRL, 1);
  // 200 * 10 - 1234 = 766 RTICLK cycles, or 383 processor cycles. The up counter has to resume
  // from its 4 for this to fit; starting over from 0 would give 385.
  advance(Cpu, 383);
  ASSERT_EQ(Cpu->IrqCalls, Calls({"raise(2)"}));
  EXPECT_EQ(Cpu->RaisedAt.back().second, start + 383);
}

TEST_F(TIDevicesTest, RtiLongDelays) {
  // Row one: 2^32 + 1 RTICLK cycles are 2147483648.5 processor cycles, rounded up so that the
  // match does not come early. Row two: a compare equal to the counter is not a match at once but
  // a full round later, 2^32 * 10 / 2 cycles. Row three exceeds 64 bits and has to end up as "not
  // due", not wrap to a small delay.
  struct Case {
    const char *Name;
    uint32_t Cpuc, Compare;
    int64_t Due; ///< processor cycles; max: never within reach
  } cases[] = {
      {"period 2^32 + 1", 0, 1, 2147483649},
      {"compare equal to the counter: 2^32 steps", 9, 0, 21474836480},
      {"2^32 steps of 2^32 + 1 cycles saturate", 0, 0,
       std::numeric_limits<int64_t>::max()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_objsysClearObjects();
    // The processor made by SetUp was just cleared away. It has to be replaced before rti() uses
    // Cpu as the time source.
    Cpu = cpu("cpu0");
    vorn_Object *r = rti();
    write(r, CPUC0, c.Cpuc);
    write(r, COMP0, c.Compare);
    write(r, SETINTENA, 1);
    write(r, GCTRL, 1);
    if (c.Due == std::numeric_limits<int64_t>::max()) {
      // 2^62 cycles is as far as the test goes, which keeps the processor's signed 64-bit step
      // count from overflowing.
      advance(Cpu, int64_t(1) << 62);
      EXPECT_TRUE(Cpu->IrqCalls.empty());
      continue;
    }
    advance(Cpu, c.Due - 1);
    EXPECT_TRUE(Cpu->IrqCalls.empty());
    advance(Cpu, 1);
    EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(2)"}));
  }
}

TEST_F(TIDevicesTest, RtiMatchNeverDueWithoutTimePassing) {
  // At 4 GHz one processor cycle is 80 RTICLK cycles; a match 2 RTICLK
  // cycles ahead still waits for the next processor cycle.
  vorn_Object *r = rti();
  setProp(r, "config.f_RTICLK", 4000000000u);
  // A period of 2 RTICLK cycles and compare 1 put the match 2 RTICLK cycles ahead, a fortieth of a
  // processor cycle.
  write(r, CPUC0, 1);
  write(r, COMP0, 1);
  write(r, UDCP0, 1);
  write(r, GCTRL, 1);
  // Advancing by 0 would handle anything already due. The compare has to stay at 1, since a delay
  // rounded down to zero could fire again and again with time standing still.
  advance(Cpu, 0);
  EXPECT_EQ(read(r, COMP0), 1u);
  advance(Cpu, 1);
  EXPECT_EQ(read(r, COMP0), 2u);
}

TEST_F(TIDevicesTest, RtiCompareSelectAndEnables) {
  vorn_Object *r = rti();
  write(r, COMPCTRL, 0xFFFF);
  // One select bit is kept for each of the four compares. The enable register likewise keeps only
  // the bits 0x70F0F, and its set and clear addresses read the same word.
  EXPECT_EQ(read(r, COMPCTRL), 0x1111u);
  write(r, SETINTENA, 0xFFFFFFFF);
  EXPECT_EQ(read(r, SETINTENA), 0x70F0Fu);
  write(r, CLEARINTENA, 0x1);
  EXPECT_EQ(read(r, CLEARINTENA), 0x70F0Eu);
  // Compare 1 follows counter 1 and raises request 3.
  write(r, COMPCTRL, 0x10);
  write(r, 0x38, 9);    // RTICPUC1
  write(r, 0x58, 50);   // RTICOMP1
  // Bit 1 starts counter 1 alone. Compare 1 is due after 50 * 10 = 500 RTICLK cycles, or 250
  // processor cycles, and its enable bit is still set from the write of all ones.
  write(r, GCTRL, 2);
  advance(Cpu, 250);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(3)"}));
  EXPECT_EQ(read(r, INTFLAG), 2u);
  // Each flag written as 1 lowers its request, 2 to 5 for compares 0 to 3, even where the flag was
  // not set.
  write(r, INTFLAG, 0xF);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(3)", "lower(2)", "lower(3)",
                                  "lower(4)", "lower(5)"}));
}

TEST_F(TIDevicesTest, RtiBadAccesses) {
  vorn_Object *r = rti();
  struct Case {
    uint64_t Offset;
    unsigned SizeLog2;
    const char *Message;
  } cases[] = {
      {CPUC0, 1, "non-word sized transactions not supported"},
      {0x02, 2, "misaligned transactions not supported"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    Log.clear();
    // The refused write and the refused read log one message each, hence two. The read keeps its
    // 0x55 and the period register stays 0.
    write(r, c.Offset, 7, c.SizeLog2);
    EXPECT_EQ(read(r, c.Offset, c.SizeLog2, 0x55), 0x55u);
    EXPECT_EQ(logged(c.Message), 2);
    EXPECT_EQ(prop(r, "RTICPUC", 0), 0u);
  }
  write(r, INTCLRENABLE, 0xFFFFFFFF);
  EXPECT_EQ(read(r, INTCLRENABLE), 0x0F0F0F0Fu);
  EXPECT_EQ(logged("auto clear for interrupts not yet supported"), 1);
  // With 0x05 in every field nothing more is logged, so the count stays at one.
  write(r, INTCLRENABLE, 0x05050505);
  EXPECT_EQ(logged("auto clear for interrupts not yet supported"), 1);
  // An aligned word without a register reads 0, unlike the refused accesses above, which leave the
  // value alone.
  EXPECT_EQ(read(r, 0x1C, 2, 0x55), 0u);
}

TEST_F(TIDevicesTest, RtiUnconnectedControllerIsReportedOnce) {
  vorn_Object *r = rti(false);
  startTenCyclePeriod(r, true, 0);
  advance(Cpu, 500);
  EXPECT_EQ(read(r, INTFLAG), 1u);
  // Clearing the flag would lower the request, a second use of the unconnected reference that adds
  // no second message.
  write(r, INTFLAG, 1);
  EXPECT_EQ(logged("irqControl is not connected"), 1);
}

// --- VIM ---------------------------------------------------------------------

class VimTest : public TIDevicesTest {
protected:
  // The index table calls this again for every row after clearing all objects, so it has to fetch
  // the interface anew along with the VIM.
  void SetUp() override {
    TIDevicesTest::SetUp();
    Vim = create("TI_VIM", "vim0");
    ASSERT_EQ(vorn_connect(Vim, "irqControl", &Cpu->Head.Super.Super,
                           "IrqIface"),
              0);
    Irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Vim, "IrqIface", 0));
  }
  uint64_t ctrl(uint64_t Offset) {
    return bus(Vim, "CtrlMemAccessIface", Offset);
  }
  void setCtrl(uint64_t Offset, uint64_t Value) {
    busWrite(Vim, "CtrlMemAccessIface", Offset, Value);
  }
  vorn_Object *Vim = nullptr;
  vorn_IrqCtrlIface *Irq = nullptr;
};

TEST_F(VimTest, IndexTable) {
  // The byte of a request in the channel map, request 0 topmost, names its channel; an index is
  // the channel plus one, and 256 means none. Channels 0 and 1 are FIQ and enabled in every row,
  // as the register writes force them. IRQ channel 5 is hidden by FIQ channel 0, but IRQ channel 2
  // is shown beside FIQ channel 3. Each new request signals all outputs found pending again, which
  // is why raise(1) comes twice.
  struct Case {
    const char *Name;
    uint32_t Firqpr0, Enable0, ChanCtrl0;
    std::vector<unsigned> Requests;
    uint32_t IrqIndex, FiqIndex;
    Calls Expected;
  } cases[] = {
      {"request 2 as IRQ", 0, 0x4, 0x00010203, {2}, 3, 256, {"raise(0)"}},
      {"nothing pending", 0, 0x4, 0x00010203, {}, 256, 256, {}},
      {"not enabled", 0, 0x0, 0x00010203, {5}, 256, 256, {}},
      {"channel 0 as FIQ", 0, 0x20, 0x00010203, {0}, 256, 1, {"raise(1)"}},
      {"FIQ channel 0 hides IRQ channel 5", 0, 0x20, 0x00010203, {5, 0}, 256,
       1, {"raise(0)", "raise(1)"}},
      {"FIQ and IRQ", 0x8, 0x0C, 0x00010203, {3, 2}, 3, 4,
       {"raise(1)", "raise(1)", "raise(0)"}},
      {"remapped request 2", 0, 0x20, 0x00010503, {2}, 6, 256, {"raise(0)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_objsysClearObjects();
    VimTest::SetUp();
    // Priorities, enables and map have to be set before the requests, since each request is
    // evaluated on arrival. The calls are cleared in between, so only the requests are judged.
    setCtrl(FIRQPR0, c.Firqpr0);
    setCtrl(REQENASET0, c.Enable0);
    setCtrl(CHANCTRL0, c.ChanCtrl0);
    Cpu->IrqCalls.clear();
    for (unsigned r : c.Requests)
      Irq->raiseInterrupt(Vim, uint8_t(r));
    EXPECT_EQ(Cpu->IrqCalls, c.Expected);
    EXPECT_EQ(ctrl(IRQINDEX), c.IrqIndex);
    EXPECT_EQ(ctrl(FIQINDEX), c.FiqIndex);
  }
}

TEST_F(VimTest, FirstWritesForceChannelsZeroAndOne) {
  EXPECT_EQ(ctrl(FIRQPR0), 0u);
  EXPECT_EQ(ctrl(REQENASET0), 0u);
  // At creation both registers read 0; it is a write that forces bits 0 and 1, whatever the value
  // written. Clearing every enable therefore leaves 3 as well.
  setCtrl(FIRQPR0, 0);
  EXPECT_EQ(ctrl(FIRQPR0), 3u);
  setCtrl(REQENACLR0, 0xFFFFFFFF);
  EXPECT_EQ(ctrl(REQENASET0), 3u);
  EXPECT_EQ(ctrl(REQENACLR0), 3u);
  EXPECT_EQ(ctrl(IRQINDEX), 256u);
  EXPECT_EQ(ctrl(FIQINDEX), 256u);
}

TEST_F(VimTest, LoweringRecomputesButNeverLowersTheProcessor) {
  setCtrl(REQENASET0, 0x4);
  Irq->raiseInterrupt(Vim, 2);
  // The request bit and the index go away but no lower call follows: the processor's line is up to
  // its own acknowledge.
  Irq->lowerInterrupt(Vim, 2);
  EXPECT_EQ(ctrl(INTREQ0), 0u);
  EXPECT_EQ(ctrl(IRQINDEX), 256u);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(0)"}));
  // INTREQ is a store, not a write-one-to-clear.
  setCtrl(INTREQ1, 0x1);
  EXPECT_EQ(ctrl(INTREQ1), 1u);
  // Bit 0 of the second register is channel 32, so the index is 33. The enable alone makes the
  // stored request count.
  setCtrl(0x34, 0x1); // REQENASET1
  EXPECT_EQ(ctrl(IRQINDEX), 33u);
}

TEST_F(VimTest, ChannelMapWrites) {
  // Each byte keeps 7 bits, a channel from 0 to 127. The bytes of requests 0 and 1 are fixed at 0
  // and 1, so all ones store as 0x00017F7F. The rows run in order on one VIM.
  struct Case {
    uint64_t Offset;
    uint32_t Value, Stored;
  } cases[] = {
      {CHANCTRL0, 0x00010203, 0x00010203},
      {CHANCTRL0, 0xFFFFFFFF, 0x00017F7F},
      {CHANCTRL1, 0xFFFFFFFF, 0x7F7F7F7F},
      {0x81, 0x00000000, 0x00010000}, // the low offset bits are ignored
  };
  // At creation the map is the identity, request n to channel n, up to 127 in the last byte at
  // 0xFC.
  EXPECT_EQ(ctrl(CHANCTRL1), 0x04050607u);
  EXPECT_EQ(ctrl(0xFC), 0x7C7D7E7Fu);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    setCtrl(c.Offset, c.Value);
    EXPECT_EQ(ctrl(c.Offset & ~3u), c.Stored);
  }
}

TEST_F(VimTest, BadAccessesAndRequests) {
  EXPECT_EQ(bus(Vim, "CtrlMemAccessIface", IRQINDEX, 1, 0x55), 0x55u);
  EXPECT_EQ(logged("non-word sized transactions not supported"), 1);
  // An unknown offset is answered with 0, while a wrong size, like the RAM window further down,
  // leaves the 0x55 in place.
  EXPECT_EQ(bus(Vim, "CtrlMemAccessIface", 0x100, 2, 0x55), 0u);
  EXPECT_EQ(logged("reading unknown control register @ 0x00000100"), 1);
  EXPECT_EQ(bus(Vim, "ECCMemAccessIface", 0xE8, 2, 0x55), 0u);
  EXPECT_EQ(logged("reading unknown ecc register @ 0x000000e8"), 1);
  busWrite(Vim, "ECCMemAccessIface", 0xF0, 0x1234);
  EXPECT_EQ(bus(Vim, "ECCMemAccessIface", 0xF0), 0x1234u);
  EXPECT_EQ(prop(Vim, "ECCCTL"), 0x1234u);
  EXPECT_EQ(bus(Vim, "RamMemAccessIface", 0x0, 2, 0x55), 0x55u);
  EXPECT_EQ(logged("VIM RAM not yet implemented"), 1);

  // With every channel enabled, only the refusal can keep the processor quiet. Three numbers, each
  // raised and lowered, make the six messages, and INTREQ0 shows that 128 did not wrap round to
  // request 0.
  setCtrl(REQENASET0, 0xFFFFFFFF);
  for (unsigned r : {128u, 200u, 255u}) {
    SCOPED_TRACE(r);
    Irq->raiseInterrupt(Vim, uint8_t(r));
    Irq->lowerInterrupt(Vim, uint8_t(r));
  }
  EXPECT_EQ(logged("refused: requests are 0 to 127"), 6);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  EXPECT_EQ(ctrl(INTREQ0), 0u);
}

TEST_F(VimTest, UnconnectedNextLevelIsReportedOnce) {
  vorn_Object *lone = create("TI_VIM", "vim1");
  busWrite(lone, "CtrlMemAccessIface", REQENASET0, 0x4);
  // Irq was fetched from the other VIM, but its functions take the object as an argument, so they
  // serve this one of the same class too.
  Irq->raiseInterrupt(lone, 2);
  Irq->raiseInterrupt(lone, 2);
  EXPECT_EQ(bus(lone, "CtrlMemAccessIface", IRQINDEX), 3u);
  EXPECT_EQ(logged("irqControl is not connected"), 1);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
}

// The whole chain: compare 0 matches after 500 cycles, the RTI raises request 2, the VIM maps it
// to channel 2 with index 3 and raises output 0, the IRQ. Clearing the RTI's flag travels the same
// way and sets the index back to 256.
TEST_F(VimTest, RtiRequestThroughTheVim) {
  vorn_Object *r = rti(false);
  ASSERT_EQ(vorn_connect(r, "irqControl", Vim, "IrqIface"), 0);
  setCtrl(REQENASET0, 0x4);
  startTenCyclePeriod(r, true, 0);
  advance(Cpu, 500);
  EXPECT_EQ(ctrl(IRQINDEX), 3u);
  EXPECT_EQ(Cpu->IrqCalls, Calls({"raise(0)"}));
  write(r, INTFLAG, 1);
  EXPECT_EQ(ctrl(IRQINDEX), 256u);
}

// --- SCI/LIN -----------------------------------------------------------------

class SciLinTest : public TIDevicesTest {
protected:
  void SetUp() override {
    TIDevicesTest::SetUp();
    Sci = create("TI_SCI_LIN", "sci0");
  }
  // Plays the far end of the line; whether the byte is kept depends on the receiver enable.
  void receive(uint8_t Byte) {
    static_cast<vorn_SerialIface *>(vorn_getInterface(Sci, "SerialIface", 0))
        ->write(Sci, Byte);
  }
  vorn_Object *Sci = nullptr;
};

enum : uint64_t { SCIGCR1 = 0x04, SCIFLR = 0x1C, SCIRD = 0x34, SCITD = 0x38 };

TEST_F(SciLinTest, TransmitGoesToTx) {
  EXPECT_EQ(read(Sci, SCIFLR), 0x100u);
  // Clears the ready flag so that its return can be seen. Without a tx connection the data word is
  // stored but the flag stays 0; once connected, each write sends its low byte and sets 0x100
  // again.
  write(Sci, SCIFLR, 0);
  write(Sci, SCITD, 0x141);
  EXPECT_EQ(read(Sci, SCITD), 0x141u);
  EXPECT_EQ(read(Sci, SCIFLR), 0u);

  StubSerial *console = serial("console");
  ASSERT_EQ(vorn_connect(Sci, "tx", &console->Super, "SerialIface"), 0);
  write(Sci, SCITD, 0x141);
  // A byte write at 0x39 still reaches SCITD, as the low offset bits are dropped. The log tells
  // such accesses from plain word writes: size 0 is logged, size 2 is not.
  write(Sci, 0x39, 0x42, 0);
  ASSERT_EQ(console->Bytes.size(), 2u);
  EXPECT_EQ(console->Bytes[0].first, 0x41);
  EXPECT_EQ(console->Bytes[1].first, 0x42);
  EXPECT_EQ(read(Sci, SCIFLR), 0x100u);
  EXPECT_EQ(logged("write 0 @00000039 00000042"), 1);
  EXPECT_EQ(logged("write 2 @00000038"), 0);
}

TEST_F(SciLinTest, ReceiveNeedsTheReceiverEnabled) {
  receive(0x31);
  EXPECT_EQ(read(Sci, SCIRD), 0u);
  EXPECT_EQ(read(Sci, SCIFLR), 0x100u);
  // Bit 24 enables the receiver. The byte that came before is lost, not kept for later.
  write(Sci, SCIGCR1, 1u << 24);
  receive(0x31);
  receive(0x32);
  EXPECT_EQ(read(Sci, SCIFLR), 0x300u);
  // The unread 0x31 was overwritten by 0x32 with no extra flag. This read reaches SCIRD although
  // offset and size are off, and it clears the receive flag 0x200.
  EXPECT_EQ(read(Sci, 0x35, 0), 0x32u);
  EXPECT_EQ(read(Sci, SCIFLR), 0x100u);
  receive(0x33);
  // Reading the property has the effect of a bus read: the flag set by 0x33 is gone by the time
  // SCIFLR is looked at.
  EXPECT_EQ(prop(Sci, "SCIRD"), 0x33u);
  EXPECT_EQ(prop(Sci, "SCIFLR"), 0x100u);
}

TEST_F(SciLinTest, UnknownOffsets) {
  // These offsets lie around the defined register at 0x90, which still has to store. The write and
  // the read log one message each.
  for (uint64_t offset : {0x80u, 0x8Cu, 0x94u}) {
    SCOPED_TRACE(offset);
    Log.clear();
    write(Sci, offset, 5);
    EXPECT_EQ(read(Sci, offset, 2, 0x55), 0u);
    EXPECT_EQ(logged("unknown register 0x000000"), 2);
  }
  write(Sci, 0x90, 7);
  EXPECT_EQ(prop(Sci, "IODFTCTRL"), 7u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
