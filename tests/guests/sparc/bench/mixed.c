/* A program that moves between kernels each round, as an embedded
 * benchmark that mixes list work, matrix arithmetic, a state machine over
 * text and checksums does: each round runs a round of the list, matrix,
 * state, CRC, formatting and sorting kernels in turn, the checksum passed
 * from one to the next. */
#include "bench.h"

static const struct BenchKernel *const kernels[] = {
    &listKernel, &matrixKernel, &stateKernel,
    &crcKernel,  &formatKernel, &qsortKernel};
#define KERNELS (sizeof kernels / sizeof kernels[0])

static void setup(void) {
  for (unsigned k = 0; k < KERNELS; ++k)
    if (kernels[k]->setup)
      kernels[k]->setup();
}

static unsigned mixedRound(unsigned sum, unsigned i) {
  for (unsigned k = 0; k < KERNELS; ++k)
    sum = kernels[k]->round(sum, i);
  return sum;
}

const struct BenchKernel mixedKernel = {"mixed", 0, setup, mixedRound, 0};
