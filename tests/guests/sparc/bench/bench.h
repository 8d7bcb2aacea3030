#ifndef BENCH_H
#define BENCH_H
/* What every benchmark guest shares: its iteration count, fixed when it is
 * compiled (-DITERATIONS=n), its work as a kernel of rounds, and the one
 * line it prints at the end. */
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

/* A guest's work: Setup (if any) once, then Round for each iteration i,
 * each folding its results into the checksum it is given and returning
 * it; Finish (if any) folds what the rounds left. Rounds take whatever
 * checksum they are given, so that the mixed guest can chain the rounds of
 * several kernels. */
struct BenchKernel {
  const char *name;
  unsigned checksum; /* before the first round */
  void (*setup)(void);
  unsigned (*round)(unsigned checksum, unsigned i);
  unsigned (*finish)(unsigned checksum);
};

/* The kernels, one a source file (<name>.c); each guest's main runs the
 * kernel named by BENCH_KERNEL (bench.c). */
extern const struct BenchKernel listKernel, matrixKernel, stateKernel,
    crcKernel, stringKernel, dhryKernel, callsKernel, busyKernel,
    formatKernel, qsortKernel, mixedKernel;

#define NOINLINE __attribute__((noinline))

/* A kernel's working data, in .data with the initialised data even where
 * it starts zero: beside.ld then places it right after the code, on the
 * code's last page and the next, as bare-metal images often place small
 * data; bench.ld on pages apart. */
#define BENCH_DATA __attribute__((section(".data")))

/* A step of a 32-bit linear congruential generator. */
static inline unsigned benchNext(unsigned *seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 8;
}

/* V folded into the checksum Sum. */
static inline unsigned benchMix(unsigned sum, unsigned v) {
  return (sum ^ v) * 16777619u + (sum >> 27);
}
#endif
