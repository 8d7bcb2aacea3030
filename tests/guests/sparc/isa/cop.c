/* The coprocessor is absent: its loads, stores and branches take
 * cp_disabled (tt 0x24) and change nothing; the trapped branch does not
 * transfer control. */
#include "isa.h"

int main(void) {
  WORD_CASE("ldc", "ld [%[a]], %%c0");
  WORD_CASE("lddc", "ldd [%[a]], %%c2");
  WORD_CASE("ldcsr", "ld [%[a]], %%csr");
  WORD_CASE("stc", "st %%c0, [%[a]]");
  WORD_CASE("stdc", "std %%c2, [%[a]]");
  WORD_CASE("stcsr", "st %%csr, [%[a]]");
  WORD_CASE("stdcq", "std %%cq, [%[a]]");
  /* rd = 1 only when the branch went to its target. */
  WORD_CASE("cba", "mov 0, %[r]\n\tcba 1f\n\tnop\n\tba 2f\n\tnop\n\t"
                   "1: mov 1, %[r]\n\t2:");
  WORD_CASE("cbn", "mov 0, %[r]\n\tcbn 1f\n\tnop\n\tba 2f\n\tnop\n\t"
                   "1: mov 1, %[r]\n\t2:");
  WORD_CASE("cb012_a", "mov 0, %[r]\n\tcb012,a 1f\n\tnop\n\tba 2f\n\tnop\n\t"
                       "1: mov 1, %[r]\n\t2:");
  return 0;
}
