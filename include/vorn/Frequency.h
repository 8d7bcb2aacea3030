/*===- Frequency.h - The frequencies a time source holds ----------*- C -*-===*\
|*                                                                            *|
|* Every time conversion divides by a time source's frequency, a signed      *|
|* 64-bit number of hertz: a frequency is a whole number of hertz in         *|
|* [1 Hz, 2^63 Hz). Each path that sets one (the "freq" property, create     *|
|* arguments, setFreq) checks it here.                                       *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_FREQUENCY_H
#define VORN_FREQUENCY_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The frequency in Hz that a number gives, truncated toward zero; 0 when
   it is no number or gives none in [1 Hz, 2^63 Hz). */
VORN_API int64_t vorn_frequencyOf(vorn_Propval Value);

/* The configuration warning for a refused frequency, on Obj, the text
   starting with Name when it is not null: the value, the valid range and
   the frequency Kept. */
VORN_API void vorn_warnFrequencyRefused(void *Obj, const char *Name,
                                        vorn_Propval Value, int64_t Kept);

#ifdef __cplusplus
}
#endif

#endif
