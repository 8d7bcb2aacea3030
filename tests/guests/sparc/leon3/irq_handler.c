/* Waits, with traps enabled and the processor interrupt level at 0, for
 * the GPTIMER's interrupt line to be raised from outside; its handler
 * counts it. Every other trap enters error mode, which halts the
 * processor. The timer itself is never started. */
#include "leon3_uart.h"

volatile unsigned irqCount;

#include "irq_count_traps.h"

int main(void) {
  unsigned irq = 0;
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  volatile unsigned *timer = apbFind(0x011, &irq);
  if (!irqmp || !timer) {
    uartPuts("irq: devices not found\n");
    return 1;
  }
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  irqmp[3] = 0xFFFE;      /* clear all pending */
  irqmp[16] = 1u << irq;  /* processor 0 mask: the timer's line */
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
  uartPuts("irq: waiting on ");
  uartPutc('0' + irq / 10);
  uartPutc('0' + irq % 10);
  uartPutc('\n');
  while (irqCount == 0)
    ;
  uartPuts("irq: handled ");
  uartPutc('0' + irqCount);
  uartPutc('\n');
  uartFlush();
  return 0;
}
