/* The guest beside the sample SMP2 model: it shares three words with the
 * model at 0x40100000 (mailbox, reply, done). The model writes
 * mailbox + 1 into the reply word every millisecond and raises IRQMP line
 * 12 every fifth time; the interrupt handler records the mailbox and the
 * difference reply - mailbox and bumps the mailbox, so the model's next
 * reply answers the new value. Main prints one line per handled interrupt
 * and halts once the model has set the done word and five interrupts have
 * been handled. Only the handler moves the mailbox, so the output does not
 * depend on how long anything takes. */
#include "leon3_uart.h"

#define SHARED 0x40100000u
#define IRQ_LINE 12

volatile unsigned irqCount;
/* One pair per interrupt: the mailbox seen and reply - mailbox. */
volatile unsigned irqRecords[8][2];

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
    "	sll %l5, 3, %l5\n"
    "	sethi %hi(irqRecords), %l6\n"
    "	or %l6, %lo(irqRecords), %l6\n"
    "	add %l6, %l5, %l6\n"
    "	sethi %hi(0x40100000), %l5\n"
    "	ld [%l5], %l7\n"
    "	st %l7, [%l6]\n"
    "	ld [%l5 + 4], %l0\n"
    "	sub %l0, %l7, %l0\n"
    "	st %l0, [%l6 + 4]\n"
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
  irqmp[16] = 1u << IRQ_LINE;   /* processor 0 mask */
  shared[0] = shared[0] + 1;    /* the first bump of the mailbox */
  uartPuts("smp_probe: mailbox ");
  putDec(shared[0]);
  uartPutc('\n');
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));

  unsigned printed = 0;
  while (printed < 5 || shared[2] == 0) {
    while (printed < irqCount && printed < 8) {
      unsigned mailbox = irqRecords[printed][0];
      unsigned diff = irqRecords[printed][1];
      ++printed;
      uartPuts("smp_probe: irq ");
      putDec(printed);
      uartPuts(" mailbox ");
      putDec(mailbox);
      uartPuts(" reply ");
      putDec(mailbox + diff);
      uartPuts(diff == 1 ? " ok\n" : " wrong\n");
    }
  }
  uartPuts("smp_probe: done\n");
  uartFlush();
  return 0;
}
