/* What sets the LEON2's SPARC V8 apart: the casa, umac and smac words are
 * illegal instructions; udiv by zero traps; ASI 0x02 is plain memory (a
 * forced cache miss) and ASI 0x05 the instruction cache flush, whose load
 * and store touch no memory; faddq is an unimplemented FPop (psrcwp.c has
 * the PSR write with CWP 9). Each trap handler
 * records the trap type and goes on after the trapping instruction. */
#include "leon2_regs.h"
#include "leon3_uart.h"

static volatile unsigned lastTrap, traps, fsrInTrap;
static volatile unsigned word;

int leon2Trap(unsigned tt) {
  lastTrap = tt;
  ++traps;
  if (tt == 0x08) {
    unsigned fsr;
    __asm__ volatile("st %%fsr, [%1]\n\tld [%1], %0"
                     : "=r"(fsr) : "r"(&fsrInTrap) : "memory");
    fsrInTrap = fsr;
  }
  return 1;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

/* The trap type that the words of Code raise, or 0 for none. */
#define TRAP_OF(name, code)                                                    \
  do {                                                                         \
    lastTrap = 0;                                                              \
    __asm__ volatile(code ::: "g1", "g2", "g3", "memory");                     \
    line(name, lastTrap);                                                      \
  } while (0)

int main(void) {
  leon2EnableTraps(1);

  TRAP_OF("casa", ".word 0xc7e04142"); /* casa [%g1] 0x0a, %g2, %g3 */
  TRAP_OF("umac", ".word 0x87f04002"); /* umac %g1, %g2, %g3 */
  TRAP_OF("smac", ".word 0x87f84002"); /* smac %g1, %g2, %g3 */
  TRAP_OF("udiv by zero", "wr %%g0, %%y\n\tmov 7, %%g1\n\t"
                          "udiv %%g1, %%g0, %%g2");

  unsigned value, before = traps;
  __asm__ volatile("sta %0, [%1] 0x02" ::"r"(0x12345678u), "r"(&word)
                   : "memory");
  line("asi 0x02 store, plain load", word);
  __asm__ volatile("lda [%1] 0x02, %0" : "=r"(value) : "r"(&word) : "memory");
  line("asi 0x02 load", value);
  __asm__ volatile("sta %0, [%1] 0x05" ::"r"(0xdeadbeefu), "r"(&word)
                   : "memory");
  line("after asi 0x05 store", word);
  __asm__ volatile("lda [%1] 0x05, %0" : "=r"(value) : "r"(&word) : "memory");
  line("asi traps", traps - before);

  lastTrap = 0;
  __asm__ volatile("faddq %%f0, %%f4, %%f8" ::: "memory");
  line("faddq", lastTrap);
  line("faddq ftt", (fsrInTrap >> 14) & 7);
  uartFlush();
  return 0;
}
