/* The interrupt entry and the output helpers of the GR1553B guests. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

volatile unsigned irqCount;

#include "irq_count_traps.h"

void irqEnableLine(volatile unsigned *irqmp, unsigned line) {
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  irqmp[3] = 0xFFFE;      /* clear all pending */
  irqmp[16] = 1u << line; /* processor 0 mask */
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
}

void putWord(const char *name, unsigned value) {
  uartPuts(name);
  uartPutc(' ');
  uartPutHex(value);
  uartPutc('\n');
}
