/* Keeps rewriting its own code: "patched", a leaf function on the page of
 * the loop that rewrites it, adds the immediate of its second word to its
 * argument. Each round writes a new immediate there, flushes the word and
 * calls the function 64 times, so that the old word has become hot code
 * before it is overwritten; the sum of the results shows whether every
 * call ran the word written last. */
#include "leon3_uart.h"

#ifndef ROUNDS
#define ROUNDS 20000
#endif
#define CALLS 64

unsigned patched(unsigned);
asm(".section .text.rewrite, \"ax\"\n"
    "\t.balign 4096\n"
    "\t.global patched\n"
    "patched:\n"
    "\tretl\n"
    "\tadd %o0, 0, %o0\n"
    "\t.previous\n");

/* add %o0, imm, %o0 */
static unsigned addImmediate(unsigned imm) { return 0x90022000u | imm; }

__attribute__((section(".text.rewrite"), noinline)) static unsigned
churn(unsigned *expected) {
  volatile unsigned *word = (volatile unsigned *)((char *)patched + 4);
  unsigned sum = 0, model = 0;
  for (unsigned r = 0; r < ROUNDS; ++r) {
    unsigned imm = r & 0xfff;
    *word = addImmediate(imm);
    __asm__ volatile("flush %0" : : "r"(word) : "memory");
    for (unsigned i = 0; i < CALLS; ++i) {
      sum = patched(sum) ^ i;
      model = (model + imm) ^ i;
    }
  }
  *expected = model;
  return sum;
}

int main(void) {
  unsigned expected;
  unsigned sum = churn(&expected);
  uartPuts(sum == expected ? "rewrite ok " : "rewrite ran stale code ");
  uartPutHex(sum);
  uartPuts("\n");
  uartFlush();
  return 0;
}
