//===- PICTimersTest.cpp - PIC global timers, IPIs, messages and MSIs ------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

class PICTimersTest : public PICFixture {
protected:
  void SetUp() override {
    PICFixture::SetUp();
    // Sets the task priority of both cores to 0 through their per-core registers, so sources of
    // low priority are signalled too.
    write(Pic, 0x20080, 0);
    write(Pic, 0x21080, 0);
  }
  static uint64_t timer(unsigned T, uint32_t Reg) {
    // Timers come in two groups of four, 0x1000 apart, with 0x40 between timers. Timer 5 starts at
    // 0x1100 + 0x1000 + 0x40 = 0x2140. Reg 0 is the current count, 0x10 the base count, 0x20
    // vector and priority, 0x30 the destination.
    return 0x1100 + 0x1000 * (T / 4) + 0x40 * (T % 4) + Reg;
  }
  /// Timer t unmasked at priority 5 with vector 0x100 + t, to core 0.
  void route(unsigned T) {
    write(Pic, timer(T, 0x20), 0x00050100 + T);
    write(Pic, timer(T, 0x30), 1);
  }
  int raises(StubCore *C) {
    int n = 0;
    for (const std::string &s : C->Irq)
      n += s == "raise(0)";
    // Clearing the log makes each call count only the raises since the last one.
    C->Irq.clear();
    return n;
  }
  /// Cycles until the timer's next interrupt, found by stepping.
  int64_t cyclesToInterrupt(int64_t Limit) {
    // Jumps from event to event, so events that raise nothing are passed over. The core's log must
    // be empty on entry, or an old raise would end the search at the first event.
    int64_t start = Core0->ts()->Steps;
    for (;;) {
      int64_t next = vorn_eventGetFirstTime(Core0->ts());
      // With no event posted the first time is INT64_MAX, so a stopped timer also ends here with
      // -1.
      if (next - start > Limit)
        return -1;
      advance(Core0, next - Core0->ts()->Steps);
      if (raises(Core0))
        return Core0->ts()->Steps - start;
    }
  }
};

TEST_F(PICTimersTest, StandAloneTimerReloadsAndRaises) {
  route(2);
  // 1000 ticks of 24 cycles give a period of 24000. The steps below stop at 12000, at 23999
  // without an interrupt, and at 24000 with one.
  write(Pic, timer(2, 0x10), 1000);
  advance(Core0, 12000);
  EXPECT_EQ(read(Pic, timer(2, 0)), 500u) << "ticks left, 24 cycles each";
  advance(Core0, 11999);
  EXPECT_EQ(raises(Core0), 0);
  advance(Core0, 1);
  EXPECT_EQ(raises(Core0), 1);
  EXPECT_EQ(prop(Pic, "GTCCR", 2) & 0x80000000u, 0x80000000u) << "toggle";
  EXPECT_EQ(read(Pic, 0xA0, 0, 2, Core0->obj()), 0x102u);
  // Ends the interrupt acknowledged above, so timer 2 is out of service before its next period.
  write(Pic, 0xB0, 0, 2, Core0->obj());
  advance(Core0, 24000);
  EXPECT_EQ(raises(Core0), 1) << "periodic";
  EXPECT_EQ(logged("Raise timer interrupt 2"), 2);
  // Clearing bit 31 again does not restart the count.
  advance(Core0, 6000);
  // Bit 31 was already clear, so the running period goes on: 24000 - 6000 leaves 18000 cycles.
  write(Pic, timer(2, 0x10), 1000);
  EXPECT_EQ(cyclesToInterrupt(100000), 18000);
  // Setting bit 31 lets the posted event fire once, raising nothing.
  write(Pic, timer(2, 0x10), 0x80000000u | 1000);
  advance(Core0, 100000);
  EXPECT_EQ(raises(Core0), 0);
  EXPECT_EQ(vorn_eventGetFirstTime(Core0->ts()), INT64_MAX) << "stopped";
}

TEST_F(PICTimersTest, PeriodTable) {
  struct Case {
    const char *What;
    uint32_t Tcr;
    int64_t Frequency;
    uint32_t Base;
    // At ratio 8 a tick is 24 cycles, so ratio 16 takes 48 and ratio 64 takes 192. An RTC tick is
    // 1000 / 64, cut to 15 cycles. For the slow processors a tick is 8, 1 and 1 cycles: the result
    // never falls to zero.
    int64_t Period;
    uint32_t Tfrr;
  } cases[] = {
      {"ratio 8", 0x000, 1000000000, 1000, 24000, 41},
      {"ratio 16", 0x100, 1000000000, 1000, 48000, 20},
      {"ratio 64", 0x300, 1000000000, 10, 1920, 5},
      {"RTC clock", 0x10000, 1000000000, 100, 1500, 64},
      {"processor below 1 MHz", 0x000, 500000, 100, 800, 41},
      {"RTC below 1 MHz", 0x10000, 500000, 100, 100, 64},
      {"processor slower than the CCB", 0x000, 100000000, 100, 100, 41},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    vorn_objsysClearObjects();
    SetUp();
    // Writing the base count starts the timer, so frequency and clock ratio have to be set before
    // it.
    Core0->ts()->Frequency = c.Frequency;
    route(0);
    write(Pic, 0x1300, c.Tcr);
    write(Pic, timer(0, 0x10), c.Base);
    EXPECT_EQ(cyclesToInterrupt(10000000), c.Period);
    EXPECT_EQ(read(Pic, 0x10F0), c.Tfrr);
  }
}

TEST_F(PICTimersTest, ControlRewriteOnlyRecomputesTheReport) {
  route(1);
  write(Pic, timer(1, 0x10), 1000);
  advance(Core0, 10000);
  write(Pic, 0x10F0, 7);
  write(Pic, 0x1300, 0); // same value
  EXPECT_EQ(read(Pic, 0x10F0), 41u);
  // 10000 of the 24000 cycles had passed, so 14000 remain; a restart would have given 24000.
  EXPECT_EQ(cyclesToInterrupt(100000), 14000) << "not rescheduled";
}

TEST_F(PICTimersTest, CascadedPair) {
  route(1);
  write(Pic, 0x1300, 1); // timers 0-1 chained
  write(Pic, timer(0, 0x10), 10);
  write(Pic, timer(1, 0x10), 3);
  // The message belongs to timer 0, which only feeds timer 1 and posts no interrupt of its own.
  EXPECT_EQ(logged("not the main timer in its cascade"), 1);
  // The main timer counts once per 10 ticks of the lowest.
  EXPECT_EQ(cyclesToInterrupt(100000), 3 * 240);
  // The lower timer restarts at all ones, so the next period is long.
  EXPECT_EQ(prop(Pic, "GTCCR", 0), 0xFFFFFFFFu);
  // All ones is over four thousand million ticks for the lower timer, far beyond the limit, so the
  // search gives up.
  EXPECT_EQ(cyclesToInterrupt(1000000), -1);
}

TEST_F(PICTimersTest, RollOverStartsTheLowerTimerAtAllOnes) {
  // Bit 24 is the roll-over setting for timer 0. It makes the first period start at all ones too,
  // where CascadedPair starts from the base count of 10.
  write(Pic, 0x1300, 0x01000001);
  write(Pic, timer(0, 0x10), 10);
  EXPECT_EQ(prop(Pic, "GTCCR", 0), 0xFFFFFFFFu);
}

TEST_F(PICTimersTest, ZeroPeriodPostsNothing) {
  route(3);
  write(Pic, timer(3, 0x10), 0);
  EXPECT_EQ(vorn_eventGetFirstTime(Core0->ts()), INT64_MAX);
  EXPECT_EQ(read(Pic, timer(3, 0)), 0u);
}

TEST_F(PICTimersTest, FrequencySettings) {
  // 84 is one above the limit, so the setting is refused and the former 64 stays; 83 is just
  // accepted.
  setProp(Pic, "config.RTCFrequency", 84);
  EXPECT_EQ(prop(Pic, "config.RTCFrequency"), 64u);
  EXPECT_EQ(logged("Can not set RTC frequency to 84 MHz as maximum clock rate "
                   "(according to CBB) possible is 83"),
            1);
  setProp(Pic, "config.RTCFrequency", 83);
  EXPECT_EQ(prop(Pic, "config.RTCFrequency"), 83u);
  route(0);
  write(Pic, timer(0, 0x10), 100);
  // Changed while timer 0 is set to 100 ticks. The period is worked out again, from 2400 cycles to
  // 100 x 16 = 1600.
  setProp(Pic, "config.CCBFrequency", 500);
  EXPECT_EQ(cyclesToInterrupt(100000), 1600) << "2 x 8 per tick";
  write(Pic, timer(0, 0), 5);
  EXPECT_EQ(logged("Trying to write read-only Global timer current count "
                   "register! "),
            1);
}

TEST_F(PICTimersTest, IpiWakesTheOtherCore) {
  write(Pic, 0x10A0 + 0x10, 0x00070042); // IPIVPR1
  // The value is a mask of target cores: 2 is core 1. The initiator, core 0, gets nothing.
  write(Pic, 0x0050, 2, 2, Core0->obj()); // dispatch IPI 1 to core 1
  EXPECT_EQ(prop(Pic, "IPIDR", 1), 2u);
  EXPECT_EQ(Core1->Irq, std::vector<std::string>{"raise(0)"});
  EXPECT_TRUE(Core0->Irq.empty());
  EXPECT_EQ(read(Pic, 0xA0, 0, 2, Core1->obj()), 0x42u);
  EXPECT_EQ(logged("Raise ipi 1"), 1);
  write(Pic, 0x21060, 3); // per-core dispatch of IPI 2 to both
  EXPECT_EQ(prop(Pic, "IPIDR", 2), 3u);
}

TEST_F(PICTimersTest, MessagesRaiseOncePerStatus) {
  write(Pic, 0x11600 + 0x20 * 5, 0x00030055); // MIVPR5
  // Without its enable bit the message is stored and can be read back, but sends no interrupt.
  write(Pic, 0x2410, 1);
  EXPECT_TRUE(Core0->Irq.empty()) << "enable bit clear";
  EXPECT_EQ(read(Pic, 0x2410), 1u);
  // Each group has four messages, so bit 1 of the second group is message 4 + 1.
  write(Pic, 0x2500, 0x2); // MER B, message 5
  write(Pic, 0x2410, 2);
  // The status bit from the write before is still set, so this one raises nothing more. Writing 0
  // to 0x2510 below arms the message again.
  write(Pic, 0x2410, 3);
  EXPECT_EQ(raises(Core0), 1);
  EXPECT_EQ(read(Pic, 0x2510), 2u);
  write(Pic, 0x2510, 0);
  write(Pic, 0x2410, 4);
  EXPECT_EQ(raises(Core0), 1);
}

TEST_F(PICTimersTest, SharedMsiDeliversOncePerReset) {
  write(Pic, 0x11C00 + 0x20 * 3, 0x000600A3); // MSIVPR3
  // The top three bits pick the register, the next five the bit, counted from the top: 5 sets bit
  // 31 - 5 = 26 of register 3.
  write(Pic, 0x1740, (3u << 29) | (5u << 24));
  EXPECT_EQ(read(Pic, 0x1600 + 0x30), 1u << 26);
  EXPECT_EQ(read(Pic, 0x1720), 1u << 3);
  EXPECT_EQ(read(Pic, 0xA0, 0, 2, Core0->obj()), 0xA3u);
  // Register 3 is still active although its interrupt was acknowledged, so message bit 6 is
  // dropped and the register keeps bit 26 alone.
  write(Pic, 0x1740, (3u << 29) | (6u << 24));
  EXPECT_EQ(logged("Message 3 is already active"), 1);
  EXPECT_EQ(read(Pic, 0x1600 + 0x30), 1u << 26);
  write(Pic, 0x1630, 1);
  EXPECT_EQ(logged("Trying to write read-only Shared message signaled "
                   "interrupt register! "),
            1);
  resetDevice(Pic);
  EXPECT_EQ(read(Pic, 0x1720), 0u);
}

} // namespace
} // namespace p2020test
} // namespace vorn
