//===- GpTimerTest.cpp - Underflow timing, chaining and counter reads -----===//

#include "GrlibTestSupport.h"

#include "vorn/Notifications.h"

namespace vorn {
namespace grlibtest {
namespace {

// Counter, Reload and Control are those of timer 0; reg() gives the offsets for the others.
enum : uint64_t {
  Scaler = 0x00,
  ScalerReload = 0x04,
  Config = 0x08,
  Counter = 0x10,
  Reload = 0x14,
  Control = 0x18
};
// Bits of a timer's control register. LD loads the counter from the reload value and reads back as
// 0, RS restarts after an underflow, IP is the pending flag, and CH makes the timer count the
// preceding one's underflows.
enum : uint32_t { EN = 1, RS = 2, LD = 4, IE = 8, IP = 16, CH = 32 };

using Raises = std::vector<std::pair<unsigned, int64_t>>;

class GpTimerTest : public GrlibTest {
protected:
  // Cpu plays two parts: it is the timer's clock, moved on by advance(), and the receiver of its
  // interrupts.
  void build() override {
    Timer = create("GpTimer", "timer0");
    Cpu = cpu("cpu0");
    vorn_setTimeSource(Timer, &Cpu->Head.Super);
    ASSERT_EQ(vorn_connect(Timer, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"), 0);
  }
  // The register blocks are 0x10 apart, so timer 2's control is at 0x18 + 0x20 = 0x38. The
  // parameter hides the member of the same name.
  static uint64_t reg(unsigned Timer, uint64_t Offset) {
    return Offset + 0x10 * Timer;
  }

  vorn_Object *Timer = nullptr;
  StubCpu *Cpu = nullptr;
};

TEST_F(GpTimerTest, UnderflowTimingTable) {
  struct Case {
    const char *Name;
    uint32_t Divider;
    uint8_t Separate;
    unsigned Timer;
    uint32_t ScalerReloadValue, ReloadValue, ControlValue;
    int64_t Horizon;
    Raises Expected;
  } cases[] = {
      {"periodic", 1, 1, 0, 9, 99, LD | RS | IE | EN, 3500,
       {{6, 1000}, {6, 2000}, {6, 3000}}},
      {"one-shot stops", 1, 1, 0, 9, 99, LD | IE | EN, 3500, {{6, 1000}}},
      {"clock divider", 3, 1, 0, 9, 99, LD | RS | IE | EN, 6500,
       {{6, 3000}, {6, 6000}}},
      {"separate line of timer 2", 1, 1, 2, 4, 19, LD | RS | IE | EN, 250,
       {{8, 100}, {8, 200}}},
      {"shared line", 1, 0, 2, 4, 19, LD | RS | IE | EN, 150, {{6, 100}}},
      {"no interrupt enable", 1, 1, 0, 9, 99, LD | RS | EN, 3500, {}},
      {"divider 0 counts as 1", 0, 1, 0, 9, 99, LD | RS | IE | EN, 1500,
       {{6, 1000}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    setProp(Timer, "config.clockDivider", c.Divider);
    setProp(Timer, "config.separateInterrupts", c.Separate);
    write(Timer, ScalerReload, c.ScalerReloadValue);
    write(Timer, reg(c.Timer, Reload), c.ReloadValue);
    // Written last, since LD takes over the reload value and EN starts the count.
    write(Timer, reg(c.Timer, Control), c.ControlValue);
    advance(Cpu, c.Horizon);
    EXPECT_EQ(Cpu->RaisedAt, c.Expected);
    vorn_objsysClearObjects();
  }
}

// The prescaler ticks every 10 cycles. At 500, 50 ticks have passed and the counter shows 99 - 50
// = 49. At 503, 497 cycles are left until the underflow, and 497 % 10 gives the scaler value 7.
TEST_F(GpTimerTest, CountersAreWorkedOutFromTheTimeLeft) {
  build();
  write(Timer, ScalerReload, 9);
  write(Timer, Reload, 99);
  write(Timer, Control, LD | RS | IE | EN);
  EXPECT_EQ(read(Timer, Counter), 99u);
  advance(Cpu, 500);
  EXPECT_EQ(read(Timer, Counter), 49u);
  EXPECT_EQ(read(Timer, Scaler), 0u);
  advance(Cpu, 3);
  EXPECT_EQ(read(Timer, Scaler), 7u);
  EXPECT_EQ(read(Timer, Control), uint64_t(RS | IE | EN)); // LD reads 0
  EXPECT_EQ(prop(Timer, "counters", 0), 49u); // by name: the same rule
  advance(Cpu, 600);
  EXPECT_EQ(read(Timer, Control) & IP, IP);
  // The time is now 1103: the timer restarted at 1000, and ten full ticks since then give 99 - 10
  // = 89.
  EXPECT_EQ(read(Timer, Counter), 89u);
}

TEST_F(GpTimerTest, OneShotStopsWithAllOnesAndTheScalerAtRest) {
  build();
  write(Timer, ScalerReload, 9);
  write(Timer, Reload, 99);
  write(Timer, Control, LD | IE | EN);
  advance(Cpu, 1001);
  EXPECT_EQ(read(Timer, Counter), 0xFFFFFFFFu);
  EXPECT_EQ(read(Timer, Control) & EN, 0u);
  EXPECT_EQ(read(Timer, Scaler), 0xFFFFu);
  EXPECT_EQ(prop(Timer, "stats.interruptsRaised", 6), 1u);
}

TEST_F(GpTimerTest, ReloadWriteRestartsFromTheNewValue) {
  build();
  write(Timer, ScalerReload, 9);
  write(Timer, Reload, 99);
  write(Timer, Control, LD | RS | IE | EN);
  advance(Cpu, 500);
  write(Timer, Reload, 9); // counter keeps 49, later periods take 100 cycles
  advance(Cpu, 500);
  // The running period still ends at 1000. Only then does the new reload value count: (9 + 1) * 10
  // = 100 cycles, so the next underflow is at 1100.
  EXPECT_EQ(Cpu->RaisedAt, (Raises{{6, 1000}}));
  advance(Cpu, 100);
  EXPECT_EQ(Cpu->RaisedAt, (Raises{{6, 1000}, {6, 1100}}));
  // Written at 1100, it leaves (49 + 1) * 10 = 500 cycles, so the underflow falls at 1600 and not
  // one cycle earlier.
  write(Timer, Counter, 49); // a counter write reschedules
  advance(Cpu, 499);
  EXPECT_EQ(Cpu->RaisedAt.size(), 2u);
  advance(Cpu, 1);
  EXPECT_EQ(Cpu->RaisedAt.back(), (std::pair<unsigned, int64_t>{6, 1600}));
}

TEST_F(GpTimerTest, AProcessorsAccessIsTimedOnThatProcessor) {
  build();
  StubCpu *other = cpu("cpu1");
  write(Timer, ScalerReload, 9);
  write(Timer, Reload, 99);
  // The last argument names cpu1 as the initiator, so this first period is measured on cpu1's
  // clock. The interrupt still goes to cpu0, which is connected as irqCtrl.
  write(Timer, Control, LD | RS | IE | EN, 2, nullptr, &other->Head.Super.Super);
  advance(Cpu, 2000); // the timer's own clock
  EXPECT_TRUE(Cpu->RaisedAt.empty());
  advance(other, 1000);
  ASSERT_EQ(Cpu->RaisedAt.size(), 1u);
  // The restart after the underflow runs on the timer's own clock.
  advance(Cpu, 1000);
  EXPECT_EQ(Cpu->RaisedAt.size(), 2u);
  advance(other, 5000);
  EXPECT_EQ(Cpu->RaisedAt.size(), 2u);
}

TEST_F(GpTimerTest, UnderflowNotificationFollowsTheMask) {
  build();
  // Static, so that the lambda can reach it without a capture and still convert to a plain
  // function pointer. It outlives the test, hence the separate reset to 0.
  static int count;
  count = 0;
  vorn_NotificationFunc counter = [](void *, vorn_Object *, void *) {
    ++count;
  };
  ASSERT_EQ(vorn_subscribeNotification("vorn.underflow", Timer, nullptr,
                                       counter),
            0);
  write(Timer, ScalerReload, 4);
  write(Timer, Reload, 1);
  write(Timer, Control, LD | RS | EN);
  advance(Cpu, 25); // underflows at 10 and 20
  EXPECT_EQ(count, 2);
  // Clears bit 0, the one for timer 0. The underflow at 30 lies within the next 10 cycles and goes
  // unreported.
  setProp(Timer, "config.underflowNotificationMask", 0xFFFFFFFE);
  advance(Cpu, 10);
  EXPECT_EQ(count, 2);
  vorn_unsubscribeNotification("vorn.underflow", Timer, counter);
}

// Timer 0 underflows every 100 cycles. Timer 1 starts at 2, so it goes to 1, then 0, and
// underflows itself at 300, where both lines are raised, timer 0's first.
TEST_F(GpTimerTest, ChainedTimerCountsTheUnderflowsOfThePrecedingOne) {
  struct Case {
    const char *Name;
    uint32_t ChainedControl;
    uint32_t CounterAfter, ControlAfter; // timer 1 after the third underflow
    Raises Expected;
  } cases[] = {
      {"restarting", CH | EN | RS | IE, 2, CH | EN | RS | IE | IP,
       {{6, 100}, {6, 200}, {6, 300}, {7, 300}}},
      {"stopping", CH | EN | IE, 0xFFFFFFFF, CH | IE | IP,
       {{6, 100}, {6, 200}, {6, 300}, {7, 300}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    write(Timer, ScalerReload, 9);
    write(Timer, reg(1, Reload), 2);
    // Set directly because the control value for timer 1 has no LD. Timer 1 is set up before timer
    // 0 starts, so it misses no underflow.
    write(Timer, reg(1, Counter), 2);
    write(Timer, reg(1, Control), c.ChainedControl);
    write(Timer, reg(0, Reload), 9);
    write(Timer, reg(0, Control), LD | RS | IE | EN);
    advance(Cpu, 100);
    EXPECT_EQ(read(Timer, reg(1, Counter)), 1u);
    advance(Cpu, 200);
    EXPECT_EQ(Cpu->RaisedAt, c.Expected);
    EXPECT_EQ(read(Timer, reg(1, Counter)), c.CounterAfter);
    EXPECT_EQ(read(Timer, reg(1, Control)), c.ControlAfter);
    // Later underflows still decrease it.
    advance(Cpu, 100);
    // This holds for the stopped timer as well: its EN bit is clear, yet 0xFFFFFFFF becomes
    // 0xFFFFFFFE.
    EXPECT_EQ(read(Timer, reg(1, Counter)), c.CounterAfter - 1);
    vorn_objsysClearObjects();
  }
}

// With clearIrqOnSet, writing a 1 to IP clears it and a 0 leaves it; without it, the two swap
// roles.
TEST_F(GpTimerTest, InterruptPendingIsClearedAsConfigured) {
  struct Case {
    uint8_t ClearOnSet;
    uint32_t Written;
    bool Cleared;
  } cases[] = {{1, IP, true}, {1, 0, false}, {0, 0, true}, {0, IP, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ClearOnSet) << "/" << c.Written);
    build();
    setProp(Timer, "config.clearIrqOnSet", c.ClearOnSet);
    write(Timer, ScalerReload, 4);
    write(Timer, Reload, 1);
    write(Timer, Control, LD | IE | EN);
    advance(Cpu, 20);
    ASSERT_EQ(read(Timer, Control) & IP, IP);
    // Leaves out EN, so no new underflow can set the flag again before it is read.
    write(Timer, Control, IE | c.Written);
    EXPECT_EQ((read(Timer, Control) & IP) == 0, c.Cleared);
    vorn_objsysClearObjects();
  }
}

// The limit is the number of timers, 4 by default as the configuration register shows.
TEST_F(GpTimerTest, ScalerReloadBelowTheTimerCountIsRounded) {
  build();
  write(Timer, ScalerReload, 2);
  EXPECT_EQ(read(Timer, ScalerReload), 4u);
  LogLine l = line("invalid scaler reload value set 2, rounding to 4");
  EXPECT_EQ(l.Category, 2u);
  EXPECT_EQ(l.Level, voLL_Warning);
}

TEST_F(GpTimerTest, ResetsColdStopsWarmKeepsRunning) {
  build();
  write(Timer, ScalerReload, 9);
  write(Timer, Reload, 99);
  write(Timer, Control, LD | RS | IE | EN);
  // Kind 1 is the warm reset. It comes before any time has passed, and the interrupt is still
  // raised within the next 1000 cycles. Kind 0 below stops the timer and puts the scaler registers
  // back to 0xFFFF.
  resetDevice(Timer, 1);
  advance(Cpu, 1000);
  EXPECT_EQ(Cpu->RaisedAt.size(), 1u);
  resetDevice(Timer, 0);
  advance(Cpu, 3000);
  EXPECT_EQ(Cpu->RaisedAt.size(), 1u);
  EXPECT_EQ(read(Timer, Control), 0u);
  EXPECT_EQ(read(Timer, Scaler), 0xFFFFu);
  EXPECT_EQ(read(Timer, ScalerReload), 0xFFFFu);
  EXPECT_EQ(read(Timer, Reload), 99u); // reload values stay
}

TEST_F(GpTimerTest, ConfigurationRegisterAndUnknownOffsets) {
  build();
  // The low three bits hold the number of timers and the interrupt line starts at bit 3. The 0x100
  // bit stands for separate interrupts and disappears when they are switched off below.
  EXPECT_EQ(read(Timer, Config), 0x200u | 0x100u | (6u << 3) | 4u);
  setProp(Timer, "config.irqNumber", 9);
  EXPECT_EQ(prop(Timer, "pnp.config"), 0x01011009u);
  setProp(Timer, "config.separateInterrupts", 0);
  EXPECT_EQ(read(Timer, Config), 0x200u | (9u << 3) | 4u);

  vorn_MemTransaction mt;
  // 0x80 is the first offset after the block of timer 6, which ends with 0x7C. The read gives 0,
  // not the caller's 0x42.
  EXPECT_EQ(read(Timer, 0x80, 2, 0x42, &mt), 0u);
  EXPECT_EQ(line("read unknown register @ 0x00000080").Level, voLL_Error);
  EXPECT_EQ(mt.Cycles, 0u);
  // The size argument is a power of two, so 0 is reported as size 1, and the 1 in the write below
  // as size 2.
  read(Timer, Config, 0);
  EXPECT_EQ(line("got read transaction of size 1").Category, 2u);
  write(Timer, 0x0C, 5, 1);
  EXPECT_EQ(logged("got write transaction of size 2"), 1);
  EXPECT_EQ(read(Timer, 0x0C), 5u); // handled as a word access
}

TEST_F(GpTimerTest, TracesNameTheRegisters) {
  build();
  setProp(Timer, "config.traceReads", 1);
  setProp(Timer, "config.traceWrites", 1);
  write(Timer, ScalerReload, 9);
  EXPECT_EQ(line("write 0x00000004 0x00000009 scaler reload").Level, voLL_Info);
  // Timer registers carry their timer number: 0x24 is 0x14 + 0x10, thus reload[1]. The first row
  // reads 9 because writing the scaler reload also set the scaler.
  struct Case {
    uint64_t Offset;
    const char *Line;
  } cases[] = {
      {0x00, "read 0x00000000 0x00000009 scaler value"},
      {0x0C, "read 0x0000000c 0x00000000 latch config"},
      {0x24, "read 0x00000024 0x00000000 reload[1]"},
      {0x7C, "read 0x0000007c 0x00000000 latch[6]"},
      {0x84, "read 0x00000084 0x00000000 <unknown>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Line);
    read(Timer, c.Offset);
    EXPECT_EQ(logged(c.Line), 1);
  }
}

TEST_F(GpTimerTest, LinesBeyond31AndNoTimersDoNotBreakIt) {
  build();
  setProp(Timer, "config.irqNumber", 30);
  write(Timer, ScalerReload, 4);
  write(Timer, reg(3, Reload), 1);
  write(Timer, reg(3, Control), LD | IE | EN);
  advance(Cpu, 20);
  EXPECT_TRUE(Cpu->RaisedAt.empty());
  EXPECT_EQ(logged("interrupt line 33 of timer 3 is beyond 31"), 1);

  setProp(Timer, "config.numTimers", 0);
  write(Timer, Scaler, 0);
  write(Timer, reg(0, Reload), 1);
  write(Timer, reg(0, Control), LD | RS | IE | EN);
  advance(Cpu, 25);
  // Timer 0 still works with the count set to 0. Its line is 30, within range, and with a period
  // of (4 + 1) * (1 + 1) = 10 cycles two underflows fit into 25.
  EXPECT_EQ(Cpu->RaisedAt.size(), 2u);
  setProp(Timer, "config.numTimers", 200);
  // The field has three bits. The count is limited to 7, not cut off, since 200 & 7 would give 0.
  EXPECT_EQ(read(Timer, Config) & 7, 7u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
