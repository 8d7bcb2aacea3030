#ifndef FP_H
#define FP_H
/* Floating-point cases: f0..f5 loaded from a table, FSR loaded, one
 * instruction sequence run (with PSR.EF cleared around it when asked), then
 * FSR and f0..f5 stored back and reported with the trap. */
#include "isa.h"

struct FpState {
  unsigned f[6];
  unsigned fsr;
};

/* FSR fields. */
#define FSR_RD(mode) ((unsigned)(mode) << 30)
#define FSR_TEM_NV 0x08000000u
#define FSR_TEM_DZ 0x01000000u
#define FSR_TEM_NX 0x00800000u
#define FSR_AEXC_NX 0x00000020u

#define FP_CASE_EF(Label, Ef, Fsr, F0, F1, F2, F3, F4, F5, Text)              \
  do {                                                                        \
    struct FpState s = {{F0, F1, F2, F3, F4, F5}, Fsr};                       \
    unsigned on = sigReadPsr() | SIG_PSR_EF;                                  \
    unsigned off = (Ef) ? on : on & ~SIG_PSR_EF;                              \
    sigTrapClear();                                                           \
    __asm__ volatile("ld [%[s] + 0], %%f0\n\tld [%[s] + 4], %%f1\n\t"         \
                     "ld [%[s] + 8], %%f2\n\tld [%[s] + 12], %%f3\n\t"        \
                     "ld [%[s] + 16], %%f4\n\tld [%[s] + 20], %%f5\n\t"       \
                     "ld [%[s] + 24], %%fsr\n\t"                              \
                     "wr %[off], %%psr\n\tnop\n\tnop\n\tnop\n\t" Text "\n\t"  \
                     "wr %[on], %%psr\n\tnop\n\tnop\n\tnop\n\t"               \
                     "st %%fsr, [%[s] + 24]\n\t"                              \
                     "st %%f0, [%[s] + 0]\n\tst %%f1, [%[s] + 4]\n\t"         \
                     "st %%f2, [%[s] + 8]\n\tst %%f3, [%[s] + 12]\n\t"        \
                     "st %%f4, [%[s] + 16]\n\tst %%f5, [%[s] + 20]"           \
                     :                                                        \
                     : [s] "r"(&s), [on] "r"(on), [off] "r"(off)              \
                     : "memory", "cc");                                       \
    reportFp(Label, &s);                                                      \
  } while (0)
#define FP_CASE(Label, Fsr, F0, F1, F2, F3, F4, F5, Text)                     \
  FP_CASE_EF(Label, 1, Fsr, F0, F1, F2, F3, F4, F5, Text)

/* "label f0=.. .. f5=.. fsr=.. [trap_fsr=..] tt=.. n=..". trap_fsr is the
 * FSR that the trap handler stored, with the trap type ftt; fsr is the FSR
 * after the case without ftt, which V8 defines only until the next FPop or
 * STFSR and which implementations leave differently after that. Both are
 * masked with SIG_FSR_MASK. */
#define FSR_FTT 0x0001c000u
void reportFp(const char *label, const struct FpState *s);
#endif
