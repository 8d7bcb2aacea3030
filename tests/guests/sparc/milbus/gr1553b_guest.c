/* The interrupt entry and the output helpers of the GR1553B guests. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

volatile unsigned irqCount;

/* 256 entries of four instructions; the interrupt entries 0x11 to 0x1F all
 * go to the handler, which runs in the window below the flat one. Any
 * other trap ends the program. */
__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x11\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 15\n"
    "	b irqHandler; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 256 - 0x20\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "irqHandler:\n"
    "	sethi %hi(irqCount), %l3\n"
    "	ld [%l3 + %lo(irqCount)], %l4\n"
    "	add %l4, 1, %l4\n"
    "	st %l4, [%l3 + %lo(irqCount)]\n"
    "	jmp %l1\n"
    "	 rett %l2\n"
    "	.global trapTable\n");

extern char trapTable[];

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
