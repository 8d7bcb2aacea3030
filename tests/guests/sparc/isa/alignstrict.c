/* Alignment rules where the doubleword must be 8-aligned and a trapping
 * control transfer writes nothing: LDDF and STDF at an address that is 4
 * but not 8 aligned take mem_address_not_aligned (tt 7) and leave the f
 * registers and memory as they were; JMPL to a target that is not a
 * multiple of 4 takes tt 7 at the JMPL without writing rd. */
#include "isa.h"

static unsigned pair[2] __attribute__((aligned(8)));
static unsigned fpWords[2] __attribute__((aligned(8))) = {0xaaaa0001u,
                                                          0xbbbb0002u};
static unsigned readBack[2] __attribute__((aligned(8)));

static void report(const char *label, unsigned at) {
  sigPuts(label);
  sigHex8("f2", readBack[0]);
  sigHex8("f3", readBack[1]);
  sigHex8("m0", pair[0]);
  sigHex8("m1", pair[1]);
  if (sigTrap.count)
    sigDec("pc_ok", sigTrap.pc == at);
  sigTrapReport();
  sigEnd();
}

/* Loads f2/f3 from fpWords, runs Text with %[p] = pair, stores f2/f3 to
 * readBack. */
#define FP_PAIR_CASE(Label, Text)                                             \
  do {                                                                        \
    unsigned at;                                                              \
    pair[0] = 0x01020304u;                                                    \
    pair[1] = 0x05060708u;                                                    \
    sigTrapClear();                                                           \
    __asm__ volatile("ldd [%[w]], %%f2\n\t"                                   \
                     "set 9f, %[at]\n\t"                                      \
                     "9: " Text "\n\t"                                        \
                     "std %%f2, [%[rb]]"                                      \
                     : [at] "=&r"(at)                                         \
                     : [p] "r"(pair), [w] "r"(fpWords), [rb] "r"(readBack)    \
                     : "memory");                                             \
    report(Label, at);                                                        \
  } while (0)

int main(void) {
  FP_PAIR_CASE("lddf_plus4", "ldd [%[p] + 4], %%f2");
  FP_PAIR_CASE("lddf_aligned", "ldd [%[p]], %%f2");
  FP_PAIR_CASE("stdf_plus4", "std %%f2, [%[p] + 4]");
  FP_PAIR_CASE("stdf_aligned", "std %%f2, [%[p]]");

  unsigned r = SENTINEL, at;
  sigTrapClear();
  __asm__ volatile("set 8f + 2, %%g1\n\t"
                   "set 9f, %[at]\n\t"
                   "9: jmpl %%g1, %[r]\n\t"
                   "nop\n\t"
                   "8:"
                   : [r] "+r"(r), [at] "=&r"(at)
                   :
                   : "g1", "memory");
  sigPuts("jmpl_plus2");
  sigHex8("rd", r);
  sigDec("pc_ok", sigTrap.count && sigTrap.pc == at);
  sigTrapReport();
  sigEnd();
  return 0;
}
