/* Coprocessor operate instructions (CPop1, CPop2): with no coprocessor they
 * are illegal instructions (tt 2) and change nothing. */
#include "isa.h"

int main(void) {
  WORD_CASE("cpop1", ".word (2 << 30) | (0x36 << 19)");
  WORD_CASE("cpop1_rd", ".word (2 << 30) | (5 << 25) | (0x36 << 19) | 0x21");
  WORD_CASE("cpop2", ".word (2 << 30) | (0x37 << 19)");
  return 0;
}
