/* A busy loop that adds to a counter in memory each round: one load and
 * one store per round. Linked with bench.ld its counter lies on a page of
 * its own; with beside.ld it lies right after the code, on the page of the
 * loop, as bare-metal images often place small data. */
#include "bench.h"

/* Initialised, so that it sits in .data, which beside.ld puts right after
 * the code (.bss follows the guests' large stacks). */
static volatile unsigned counter = 1;

int main(void) {
  for (unsigned i = 0, n = benchIterations * 1000; i < n; ++i)
    counter += i;
  benchReport("busy", counter);
  return 0;
}
