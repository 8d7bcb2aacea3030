/* Doubleword integer accesses name a register pair by its even register:
 * LDD, STD, LDDA and STDA with an odd rd are illegal instructions (tt 2)
 * and change neither registers nor memory. The forms are written as words,
 * since the assembler refuses odd pairs. */
#include "isa.h"

static unsigned pair[2] __attribute__((aligned(8)));

/* Op3 form with rd, rs1 = %o0 (r8) holding &pair and i = 1, simm13 0. */
#define MEM_RI(Op3, Rd)                                                       \
  ".word (3 << 30) | (" #Rd " << 25) | (" #Op3 " << 19) | (8 << 14) | "       \
  "(1 << 13)"
/* Alternate-space form, rs1 = %o0, rs2 = %g0, ASI 0x0b. */
#define MEM_ASI(Op3, Rd)                                                      \
  ".word (3 << 30) | (" #Rd " << 25) | (" #Op3 " << 19) | (8 << 14) | "       \
  "(0x0b << 5)"

/* Presets %g2..%g5 (r2..r5), runs Text with %o0 = &pair, reports them and
 * the pair in memory. */
#define PAIR_CASE(Label, Text)                                                \
  do {                                                                        \
    unsigned regs[4];                                                         \
    pair[0] = 0x01020304u;                                                    \
    pair[1] = 0x05060708u;                                                    \
    sigTrapClear();                                                           \
    __asm__ volatile("set 0x22222222, %%g2\n\tset 0x33333333, %%g3\n\t"      \
                     "set 0x44444444, %%g4\n\tset 0x55555555, %%g5\n\t"      \
                     "mov %[p], %%o0\n\t" Text "\n\t"                         \
                     "st %%g2, [%[r]]\n\tst %%g3, [%[r] + 4]\n\t"             \
                     "st %%g4, [%[r] + 8]\n\tst %%g5, [%[r] + 12]"            \
                     :                                                        \
                     : [p] "r"(pair), [r] "r"(regs)                           \
                     : "g2", "g3", "g4", "g5", "o0", "memory");               \
    sigPuts(Label);                                                           \
    sigHex8("g2", regs[0]);                                                   \
    sigHex8("g3", regs[1]);                                                   \
    sigHex8("g4", regs[2]);                                                   \
    sigHex8("g5", regs[3]);                                                   \
    sigHex8("m0", pair[0]);                                                   \
    sigHex8("m1", pair[1]);                                                   \
    sigTrapReport();                                                          \
    sigEnd();                                                                 \
  } while (0)

int main(void) {
  PAIR_CASE("ldd_even", MEM_RI(0x03, 2));
  PAIR_CASE("ldd_odd", MEM_RI(0x03, 3));
  PAIR_CASE("std_even", MEM_RI(0x07, 4));
  PAIR_CASE("std_odd", MEM_RI(0x07, 5));
  PAIR_CASE("ldda_even", MEM_ASI(0x13, 4));
  PAIR_CASE("ldda_odd", MEM_ASI(0x13, 3));
  PAIR_CASE("stda_even", MEM_ASI(0x17, 2));
  PAIR_CASE("stda_odd", MEM_ASI(0x17, 3));
  return 0;
}
