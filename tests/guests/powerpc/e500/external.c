/* The external input interrupt through IVOR4: with MSR[EE] set the program
 * waits until the interrupt arrives, which the run script raises with the
 * processor's "raiseExternal" command. Nothing lowers the request, so the
 * handler returns with EE clear in SRR1 to take it once. */
#include "out.h"
#include "spr.h"

#define MSR_EE 0x00008000u

volatile unsigned arrived;
static volatile unsigned vector, srr0, srr1, esr, msr;

void on_interrupt(unsigned n) {
  unsigned m;
  vector = n;
  srr0 = MFSPR(SPR_SRR0);
  srr1 = MFSPR(SPR_SRR1);
  esr = MFSPR(SPR_ESR);
  __asm__ volatile("mfmsr %0" : "=r"(m));
  msr = m;
  MTSPR(SPR_SRR1, srr1 & ~MSR_EE);
  arrived++;
}

int main(void) {
  unsigned loop, end;
  out_str("external\n");
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(0));
  MTSPR(SPR_ESR, 0);
  out_str("waiting with EE set\n");
  __asm__ volatile("lis %0, 1f@ha\n\taddi %0, %0, 1f@l\n\t"
                   "lis %1, 2f@ha\n\taddi %1, %1, 2f@l\n\t"
                   "lis 9, arrived@ha\n\twrteei 1\n"
                   "1:\tlwz 10, arrived@l(9)\n\tcmpwi 10, 0\n\tbeq 1b\n2:"
                   : "=&b"(loop), "=&b"(end)
                   :
                   : "r9", "r10", "cr0", "memory");
  out_str("external: vector ");
  out_dec((int)vector);
  out_char(' ');
  out_field("srr0 in the loop", loop <= srr0 && srr0 < end);
  out_field("srr1", srr1);
  out_field("esr", esr);
  out_field("msr", msr);
  out_field("count", arrived);
  out_nl();
  __asm__ volatile("mfmsr %0" : "=r"(loop));
  out_field("msr after", loop);
  out_nl();
  out_str("external done\n");
  return 0;
}
