/* Atomic instructions: LDSTUB leaves 0xff and returns the old byte, SWAP
 * exchanges a word, CASA swaps only when the word equals the compare value
 * and always returns the old word. CASA is allowed in user mode with the
 * user-data ASI 0x0a only: ASI 0x0b there is privileged (tt 3). A CASA on an
 * address that is not word aligned takes tt 7. */
#include "isa.h"

/* CASA [word] Asi, compare, swap: swap value in %[r], compare in %[c]. */
#define CASA_CASE(Label, User, Asi, Compare, Offset)                          \
  do {                                                                        \
    unsigned r = 0xcafef00du;                                                 \
    isaWord = ISA_WORD_INIT;                                                  \
    sigTrapClear();                                                           \
    if (User)                                                                 \
      sigEnterUser();                                                         \
    __asm__ volatile("casa [%[a]] " #Asi ", %[c], %[r]"                      \
                     : [r] "+r"(r)                                            \
                     : [a] "r"((char *)&isaWord + (Offset)),                  \
                       [c] "r"(Compare)                                       \
                     : "memory");                                             \
    if (User)                                                                 \
      sigLeaveUser();                                                         \
    reportWordCase(Label, r);                                                 \
  } while (0)

int main(void) {
  WORD_CASE("ldstub_byte0", "ldstub [%[a]], %[r]");
  WORD_CASE("ldstub_byte3", "ldstub [%[a] + 3], %[r]");
  WORD_CASE("ldstub_twice", "ldstub [%[a] + 1], %[r]\n\tldstub [%[a] + 1], %[r]");
  WORD_CASE("swap", "swap [%[a]], %[r]");
  WORD_CASE("swap_back", "swap [%[a]], %[r]\n\tswap [%[a]], %[r]");
  WORD_CASE("swapa_asi_0b", "swapa [%[a]] 0xb, %[r]");
  WORD_CASE("ldstuba_asi_0b", "ldstuba [%[a]] 0xb, %[r]");
  WORD_CASE("ldstub_g0", "ldstub [%[a] + 2], %%g0\n\tld [%[a]], %[r]");

  CASA_CASE("casa_match", 0, 0xb, ISA_WORD_INIT, 0);
  CASA_CASE("casa_mismatch", 0, 0xb, 0x11223345u, 0);
  CASA_CASE("casa_asi_0a", 0, 0xa, ISA_WORD_INIT, 0);
  CASA_CASE("casa_user_asi_0a", 1, 0xa, ISA_WORD_INIT, 0);
  CASA_CASE("casa_user_asi_0a_mismatch", 1, 0xa, 0u, 0);
  CASA_CASE("casa_user_asi_0b", 1, 0xb, ISA_WORD_INIT, 0);
  CASA_CASE("casa_misaligned", 0, 0xb, ISA_WORD_INIT, 2);
  CASA_CASE("casa_user_misaligned", 1, 0xa, ISA_WORD_INIT, 1);
  return 0;
}
