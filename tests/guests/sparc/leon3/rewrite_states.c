/* Rewrites an instruction in the loop of "summed", on the page of the
 * functions that rewrite and call it, through every state of the page's
 * translation back-off, and checks each call against the word written
 * last: rewrites far apart over the loop's translated code; eight close
 * together, the last of which backs the page off; a pause, in which the
 * page's declined blocks count until it is translated again, and one
 * rewrite over that translation; then rewrites close together for long
 * enough that the second back-off's restarted counters run out, "counted"
 * giving them a block first entered then. */
#include "leon3_uart.h"

/* The sum over i < n of i + imm, imm the immediate of "patched". */
unsigned summed(unsigned n);
/* Returns its argument. */
unsigned counted(unsigned);
asm(".section .text.rewrite, \"ax\"\n"
    "\t.balign 4096\n"
    "\t.global summed\n"
    "summed:\n"
    "\tmov %o0, %o1\n"
    "\tclr %o0\n"
    "\tclr %o2\n"
    "1:\tadd %o0, %o2, %o0\n"
    "patched:\n"
    "\tadd %o0, 0, %o0\n"
    "\tinc %o2\n"
    "\tcmp %o2, %o1\n"
    "\tbne 1b\n"
    "\tnop\n"
    "\tretl\n"
    "\tnop\n"
    "\t.global counted\n"
    "counted:\n"
    "\tretl\n"
    "\tnop\n"
    "\t.previous\n");
extern unsigned patched[];

#define REWRITE __attribute__((section(".text.rewrite"), noinline))

/* add %o0, imm, %o0 in one store, then the flush that makes it fetched. */
REWRITE static void rewrite(unsigned imm) {
  __asm__ volatile("st %0, [%1]\n\tflush %1"
                   :
                   : "r"(0x90022000u | imm), "r"(patched)
                   : "memory");
}

/* The calls of summed(n) that did not add imm at every step. */
REWRITE static unsigned calls(unsigned imm, unsigned n, unsigned count) {
  unsigned wrong = 0;
  for (unsigned c = 0; c < count; ++c)
    wrong += summed(n) != n * (n - 1) / 2 + n * imm;
  return wrong;
}

static unsigned wrong, firstWrongPhase;

static void check(unsigned phase, unsigned n) {
  if (n && !wrong)
    firstWrongPhase = phase;
  wrong += n;
}

int main(void) {
  unsigned imm = 1;
  /* 1: each rewrite more than 65536 steps after the one before. */
  for (unsigned r = 0; r < 4; ++r, ++imm) {
    rewrite(imm);
    check(1, calls(imm, 1000, 20));
  }
  /* 2: eight rewrites close together. */
  for (unsigned r = 0; r < 8; ++r, ++imm) {
    rewrite(imm);
    check(2, calls(imm, 8, 4));
  }
  /* 3: the pause, in short calls that the page's declined blocks count,
   * then one rewrite. */
  --imm;
  for (unsigned r = 0; r < 2000; ++r)
    check(3, calls(imm, 4, 1));
  ++imm;
  rewrite(imm);
  check(3, calls(imm, 8, 8));
  ++imm;
  /* 4: rewrites close together, far past the restarts. */
  for (unsigned r = 0; r < 3000; ++r, imm = (imm + 1) & 0xfff) {
    rewrite(imm);
    check(4, calls(imm, 8, 2));
    check(4, counted(r) != r);
  }
  if (wrong) {
    uartPuts("stale code in phase ");
    uartPutHex(firstWrongPhase);
    uartPuts(", calls ");
    uartPutHex(wrong);
  } else {
    uartPuts("rewritten code ran at once");
  }
  uartPuts("\n");
  uartFlush();
  return 0;
}
