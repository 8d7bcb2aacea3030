/* Alternate spaces that reach memory directly or nothing: ASI 0x1c (MMU
 * bypass) loads and stores physical memory; an ASI without a handler
 * (0x03, 0x30) takes no trap, performs no access and is logged (see
 * asi.log). A load from such a space leaves an undefined value in rd, so
 * the cases report the word in memory and the trap only. */
#include "isa.h"

static void reportWord(const char *label) {
  sigPuts(label);
  sigHex8("word", isaWord);
  sigTrapReport();
  sigEnd();
}

/* Runs Text in supervisor mode with %[a] = &isaWord and %[v] a value to
 * store; rd goes to a scratch register. */
#define ASI_CASE(Label, Text)                                                 \
  do {                                                                        \
    isaWord = ISA_WORD_INIT;                                                  \
    sigTrapClear();                                                           \
    __asm__ volatile(Text                                                     \
                     :                                                        \
                     : [a] "r"(&isaWord), [v] "r"(0xfeedc0deu)                \
                     : "g1", "memory");                                       \
    reportWord(Label);                                                        \
  } while (0)

int main(void) {
  WORD_CASE("lda_bypass", "lda [%[a]] 0x1c, %[r]");
  WORD_CASE("sta_bypass", "sta %[r], [%[a]] 0x1c");
  ASI_CASE("lda_asi_03", "lda [%[a]] 0x03, %%g1");
  ASI_CASE("sta_asi_03", "sta %[v], [%[a]] 0x03");
  ASI_CASE("lda_asi_30", "lda [%[a]] 0x30, %%g1");
  ASI_CASE("sta_asi_30", "sta %[v], [%[a]] 0x30");
  return 0;
}
