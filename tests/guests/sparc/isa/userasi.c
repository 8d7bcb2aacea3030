/* Alternate-space loads, stores and atomics are privileged whatever the
 * ASI: in user mode even the user-data ASI 0x0a takes
 * privileged_instruction (tt 3) and changes nothing. CASA is the exception
 * (see atomic.c). */
#include "isa.h"

int main(void) {
  USER_CASE("lda_asi_0a", "lda [%[a]] 0xa, %[r]");
  USER_CASE("sta_asi_0a", "sta %[r], [%[a]] 0xa");
  USER_CASE("lduba_asi_0a", "lduba [%[a]] 0xa, %[r]");
  USER_CASE("lduha_asi_0a", "lduha [%[a]] 0xa, %[r]");
  USER_CASE("stba_asi_0a", "stba %[r], [%[a]] 0xa");
  USER_CASE("swapa_asi_0a", "swapa [%[a]] 0xa, %[r]");
  USER_CASE("ldstuba_asi_0a", "ldstuba [%[a]] 0xa, %[r]");
  return 0;
}
