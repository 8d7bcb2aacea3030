/* A PSR write whose value has CWP 9: the LEON2 makes no check of the CWP
 * value and keeps only its low three bits, so the write takes no trap and
 * CWP becomes 1. The globals carry the values across the window change. */
#include "leon2_regs.h"
#include "leon3_uart.h"

static volatile unsigned lastTrap;

int leon2Trap(unsigned tt) {
  lastTrap = tt;
  return 1;
}

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

int main(void) {
  leon2EnableTraps(1);
  unsigned cwp;
  __asm__ volatile("rd %%psr, %%g1\n\t"
                   "andn %%g1, 0x1f, %%g2\n\t"
                   "or %%g2, 9, %%g2\n\t"
                   "wr %%g2, %%psr\n\t"
                   "nop\n\tnop\n\tnop\n\t"
                   "rd %%psr, %%g3\n\t"
                   "wr %%g1, %%psr\n\t"
                   "nop\n\tnop\n\tnop\n\t"
                   "and %%g3, 0x1f, %0"
                   : "=r"(cwp) : : "g1", "g2", "g3", "memory");
  line("wr psr trap", lastTrap);
  line("cwp after writing 9", cwp);
  uartFlush();
  return 0;
}
