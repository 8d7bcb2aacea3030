/* Interrupts forced at the IRQMP: taken when traps are enabled and the
 * level is above PIL, or is 15; the highest level first; tt = 0x10 +
 * level; taken right after the WRPSR that lowers PIL or sets ET; the
 * acknowledge clears the forced bit, so each is taken once. */
#include "isa.h"

#define IRQMP ((volatile unsigned *)0x80000200)
#define IRQ_FORCE 2  /* word index: processor 0's force register at 0x08 */
#define IRQ_CLEAR 3
#define IRQ_MASK0 16 /* processor 0 mask at 0x40 */

#define PSR_PIL(pil) ((unsigned)(pil) << 8)
#define PSR_ET 0x20u

/* Sets PSR.PIL and PSR.ET (given as PSR bits) to first, then to pilEt,
 * and marks with label 9 the instruction after the second WRPSR; reports
 * the traps taken and whether the last one interrupted that instruction.
 * Between the writes nothing but NOPs runs, so that first may disable
 * traps. */
static void writePsrAndReport(const char *label, unsigned first,
                              unsigned pilEt) {
  unsigned at;
  sigTrapClear();
  __asm__ volatile("rd %%psr, %%g1\n\t"
                   "andn %%g1, 0xf20, %%g1\n\t"
                   "or %%g1, %1, %%g2\n\t"
                   "set 9f, %0\n\t"
                   "wr %%g2, %%psr\n\tnop\n\tnop\n\tnop\n\t"
                   "or %%g1, %2, %%g2\n\t"
                   "wr %%g2, %%psr\n"
                   "9:\tnop\n\tnop\n\tnop"
                   : "=&r"(at)
                   : "r"(first), "r"(pilEt)
                   : "g1", "g2", "memory", "cc");
  sigPuts(label);
  sigDec("taken", sigTrap.count);
  for (unsigned i = 0; i < sigTrap.count && i < 8; ++i)
    sigHex2("tt", sigTrap.ttLog[i]);
  if (sigTrap.count)
    sigDec("after_wrpsr", sigTrap.pc == at);
  sigEnd();
}

int main(void) {
  unsigned base = sigReadPsr() & ~(PSR_PIL(15) | PSR_ET);
  const unsigned held = PSR_PIL(15) | PSR_ET;
  IRQMP[IRQ_CLEAR] = 0xfffe;
  IRQMP[IRQ_MASK0] = 0xfffe;

  /* PIL 15 holds levels 1 to 14 back. */
  IRQMP[IRQ_FORCE] = 1u << 5;
  writePsrAndReport("pil15_level5", held, held);
  writePsrAndReport("pil5_level5", held, PSR_PIL(5) | PSR_ET);
  writePsrAndReport("pil4_level5", held, PSR_PIL(4) | PSR_ET);

  /* Two levels at once: the higher first. */
  sigWritePsr(base | held);
  IRQMP[IRQ_FORCE] = (1u << 3) | (1u << 9);
  writePsrAndReport("pil0_levels_9_3", held, PSR_PIL(0) | PSR_ET);

  /* Level 15 is taken whatever PIL says. */
  sigWritePsr(base | held);
  sigTrapClear();
  IRQMP[IRQ_FORCE] = 1u << 15;
  __asm__ volatile("nop\n\tnop\n\tnop" ::: "memory");
  sigPuts("pil15_level15");
  sigDec("taken", sigTrap.count);
  sigHex2("tt", sigTrap.ttLog[0]);
  sigEnd();

  /* With traps disabled nothing is taken until ET is set again. */
  sigWritePsr(base | held);
  IRQMP[IRQ_FORCE] = 1u << 7;
  writePsrAndReport("et0_then_et1_level7", PSR_PIL(0), PSR_PIL(0) | PSR_ET);

  sigWritePsr(base | held);
  IRQMP[IRQ_MASK0] = 0;
  sigPuts("forced_left");
  sigHex8("force", IRQMP[IRQ_FORCE]);
  sigEnd();
  return 0;
}
