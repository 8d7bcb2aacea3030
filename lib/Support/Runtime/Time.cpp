//===- Time.cpp - Reading and converting simulated time -------------------===//
//
// The integer conversions split their input into whole periods and a
// remainder and scale the two separately, exactly as event posting on the
// other side of a comparison does. The remainder's product is formed in 128
// bits: for fast clocks (a remainder near a multi-GHz frequency times 10^9)
// it no longer fits 64 bits, and a wrapped product would give times that are
// plainly wrong instead of the formula's value.
//
// Conversions from floating point saturate instead of invoking undefined
// behaviour: an infinite cycles-per-instruction ratio (written as an "ipc" of
// 0) or a negative number of seconds must not turn into an arbitrary count.
//
//===----------------------------------------------------------------------===//

#include "vorn/Time.h"

#include "vorn/Assert.h"
#include "vorn/Support/Saturating.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

namespace {

using vorn::toSignedSaturated;
using vorn::toUnsignedSaturated;

constexpr uint64_t NanosPerSec = 1000000000ull;
using u128 = unsigned __int128;

uint64_t readClock(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * NanosPerSec +
         static_cast<uint64_t>(now.tv_nsec);
}

// (whole periods of `from`) * `to` + (remainder * `to`) / `from`, with the
// remainder's product exact. *inexact tells whether that last division left
// a remainder, for the rounded-up forms.
uint64_t rescale(uint64_t value, uint64_t from, uint64_t to, bool *inexact) {
  VORN_ASSERT(from != 0, "time conversion with a zero frequency");
  uint64_t rem = value % from;
  // The remainder's product fits in 64 bits for every frequency below
  // some 18 GHz when `from` is a second of nanoseconds: no 128-bit division
  // on the common path.
  uint64_t narrow;
  if (!__builtin_mul_overflow(rem, to, &narrow)) {
    if (inexact)
      *inexact = narrow % from != 0;
    return (value / from) * to + narrow / from;
  }
  u128 part = static_cast<u128>(rem) * to;
  if (inexact)
    *inexact = part % from != 0;
  return (value / from) * to + static_cast<uint64_t>(part / from);
}

} // namespace

extern "C" {

uint64_t vorn_timeGetMonotonicWct(void) { return readClock(CLOCK_MONOTONIC); }

uint64_t vorn_timeGetThreadWct(void) {
  return readClock(CLOCK_THREAD_CPUTIME_ID);
}

uint64_t vorn_stepsToCycles(const vorn_TimeSource *ts, uint64_t steps) {
  if (ts->CyclesPerInstruction == 1.0)
    return steps;
  return toUnsignedSaturated(static_cast<double>(steps) *
                             ts->CyclesPerInstruction);
}

uint64_t vorn_stepsToCyclesRoundedUp(const vorn_TimeSource *ts,
                                     uint64_t steps) {
  if (ts->CyclesPerInstruction == 1.0)
    return steps;
  return toUnsignedSaturated(
      std::ceil(static_cast<double>(steps) * ts->CyclesPerInstruction));
}

uint64_t vorn_cyclesToSteps(const vorn_TimeSource *ts, uint64_t cycles) {
  if (ts->InstructionsPerCycle == 1.0)
    return cycles;
  return toUnsignedSaturated(static_cast<double>(cycles) *
                             ts->InstructionsPerCycle);
}

uint64_t vorn_cyclesToStepsRoundedUp(const vorn_TimeSource *ts,
                                     uint64_t cycles) {
  if (ts->InstructionsPerCycle == 1.0)
    return cycles;
  return toUnsignedSaturated(
      std::ceil(static_cast<double>(cycles) * ts->InstructionsPerCycle));
}

// Other threads read a running processor's steps (another processor, a
// device's host thread stamping a log line): the processor's interpreter
// stores them with relaxed atomic stores, and they are loaded so here.
int64_t vorn_getSteps(const vorn_TimeSource *ts) {
  return __atomic_load_n(&ts->Steps, __ATOMIC_RELAXED);
}

uint64_t vorn_getCycles(const vorn_TimeSource *ts) {
  return vorn_stepsToCycles(ts, static_cast<uint64_t>(vorn_getSteps(ts)));
}

uint64_t vorn_getNanos(const vorn_TimeSource *ts) {
  return vorn_cyclesToNanos(vorn_getCycles(ts),
                            static_cast<uint64_t>(ts->Frequency));
}

uint64_t vorn_timeGetCurrentSrtNanos(const vorn_TimeSource *ts) {
  return vorn_getNanos(ts);
}

double vorn_getSecs(const vorn_TimeSource *ts) {
  return vorn_cyclesToSecs(vorn_getCycles(ts),
                           static_cast<uint64_t>(ts->Frequency));
}

uint64_t vorn_cyclesToNanos(uint64_t cycles, uint64_t freq) {
  return rescale(cycles, freq, NanosPerSec, nullptr);
}

double vorn_cyclesToSecs(uint64_t cycles, uint64_t freq) {
  // The logging engine stamps lines with this value and leaves the time out
  // when it is not a number, so a time source without a frequency yields
  // NaN instead of a division by zero.
  if (freq == 0)
    return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(cycles / freq) +
         static_cast<double>(cycles % freq) / static_cast<double>(freq);
}

uint64_t vorn_cyclesToOtherFreqTruncated(uint64_t cycles, uint64_t fromFreq,
                                         uint64_t toFreq) {
  if (fromFreq == toFreq)
    return cycles;
  return rescale(cycles, fromFreq, toFreq, nullptr);
}

uint64_t vorn_cyclesToOtherFreqRoundedUp(uint64_t cycles, uint64_t fromFreq,
                                         uint64_t toFreq) {
  if (fromFreq == toFreq)
    return cycles;
  bool inexact = false;
  uint64_t result = rescale(cycles, fromFreq, toFreq, &inexact);
  return inexact ? result + 1 : result;
}

uint64_t vorn_nanosToCycles(uint64_t nanos, uint64_t freq) {
  return rescale(nanos, NanosPerSec, freq, nullptr);
}

uint64_t vorn_nanosToCyclesRoundedUp(uint64_t nanos, uint64_t freq) {
  bool inexact = false;
  uint64_t result = rescale(nanos, NanosPerSec, freq, &inexact);
  return inexact ? result + 1 : result;
}

double vorn_nanosToSecs(uint64_t nanos) {
  return static_cast<double>(nanos) / 1000000000.0;
}

int64_t vorn_secsToNanos(double secs) {
  return toSignedSaturated(secs * 1000000000.0);
}

uint64_t vorn_secsToCycles(double secs, uint64_t freq) {
  double whole = std::trunc(secs);
  return toUnsignedSaturated(whole) * freq +
         toUnsignedSaturated(static_cast<double>(freq) * (secs - whole));
}

} // extern "C"
