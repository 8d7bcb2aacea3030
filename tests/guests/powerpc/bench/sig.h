#ifndef BENCH_POWERPC_SIG_H
#define BENCH_POWERPC_SIG_H
/* The calls of the LEON3 signature runtime that the benchmark guests make,
 * over the PowerPC guests' output buffer (out.h): " name=value" fields and
 * a newline at the end. PowerPC has no register windows, so both window
 * counts stay 0, and these guests take no interrupt: the trap report
 * prints nothing. */
#include "out.h"

struct SigWindowTraps {
  unsigned overflows, underflows;
};
static const struct SigWindowTraps sigWindowTraps;

static inline void sigPuts(const char *s) { out_str(s); }

static inline void sigName(const char *name) {
  out_char(' ');
  out_str(name);
  out_char('=');
}

static inline void sigHex8(const char *name, unsigned value) {
  sigName(name);
  out_hex(value);
}

static inline void sigDec(const char *name, unsigned value) {
  sigName(name);
  out_dec((int)value);
}

static inline void sigTrapReport(void) {}

static inline void sigEnd(void) { out_nl(); }
#endif
