/* The interrupt controller from the cores' side.
 *
 * With MSR[EE] clear, core 0 polls: two message interrupts of priority 5
 * and 9 are acknowledged 9 first, then 5, then the spurious vector; a
 * shared MSI index write reaches its vector. With EE set, global timer 0
 * (base count 1000) interrupts core 0 through IACK and EOI; at each
 * interrupt the handler reads the current count of the free-running timer
 * 1, so successive readings lie one period (1000 ticks) apart. Last, core 1
 * (woken by the run script at core1_entry) drains what is pending on it,
 * takes an IPI that core 0 dispatches, and reports through memory. */
#include "out.h"
#include "p2020.h"

#define GTCCR(t) (PIC + 0x1100u + 0x40u * (t))
#define GTBCR(t) (PIC + 0x1110u + 0x40u * (t))
#define GTVPR(t) (PIC + 0x1120u + 0x40u * (t))

static volatile unsigned ticks[4];
static volatile int nticks;
static volatile unsigned timer_vector;
static volatile unsigned core1_ready, core1_vector, core1_who, core1_drained;

static unsigned iack(void) { return reg32(PIC + 0xA0); }
static void eoi(void) { reg32(PIC + 0xB0) = 0; }

void on_interrupt(unsigned n) {
  unsigned who = reg32(PIC + 0x90);
  if (n != 4)
    return;
  unsigned v = iack();
  if (who == 1) {
    core1_who = who;
    core1_vector = v;
  } else if (nticks < 4) {
    ticks[nticks++] = reg32(GTCCR(1));
    timer_vector = v;
  }
  eoi();
}

extern char vectors[];

void core1_main(void) {
  p2020_map_memory();
  __asm__ volatile("mtspr 63, %0\n\t" /* IVPR */
                   "mtspr 404, %1\n\t" /* IVOR4: external input */
                   "isync"
                   :
                   : "r"(vectors), "r"(0x400));
  reg32(PIC + 0x80) = 0; /* this core's task priority */
  /* Everything raised so far is pending on this core too. */
  unsigned drained = 0;
  while (iack() != 0xFFFFu) {
    eoi();
    drained++;
  }
  core1_drained = drained;
  core1_ready = 1;
  __asm__ volatile("wrteei 1");
  while (!core1_vector)
    ;
  __asm__ volatile("wrteei 0");
}

static char core1_stack[4096] __attribute__((aligned(16)));
char *const core1_stack_top = core1_stack + sizeof core1_stack - 16;

__asm__(".section .text\n"
        "\t.global core1_entry\n"
        "core1_entry:\n"
        "\tlis 9, core1_stack_top@ha\n"
        "\tlwz 1, core1_stack_top@l(9)\n"
        "\tli 0, 0\n"
        "\tstw 0, 0(1)\n"
        "\tbl core1_main\n"
        "1:\tb 1b\n");

int main(void) {
  out_str("pic\n");
  out_line("whoami", reg32(PIC + 0x90));
  reg32(PIC + 0x80) = 0; /* core 0's task priority */

  reg32(PIC + 0x11600) = 0x00050050; /* MIVPR0: priority 5, vector 0x50 */
  reg32(PIC + 0x11620) = 0x00090090; /* MIVPR1: priority 9, vector 0x90 */
  reg32(PIC + 0x1500) = 3;           /* MER: messages 0 and 1 */
  reg32(PIC + 0x1400) = 0x11;        /* MSGR0 */
  reg32(PIC + 0x1410) = 0x22;        /* MSGR1 */
  out_line("first", iack());
  eoi();
  out_line("second", iack());
  eoi();
  out_line("none", iack());
  out_line("msr", reg32(PIC + 0x1510));

  reg32(PIC + 0x11C40) = 0x000700A2; /* MSIVPR2: priority 7, vector 0xA2 */
  reg32(PIC + 0x1740) = (2u << 29) | (5u << 24); /* MSIIR: register 2 */
  out_line("msi", iack());
  out_line("msir2", reg32(PIC + 0x1620));
  out_line("msisr", reg32(PIC + 0x1720));
  eoi();

  reg32(GTBCR(1)) = 0x7FFFFFFF;      /* free-running, not routed */
  reg32(GTVPR(0)) = 0x00040040;      /* priority 4, vector 0x40 */
  reg32(GTBCR(0)) = 1000;
  __asm__ volatile("wrteei 1");
  while (nticks < 4)
    ;
  __asm__ volatile("wrteei 0");
  reg32(GTBCR(0)) = 0x80000000u | 1000;
  out_line("timer vector", timer_vector);
  for (int k = 1; k < 4; k++)
    out_line("period", ticks[k - 1] - ticks[k]);

  out_str("waiting for core 1\n");
  while (!core1_ready)
    ;
  reg32(PIC + 0x10A0) = 0x00060016; /* IPIVPR0: priority 6, vector 0x16 */
  reg32(PIC + 0x40) = 2;            /* IPI 0 to core 1 */
  while (!core1_vector)
    ;
  out_line("core 1 drained", core1_drained);
  out_line("core 1 took", core1_vector);
  out_line("core 1 who", core1_who);
  return 0;
}
