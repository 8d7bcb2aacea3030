/* Conditional traps: tt = 0x80 + ((rs1 + operand 2) AND 0x7f), taken only
 * when the condition holds on icc; the recorded pc and npc are those of the
 * trapping instruction. UNIMP, reserved FPop encodings and alternate-space
 * accesses with an immediate are illegal instructions (tt 2). */
#include "isa.h"

/* Runs "Insn" after setting icc from subcc a - b; reports the trap and
 * whether it was taken at the instruction of label 9. */
#define TICC_CASE(Label, Insn, A, B)                                          \
  do {                                                                        \
    unsigned at;                                                              \
    sigTrapClear();                                                           \
    __asm__ volatile("set 9f, %[at]\n\t"                                      \
                     "subcc %[a], %[b], %%g0\n\t"                             \
                     "9: " Insn "\n\t"                                        \
                     "nop"                                                    \
                     : [at] "=&r"(at)                                         \
                     : [a] "r"(A), [b] "r"(B), [x] "r"(0x7fu), [y] "r"(0x13u)                 \
                     : "cc", "memory");                                       \
    report(Label, at);                                                        \
  } while (0)

static void report(const char *label, unsigned at) {
  sigPuts(label);
  if (sigTrap.count)
    sigDec("pc_ok", sigTrap.pc == at && sigTrap.npc == at + 4);
  sigTrapReport();
  sigEnd();
}

int main(void) {
  TICC_CASE("ta_5", "ta 5", 0u, 0u);
  TICC_CASE("ta_g0_0x7d", "ta %%g0 + 0x7d", 0u, 0u);
  TICC_CASE("ta_wrap", "ta %[x] + 2", 0u, 0u);
  TICC_CASE("ta_reg_reg", "ta %[x] + %[y]", 0u, 0u);
  TICC_CASE("te_taken", "te 0x10", 3u, 3u);
  TICC_CASE("te_not_taken", "te 0x10", 3u, 4u);
  TICC_CASE("tne_taken", "tne 0x11", 3u, 4u);
  TICC_CASE("tl_taken", "tl 0x12", 3u, 4u);
  TICC_CASE("tl_not_taken", "tl 0x12", 4u, 3u);
  TICC_CASE("tgu_taken", "tgu 0x13", 4u, 3u);
  TICC_CASE("tgu_not_taken", "tgu 0x13", 3u, 3u);
  TICC_CASE("tcs_taken", "tcs 0x14", 3u, 4u);
  TICC_CASE("tvs_not_taken", "tvs 0x15", 3u, 4u);
  TICC_CASE("tvs_taken", "tvs 0x15", 0x80000000u, 1u);
  TICC_CASE("tn_never", "tn 0x16", 0u, 0u);
  /* Illegal instructions: tt 2. */
  TICC_CASE("unimp", "unimp 0x1234", 0u, 0u);
  TICC_CASE("fpop1_reserved_opf", ".word (2 << 30) | (0x34 << 19)", 0u, 0u);
  TICC_CASE("fpop2_reserved_opf", ".word (2 << 30) | (0x35 << 19) | (0x1 << 5)",
            0u, 0u);
  /* LDA with an immediate (i = 1): lda [%sp + 64], %g0 */
  TICC_CASE("lda_immediate_form",
            ".word (3 << 30) | (0x10 << 19) | (14 << 14) | (1 << 13) | 64", 0u,
            0u);
  return 0;
}
