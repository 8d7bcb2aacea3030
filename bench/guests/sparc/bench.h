#ifndef BENCH_H
#define BENCH_H
/* What every benchmark guest shares: its iteration count, fixed when it is
 * compiled (-DITERATIONS=n), and the one line it prints at the end. */
#include "sig.h"

#ifndef ITERATIONS
#define ITERATIONS 1
#endif

/* Read through a volatile, so that the compiler cannot fold the work of a
 * known number of iterations. */
extern volatile unsigned benchIterations;

/* "<name> iterations=n checksum=x overflows=n underflows=n tt=xx n=n": the
 * guest's checksum, the window traps taken and the last other trap. */
void benchReport(const char *name, unsigned checksum);

/* A step of a 32-bit linear congruential generator. */
static inline unsigned benchNext(unsigned *seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 8;
}
#endif
