/*===- Time.h - Reading and converting simulated time -------------*- C -*-===*\
|*                                                                            *|
|* Simulated time is kept in steps per time source; events and devices think *|
|* in cycles, nanoseconds and seconds. Event times computed on one side are  *|
|* compared with times computed on the other, so every conversion here uses  *|
|* one fixed rounding rule: split the input into whole periods and a         *|
|* remainder, scale both, and truncate only the remainder's quotient.        *|
|*                                                                            *|
|* Frequencies must be positive; a zero frequency is a programming error     *|
|* and stops the process, except in vorn_cyclesToSecs, which gives NaN.      *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_TIME_H
#define VORN_TIME_H

#include "vorn/Compiler.h"
#include "vorn/TimeSource.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Host clocks, in nanoseconds. */
VORN_API uint64_t vorn_timeGetMonotonicWct(void);
VORN_API uint64_t vorn_timeGetThreadWct(void);

/* Steps and cycles of one time source. A ratio of exactly 1.0 never goes
   through floating point; other products that do not fit an unsigned 64-bit
   number saturate (NaN gives 0). */
VORN_API uint64_t vorn_stepsToCycles(const vorn_TimeSource *ts, uint64_t steps);
VORN_API uint64_t vorn_stepsToCyclesRoundedUp(const vorn_TimeSource *ts,
                                              uint64_t steps);
VORN_API uint64_t vorn_cyclesToSteps(const vorn_TimeSource *ts,
                                     uint64_t cycles);
VORN_API uint64_t vorn_cyclesToStepsRoundedUp(const vorn_TimeSource *ts,
                                              uint64_t cycles);

/* Current time of a time source. */
VORN_API int64_t vorn_getSteps(const vorn_TimeSource *ts);
VORN_API uint64_t vorn_getCycles(const vorn_TimeSource *ts);
VORN_API uint64_t vorn_getNanos(const vorn_TimeSource *ts);
VORN_API uint64_t vorn_timeGetCurrentSrtNanos(const vorn_TimeSource *ts);
VORN_API double vorn_getSecs(const vorn_TimeSource *ts);

/* Unit conversions. */
VORN_API uint64_t vorn_cyclesToNanos(uint64_t cycles, uint64_t freq);
VORN_API double vorn_cyclesToSecs(uint64_t cycles, uint64_t freq);
VORN_API uint64_t vorn_cyclesToOtherFreqTruncated(uint64_t cycles,
                                                  uint64_t fromFreq,
                                                  uint64_t toFreq);
VORN_API uint64_t vorn_cyclesToOtherFreqRoundedUp(uint64_t cycles,
                                                  uint64_t fromFreq,
                                                  uint64_t toFreq);
VORN_API uint64_t vorn_nanosToCycles(uint64_t nanos, uint64_t freq);
VORN_API uint64_t vorn_nanosToCyclesRoundedUp(uint64_t nanos, uint64_t freq);
VORN_API double vorn_nanosToSecs(uint64_t nanos);
VORN_API int64_t vorn_secsToNanos(double secs);
VORN_API uint64_t vorn_secsToCycles(double secs, uint64_t freq);

VORN_EXTERN_C_END

#endif
