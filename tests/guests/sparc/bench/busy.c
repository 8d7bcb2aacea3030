/* A busy loop that adds to a counter in memory each round: one load and
 * one store per round. Linked with bench.ld its counter lies on a page of
 * its own; with beside.ld it lies right after the code, on the page of the
 * loop, as bare-metal images often place small data. */
#include "bench.h"

/* Initialised, so that it sits in .data, which beside.ld puts right after
 * the code (.bss follows the guests' large stacks). */
static volatile unsigned counter = 1;

/* A thousand rounds of the loop. */
static unsigned busyRound(unsigned sum, unsigned i) {
  for (unsigned k = i * 1000, end = k + 1000; k < end; ++k)
    counter += k;
  return sum;
}

static unsigned finish(unsigned sum) { return sum + counter; }

const struct BenchKernel busyKernel = {"busy", 0, 0, busyRound, finish};
