/* Stores into code that has run: the next execution runs the new
 * instruction. A function is patched between calls, and an instruction
 * five words after the store, on the same page, is patched each time just
 * before it is reached. Each store is followed by FLUSH, and the patched
 * instruction lies at least five instructions after the FLUSH. */
#include "isa.h"

/* or %g0, Value, Rd */
#define MOV_IMM(rd, value) (0x80102000u | ((rd) << 25) | ((value) & 0x1fffu))

__asm__(".pushsection .text.smc, \"ax\"\n\t"
        ".align 8\n"
        ".global patchable\n"
        "patchable:\n\t"
        "retl\n\t"
        "mov 1, %o0\n\t"
        ".popsection");
unsigned patchable(void);

/* Stores Insn over the "mov 1, %g3" below, then runs it. */
static unsigned patchAhead(unsigned insn) {
  unsigned result;
  __asm__ volatile("set 1f, %%g1\n\t"
                   "st %1, [%%g1]\n\t"
                   "flush %%g1\n\t"
                   "nop\n\tnop\n\tnop\n\tnop\n\tnop\n"
                   "1:\tmov 1, %%g3\n\t"
                   "mov %%g3, %0"
                   : "=r"(result)
                   : "r"(insn)
                   : "g1", "g3", "memory");
  return result;
}

int main(void) {
  unsigned *slot = (unsigned *)((char *)patchable + 4);
  sigPuts("patched_function");
  for (unsigned i = 0; i < 4; ++i) {
    sigDec("r", patchable());
    *slot = MOV_IMM(8u, 10 + i); /* mov 10 + i, %o0 */
    __asm__ volatile("flush %0" ::"r"(slot) : "memory");
  }
  sigDec("last", patchable());
  sigEnd();

  sigPuts("patched_ahead");
  for (unsigned i = 0; i < 3; ++i)
    sigDec("r", patchAhead(MOV_IMM(3u, 7 + i)));
  sigEnd();
  return 0;
}
