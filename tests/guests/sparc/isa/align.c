/* Misaligned addresses take mem_address_not_aligned (tt 7) and change
 * neither rd nor memory: loads, stores, doubleword, floating-point and
 * alternate-space accesses and SWAP. Aligned accesses next to them work.
 * (alignstrict.c has the doubleword floating-point and JMPL cases.) */
#include "isa.h"

/* isaWord is word aligned; the doubleword cases use pair, 8-aligned. */
static unsigned long long pair __attribute__((aligned(8)));

/* Both pair and the trap record are reset first, so each line reports its own case alone. The
   "memory" clobber makes the compiler reload pair for the report. */
#define PAIR_CASE(Label, Text)                                                \
  do {                                                                        \
    unsigned r = SENTINEL;                                                    \
    pair = 0x0102030405060708ull;                                             \
    sigTrapClear();                                                           \
    __asm__ volatile(Text : [r] "+r"(r) : [p] "r"(&pair) : "memory", "g2",    \
                     "g3");                                                   \
    reportPair(Label, r);                                                     \
  } while (0)

static void reportPair(const char *label, unsigned r) {
  sigPuts(label);
  sigHex8("rd", r);
  sigHex8("hi", (unsigned)(pair >> 32));
  sigHex8("lo", (unsigned)pair);
  sigTrapReport();
  sigEnd();
}

int main(void) {
  /* The word loads try each misaligned offset, whereas a halfword traps only at odd offsets and a
     byte at none. */
  WORD_CASE("ld_plus1", "ld [%[a] + 1], %[r]");
  WORD_CASE("ld_plus2", "ld [%[a] + 2], %[r]");
  WORD_CASE("ld_plus3", "ld [%[a] + 3], %[r]");
  WORD_CASE("ld_aligned", "ld [%[a]], %[r]");
  WORD_CASE("lduh_plus1", "lduh [%[a] + 1], %[r]");
  WORD_CASE("ldsh_plus3", "ldsh [%[a] + 3], %[r]");
  WORD_CASE("lduh_plus2", "lduh [%[a] + 2], %[r]");
  WORD_CASE("ldub_plus3", "ldub [%[a] + 3], %[r]");
  WORD_CASE("st_plus2", "st %[r], [%[a] + 2]");
  WORD_CASE("sth_plus1", "sth %[r], [%[a] + 1]");
  WORD_CASE("sth_plus2", "sth %[r], [%[a] + 2]");
  WORD_CASE("stb_plus1", "stb %[r], [%[a] + 1]");
  WORD_CASE("swap_plus2", "swap [%[a] + 2], %[r]");
  /* The immediate-ASI form takes no constant offset, so %g1 carries the address. The first load is
     aligned; rd must still hold its word after the second one traps. */
  WORD_CASE("lda_plus2", "lda [%[a] + %%g0] 0xb, %[r]\n\t"
                         "add %[a], 2, %%g1\n\t"
                         "lda [%%g1] 0xb, %[r]");
  WORD_CASE("sta_plus1", "add %[a], 1, %%g1\n\tsta %[r], [%%g1] 0xb");
  /* %f0 is loaded from the aligned word and stored back after the trapping load, so a changed
     register would show up in memory. */
  WORD_CASE("ldf_plus2", "ld [%[a]], %%f0\n\tld [%[a] + 2], %%f0\n\t"
                         "st %%f0, [%[a]]");
  WORD_CASE("stf_plus1", "st %%f0, [%[a] + 1]");
  /* Offset 4 is word aligned but not doubleword aligned. Both target registers start as SENTINEL,
     and %g3 is copied back to show that it survived. */
  PAIR_CASE("ldd_plus4", "mov %[r], %%g2\n\tmov %[r], %%g3\n\t"
                         "ldd [%[p] + 4], %%g2\n\tmov %%g3, %[r]");
  /* SPARC is big-endian, so %g3 receives the low word and rd reads 05060708. */
  PAIR_CASE("ldd_aligned", "ldd [%[p]], %%g2\n\tmov %%g3, %[r]");
  PAIR_CASE("std_plus4", "mov %[r], %%g2\n\tmov %[r], %%g3\n\t"
                         "std %%g2, [%[p] + 4]");
  /* JMPL writes its own address to %g2, and label 8 lies two instructions further on, past the
     delay slot, so rd becomes 8. */
  WORD_CASE("jmpl_aligned", "set 8f, %%g1\n\t"
                            "jmpl %%g1, %%g2\n\t"
                            "nop\n\t"
                            "8: sub %%g1, %%g2, %[r]");
  return 0;
}
