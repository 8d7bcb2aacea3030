/* The guest beside the sample SMP models: it shares three words with the
 * model at 0x40100000 (mailbox, reply, done). The model writes
 * mailbox + 1 into the reply word every millisecond and now and then raises
 * IRQMP line 12 or 13; the interrupt handler records the mailbox, the
 * difference reply - mailbox and the line taken, and bumps the mailbox, so
 * the model's next reply answers the new value. Main prints one line per
 * handled interrupt and halts once the model has set the done word and
 * neither line is still pending. Only the handler moves the mailbox, so the
 * output does not depend on how long anything takes. */
#include "leon3_uart.h"

#define SHARED 0x40100000u
#define IRQ_LINES ((1u << 12) | (1u << 13))

volatile unsigned irqCount;
/* One record per interrupt: the mailbox seen, reply - mailbox and the
 * interrupt line (the trap type's level). */
volatile unsigned irqRecords[8][4];

__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x11\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 15\n"
    "	b probeIrq; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 256 - 0x20\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    /* Runs in the trap window on its locals alone and touches no
     * condition code, so nothing of the interrupted code needs saving. */
    "probeIrq:\n"
    "	sethi %hi(irqCount), %l3\n"
    "	ld [%l3 + %lo(irqCount)], %l4\n"
    "	and %l4, 7, %l5\n"
    "	sll %l5, 4, %l5\n"
    "	sethi %hi(irqRecords), %l6\n"
    "	or %l6, %lo(irqRecords), %l6\n"
    "	add %l6, %l5, %l6\n"
    "	sethi %hi(0x40100000), %l5\n"
    "	ld [%l5], %l7\n"
    "	st %l7, [%l6]\n"
    "	ld [%l5 + 4], %l0\n"
    "	sub %l0, %l7, %l0\n"
    "	st %l0, [%l6 + 4]\n"
    "	rd %tbr, %l0\n"
    "	srl %l0, 4, %l0\n"
    "	and %l0, 15, %l0\n"
    "	st %l0, [%l6 + 8]\n"
    "	add %l7, 1, %l7\n"
    "	st %l7, [%l5]\n"
    "	add %l4, 1, %l4\n"
    "	st %l4, [%l3 + %lo(irqCount)]\n"
    "	jmp %l1\n"
    "	 rett %l2\n"
    "	.global trapTable\n");

extern char trapTable[];

static void putDec(unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = '0' + v % 10;
    v /= 10;
  } while (v);
  while (n)
    uartPutc(digits[--n]);
}

int main(void) {
  volatile unsigned *shared = (volatile unsigned *)SHARED;
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!irqmp) {
    uartPuts("smp_probe: no IRQMP\n");
    return 1;
  }
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  irqmp[3] = 0xFFFE;            /* clear all pending */
  irqmp[16] = IRQ_LINES;        /* processor 0 mask */
  shared[0] = shared[0] + 1;    /* the first bump of the mailbox */
  uartPuts("smp_probe: mailbox ");
  putDec(shared[0]);
  uartPutc('\n');
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));

  /* The model raises its last interrupt before it sets the done word; the
   * loop ends only once that interrupt has been taken too. */
  unsigned printed = 0;
  for (;;) {
    int finished = shared[2] != 0 && (irqmp[1] & IRQ_LINES) == 0;
    while (printed < irqCount && printed < 8) {
      unsigned mailbox = irqRecords[printed][0];
      unsigned diff = irqRecords[printed][1];
      unsigned line = irqRecords[printed][2];
      ++printed;
      uartPuts("smp_probe: irq ");
      putDec(printed);
      uartPuts(" line ");
      putDec(line);
      uartPuts(" mailbox ");
      putDec(mailbox);
      uartPuts(" reply ");
      putDec(mailbox + diff);
      uartPuts(diff == 1 ? " ok\n" : " wrong\n");
    }
    if (finished)
      break;
  }
  uartPuts("smp_probe: done\n");
  uartFlush();
  return 0;
}
