/* The case runners and reports shared by the instruction-set guests. */
#include "fp.h"

/* Prints one signature line per case; the trap record is cleared before the instruction runs, here
   or in the WORD_CASE and FP_CASE macros, so a reported trap belongs to that case. */
void runRrCases(const struct RrCase *cases, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    struct RrResult out;
    sigTrapClear();
    cases[i].form(cases[i].y, cases[i].a, cases[i].b, &out);
    sigPuts(cases[i].label);
    sigHex8("rd", out.rd);
    sigHex2("icc", ICC(out.psr));
    sigHex8("y", out.y);
    sigTrapReport();
    sigEnd();
  }
}

unsigned isaWord;

void reportWordCase(const char *label, unsigned r) {
  sigPuts(label);
  sigHex8("rd", r);
  sigHex8("word", isaWord);
  sigTrapReport();
  sigEnd();
}

void reportFp(const char *label, const struct FpState *s) {
  static const char *const names[6] = {"f0", "f1", "f2", "f3", "f4", "f5"};
  sigPuts(label);
  for (unsigned i = 0; i < 6; ++i)
    sigHex8(names[i], s->f[i]);
  sigHex8("fsr", s->fsr & SIG_FSR_MASK & ~FSR_FTT);
  /* Left out when the trap was taken with EF clear, as for fp_disabled, since storing the FSR
     needs EF set. */
  if (sigTrap.count && (sigTrap.psr & SIG_PSR_EF))
    sigHex8("trap_fsr", sigTrap.fsr & SIG_FSR_MASK);
  sigTrapReport();
  sigEnd();
}
