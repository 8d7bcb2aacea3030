//===- TimeTest.cpp - Time arithmetic -------------------------------------===//
//
// The rounding of these conversions is part of the observable timing: event
// times computed with one of them are compared with times computed with
// another, so the worked values are checked to the unit.
//
//===----------------------------------------------------------------------===//

#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The two ratios are stored as given and not derived from each other, so a caller that changes one
// must pass the matching reciprocal. The defaults give one cycle per instruction, and the
// remaining fields are zero.
vorn_TimeSource makeTimeSource(int64_t freq, int64_t steps, double cpi = 1.0,
                               double ipc = 1.0) {
  vorn_TimeSource ts{};
  ts.Frequency = freq;
  ts.Steps = steps;
  ts.CyclesPerInstruction = cpi;
  ts.InstructionsPerCycle = ipc;
  return ts;
}

// What labels the case in a failure message, since all cases share one EXPECT_EQ.
TEST(TimeTest, UnitConversionExamples) {
  struct Case {
    const char *What;
    uint64_t Got;
    uint64_t Want;
  };
  // The plain forms truncate and the RoundedUp forms go to the next unit only when something is
  // left over. 1500 ns at 3 MHz is 4.5 cycles, giving 4 or 5, while 1000 ns is exactly 3 both
  // ways. In the last two rows the exact product is just under 19999999981, so they differ by one.
  const Case cases[] = {
      {"cyclesToNanos(3, 3 MHz)", vorn_cyclesToNanos(3, 3000000), 1000},
      {"cyclesToNanos(1, 3 MHz)", vorn_cyclesToNanos(1, 3000000), 333},
      {"cyclesToNanos across a whole second",
       vorn_cyclesToNanos(3000001, 3000000), 1000000333},
      {"nanosToCycles(1500, 3 MHz)", vorn_nanosToCycles(1500, 3000000), 4},
      {"nanosToCyclesRoundedUp(1500, 3 MHz)",
       vorn_nanosToCyclesRoundedUp(1500, 3000000), 5},
      {"nanosToCyclesRoundedUp exact",
       vorn_nanosToCyclesRoundedUp(1000, 3000000), 3},
      {"nanosToCycles of whole seconds", vorn_nanosToCycles(2000000000, 7), 14},
      {"otherFreqTruncated(100, 50 MHz, 1 GHz)",
       vorn_cyclesToOtherFreqTruncated(100, 50000000, 1000000000), 2000},
      {"otherFreqTruncated with f = g",
       vorn_cyclesToOtherFreqTruncated(123456789, 77, 77), 123456789},
      {"otherFreqRoundedUp(1, 3, 2)", vorn_cyclesToOtherFreqRoundedUp(1, 3, 2),
       1},
      {"otherFreqTruncated(1, 3, 2)", vorn_cyclesToOtherFreqTruncated(1, 3, 2),
       0},
      {"otherFreqRoundedUp exact", vorn_cyclesToOtherFreqRoundedUp(3, 3, 2), 2},
      {"otherFreqRoundedUp with f = g",
       vorn_cyclesToOtherFreqRoundedUp(5, 9, 9), 5},
      {"secsToCycles(1.25, 1000)", vorn_secsToCycles(1.25, 1000), 1250},
      // The remainder times 10^9 no longer fits 64 bits at 20 GHz.
      {"cyclesToNanos at 20 GHz",
       vorn_cyclesToNanos(19999999999ull, 20000000000ull), 999999999},
      {"nanosToCycles at 20 GHz",
       vorn_nanosToCycles(999999999, 20000000001ull), 19999999980ull},
      {"nanosToCyclesRoundedUp at 20 GHz",
       vorn_nanosToCyclesRoundedUp(999999999, 20000000001ull), 19999999981ull},
  };
  // A mismatch is not fatal, so the remaining cases are still checked.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Got, c.Want);
  }
}

TEST(TimeTest, SecondsAndNanosAsReals) {
  // The result is signed: a negative time keeps its sign.
  EXPECT_EQ(vorn_secsToNanos(-0.5), -500000000);
  EXPECT_EQ(vorn_secsToNanos(1.5), 1500000000);
  EXPECT_DOUBLE_EQ(vorn_nanosToSecs(2500000000ull), 2.5);
  EXPECT_DOUBLE_EQ(vorn_cyclesToSecs(1500000, 1000000), 1.5);
  // A time source without a frequency has no time in seconds.
  EXPECT_TRUE(std::isnan(vorn_cyclesToSecs(10, 0)));
}

TEST(TimeTest, StepsAndCyclesOfATimeSource) {
  // At 1.5 cycles per instruction, 3 steps are 4.5 cycles, hence 4 or 5, and 2 steps are exactly
  // 3, which rounding up must leave alone. In the other direction 4 cycles are 2.67 steps, hence 2
  // or 3.
  vorn_TimeSource ts = makeTimeSource(1000000, 0, 1.5, 1.0 / 1.5);
  EXPECT_EQ(vorn_stepsToCycles(&ts, 3), 4u);
  EXPECT_EQ(vorn_stepsToCyclesRoundedUp(&ts, 3), 5u);
  EXPECT_EQ(vorn_stepsToCyclesRoundedUp(&ts, 2), 3u);
  EXPECT_EQ(vorn_cyclesToSteps(&ts, 4), 2u);
  EXPECT_EQ(vorn_cyclesToStepsRoundedUp(&ts, 4), 3u);

  // A ratio of exactly 1 never goes through a double, which could not hold
  // the largest counts.
  vorn_TimeSource unit = makeTimeSource(1000, 0);
  // A double has 53 bits of precision and would round this value to 2^64, which no longer fits. It
  // is one below the maximum so that a saturated result would not pass for a correct one.
  const uint64_t big = std::numeric_limits<uint64_t>::max() - 1;
  EXPECT_EQ(vorn_stepsToCycles(&unit, big), big);
  EXPECT_EQ(vorn_stepsToCyclesRoundedUp(&unit, big), big);
  EXPECT_EQ(vorn_cyclesToSteps(&unit, big), big);
  EXPECT_EQ(vorn_cyclesToStepsRoundedUp(&unit, big), big);
}

TEST(TimeTest, InfiniteRatioSaturates) {
  // Writing 0 as instructions per cycle stores an infinite cycles per
  // instruction; the counts must stay defined.
  vorn_TimeSource ts = makeTimeSource(1000, 10, INFINITY, 0.0);
  // Ten times infinity has no uint64_t value, and converting it would be undefined, so the count
  // is capped at the maximum.
  EXPECT_EQ(vorn_stepsToCycles(&ts, 10), std::numeric_limits<uint64_t>::max());
  // Zero times infinity is NaN in floating point; no steps must still mean no cycles.
  EXPECT_EQ(vorn_stepsToCycles(&ts, 0), 0u);
  EXPECT_EQ(vorn_cyclesToSteps(&ts, 10), 0u);
}

TEST(TimeTest, CurrentTime) {
  // At 1 GHz and a ratio of 1, steps, cycles and nanoseconds are the same number, so 1.5 billion
  // of each make 1.5 seconds.
  vorn_TimeSource ghz = makeTimeSource(1000000000, 1500000000);
  EXPECT_EQ(vorn_getSteps(&ghz), 1500000000);
  EXPECT_EQ(vorn_getCycles(&ghz), 1500000000u);
  EXPECT_DOUBLE_EQ(vorn_getSecs(&ghz), 1.5);
  EXPECT_EQ(vorn_getNanos(&ghz), 1500000000u);
  EXPECT_EQ(vorn_timeGetCurrentSrtNanos(&ghz), 1500000000u);

  // 1000 steps at 1.5 cycles each are 1500 cycles, and a cycle at 1 MHz lasts 1000 ns, which gives
  // 1500000 ns.
  vorn_TimeSource slow = makeTimeSource(1000000, 1000, 1.5, 1.0 / 1.5);
  EXPECT_EQ(vorn_getCycles(&slow), 1500u);
  EXPECT_EQ(vorn_getNanos(&slow), 1500000u);
  EXPECT_DOUBLE_EQ(vorn_getSecs(&slow), 0.0015);
}

TEST(TimeTest, HostClocksAdvance) {
  uint64_t before = vorn_timeGetMonotonicWct();
  // Being volatile, the counter keeps the compiler from dropping the loop, so the thread does real
  // work between the two readings.
  volatile uint64_t spin = 0;
  for (int i = 0; i < 1000000; ++i)
    spin = spin + uint64_t(i);
  uint64_t after = vorn_timeGetMonotonicWct();
  // Two readings may be equal on a coarse clock, so only going backwards is a failure.
  EXPECT_GE(after, before);
  EXPECT_GT(vorn_timeGetThreadWct(), 0u);
}

// The statement runs in a child process that must die with this text on its standard error.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(TimeDeathTest, ZeroFrequencyStops) {
  EXPECT_DEATH(vorn_cyclesToNanos(5, 0), "zero frequency");
}

} // namespace
