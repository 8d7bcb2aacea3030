/* Waiting powered down for the GRSPW2's interrupt: a trap table whose
 * interrupt entries return at once (the IRQMP clears the level as the trap
 * is taken), the controller's line unmasked, traps on at level 0. Every
 * other trap halts the processor. */
#include "leon3_uart.h"
#include "spw.h"

__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "spwTrapTable:\n"
    "	.rept 0x11\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 15\n"
    "	jmp %l1; rett %l2; nop; nop\n"
    "	.endr\n"
    "	.rept 256 - 0x20\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n");

extern char spwTrapTable[];

int spwIdleSetup(unsigned irq) {
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!irqmp)
    return 1;
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(spwTrapTable));
  irqmp[3] = 0xFFFE;     /* clear all pending */
  irqmp[16] = 1u << irq; /* processor 0 mask */
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
  return 0;
}

void spwIdle(void) { __asm__ volatile("wr %%g0, %%asr19" : : : "memory"); }
