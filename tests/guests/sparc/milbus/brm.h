/* What the B1553BRM guests share: finding the core among the AHB slaves,
 * its registers (16-bit registers at 4-byte steps, then the wrapper's
 * 32-bit ones), its core memory, the console helpers and an interrupt
 * handler that notes the pending register at each interrupt and clears it
 * (a read of the control register clears the pending interrupts). */
#ifndef MILBUS_BRM_H
#define MILBUS_BRM_H
#include "leon3_uart.h"

enum {
  BrmControl = 0,
  BrmOperationAndStatus = 1,
  BrmCurrentCommand = 2,
  BrmInterruptMask = 3,
  BrmPendingInterrupt = 4,
  BrmInterruptPointer = 5,
  BrmCommandBlockPointer = 8,
  BrmLegalization = 16,
  AmbaAhbPageAddress = 66,
};

/* The core's 64 Ki-word memory: 128 KiB of RAM, word W at 2W. */
#define CORE ((volatile unsigned short *)0x40200000u)
#define CORE_PAGE 0x40200000u

/* The registers of the first B1553BRM (vendor 0x01, device 0x072) among
 * the AHB slaves, its interrupt in *irq; null when there is none. */
static volatile unsigned *brmFind(unsigned *irq) {
  for (unsigned slot = 0; slot < 64; ++slot) {
    volatile unsigned *entry =
        (volatile unsigned *)(0xFFFFF800u + slot * 32);
    unsigned id = entry[0];
    if ((id >> 24) == 0x01 && ((id >> 12) & 0xFFF) == 0x072) {
      *irq = id & 0x1F;
      /* An AHB I/O bank: bits 31:20 are address bits 19:8 in the I/O
       * area at 0xFFF00000. */
      return (volatile unsigned *)(0xFFF00000u | ((entry[4] >> 20) << 8));
    }
  }
  return 0;
}

static void putHex4(unsigned v) {
  for (int shift = 12; shift >= 0; shift -= 4)
    uartPutc("0123456789abcdef"[(v >> shift) & 15]);
}

static void putWords(const char *what, unsigned at, unsigned n) {
  uartPuts(what);
  for (unsigned i = 0; i < n; ++i) {
    uartPutc(' ');
    putHex4(CORE[at + i]);
  }
  uartPutc('\n');
}

volatile unsigned *brmRegs;
volatile unsigned irqCount;
volatile unsigned pendingSeen[16];

/* Traps to 0x1E, interrupt 14, go to brmInterrupt; every other trap ends
 * in error mode. */
__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x1E\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    "	b brmInterrupt; nop; nop; nop\n"
    "	.rept 256 - 0x1F\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    "brmInterrupt:\n"
    "	sethi %hi(brmRegs), %l3\n"
    "	ld [%l3 + %lo(brmRegs)], %l3\n"
    "	ld [%l3 + 0x10], %l4\n"
    "	ld [%l3], %l5\n"
    "	sethi %hi(irqCount), %l6\n"
    "	ld [%l6 + %lo(irqCount)], %l7\n"
    "	and %l7, 15, %l5\n"
    "	sll %l5, 2, %l5\n"
    "	sethi %hi(pendingSeen), %l3\n"
    "	or %l3, %lo(pendingSeen), %l3\n"
    "	st %l4, [%l3 + %l5]\n"
    "	add %l7, 1, %l7\n"
    "	st %l7, [%l6 + %lo(irqCount)]\n"
    "	jmp %l1\n"
    "	 rett %l2\n"
    "	.global trapTable\n");

extern char trapTable[];

/* The trap table, interrupt Irq unmasked at the IRQMP, traps on. */
static unsigned enableInterrupt(unsigned irq) {
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  irqmp[3] = 0xFFFE;
  irqmp[16] = 1u << irq;
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u;
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
  return psr;
}

static void disableTraps(unsigned psr) {
  psr &= ~0x20u;
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
}

/* Waits for the Count-th interrupt; false when it does not come. */
static int awaitInterrupts(unsigned count) {
  for (unsigned spin = 0; spin < 20000000; ++spin)
    if (irqCount >= count)
      return 1;
  return 0;
}

static void printInterrupts(void) {
  uartPuts("interrupts");
  for (unsigned i = 0; i < irqCount && i < 16; ++i) {
    uartPutc(' ');
    putHex4(pendingSeen[i]);
  }
  uartPutc('\n');
}

/* The log entries from word From up to the interrupt pointer. */
static void printLog(unsigned from) {
  unsigned end = brmRegs[BrmInterruptPointer] & 0xFFFF;
  for (unsigned at = from; at != end; at = (at & ~0x1Fu) | ((at + 2) & 0x1F))
    putWords("log", at, 2);
}
#endif
