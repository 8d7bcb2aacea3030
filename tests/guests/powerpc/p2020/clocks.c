/* The core's clocks: the time base over a counted loop, and the
 * decrementer counting at the same rate, with and without auto-reload, its
 * status and enable bits, the wait state and an idle branch to itself.
 *
 * At 1 GHz and a 333.33 MHz platform clock the time base ticks every 24
 * cycles (41.67 MHz): 5,000,000 one-cycle instructions take 208,333
 * ticks, a millisecond 41,667. Values within a few ticks of the nominal
 * print as the nominal; others print as they are, after "got". */
#include "out.h"
#include "p2020.h"
#include "spr.h"

#define TSR_DIS 0x08000000u
#define TCR_DIE 0x04000000u
#define TCR_ARE 0x00400000u
#define MSR_WE 0x00040000u
#define MSR_EE 0x00008000u

#define TICKS_PER_MS 41667u

static volatile unsigned taken, tb_at[8], srr0_at[8];
/* Set by a case that enters the wait state: the handler returns awake. */
static volatile int leave_wait;
/* The handler sends the idle loop to idle_exit after this many ticks. */
static volatile unsigned idle_ticks;
extern char idle_exit[];

static unsigned mftb(void) {
  unsigned v;
  __asm__ volatile("mftb %0" : "=r"(v));
  return v;
}

/* n iterations of a one-instruction loop. */
static void spin(unsigned n) {
  __asm__ volatile("mtctr %0\n1:\tbdnz 1b" : : "r"(n) : "ctr");
}

void on_interrupt(unsigned n) {
  if (n != 10)
    return;
  if (taken < 8) {
    tb_at[taken] = mftb();
    srr0_at[taken] = MFSPR(SPR_SRR0);
  }
  taken++;
  MTSPR(SPR_TSR, TSR_DIS);
  if (leave_wait)
    MTSPR(SPR_SRR1, MFSPR(SPR_SRR1) & ~MSR_WE);
  if (idle_ticks && taken >= idle_ticks)
    MTSPR(SPR_SRR0, (unsigned)idle_exit);
}

static void near(const char *name, unsigned got, unsigned nominal,
                 unsigned slack) {
  out_str(name);
  out_str(" ");
  if (got + slack >= nominal && got <= nominal + slack) {
    out_dec((int)nominal);
  } else {
    out_str("got ");
    out_dec((int)got);
  }
  out_nl();
}

static void reset_log(void) { taken = 0; }

int main(void) {
  unsigned t0, t1;

  /* The time base over 5,000,000 loop iterations. */
  t0 = mftb();
  spin(5000000);
  t1 = mftb();
  near("mftb ticks over 5000000 instructions", t1 - t0, 208333, 4);

  /* The decrementer falls at the same rate: 2400 cycles are 100 ticks. */
  MTSPR(SPR_DEC, 1000);
  spin(2400);
  near("dec after 100 ticks", MFSPR(SPR_DEC), 900, 2);

  /* Without ARE it stops at 0 and sets TSR[DIS]; without DIE nothing is
   * taken, also with MSR[EE] set. */
  MTSPR(SPR_TSR, TSR_DIS);
  MTSPR(SPR_TCR, 0);
  __asm__ volatile("wrteei 1");
  MTSPR(SPR_DEC, 50);
  spin(2400);
  out_line("dec stopped", MFSPR(SPR_DEC));
  out_line("tsr", MFSPR(SPR_TSR));
  out_line("taken without DIE", taken);

  /* Enabling DIE with the status set takes the interrupt before the next
   * instruction. */
  unsigned after_tcr;
  __asm__ volatile("lis %0, 1f@ha\n\t"
                   "addi %0, %0, 1f@l\n\t"
                   "mtspr 340, %1\n"
                   "1:"
                   : "=&b"(after_tcr)
                   : "r"(TCR_DIE)
                   : "memory");
  out_line("taken after DIE", taken);
  out_line("srr0 is the next instruction", srr0_at[0] == after_tcr);
  out_line("tsr after the handler", MFSPR(SPR_TSR));

  /* With MSR[EE] clear the status waits; wrteei 1 takes it at once. */
  __asm__ volatile("wrteei 0");
  reset_log();
  MTSPR(SPR_DEC, 50);
  spin(2400);
  out_line("taken with EE clear", taken);
  unsigned after_wrteei;
  __asm__ volatile("lis %0, 1f@ha\n\t"
                   "addi %0, %0, 1f@l\n\t"
                   "wrteei 1\n"
                   "1:"
                   : "=&b"(after_wrteei)
                   :
                   : "memory");
  out_line("taken after wrteei 1", taken);
  out_line("srr0 is after wrteei", srr0_at[0] == after_wrteei);

  /* Auto-reload: four ticks a millisecond apart while the core spins. */
  reset_log();
  MTSPR(SPR_DECAR, TICKS_PER_MS);
  MTSPR(SPR_TCR, TCR_DIE | TCR_ARE);
  MTSPR(SPR_DEC, TICKS_PER_MS);
  while (taken < 4)
    ;
  MTSPR(SPR_TCR, 0);
  for (int i = 1; i < 4; i++)
    near("tick period", tb_at[i] - tb_at[i - 1], TICKS_PER_MS, 8);

  /* The wait state ends at the decrementer interrupt. */
  reset_log();
  MTSPR(SPR_TCR, TCR_DIE);
  leave_wait = 1;
  t0 = mftb();
  MTSPR(SPR_DEC, TICKS_PER_MS);
  unsigned msr;
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  __asm__ volatile("mtmsr %0\n\tisync" : : "r"(msr | MSR_WE | MSR_EE)
                   : "memory");
  leave_wait = 0;
  out_line("woken from the wait state", taken);
  near("ticks asleep", tb_at[0] - t0, TICKS_PER_MS, 8);

  /* Ticks reach a core idling in a branch to itself; the third sends it
   * on. */
  reset_log();
  idle_ticks = 3;
  MTSPR(SPR_TCR, TCR_DIE | TCR_ARE);
  MTSPR(SPR_DEC, TICKS_PER_MS);
  __asm__ volatile("0:\tb 0b\n"
                   "\t.global idle_exit\n"
                   "idle_exit:"
                   :
                   :
                   : "memory");
  MTSPR(SPR_TCR, 0);
  idle_ticks = 0;
  __asm__ volatile("wrteei 0");
  out_line("ticks while idling", taken);
  near("idle tick period", tb_at[2] - tb_at[1], TICKS_PER_MS, 8);
  return 0;
}
