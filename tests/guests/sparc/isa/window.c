/* Register windows: SAVE into the invalid window takes window_overflow
 * (tt 5) and RESTORE into it window_underflow (tt 6); the trap table spills
 * and fills, and the values kept in locals and ins come back intact. The
 * CWP sequence of a descent shows SAVE going down modulo 8 and RESTORE
 * going up from window 7 to window 0. */
#include "isa.h"

static unsigned cwpDown[24], cwpUp[24];

static unsigned cwp(void) { return sigReadPsr() & 31; }

/* Keeps values in locals across the call so that a bad spill or fill
 * changes the result. */
static __attribute__((noinline)) unsigned descend(unsigned depth,
                                                  unsigned seed) {
  unsigned here = cwp();
  if (depth < COUNT(cwpDown))
    cwpDown[depth] = here;
  if (depth == 40)
    return seed;
  unsigned a = seed * 3 + depth, b = seed ^ (depth << 8), c = seed + 0x101;
  unsigned inner = descend(depth + 1, a + b);
  if (depth < COUNT(cwpUp))
    cwpUp[depth] = cwp();
  return inner + a - b + c + here;
}

static void putCwps(const char *label, const unsigned *cwps) {
  sigPuts(label);
  sigPutc(' ');
  for (unsigned i = 0; i < COUNT(cwpDown); ++i)
    sigPutc((char)('0' + cwps[i]));
  sigEnd();
}

/* Seven SAVEs in a row from a fresh window: with one window kept invalid
 * the number of them that overflow depends on how deep the caller is; the
 * RESTOREs bring the same number of underflows. */
static __attribute__((noinline)) unsigned saveChain(unsigned value) {
  unsigned out;
  __asm__ volatile("mov %[v], %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tadd %%g2, 1, %%g2\n\t"
                   "save %%sp, -96, %%sp\n\tmov %%g2, %%i0\n\t"
                   "restore %%i0, 1, %%o0\n\t"
                   "restore %%o0, 1, %%o0\n\t"
                   "restore %%o0, 1, %%o0\n\t"
                   "restore %%o0, 1, %%o0\n\t"
                   "restore %%o0, 1, %%o0\n\t"
                   "restore %%o0, 1, %%o0\n\t"
                   "restore %%o0, 1, %[out]"
                   : [out] "=r"(out)
                   : [v] "r"(value)
                   : "g2", "memory");
  return out;
}

int main(void) {
  sigWindowTraps.overflows = sigWindowTraps.underflows = 0;
  unsigned result = descend(0, 7);
  sigPuts("descend");
  sigHex8("result", result);
  sigDec("overflows", sigWindowTraps.overflows);
  sigDec("underflows", sigWindowTraps.underflows);
  sigHex2("tt_overflow", sigWindowTraps.overflowTt);
  sigHex2("tt_underflow", sigWindowTraps.underflowTt);
  sigEnd();
  putCwps("cwp_down", cwpDown);
  putCwps("cwp_up", cwpUp);

  sigWindowTraps.overflows = sigWindowTraps.underflows = 0;
  sigTrapClear();
  unsigned chained = saveChain(100);
  sigPuts("save_chain");
  sigDec("result", chained);
  sigDec("overflows", sigWindowTraps.overflows);
  sigDec("underflows", sigWindowTraps.underflows);
  sigTrapReport();
  sigEnd();
  return 0;
}
