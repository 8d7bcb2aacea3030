//===- TimeBaseClockTest.cpp - Time base over the clock divisor -----------===//
//
// The divisor is the processor frequency in Hz over the selected clock
// (the bus clock / 8, or the time-base clock with HID0[SEL_TBCLK]); the
// time base then counts one tick per divisor cycles. A table over two
// processor frequencies and both clocks.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/Properties.h"

#include <string>

namespace vorn {
namespace e500test {
namespace {

struct ClockCase {
  const char *Name;
  uint64_t Frequency;   // Hz
  uint64_t CCBClock;    // 0: keep the creation value
  bool SelectTBClock;   // HID0[SEL_TBCLK]
  uint64_t Divisor;     // "ClockDivider" after the set-up
  uint64_t Cycles;      // when the time base is read
  uint32_t Lower, Upper; // TBL, TBU then
};

class E500TimeBaseClock : public Board {};

TEST_F(E500TimeBaseClock, TicksFollowTheFrequencyAndTheSelectedClock) {
  const ClockCase cases[] = {
      // 333 / 8 = 41.
      {"500 MHz, bus clock", 500000000, 0, false, 12195121, 12195121ull * 3 - 1,
       2, 0},
      {"1 GHz, bus clock", 1000000000, 0, false, 24390243, 24390243ull * 7, 7,
       0},
      {"1 GHz, bus clock 400", 1000000000, 400, false, 20000000,
       20000000ull * 5 + 19999999, 5, 0},
      // Time-base clock 64.
      {"500 MHz, time-base clock", 500000000, 0, true, 7812500,
       7812500ull * 10, 10, 0},
      {"1 GHz, time-base clock", 1000000000, 0, true, 15625000,
       15625000ull * ((uint64_t(1) << 32) + 3), 3, 1},
  };
  int n = 0;
  for (const ClockCase &k : cases) {
    SCOPED_TRACE(k.Name);
    vorn_CreateArg args[] = {
        {"freq", vorn_unsignedPropval(voTY_U64, k.Frequency)}, {nullptr, {}}};
    std::string name = "tb" + std::to_string(n++);
    vorn_Object *o = vorn_createObject("e500v2", name.c_str(), args);
    ASSERT_NE(o, nullptr);
    cpu_t *cpu = powerpc::ppcCpu(o);
    if (k.CCBClock)
      vorn_writeValueUnsigned(o, "config.CCBFrequency", k.CCBClock, 0);
    if (k.SelectTBClock)
      spr_set(cpu, 1008, 0x00002000);
    EXPECT_EQ(vorn_getValueUnsigned(o, "ClockDivider", 0), k.Divisor);
    cpu->Super.Super.Steps = int64_t(k.Cycles);
    EXPECT_EQ(spr_get(cpu, 268), k.Lower);
    EXPECT_EQ(spr_get(cpu, 269), k.Upper);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
