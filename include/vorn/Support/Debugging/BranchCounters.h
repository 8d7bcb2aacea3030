/*===- BranchCounters.h - Process-wide counts of taken branch arcs -*- C -*-===*\
|*                                                                            *|
|* Branch coverage counts how often each taken control transfer ran, keyed  *|
|* by the physical addresses of the branch and of its target. Processors of *|
|* every model ask once per arc for its counter and add their counts to it. *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SUPPORT_DEBUGGING_BRANCHCOUNTERS_H
#define VORN_SUPPORT_DEBUGGING_BRANCHCOUNTERS_H

#include "vorn/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* The counter of the arc (SrcPa, TgtPa), made at 0 on first use; it stays
 * at its address for the life of the process. Any thread may ask; adding
 * to the counter is the caller's business. */
VORN_API uint64_t *kvorn_getBranchCounter(uint64_t SrcPa, uint64_t TgtPa);

/* Writes every arc as a YAML coverage profile, source then target
 * ascending, to Path (created or truncated), or to the console when Path
 * is "-". 0 when written; -1, with an error logged, when the file cannot
 * be opened. Counts still held in a processor's cache are not included. */
VORN_API int kvorn_writeBranchCounters(const char *Path);

VORN_EXTERN_C_END

#endif
